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

# The form reader under libFuzzer (clang, -DLUDRANE_FUZZ=ON), with a short bounded run as a test.
if(LUDRANE_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_executable(fuzz_form_reader ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/form_reader_fuzz.cpp)
    target_compile_options(fuzz_form_reader PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_form_reader PRIVATE -fsanitize=fuzzer)
    target_link_libraries(fuzz_form_reader PRIVATE platform_controls Qt6::Widgets)
    target_compile_definitions(fuzz_form_reader PRIVATE
        LUDRANE_PACKAGE_FILE="${PROJECT_BINARY_DIR}/package/libTLudrane.so")
    add_dependencies(fuzz_form_reader TLudrane)
    ludrane_warnings(fuzz_form_reader)
    # New inputs go to the first folder, in the build tree; the seeds are only read.
    set(fuzz_corpus ${CMAKE_CURRENT_BINARY_DIR}/fuzz_form_reader_corpus)
    file(MAKE_DIRECTORY ${fuzz_corpus})
    add_test(NAME fuzz_form_reader
        COMMAND fuzz_form_reader -runs=20000 -max_len=4096 -seed=1
            ${fuzz_corpus} ${CMAKE_CURRENT_SOURCE_DIR}/package/corpus)
    set_tests_properties(fuzz_form_reader PROPERTIES ENVIRONMENT "${LUDRANE_TEST_ENV}" TIMEOUT 300)
endif()
