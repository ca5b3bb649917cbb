# Shared helpers of the Calderix build.

set(CALDERIX_WARNINGS -Wall -Wextra -Wno-unused-parameter)
set(CALDERIX_SANITIZERS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)

# calderix_plugin(NAME FOLDER SOURCES...)
# A run-time library loaded by the program from bin/<FOLDER>: no "lib" prefix,
# C exports declared through calderix/Exports.h, linked against nothing of the program.
function(calderix_plugin name folder)
  add_library(${name} MODULE ${ARGN})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${CALDERIX_BIN_DIR}/${folder}
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)
  target_compile_options(${name} PRIVATE ${CALDERIX_WARNINGS})
  target_link_libraries(${name} PRIVATE calderix_contract)
  # Always a dependency on the C library, even for a filter that calls nothing
  # from it, as a shared library on a Linux system is expected to have.
  if(UNIX AND NOT APPLE AND NOT MINGW)
    target_link_libraries(${name} PRIVATE -Wl,--no-as-needed c)
  endif()
  add_dependencies(programs ${name})
  add_dependencies(runtime_libs ${name})
  # packaging/ installs every run-time library into its folder.
  set_property(TARGET ${name} PROPERTY CALDERIX_FOLDER ${folder})
  set_property(GLOBAL APPEND PROPERTY CALDERIX_RUNTIME_LIBRARIES ${name})
endfunction()

# calderix_bench(NAME SOURCES...) — a Google Benchmark program, built by `make bench`.
function(calderix_bench name)
  find_package(benchmark REQUIRED)
  add_executable(${name} EXCLUDE_FROM_ALL ${ARGN})
  target_link_libraries(${name} PRIVATE calderix_core benchmark::benchmark Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  add_dependencies(benches ${name})
endfunction()
