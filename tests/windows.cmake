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
list(APPEND support_sources ${CMAKE_CURRENT_SOURCE_DIR}/support/fixtures_common.cpp)
add_library(test_support STATIC ${support_sources})
target_include_directories(test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}
    ${PROJECT_SOURCE_DIR}/platform)
target_link_libraries(test_support PUBLIC GTest::gtest GTest::gmock PRIVATE advapi32)
target_compile_definitions(test_support PUBLIC
    LUDRANE_ASSETS_DIR="${LUDRANE_WINE_ASSETS_DIR}"
    LUDRANE_BINARY_DIR="${LUDRANE_WINE_BINARY_DIR}")
ludrane_warnings(test_support)

# Every test runs in the build tree's own Wine prefix (made once, by the test wine_prefix), never
# in the user's ~/.wine, and under one locale. Wine takes the user's locale and the ANSI code page
# from LC_ALL (C.UTF-8 gives en-US and code page 1252), and converts file names to the host's
# through the C library's locale of that name: one the machine lacks (en_US.UTF-8 here) leaves
# every name outside ASCII unreachable, so the suites run under C.UTF-8, which exists everywhere.
set(LUDRANE_WINE_PREFIX ${PROJECT_BINARY_DIR}/wine-prefix)
set(LUDRANE_WINE_ENV WINEPREFIX=${LUDRANE_WINE_PREFIX} WINEDEBUG=-all)
set(LUDRANE_WINE_TEST_ENV ${LUDRANE_WINE_ENV} LC_ALL=C.UTF-8)

add_test(NAME wine_prefix COMMAND ${CMAKE_COMMAND} -DWINE=${CMAKE_CROSSCOMPILING_EMULATOR}
    -DPREFIX=${LUDRANE_WINE_PREFIX} -P ${CMAKE_CURRENT_SOURCE_DIR}/wine_prefix.cmake)
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine_prefix TIMEOUT 300)

# A suite from the given test files, linked with test_support and the libraries after LINK;
# DRIVES for a suite that maps drive letters, ARGS for the test program.
function(ludrane_windows_suite suite)
    cmake_parse_arguments(PARSE_ARGV 1 arg "DRIVES" "" "SOURCES;LINK;ARGS")
    add_executable(test_${suite} ${arg_SOURCES})
    ludrane_common_controls(test_${suite})
    target_link_libraries(test_${suite} PRIVATE test_support ${arg_LINK})
    ludrane_warnings(test_${suite})
    add_test(NAME ${suite} COMMAND test_${suite} ${arg_ARGS})
    set_tests_properties(${suite} PROPERTIES ENVIRONMENT "${LUDRANE_WINE_TEST_ENV}"
                                              FIXTURES_REQUIRED wine_prefix TIMEOUT 600)
    if(arg_DRIVES)  # drive letters are the whole prefix's
        set_tests_properties(${suite} PROPERTIES RESOURCE_LOCK wine_drives)
    endif()
endfunction()

# The suites that do not depend on Qt or on the Linux kernel services, and the tests of the
# Win32 kernel and run-time (win32/).
file(GLOB classes_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/classes/*.cpp)
ludrane_windows_suite(classes SOURCES ${classes_tests} LINK platform_classes platform_base)
ludrane_windows_suite(kernel DRIVES SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/win32/kernel_test.cpp
    LINK platform_base)
# The formatting of numbers and dates is the same code on both systems; the settings from the
# locale are Windows's own (win32/strings_test.cpp), once more under de_DE, which Wine knows
# without the C library's locale (names outside ASCII are not used there).
ludrane_windows_suite(rtl DRIVES
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/rtl/format_test.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/win32/files_test.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/win32/strings_test.cpp
    LINK platform_base
    ARGS --gtest_filter=-FormatSettings.FollowTheLocale:FormatSettings.CLocaleFallsBackToComma)
add_test(NAME rtl_de COMMAND test_rtl --gtest_filter=FormatSettings.FollowTheUsersLocale:AnsiCompareText.*)
# Wine writes the user's settings of the locale a program starts under into the prefix's registry,
# where a program started meanwhile under another locale would read them: this one runs alone.
set_tests_properties(rtl_de PROPERTIES ENVIRONMENT
    "${LUDRANE_WINE_ENV};LC_ALL=de_DE.UTF-8" RUN_SERIAL TRUE
    FIXTURES_REQUIRED wine_prefix TIMEOUT 600)
add_subdirectory(package/win32)

# The Win32 widget set over the native controls, linked in as the classes suite links its areas.
if(TARGET platform_ctl)
    file(GLOB win32_controls_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/controls/win32/*.cpp)
    ludrane_windows_suite(win32_controls SOURCES ${win32_controls_tests}
        LINK platform_ctl platform_classes platform_base)
    # Real clicks move the display's one pointer: one such suite at a time.
    set_property(TEST win32_controls APPEND PROPERTY RESOURCE_LOCK desktop_input)
endif()
add_subdirectory(formexplorer)
if(TARGET ludrane_component)
    add_subdirectory(component/win32)
endif()
