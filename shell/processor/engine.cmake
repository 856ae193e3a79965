# The kernel engine. tarnu_engine_core drives whatever KernelAbi it is given (tests give their own
# kernel); tarnu_engine adds the real kernel for the processor.
add_library(tarnu_engine_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/engine_event.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_rate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rate_converter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kernel_trace.cpp
  ${CMAKE_CURRENT_LIST_DIR}/panic_sink.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kernel_engine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kernel_engine_process.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kernel_engine_converted.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kernel_engine_publication.cpp
)
target_include_directories(tarnu_engine_core PUBLIC
  ${CMAKE_SOURCE_DIR}/shell ${CMAKE_SOURCE_DIR}/kernel ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(tarnu_engine_core PUBLIC tarnu_params tarnu_diagnostics tarnu_documents tarnu_banks Threads::Threads)
target_compile_options(tarnu_engine_core PRIVATE ${TARNU_WARNINGS})

add_library(tarnu_engine INTERFACE)
target_link_libraries(tarnu_engine INTERFACE tarnu_engine_core tarnu_kernel)
