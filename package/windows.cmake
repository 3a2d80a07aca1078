# The package on 32-bit Windows: TLudrane.dll, whose metadata blocks are the DLL's own resources
# (RCDATA DESCRIPTION, PACKAGEINFO and PACKAGEOPTIONS, the icon group MAINICON and the version
# block), compiled by windres from a resource script the resource compiler writes.

# The resource compiler runs during the build, so the build machine's own compiler makes it.
find_program(LUDRANE_HOST_CXX NAMES c++ g++ clang++ REQUIRED)
set(host_mkres ${CMAKE_CURRENT_BINARY_DIR}/host/ludrane-mkres)
add_custom_command(
    OUTPUT ${host_mkres}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/host
    COMMAND ${LUDRANE_HOST_CXX} -std=c++20 -O1 ${LUDRANE_WARNINGS}
        -I${PROJECT_SOURCE_DIR}/platform ${ludrane_mkres_sources} -o ${host_mkres}
    DEPENDS ${ludrane_mkres_sources} ${PROJECT_SOURCE_DIR}/platform/packages/resources.h
        ${PROJECT_SOURCE_DIR}/platform/rtl/strings.h
    COMMENT "Building the resource compiler for the build machine"
    VERBATIM)

set(ludrane_rc ${CMAKE_CURRENT_BINARY_DIR}/TLudrane.rc)
set(ludrane_rc_blocks)
foreach(block DESCRIPTION PACKAGEINFO PACKAGEOPTIONS)
    list(APPEND ludrane_rc_blocks ${CMAKE_CURRENT_BINARY_DIR}/TLudrane.${block}.bin)
endforeach()
add_custom_command(
    OUTPUT ${ludrane_rc} ${ludrane_rc_blocks}
    COMMAND ${host_mkres} ${ludrane_rc} ${ludrane_res_options}
    DEPENDS ${host_mkres} ${PROJECT_SOURCE_DIR}/assets/ludrane.ico
    COMMENT "Writing the resource script of TLudrane"
    VERBATIM)
add_custom_target(ludrane_resource_script DEPENDS ${ludrane_rc} ${ludrane_rc_blocks})
# The script, for other modules of the build that carry the package's resources.
set(LUDRANE_PACKAGE_RC ${ludrane_rc} CACHE INTERNAL "")

# The package's modules exchange C++ objects and exceptions, so they and the programs that load
# them share one copy of the compiler's run-time (libgcc's unwinder, libstdc++, winpthread): an
# exception thrown in one module with a static copy of its own is never caught in another. The
# modules and programs go into one folder with those DLLs, where Windows finds them all.
set(LUDRANE_WINDOWS_BIN_DIR ${PROJECT_BINARY_DIR}/bin CACHE INTERNAL "")
set(windows_runtime)
foreach(dll libgcc_s_dw2-1.dll libstdc++-6.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
        OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${found}" OR NOT EXISTS "${found}")
        message(FATAL_ERROR "the compiler's run-time ${dll} is missing (${CMAKE_CXX_COMPILER})")
    endif()
    list(APPEND windows_runtime ${found})
endforeach()
add_custom_target(ludrane_windows_runtime
    COMMAND ${CMAKE_COMMAND} -E make_directory ${LUDRANE_WINDOWS_BIN_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${windows_runtime} ${LUDRANE_WINDOWS_BIN_DIR}
    VERBATIM)

# A module or program of the package's set: in the shared folder, on the shared run-time. Call
# it in a directory whose linker flags are the shared run-time's (ludrane_shared_runtime).
function(ludrane_windows_module target)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${LUDRANE_WINDOWS_BIN_DIR}
        PREFIX "" IMPORT_PREFIX "")
    add_dependencies(${target} ludrane_windows_runtime)
endfunction()
