# The class library on 32-bit Windows, where the kernel and the run-time sit on the system's own
# functions and there is no Qt. Included by platform/CMakeLists.txt after platform_base (rtl and
# kernel with their win32/ sources) is defined; the areas built for Windows, bottom up:
target_link_libraries(platform_base PUBLIC kernel32 user32)
platform_area(platform_classes classes)
target_link_libraries(platform_classes PUBLIC platform_base)
# The package machinery, with the Windows module loader and resource reader. The published
# properties of the standard controls (stdprops.cpp) need the controls.
if(NOT TARGET platform_ctl)
    list(APPEND LUDRANE_LINUX_ONLY_SOURCES packages/stdprops.cpp)
endif()
platform_area(platform_packages packages)
target_link_libraries(platform_packages PUBLIC platform_classes)
