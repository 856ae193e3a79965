# Speed of one echo instance through the kernel's entry points (ns per 128-frame block).
add_executable(kernel_bench ${CMAKE_CURRENT_LIST_DIR}/kernel_bench.cpp)
target_compile_options(kernel_bench PRIVATE ${TARNU_WARNINGS})
target_link_libraries(kernel_bench PRIVATE tarnu_kernel benchmark::benchmark)
# A fixed run for instruction profiles (callgrind), without the benchmark library's timing loop.
add_executable(kernel_profile ${CMAKE_CURRENT_LIST_DIR}/kernel_profile.cpp)
target_compile_options(kernel_profile PRIVATE ${TARNU_WARNINGS})
target_link_libraries(kernel_profile PRIVATE tarnu_kernel)
