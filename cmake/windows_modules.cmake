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

# The directory's modules and programs link the compiler's run-time as DLLs instead of the tool
# chain's static copies.
macro(ludrane_shared_runtime)
    set(CMAKE_EXE_LINKER_FLAGS "")
    set(CMAKE_SHARED_LINKER_FLAGS "")
endmacro()

# A module or program of the package's set: in the shared folder, on the shared run-time. Call
# it in a directory that has called ludrane_shared_runtime.
function(ludrane_windows_module target)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${LUDRANE_WINDOWS_BIN_DIR}
        PREFIX "" IMPORT_PREFIX "")
    add_dependencies(${target} ludrane_windows_runtime)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
        ludrane_common_controls(${target})
    endif()
endfunction()

# A program that shows the library's controls runs on version 6 of the common controls, which
# its manifest asks for; without one Windows gives it version 5, which has no sort arrows in list
# headers and draws 32-bit pictures without their alpha.
set(LUDRANE_MANIFEST ${CMAKE_CURRENT_LIST_DIR}/windows/common_controls.manifest)
configure_file(${CMAKE_CURRENT_LIST_DIR}/windows/common_controls.rc.in
    ${PROJECT_BINARY_DIR}/common_controls.rc @ONLY)
function(ludrane_common_controls target)
    target_sources(${target} PRIVATE ${PROJECT_BINARY_DIR}/common_controls.rc)
endfunction()
