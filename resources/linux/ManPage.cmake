# Writes the manual page hourwright(1), and its compressed copy OUTPUT.gz, from what
# the built program prints for --help and --version, so that the page and the help
# text cannot drift apart. Run as
#   cmake -DPROGRAM=exe -DOUTPUT=file.1 -DDATE=YYYY-MM-DD -DSUMMARY=text -P ManPage.cmake
# The help text keeps its own line breaks and indentation (a no-fill block): it is
# laid out for an 80-column terminal already.
foreach(hw_var PROGRAM OUTPUT DATE SUMMARY)
  if(NOT DEFINED ${hw_var} OR "${${hw_var}}" STREQUAL "")
    message(FATAL_ERROR "ManPage.cmake needs -D${hw_var}=...")
  endif()
endforeach()

function(hw_ask_program out option)
  execute_process(COMMAND ${PROGRAM} ${option}
                  OUTPUT_VARIABLE text ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR text STREQUAL "")
    message(FATAL_ERROR "${PROGRAM} ${option} failed (${rc}): ${err}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Text as roff shows it literally: backslashes escaped, "-" a real hyphen-minus (so
# options can be copied from the page), and no line taken for a request.
function(hw_roff_escape out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

hw_ask_program(help --help)
hw_ask_program(version --version)
string(STRIP "${version}" version)
string(REPLACE "\r" "" help "${help}")

# "Usage: hourwright ARGS" on the first line, and any further indented forms of the
# call under it, become the synopsis; the rest is the description. A help text
# without that line goes whole into the description.
set(synopsis "")
if(help MATCHES "^Usage: +([^\n]*\n)(( +hourwright[^\n]*\n)*)")
  set(forms "${CMAKE_MATCH_1}${CMAKE_MATCH_2}")
  string(LENGTH "${CMAKE_MATCH_0}" skip)
  string(SUBSTRING "${help}" ${skip} -1 help)
  while(forms MATCHES "^ *([^\n]*)\n")
    set(form "${CMAKE_MATCH_1}")
    string(LENGTH "${CMAKE_MATCH_0}" skip)
    string(SUBSTRING "${forms}" ${skip} -1 forms)
    string(REGEX REPLACE "^hourwright *" "" form "${form}")
    if(NOT synopsis STREQUAL "")
      string(APPEND synopsis ".br\n")
    endif()
    string(APPEND synopsis ".B hourwright\n")
    if(NOT form STREQUAL "")
      hw_roff_escape(form "${form}")
      string(APPEND synopsis "${form}\n")
    endif()
  endwhile()
else()
  set(synopsis ".B hourwright\n")
endif()
string(REGEX REPLACE "^\n+" "" help "${help}")
string(REGEX REPLACE "\n+$" "" help "${help}")

hw_roff_escape(help "${help}")
hw_roff_escape(summary "${SUMMARY}")
hw_roff_escape(version "${version}")

file(WRITE "${OUTPUT}" ".\\\" Written at build time from the output of hourwright --help; edit that text instead.
.TH HOURWRIGHT 1 \"${DATE}\" \"${version}\" \"User Commands\"
.SH NAME
hourwright \\- ${summary}
.SH SYNOPSIS
${synopsis}.SH DESCRIPTION
.nf
${help}
.fi
.PP
In the monitor window, Help > Hourwright Help (F1) opens the user's help.
")
execute_process(COMMAND gzip -9 -n -c "${OUTPUT}" OUTPUT_FILE "${OUTPUT}.gz" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gzip could not compress ${OUTPUT}")
endif()
