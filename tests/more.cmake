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

# The class library's public headers and the component's name no toolkit type: they compile
# without Qt's include paths, as the component's and the package's sources must for every widget
# set. The Qt-only header for embedding lives in controls/qt and is left out.
file(GLOB toolkit_free_headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/platform/controls/*.h
    ${PROJECT_SOURCE_DIR}/platform/extctrls/*.h ${PROJECT_SOURCE_DIR}/component/*.h)
set(toolkit_free_text "")
foreach(header IN LISTS toolkit_free_headers)
    string(APPEND toolkit_free_text "#include \"${header}\"\n")
endforeach()
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/toolkit_free_headers.cpp
    CONTENT "${toolkit_free_text}")
add_library(toolkit_free_headers OBJECT ${CMAKE_CURRENT_BINARY_DIR}/toolkit_free_headers.cpp)
target_include_directories(toolkit_free_headers PRIVATE ${PROJECT_SOURCE_DIR}/platform
    ${PROJECT_SOURCE_DIR}/component)
ludrane_warnings(toolkit_free_headers)
