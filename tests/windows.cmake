# The suites of the 32-bit Windows build. ctest runs each through Wine (the tool chain's
# CMAKE_CROSSCOMPILING_EMULATOR); scripts/test-windows.sh gives them a Wine prefix of their own
# and an X display. GoogleTest is built from Debian's sources (googletest), statically.
set(LUDRANE_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
if(NOT EXISTS ${LUDRANE_GOOGLETEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest's sources are missing at ${LUDRANE_GOOGLETEST_SOURCE}: "
                        "install Debian's googletest, or set LUDRANE_GOOGLETEST_SOURCE")
endif()
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(${LUDRANE_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# Paths of the build machine as a Windows program sees them: Wine's Z: is the root of the host.
function(ludrane_wine_path out path)
    string(REPLACE "/" "\\\\" windowsPath "${path}")
    set(${out} "Z:${windowsPath}" PARENT_SCOPE)
endfunction()
ludrane_wine_path(LUDRANE_WINE_ASSETS_DIR ${PROJECT_SOURCE_DIR}/assets)
ludrane_wine_path(LUDRANE_WINE_BINARY_DIR ${PROJECT_BINARY_DIR})

file(GLOB support_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support/win32/*.cpp)
add_library(test_support STATIC ${support_sources})
target_include_directories(test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}
    ${PROJECT_SOURCE_DIR}/platform)
target_link_libraries(test_support PUBLIC GTest::gtest GTest::gmock PRIVATE advapi32)
target_compile_definitions(test_support PUBLIC
    LUDRANE_ASSETS_DIR="${LUDRANE_WINE_ASSETS_DIR}"
    LUDRANE_BINARY_DIR="${LUDRANE_WINE_BINARY_DIR}")
ludrane_warnings(test_support)

# Every test runs in the build tree's own Wine prefix (made once by scripts/test-windows.sh), never
# in the user's ~/.wine, and under one locale: Wine takes the user's locale and the ANSI code page
# (1252 here) from LC_ALL.
set(LUDRANE_WINE_PREFIX ${PROJECT_BINARY_DIR}/wine-prefix)
set(LUDRANE_WINE_TEST_ENV WINEPREFIX=${LUDRANE_WINE_PREFIX} WINEDEBUG=-all LC_ALL=en_US.UTF-8)

# A suite from the given test files, linked with test_support and the libraries after LINK.
function(ludrane_windows_suite suite)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LINK")
    add_executable(test_${suite} ${arg_SOURCES})
    target_link_libraries(test_${suite} PRIVATE test_support ${arg_LINK})
    ludrane_warnings(test_${suite})
    add_test(NAME ${suite} COMMAND test_${suite})
    set_tests_properties(${suite} PROPERTIES ENVIRONMENT "${LUDRANE_WINE_TEST_ENV}" TIMEOUT 600)
endfunction()

# The suites that do not depend on Qt or on the Linux kernel services, and the tests of the
# Win32 kernel and run-time (win32/).
file(GLOB classes_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/classes/*.cpp)
ludrane_windows_suite(classes SOURCES ${classes_tests} LINK platform_classes platform_base)
add_subdirectory(package/win32)
