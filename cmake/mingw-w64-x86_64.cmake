# Cross build for 64-bit Windows with Debian's MinGW-w64 compilers. The
# posix-thread flavour, because the standard library's std::thread, mutex and
# condition variable need it. The runtime libraries are linked in statically,
# so that a built .exe runs (under Wine as well) without DLLs beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KR_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KR_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KR_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KR_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KR_MINGW_TRIPLE})

# The libraries of the windowed game, cross-built by tools/windows_deps.sh
# into a prefix of their own: searched after the compilers' own root, and
# pkg-config reads that prefix's files only, never the build machine's.
set(KR_WINDOWS_DEPS_PREFIX "" CACHE PATH "The prefix tools/windows_deps.sh installs into")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KR_WINDOWS_DEPS_PREFIX)
if(KR_WINDOWS_DEPS_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH ${KR_WINDOWS_DEPS_PREFIX})
  set(ENV{PKG_CONFIG_LIBDIR} ${KR_WINDOWS_DEPS_PREFIX}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -static takes winpthread's archive too; libgcc and libstdc++ are named as
# well so that no later flag brings their DLLs back.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# The test programs run under Wine: CTest and gtest_discover_tests start
# them through it, with a prefix of the build tree's own and no display;
# the libraries' DLLs are found in their prefix.
find_program(KR_WINE wine)
if(KR_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
      WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix WINEDEBUG=-all)
  if(KR_WINDOWS_DEPS_PREFIX)
    list(APPEND CMAKE_CROSSCOMPILING_EMULATOR WINEPATH=${KR_WINDOWS_DEPS_PREFIX}/bin)
  endif()
  list(APPEND CMAKE_CROSSCOMPILING_EMULATOR ${KR_WINE})
endif()
