# Plug-in process cost through the VST 3 interface (direct 48 kHz and converted rates).
get_target_property(_bench_bundle_dir Brisquelle TARNU_BUNDLE_DIR)
add_executable(processor_bench ${CMAKE_CURRENT_LIST_DIR}/processor_bench.cpp)
target_compile_options(processor_bench PRIVATE ${TARNU_WARNINGS})
target_include_directories(processor_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/processor
  ${CMAKE_SOURCE_DIR}/tests/support)
target_compile_definitions(processor_bench PRIVATE TARNU_BUNDLE_PATH="${_bench_bundle_dir}")
target_link_libraries(processor_bench PRIVATE tarnu_host benchmark::benchmark)
add_dependencies(processor_bench Brisquelle)
