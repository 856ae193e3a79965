# Kernel-engine cost per second of stereo audio, direct at 48 kHz and through the converter.
add_executable(engine_bench ${CMAKE_CURRENT_LIST_DIR}/engine_bench.cpp)
target_compile_options(engine_bench PRIVATE ${TARNU_WARNINGS})
target_include_directories(engine_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/processor)
target_link_libraries(engine_bench PRIVATE tarnu_engine benchmark::benchmark)
