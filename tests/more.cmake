# The package suite loads the package module and runs the designer, so building it builds both;
# it finds them through these definitions. It also reads the file-controls unit's state.
if(TARGET test_package)
    target_link_libraries(test_package PRIVATE platform_extctrls)
    target_compile_definitions(test_package PRIVATE
        LUDRANE_PACKAGE_FILE="${PROJECT_BINARY_DIR}/package/libTLudrane.so"
        LUDRANE_DESIGNER="$<TARGET_FILE:ludrane-designer>"
        LUDRANE_FORM_CORPUS="${CMAKE_CURRENT_SOURCE_DIR}/package/corpus")
    add_dependencies(test_package TLudrane ludrane-designer)
endif()

# The libFuzzer targets (clang, -DLUDRANE_FUZZ=ON), each with a short bounded run as a test.
if(LUDRANE_FUZZ)
    add_subdirectory(fuzz)
endif()
