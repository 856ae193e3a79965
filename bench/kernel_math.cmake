# Speed of the kernel's math functions (ns per call over the argument ranges the echo uses).
add_executable(kernel_math_bench ${CMAKE_CURRENT_LIST_DIR}/kernel_math_bench.cpp)
target_compile_options(kernel_math_bench PRIVATE ${TARNU_WARNINGS})
target_link_libraries(kernel_math_bench PRIVATE tarnu_kernel_math benchmark::benchmark_main)
