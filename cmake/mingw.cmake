# Cross-compiles the Windows edition, console programs, with Debian's
# MinGW-w64 (the posix thread model, which std::thread needs), for the
# processor that the including toolchain file (mingw-i686.cmake,
# mingw-x86_64.cmake) names in VESK_MINGW_PROCESSOR. Libraries are found in
# MinGW's own tree and under VESK_WIN_DEPS (an environment variable, since
# CMake reads this file again for each of its checks): the libraries built
# from Debian's sources by scripts/windows-deps.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${VESK_MINGW_PROCESSOR})
set(VESK_MINGW_HOST ${VESK_MINGW_PROCESSOR}-w64-mingw32)
set(CMAKE_C_COMPILER ${VESK_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VESK_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${VESK_MINGW_HOST}-windres)
set(CMAKE_MC_COMPILER ${VESK_MINGW_HOST}-windmc)
set(CMAKE_FIND_ROOT_PATH /usr/${VESK_MINGW_HOST} $ENV{VESK_WIN_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Test programs run under Wine, with the loader of their edition when
# scripts/wine-env chose it.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)
