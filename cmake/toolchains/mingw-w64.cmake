# Shared part of the MinGW-w64 toolchain files: the including file sets
# PLATFORM_MINGW_TRIPLE (i686-w64-mingw32 or x86_64-w64-mingw32) and
# PLATFORM_MINGW_WINE (the Wine loader that runs the programs of that kind).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_VERSION 6.1)  # Windows 7: the oldest system the calls used need
string(REGEX REPLACE "-.*" "" CMAKE_SYSTEM_PROCESSOR "${PLATFORM_MINGW_TRIPLE}")

# The -posix compilers: std::thread, std::mutex and std::call_once need the
# POSIX thread model of the runtime.
set(CMAKE_C_COMPILER ${PLATFORM_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PLATFORM_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${PLATFORM_MINGW_TRIPLE}-windres)
# Only the target's own folders are searched, never the host's; prefixes
# named on the command line (CMAKE_PREFIX_PATH: a Windows install of a
# package such as this library's) hold the target's files too.
set(CMAKE_FIND_ROOT_PATH /usr/${PLATFORM_MINGW_TRIPLE} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs built here run through Wine: try_run, test discovery and CTest.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR AND EXISTS "${PLATFORM_MINGW_WINE}")
  set(CMAKE_CROSSCOMPILING_EMULATOR "${PLATFORM_MINGW_WINE}")
endif()
