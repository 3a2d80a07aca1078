# The class library on 32-bit Windows, where the kernel and the run-time sit on the system's own
# functions and there is no Qt. Included by platform/CMakeLists.txt after platform_base (rtl and
# kernel with their win32/ sources) is defined; the areas built for Windows, bottom up:
target_link_libraries(platform_base PUBLIC kernel32 user32)
platform_area(platform_classes classes)
target_link_libraries(platform_classes PUBLIC platform_base)
# The controls, with the Win32 widget set (controls/win32/) over the native common controls.
platform_area(platform_ctl controls)
target_link_libraries(platform_ctl PUBLIC platform_classes comctl32 gdi32 user32)
# The package machinery, with the Windows module loader and resource reader.
platform_area(platform_packages packages)
target_link_libraries(platform_packages PUBLIC platform_ctl)

# The class library's two modules, as on Linux: platform_controls.dll (run-time library, kernel
# services, classes, controls, package machinery) and platform_extctrls.dll. MinGW's linker
# exports every symbol of a module that marks none for export.
ludrane_shared_runtime()
add_library(platform_controls SHARED
    $<TARGET_OBJECTS:platform_base> $<TARGET_OBJECTS:platform_classes>
    $<TARGET_OBJECTS:platform_ctl> $<TARGET_OBJECTS:platform_packages>)
target_include_directories(platform_controls PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(platform_controls PUBLIC kernel32 user32 gdi32 comctl32)
ludrane_windows_module(platform_controls)

file(GLOB extctrls_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/extctrls/*.cpp)
add_library(platform_extctrls SHARED ${extctrls_sources})
target_link_libraries(platform_extctrls PUBLIC platform_controls)
ludrane_warnings(platform_extctrls)
ludrane_windows_module(platform_extctrls)
