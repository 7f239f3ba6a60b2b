# Writes the package's machine-readable copyright file (DEP-5) from the
# project's LICENSE: its copyright line, and its text as the Expat licence.
#   cmake -DLICENSE_FILE=... -DOUTPUT=... -P DebianCopyright.cmake
file(STRINGS "${LICENSE_FILE}" lines)
set(copyright "")
set(text "")
set(in_text FALSE)
foreach(line IN LISTS lines)
    if(line MATCHES "^Copyright \\(c\\) (.*)$")
        set(copyright "${CMAKE_MATCH_1}")
        set(in_text TRUE)
        continue()
    endif()
    if(NOT in_text)
        continue()
    endif()
    if(line STREQUAL "")
        string(APPEND text " .\n")
    else()
        string(APPEND text " ${line}\n")
    endif()
endforeach()
if(copyright STREQUAL "")
    message(FATAL_ERROR "${LICENSE_FILE} has no copyright line")
endif()
# The text starts after the blank line that follows the copyright line.
string(REGEX REPLACE "^ \\.\n" "" text "${text}")
file(WRITE "${OUTPUT}"
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Quiltery
Upstream-Contact: The Quiltery developers <developers@quiltery.org>

Files: *
Copyright: ${copyright}
License: Expat

License: Expat
${text}")
