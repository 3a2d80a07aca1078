# bench_sort: sorts a shown list view of 200,000 rows by caption (AlphaSort) and by a size
# column (CustomSort), against std::stable_sort of the same captions by the same comparison.
# Run: cmake --build build-bench --target bench_sort && build-bench/bench/bench_sort
add_executable(bench_sort ${CMAKE_CURRENT_LIST_DIR}/sort_main.cpp)
target_link_libraries(bench_sort PRIVATE platform_controls Qt6::Widgets Qt6::Test)
ludrane_warnings(bench_sort)
