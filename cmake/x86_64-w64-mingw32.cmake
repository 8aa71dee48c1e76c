# Cross build for 64-bit Windows with Debian's MinGW-w64 compilers (the
# POSIX-threads flavour, for std::thread) and the third-party libraries that
# scripts/build-windows-deps.sh builds as static libraries into
# <build>/third-party/prefix. Every program links statically: it needs no DLL
# beyond Windows' own. Programs built here run on this machine under wine64.
#
#   cmake -S . -B build-win64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# The third-party prefix: given, or the one inside the build folder.
if(NOT QUENDA_THIRD_PARTY)
  set(QUENDA_THIRD_PARTY ${CMAKE_BINARY_DIR}/third-party/prefix)
endif()
set(QUENDA_THIRD_PARTY ${QUENDA_THIRD_PARTY} CACHE PATH "Static third-party libraries for Windows")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUENDA_THIRD_PARTY)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${QUENDA_THIRD_PARTY})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
# Windows' own search prefixes are program folders; "/" under each root finds
# <root>/include and <root>/lib.
list(APPEND CMAKE_PREFIX_PATH /)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# GCC keeps the stack of 64-bit Windows aligned to 16 bytes only, so AVX
# vectors spilled to it may sit unaligned (GCC bug 54412): the assembler
# turns every aligned vector move into an unaligned one.
set(CMAKE_C_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
set(CMAKE_CXX_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")

# Under Wine the build machine's "/" is drive Z:. Paths compiled into the
# tests get it, so that they still name the build folder after a test has
# made a folder on drive C: its working folder.
set(QUENDA_TARGET_ROOT Z:)

# Wine's own prefix inside the build folder, and its messages off.
find_program(QUENDA_WINE64 wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix WINEDEBUG=-all
                                  ${QUENDA_WINE64})
