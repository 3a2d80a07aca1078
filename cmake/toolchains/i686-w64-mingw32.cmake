# Cross-builds for 32-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-i686). The -posix
# compilers use the POSIX thread model, which gives std::thread and std::mutex. ctest runs the
# test programs through Wine (wine32).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(LUDRANE_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${LUDRANE_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LUDRANE_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${LUDRANE_MINGW_PREFIX}-windres)
set(CMAKE_AR ${LUDRANE_MINGW_PREFIX}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${LUDRANE_MINGW_PREFIX}-ranlib CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${LUDRANE_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The compiler's own run-time (libgcc, libstdc++, winpthread) is linked into every module, so a
# program runs from its build folder without the MinGW DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -Wl,-Bstatic,--whole-archive -lwinpthread -Wl,--no-whole-archive,-Bdynamic")

find_program(LUDRANE_WINE wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${LUDRANE_WINE})
