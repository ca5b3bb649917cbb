# Cross build for 64-bit Windows with Debian's mingw-w64 (posix threads).
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake
# Programs and libraries carry libgcc, libstdc++ and winpthreads inside them,
# so a program folder needs no runtime DLLs beside it. Tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CALDERIX_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${CALDERIX_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CALDERIX_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${CALDERIX_MINGW_TRIPLET}-windres)
set(CMAKE_OBJDUMP ${CALDERIX_MINGW_TRIPLET}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${CALDERIX_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows keeps the stack 16-byte aligned, and GCC spills AVX registers with
# moves that need 32 or 64 bytes (the vectorised reconstruction kernels would
# fault): the assembler turns every aligned vector move into an unaligned one.
set(CMAKE_C_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
set(CMAKE_CXX_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")

# Everything of the compiler's runtime linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Windows programs built here run under Wine.
find_program(CALDERIX_WINE NAMES wine wine64)
if(CALDERIX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CALDERIX_WINE})
endif()
