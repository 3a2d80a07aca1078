# Debian packages with CPack, one per install component:
#   libludrane        the class library's shared libraries, the package module, the pictures
#   libludrane-dev    headers, the CMake package, the pkg-config file and the designer
#   ludrane-explorer  the explorer with its desktop entry and icon
# Their dependencies on other packages come from the binaries (dpkg-shlibdeps); the build's own
# libraries are found in the build tree. Configure with -DCMAKE_INSTALL_PREFIX=/usr for the
# system's library folder, then: cpack --config build/CPackConfig.cmake -B build/packages
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ludrane)
set(CPACK_PACKAGE_VENDOR "Kivora Components")
set(CPACK_PACKAGE_CONTACT "Kivora Components <packages@kivora.invalid>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev explorer)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
    ${PROJECT_BINARY_DIR}/platform ${PROJECT_BINARY_DIR}/package)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libludrane)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
    "TSorvane folder tree control: libraries and package module
 The folder tree control TSorvane in its loadable package module, with the
 class library it is written against (run-time library, classes, controls and
 package machinery over Qt 6 Widgets) and the control's five pictures.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libludrane-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
# Applications compile against the Qt headers that the class library's headers include.
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "qt6-base-dev")
set(CPACK_COMPONENT_DEV_DEPENDS runtime)
set(CPACK_COMPONENT_DEV_DESCRIPTION
    "TSorvane folder tree control: development files
 Headers of the control and its class library, the CMake package
 (find_package(Ludrane), target Ludrane::Sorvane), a pkg-config file, and the
 designer, which loads component packages and writes and reads form files.")

set(CPACK_DEBIAN_EXPLORER_PACKAGE_NAME ludrane-explorer)
set(CPACK_DEBIAN_EXPLORER_PACKAGE_SECTION utils)
set(CPACK_COMPONENT_EXPLORER_DEPENDS runtime)
set(CPACK_COMPONENT_EXPLORER_DESCRIPTION
    "Folder tree of the machine's drives with a linked file list
 The explorer shows every drive with its kind and volume label and the
 drives' folders in a folder tree; a click on a folder counts its files and
 bytes and lists them.")

include(CPack)
