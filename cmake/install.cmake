# Installing: the class library's shared libraries and the package module, their public headers,
# the control's pictures, the explorer and the designer with their manual pages, and the CMake
# package (Ludrane::Sorvane and the platform libraries) with a pkg-config file. The install
# components name the Debian packages they go into: runtime, dev and explorer.
include(CMakePackageConfigHelpers)

set(LUDRANE_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Ludrane)

set_target_properties(platform_controls PROPERTIES EXPORT_NAME Controls)
set_target_properties(platform_extctrls PROPERTIES EXPORT_NAME ExtCtrls)
set_target_properties(TLudrane PROPERTIES EXPORT_NAME Sorvane)
target_include_directories(platform_controls PUBLIC
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/ludrane>)
target_include_directories(TLudrane PUBLIC
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/ludrane>)
target_compile_features(platform_controls PUBLIC cxx_std_20)

# The libraries find each other beside themselves and the programs find them in the library
# folder, wherever the tree is installed.
file(RELATIVE_PATH bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
set_target_properties(platform_controls platform_extctrls TLudrane PROPERTIES
    INSTALL_RPATH "$ORIGIN")
set_target_properties(ludrane-explorer ludrane-designer PROPERTIES
    INSTALL_RPATH "$ORIGIN/${bin_to_lib}")

install(TARGETS platform_controls platform_extctrls TLudrane EXPORT LudraneTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime)
install(FILES ${LUDRANE_PICTURES} DESTINATION ${LUDRANE_INSTALL_PICTURESDIR} COMPONENT runtime)

# Every platform header: the public ones include the others.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/platform/
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/ludrane COMPONENT dev
    FILES_MATCHING PATTERN "*.h")
install(FILES ${PROJECT_SOURCE_DIR}/component/Ludrane.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/ludrane COMPONENT dev)
install(EXPORT LudraneTargets NAMESPACE Ludrane:: DESTINATION ${LUDRANE_INSTALL_CMAKEDIR}
    COMPONENT dev)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/LudraneConfig.cmake.in
    ${PROJECT_BINARY_DIR}/LudraneConfig.cmake
    INSTALL_DESTINATION ${LUDRANE_INSTALL_CMAKEDIR}
    PATH_VARS LUDRANE_INSTALL_PICTURESDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/LudraneConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/LudraneConfig.cmake
    ${PROJECT_BINARY_DIR}/LudraneConfigVersion.cmake
    DESTINATION ${LUDRANE_INSTALL_CMAKEDIR} COMPONENT dev)

# pkg-config finds the prefix from the file's own folder, whatever --prefix the install got.
file(RELATIVE_PATH LUDRANE_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig
    ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" LUDRANE_PC_TO_PREFIX "${LUDRANE_PC_TO_PREFIX}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/ludrane.pc.in ${PROJECT_BINARY_DIR}/ludrane.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/ludrane.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
    COMPONENT dev)

# The programs, each with a manual page made from its --help.
function(ludrane_install_program target component summary)
    install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${component})
    set(page ${PROJECT_BINARY_DIR}/man/${target}.1)
    set(sections ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/man/${target}.sections)
    add_custom_command(OUTPUT ${page}
        COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> -DNAME=${target}
            "-DSUMMARY=${summary}" -DVERSION=${PROJECT_VERSION} -DOUTPUT=${page}
            -DEXTRA=${sections} -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/manpage.cmake
        DEPENDS ${target} ${sections} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/manpage.cmake
        COMMENT "Writing the manual page of ${target}" VERBATIM)
    add_custom_target(${target}-manpage ALL DEPENDS ${page})
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
endfunction()
ludrane_install_program(ludrane-explorer explorer
    "the folder tree of the machine's drives with a linked file list")
ludrane_install_program(ludrane-designer dev
    "loads a component package, shows its palette, places components on forms")
