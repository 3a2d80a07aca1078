# The 32-bit Windows build, made with cmake/toolchains/i686-w64-mingw32.cmake and tested under
# Wine. It has no Qt, so neither the Qt widget set nor what needs it; no FUSE, blkid, benchmarks,
# fuzzing or Debian packaging. What it builds is listed in platform/windows.cmake (the class
# library) and tests/windows.cmake (the suites that run under Wine).
if(NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
    message(FATAL_ERROR "the Windows build is 32-bit: use cmake/toolchains/i686-w64-mingw32.cmake")
endif()
# The system's headers without their min and max macros, for Windows 7 and later.
add_compile_definitions(NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)

# The directory's modules and programs link the compiler's run-time as DLLs instead of the tool
# chain's static copies (see package/windows.cmake).
macro(ludrane_shared_runtime)
    set(CMAKE_EXE_LINKER_FLAGS "")
    set(CMAKE_SHARED_LINKER_FLAGS "")
endmacro()

add_subdirectory(platform)
add_subdirectory(package)
if(LUDRANE_TESTS)
    enable_testing()
    add_subdirectory(tests)
endif()
