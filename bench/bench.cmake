# The benchmark programs; bench/run builds them in a Release folder and runs them. Never ctest.
#   bench_fixture  builds the fixtures (plain C++)
#   bench_plain    the same file-system work as the control, with no GUI (plain C++)
#   bench_control  the control in an offscreen window
set(bench_dir ${CMAKE_CURRENT_LIST_DIR})

add_executable(bench_fixture ${bench_dir}/fixture_main.cpp)
ludrane_warnings(bench_fixture)

add_executable(bench_plain ${bench_dir}/plain_main.cpp)
ludrane_warnings(bench_plain)

add_executable(bench_control ${bench_dir}/control_main.cpp)
target_link_libraries(bench_control PRIVATE ludrane_component Qt6::Widgets Qt6::Test)
target_compile_definitions(bench_control PRIVATE BENCH_ASSETS_DIR="${PROJECT_SOURCE_DIR}/assets")
ludrane_warnings(bench_control)
