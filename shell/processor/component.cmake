# The VST 3 processor component; the module target in bundle/ adds the factory and links it.
if(TARGET tarnu_engine AND TARGET tarnu_vst3 AND TARGET tarnu_documents AND TARGET tarnu_diagnostics)
  add_library(tarnu_processor STATIC
    ${CMAKE_CURRENT_LIST_DIR}/tarnu_processor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/host_facts_capture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/processor_state.cpp
    ${CMAKE_CURRENT_LIST_DIR}/processor_messages.cpp)
  target_include_directories(tarnu_processor PUBLIC ${CMAKE_SOURCE_DIR}/shell)
  target_compile_options(tarnu_processor PRIVATE ${TARNU_WARNINGS})
  target_link_libraries(tarnu_processor PUBLIC
    tarnu_engine tarnu_vst3 tarnu_documents tarnu_diagnostics tarnu_params)
endif()
