# The texts made from the version record, for the files the build writes about the
# program (package, change log, AppStream file). Apv::VersionString makes the same
# text inside the program; tests/app/ApvTest.cpp holds the two to one table.
#
# hw_version_texts(MAJOR MINOR BUG STAGE NON_RELEASE RELEASE_BUILD) sets, in the caller:
#   HW_VERSION_TEXT     what the program prints: 0.1d1, 1.2.3b4, 2.1.1
#   HW_PACKAGE_VERSION  the same with a "~" before a pre-release suffix: Debian sorts
#                       "~" before anything, even the end, so 0.1~d1 comes before 0.1
#   HW_RELEASE_TYPE     "development" for a pre-release, else "stable" (AppStream)
# Run as a script (cmake -DHW_VERSION_RECORD="1;2;3;2;4;OFF" -P VersionTexts.cmake)
# it prints the first two, one a line.
function(hw_version_texts major minor bug stage non_release release_build)
  set(text "${major}.${minor}")
  if(bug GREATER 0)
    string(APPEND text ".${bug}")
  endif()
  set(suffix "")
  if(NOT release_build AND non_release GREATER 0)
    if(stage GREATER_EQUAL 0 AND stage LESS_EQUAL 3)
      set(stage_letters d a b fc)
      list(GET stage_letters ${stage} suffix)
    endif()
    string(APPEND suffix "${non_release}")
  endif()
  if(suffix STREQUAL "")
    set(HW_PACKAGE_VERSION "${text}" PARENT_SCOPE)
    set(HW_RELEASE_TYPE stable PARENT_SCOPE)
  else()
    set(HW_PACKAGE_VERSION "${text}~${suffix}" PARENT_SCOPE)
    set(HW_RELEASE_TYPE development PARENT_SCOPE)
  endif()
  set(HW_VERSION_TEXT "${text}${suffix}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  list(LENGTH HW_VERSION_RECORD n)
  if(NOT n EQUAL 6)
    message(FATAL_ERROR "HW_VERSION_RECORD wants six items: MAJOR;MINOR;BUG;STAGE;NON_RELEASE;RELEASE_BUILD")
  endif()
  hw_version_texts(${HW_VERSION_RECORD})
  message(NOTICE "${HW_VERSION_TEXT}\n${HW_PACKAGE_VERSION}")
endif()
