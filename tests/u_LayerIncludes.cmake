# Compiles the one line #include "HEADER" with the include folders that one
# core layer's library gives its users (INCLUDES, separated by "|"), and fails
# unless it compiles exactly when EXPECT is "sees" (and not when "blind").
#   cmake -DCOMPILER=c++ -DINCLUDES=a|b -DHEADER=raster/u_Raster.h -DEXPECT=blind -DPROBE=file.cpp -P u_LayerIncludes.cmake
string(REPLACE "|" ";" folders "${INCLUDES}")
set(flags -std=c++20 -fPIC -fsyntax-only)
foreach(folder IN LISTS folders)
    list(APPEND flags -I${folder})
endforeach()
file(WRITE ${PROBE} "#include \"${HEADER}\"\n")
execute_process(COMMAND ${COMPILER} ${flags} ${PROBE} RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
file(REMOVE ${PROBE})
if(EXPECT STREQUAL "sees" AND NOT status EQUAL 0)
    message(FATAL_ERROR "${HEADER} should compile here:\n${errors}")
elseif(EXPECT STREQUAL "blind" AND status EQUAL 0)
    message(FATAL_ERROR "${HEADER} compiles here, against the layers' direction")
endif()
