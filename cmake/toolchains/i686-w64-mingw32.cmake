# 32-bit Windows with MinGW-w64: cmake -DCMAKE_TOOLCHAIN_FILE=<this file>
set(PLATFORM_MINGW_TRIPLE i686-w64-mingw32)
set(PLATFORM_MINGW_WINE /usr/lib/wine/wine)
# Every 32-bit Windows the library supports requires SSE2: it is the baseline
# (vector text paths, and floating point in SSE registers, rounded as the
# 64-bit builds round). The wider paths are chosen at run time, as there.
# The compiler realigns the stack where SSE data needs it (-mstackrealign is
# its default for this target), as Windows keeps only 4-byte alignment.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
