# Compiles ContractDrift.c against include/calderix/Exports.h as C and as C++:
# the matching definitions must compile, every drifted one must be refused.
# cmake -DCC=... -DCXX=... -DINCLUDE=... -DSOURCE=... -P ContractDrift.cmake
set(failures "")
foreach(lang c c++)
  if(lang STREQUAL "c")
    set(compiler ${CC})
    set(std -std=c11)
  else()
    set(compiler ${CXX})
    set(std -std=c++20)
  endif()
  foreach(drift 0 1 2 3 4)
    execute_process(
      COMMAND ${compiler} -x ${lang} ${std} -fsyntax-only
              -I${INCLUDE} -DDRIFT=${drift} ${SOURCE}
      RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(drift EQUAL 0 AND NOT code EQUAL 0)
      string(APPEND failures "${lang}: the matching definitions do not compile:\n${err}\n")
    elseif(drift GREATER 0 AND code EQUAL 0)
      string(APPEND failures "${lang}: drift ${drift} compiled\n")
    endif()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "contract: matching definitions compile, drifted ones are refused (C and C++)")
