# The 32-bit Windows build, made with cmake/toolchains/i686-w64-mingw32.cmake and tested under
# Wine. It has no Qt, so neither the Qt widget set nor what needs it; no FUSE, blkid, benchmarks,
# fuzzing or Debian packaging. What it builds is listed in platform/windows.cmake (the class
# library) and tests/windows.cmake (the suites that run under Wine).
if(NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
    message(FATAL_ERROR "the Windows build is 32-bit: use cmake/toolchains/i686-w64-mingw32.cmake")
endif()
# The system's headers without their min and max macros, for Windows 7 and later.
add_compile_definitions(NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)
# Doubles are computed in SSE2 registers, as on x86-64, not in the x87 unit whose wider
# intermediates change results (a date and a time added differ from the same moment unpacked).
add_compile_options(-msse2 -mfpmath=sse)

include(${CMAKE_CURRENT_LIST_DIR}/windows_modules.cmake)

add_subdirectory(platform)
add_subdirectory(component)
add_subdirectory(package)
add_subdirectory(apps)
if(LUDRANE_TESTS)
    enable_testing()
    add_subdirectory(tests)
endif()
