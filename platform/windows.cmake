# The class library on 32-bit Windows, where the kernel and the run-time sit on the system's own
# functions and there is no Qt. Included by platform/CMakeLists.txt after platform_base (rtl and
# kernel with their win32/ sources) is defined; the areas built for Windows, bottom up:
target_link_libraries(platform_base PUBLIC kernel32 user32)
platform_area(platform_classes classes)
target_link_libraries(platform_classes PUBLIC platform_base)
