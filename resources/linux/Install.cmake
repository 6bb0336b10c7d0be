# Where `cmake --install` puts things under the prefix, and the Debian package made
# from the same rules (`cpack -G DEB` in the build folder).
include(GNUInstallDirs)

# --- One version and one category for every file that names them ----------------
include(${CMAKE_CURRENT_LIST_DIR}/VersionTexts.cmake)
hw_version_texts(${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR} ${PROJECT_VERSION_PATCH}
                 ${HW_STAGE_CODE} ${HW_NON_RELEASE_VERSION} ${HW_RELEASE_BUILD})

# The release date in the change log's form; this also refuses a date that is no day.
execute_process(COMMAND date -u -R -d "${HW_RELEASE_DATE}"
                OUTPUT_VARIABLE HW_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE hw_date_result ERROR_QUIET)
if(NOT HW_RELEASE_DATE MATCHES "^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$" OR NOT hw_date_result EQUAL 0)
  message(FATAL_ERROR "HW_RELEASE_DATE must be a day written YYYY-MM-DD, not '${HW_RELEASE_DATE}'")
endif()
string(SUBSTRING "${HW_RELEASE_DATE}" 0 4 HW_RELEASE_YEAR)

# The launcher's menu categories are the ones; the AppStream file repeats them.
file(READ ${CMAKE_CURRENT_LIST_DIR}/hourwright.desktop hw_launcher)
set(HW_METAINFO_CATEGORIES "")
if(hw_launcher MATCHES "\nCategories=([^\n]*)")
  set(hw_launcher_categories "${CMAKE_MATCH_1}") # a list already: System;Monitor;
endif()
foreach(hw_category IN LISTS hw_launcher_categories)
  if(NOT hw_category STREQUAL "")
    string(APPEND HW_METAINFO_CATEGORIES "    <category>${hw_category}</category>\n")
  endif()
endforeach()
if(HW_METAINFO_CATEGORIES STREQUAL "")
  message(FATAL_ERROR "resources/linux/hourwright.desktop names no Categories")
endif()

set(HW_SUMMARY "activity monitor: which applications you work in, and how")
set(HW_PACKAGE_MAINTAINER "Hourwright developers <hourwright@brackenholt.com>"
    CACHE STRING "The Debian package's maintainer, name and mail address")
set(HW_COPYRIGHT_HOLDER "${HW_VENDOR_SITE_NAME}" CACHE STRING "Who holds the copyright, as the package says")

# --- Files under the prefix ---------------------------------------------------------
# Executable in bin/ (app/CMakeLists.txt); the help document where the help command
# looks for it, ../share/hourwright/ from the executable, when the build made one.
if(NOT TARGET hw_help_pdf) # that target installs its own
  install(FILES ${CMAKE_BINARY_DIR}/app/hourwright.pdf DESTINATION ${CMAKE_INSTALL_DATADIR}/hourwright OPTIONAL)
endif()
install(FILES ${CMAKE_CURRENT_LIST_DIR}/hourwright.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/resources/hourwright.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

configure_file(${CMAKE_CURRENT_LIST_DIR}/com.brackenholt.Hourwright.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/com.brackenholt.Hourwright.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/com.brackenholt.Hourwright.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The manual page is the built program's own --help text, so the two never differ.
set(HW_MAN_PAGE ${CMAKE_BINARY_DIR}/man/hourwright.1)
add_custom_command(OUTPUT ${HW_MAN_PAGE} ${HW_MAN_PAGE}.gz
  COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen
          ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:hourwright> -DOUTPUT=${HW_MAN_PAGE}
          -DDATE=${HW_RELEASE_DATE} -DSUMMARY=${HW_SUMMARY} -P ${CMAKE_CURRENT_LIST_DIR}/ManPage.cmake
  DEPENDS hourwright ${CMAKE_CURRENT_LIST_DIR}/ManPage.cmake
  COMMENT "Writing the manual page hourwright(1) from hourwright --help"
  VERBATIM)
add_custom_target(hw_man_page ALL DEPENDS ${HW_MAN_PAGE}.gz)
install(FILES ${HW_MAN_PAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Debian wants a copyright file and a change log beside every package's documents.
set(hw_docdir ${CMAKE_INSTALL_DATADIR}/doc/hourwright)
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${CMAKE_BINARY_DIR}/doc/copyright @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${CMAKE_BINARY_DIR}/doc/changelog @ONLY)
execute_process(COMMAND gzip -9 -n -c ${CMAKE_BINARY_DIR}/doc/changelog
                OUTPUT_FILE ${CMAKE_BINARY_DIR}/doc/changelog.gz RESULT_VARIABLE hw_gzip_result)
if(NOT hw_gzip_result EQUAL 0)
  message(FATAL_ERROR "gzip could not compress the change log")
endif()
install(FILES ${CMAKE_BINARY_DIR}/doc/copyright ${CMAKE_BINARY_DIR}/doc/changelog.gz DESTINATION ${hw_docdir})

# --- The Debian package -----------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME hourwright)
set(CPACK_PACKAGE_VENDOR "${HW_VENDOR_SITE_NAME}")
set(CPACK_PACKAGE_VERSION "${HW_PACKAGE_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${HW_SUMMARY}")
set(CPACK_PACKAGE_CONTACT "${HW_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${HW_VENDOR_URL}")
# Lines of at most 80 characters, as Debian's tools show them.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Hourwright notes once a second which application is in front, whether you
work the mouse, the keyboard or a tablet pen, how long the system has been
idle and how much processor time the front application takes, and shows
reports of it. Everything it records stays in a file on your machine.
It records on X11 desktops, on Wayland sessions of wlroots compositors
(such as sway) and KDE Plasma, and on GNOME through its own GNOME Shell
extension, which the package installs.")
# The Debian packages that hold the libraries the program loads (the libraries it is
# linked with, and the toolkit's X11, Wayland and SVG plugins). A test checks this
# list against what the built executable needs. Without the Wayland plugin a Wayland
# session that has no X server for old programs cannot show the window at all.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6, libstdc++6, libgcc-s1, libqt6core6, libqt6gui6, libqt6widgets6, libqt6network6, libqt6svg6, libqt6dbus6, qt6-wayland, libsqlite3-0, libxcb1, libxcb-screensaver0, libxcb-res0, libxcb-xinput0, libwayland-client0")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hicolor-icon-theme")
include(CPack)
