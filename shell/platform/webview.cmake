# The web view on WebKitGTK, built as a library of its own that the platform layer loads on the
# first editor attach: the module never depends on GTK at load time, so GTK 2 hosts and headless
# scans keep working. The bundle places it beside the module binary.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  target_sources(tarnu_platform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/web_view_loader_linux.cpp)
  target_link_libraries(tarnu_platform PUBLIC ${CMAKE_DL_LIBS})

  pkg_check_modules(TARNU_WEBKITGTK QUIET IMPORTED_TARGET webkit2gtk-4.1 gtk+-3.0 gtk+-x11-3.0)
  if(TARNU_WEBKITGTK_FOUND)
    add_library(tarnu_webview_gtk MODULE ${CMAKE_CURRENT_LIST_DIR}/web_view_webkitgtk.cpp)
    set_target_properties(tarnu_webview_gtk PROPERTIES
      PREFIX "" OUTPUT_NAME tarnu_webview_gtk SUFFIX ".so"
      CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    target_include_directories(tarnu_webview_gtk PRIVATE ${CMAKE_SOURCE_DIR}/shell)
    target_compile_options(tarnu_webview_gtk PRIVATE ${TARNU_WARNINGS})
    target_link_libraries(tarnu_webview_gtk PRIVATE PkgConfig::TARNU_WEBKITGTK)
  else()
    message(STATUS "WebKitGTK 4.1 not found: the editor's web view library is not built")
  endif()
endif()
