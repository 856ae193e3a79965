# Brisquelle side by side with Calf's delay and a Calf chain hosted through lilv (scripts/bench.sh
# installs both and runs it). Built wherever lilv's headers are installed.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(TARNU_LILV QUIET IMPORTED_TARGET lilv-0)
endif()
if(TARNU_LILV_FOUND AND TARGET Brisquelle AND TARGET tarnu_host)
  get_target_property(_peer_bundle_dir Brisquelle TARNU_BUNDLE_DIR)
  add_executable(peer_bench ${CMAKE_CURRENT_LIST_DIR}/peer_bench.cpp)
  target_compile_options(peer_bench PRIVATE ${TARNU_WARNINGS})
  target_compile_definitions(peer_bench PRIVATE TARNU_BUNDLE_PATH="${_peer_bundle_dir}")
  target_link_libraries(peer_bench PRIVATE tarnu_host PkgConfig::TARNU_LILV)
  add_dependencies(peer_bench Brisquelle)
endif()
