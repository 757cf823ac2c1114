# Cross build for 64-bit Windows with Debian's mingw-w64 (posix thread model).
#
#   cmake --preset windows        or
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# The posix flavour of the compiler is the one with std::mutex and
# std::thread, which GoogleTest needs. Everything is linked statically, so the
# DLL and the test programs import system DLLs only. Test programs run under
# wine with a prefix inside the build tree (see scripts/wine-*.sh).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(INKBAND_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${INKBAND_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${INKBAND_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${INKBAND_MINGW_TRIPLE}-windres)
set(INKBAND_MINGW_OBJDUMP ${INKBAND_MINGW_TRIPLE}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${INKBAND_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C and C++ runtimes go into every binary: no libstdc++, libgcc or
# libwinpthread DLLs next to the module or the tests.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Windows programs of the build (tests, loader) run under wine, headless, in a
# prefix of the build tree's own.
get_filename_component(INKBAND_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)
if(NOT INKBAND_WINE_PREFIX)
  set(INKBAND_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
endif()
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${INKBAND_SOURCE_ROOT}/scripts/wine-run.sh ${INKBAND_WINE_PREFIX})
endif()
