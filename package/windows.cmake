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

# TLudrane.dll: the package unit, the component unit in whole and the resources, exporting the
# names of TLudrane.map through a module definition file written from the objects' symbols. It
# imports platform_extctrls.dll and platform_controls.dll; the order it requires them in is its
# package info's, since the linker sorts the import directory by name.
ludrane_shared_runtime()
add_library(ludrane_package_unit OBJECT TLudrane.cpp)
target_link_libraries(ludrane_package_unit PRIVATE platform_extctrls platform_controls)
ludrane_warnings(ludrane_package_unit)
set(ludrane_def ${CMAKE_CURRENT_BINARY_DIR}/TLudrane.def)
add_custom_command(
    OUTPUT ${ludrane_def}
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DMAP=${CMAKE_CURRENT_SOURCE_DIR}/TLudrane.map
        "-DOBJECTS=$<JOIN:$<TARGET_OBJECTS:ludrane_package_unit>,|>|$<TARGET_FILE:ludrane_component>"
        -DOUTPUT=${ludrane_def} -P ${CMAKE_CURRENT_SOURCE_DIR}/exports.cmake
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/exports.cmake ${CMAKE_CURRENT_SOURCE_DIR}/TLudrane.map
        ludrane_package_unit ludrane_component $<TARGET_OBJECTS:ludrane_package_unit>
    COMMENT "Writing the exports of TLudrane"
    VERBATIM)
add_library(TLudrane SHARED $<TARGET_OBJECTS:ludrane_package_unit> ${ludrane_rc} ${ludrane_def})
add_dependencies(TLudrane ludrane_resource_script)
target_link_libraries(TLudrane PUBLIC platform_extctrls platform_controls
    PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,ludrane_component>")
target_include_directories(TLudrane PUBLIC ${PROJECT_SOURCE_DIR}/component)
ludrane_windows_module(TLudrane)
set(LUDRANE_PACKAGE_FILE ${LUDRANE_WINDOWS_BIN_DIR}/TLudrane.dll CACHE INTERNAL "")
