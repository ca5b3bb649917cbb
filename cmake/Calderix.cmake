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

# calderix_optional_kind(NAME [PKG_CONFIG module...] [HEADERS header...]
#                        [LIBRARIES library...] [UNIX_ONLY])
# An optional kind of document: its folders core/NAME and gui/NAME, the
# command line's CommandNAME.cpp (CommandNoNAME.cpp stands in without it),
# its core tests tests/core/NAME, Python checks NAME_*_test.py, fuzz target
# fuzz_NAME.cpp and benchmark NAME.cpp or NAME_*.cpp are built only where its
# packages are found. Sets CALDERIX_HAVE_<NAME> and makes the interface
# target calderix_kind_NAME with the packages and CALDERIX_HAVE_<NAME>=1,
# which core links; every list of sources goes through calderix_kind_sources.
function(calderix_optional_kind name)
  cmake_parse_arguments(K "UNIX_ONLY" "" "PKG_CONFIG;HEADERS;LIBRARIES" ${ARGN})
  string(TOUPPER ${name} upper)
  set(have ON)
  if(K_UNIX_ONLY AND WIN32)
    set(have OFF)
  endif()
  set(includes "")
  set(libraries "")
  if(have AND K_PKG_CONFIG)
    find_package(PkgConfig QUIET)
    foreach(module ${K_PKG_CONFIG})
      string(TOUPPER ${module} var)
      pkg_check_modules(CALDERIX_${var} QUIET IMPORTED_TARGET GLOBAL ${module})
      if(CALDERIX_${var}_FOUND)
        list(APPEND libraries PkgConfig::CALDERIX_${var})
      else()
        set(have OFF)
      endif()
    endforeach()
  endif()
  foreach(header ${K_HEADERS})
    string(MAKE_C_IDENTIFIER ${header} var)
    find_path(CALDERIX_${var}_DIR ${header})
    if(have AND CALDERIX_${var}_DIR)
      list(APPEND includes ${CALDERIX_${var}_DIR})
    else()
      set(have OFF)
    endif()
  endforeach()
  foreach(library ${K_LIBRARIES})
    find_library(CALDERIX_${library}_LIBRARY ${library})
    if(have AND CALDERIX_${library}_LIBRARY)
      list(APPEND libraries ${CALDERIX_${library}_LIBRARY})
    else()
      set(have OFF)
    endif()
  endforeach()
  set(CALDERIX_HAVE_${upper} ${have} CACHE INTERNAL "the optional kind ${name} is built")
  set_property(GLOBAL APPEND PROPERTY CALDERIX_OPTIONAL_KINDS ${name})
  if(have)
    if(NOT TARGET calderix_kind_${name})
      add_library(calderix_kind_${name} INTERFACE)
      target_include_directories(calderix_kind_${name} INTERFACE ${includes})
      target_link_libraries(calderix_kind_${name} INTERFACE ${libraries})
      target_compile_definitions(calderix_kind_${name} INTERFACE CALDERIX_HAVE_${upper}=1)
    endif()
  else()
    message(STATUS "Optional kind ${name}: its packages are not found; it is left out")
  endif()
endfunction()

# calderix_kind_sources(VAR) — drops from the list VAR the files of the
# optional kinds this build leaves out (and the stand-ins of those it has).
# Only the path inside the checkout is looked at: the checkout itself may
# lie in a folder named like a kind.
set(CALDERIX_REPO_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)
cmake_path(NORMAL_PATH CALDERIX_REPO_ROOT)
function(calderix_kind_sources var)
  get_property(kinds GLOBAL PROPERTY CALDERIX_OPTIONAL_KINDS)
  set(kept "")
  foreach(file ${${var}})
    set(path ${file})
    cmake_path(NORMAL_PATH path)
    file(RELATIVE_PATH rel ${CALDERIX_REPO_ROOT} ${path})
    set(rel "/${rel}")
    set(keep ON)
    foreach(name ${kinds})
      string(TOUPPER ${name} upper)
      # CommandVolume.cpp for "volume"
      string(SUBSTRING ${name} 0 1 first)
      string(TOUPPER ${first} first)
      string(SUBSTRING ${name} 1 -1 rest)
      set(title ${first}${rest})
      if(CALDERIX_HAVE_${upper})
        if(rel MATCHES "/CommandNo${title}\\.cpp$")
          set(keep OFF)
        endif()
      elseif(rel MATCHES "/${name}/" OR rel MATCHES "/Command${title}\\.cpp$"
             OR rel MATCHES "/(fuzz_)?${name}(_[^/]*)?\\.(cpp|py)$")
        set(keep OFF)
      endif()
    endforeach()
    if(keep)
      list(APPEND kept ${file})
    endif()
  endforeach()
  set(${var} ${kept} PARENT_SCOPE)
endfunction()

# The optional kinds of this program.
macro(calderix_declare_kinds)
  calderix_optional_kind(volume PKG_CONFIG pugixml HEADERS segyio/segy.h LIBRARIES segyio UNIX_ONLY)
endmacro()
