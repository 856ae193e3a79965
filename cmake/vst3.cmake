# The VST 3 SDK subset Debian ships with JUCE, built as one static library, and the
# helper that turns a module target into a Linux .vst3 bundle.

find_path(TARNU_VST3_SDK_DIR
  NAMES pluginterfaces/base/funknown.h public.sdk/source/vst/vstcomponent.cpp
  PATHS /usr/share/juce/modules/juce_audio_processors/format_types/VST3_SDK
  NO_DEFAULT_PATH)
if(NOT TARNU_VST3_SDK_DIR)
  message(FATAL_ERROR
    "VST 3 SDK subset not found: install Debian's juce-modules-source-data "
    "(apt-get install juce-modules-source-data), or set TARNU_VST3_SDK_DIR to the VST3_SDK folder.")
endif()

set(_sdk ${TARNU_VST3_SDK_DIR})
# The SDK's own behaviour is fixed here: release build, and the SDK version string the
# factory reports (the headers only define it when nobody did before).
set(TARNU_VST3_SDK_DEFINES RELEASE=1 NDEBUG "kVstVersionString=\"VST 3.8.1\"")

add_library(tarnu_vst3sdk STATIC
  ${_sdk}/pluginterfaces/base/funknown.cpp
  ${_sdk}/pluginterfaces/base/coreiids.cpp
  ${_sdk}/pluginterfaces/base/ustring.cpp
  ${_sdk}/base/source/baseiids.cpp
  ${_sdk}/base/source/fobject.cpp
  ${_sdk}/base/source/fstring.cpp
  ${_sdk}/base/source/fbuffer.cpp
  ${_sdk}/base/source/fdebug.cpp
  ${_sdk}/base/source/updatehandler.cpp
  ${_sdk}/base/thread/source/flock.cpp
  ${_sdk}/public.sdk/source/vst/vstinitiids.cpp
  ${_sdk}/public.sdk/source/vst/vstcomponentbase.cpp
  ${_sdk}/public.sdk/source/vst/vstcomponent.cpp
  ${_sdk}/public.sdk/source/vst/vstbus.cpp
  ${_sdk}/public.sdk/source/vst/vstparameters.cpp
  ${_sdk}/public.sdk/source/vst/vsteditcontroller.cpp
  ${_sdk}/public.sdk/source/common/pluginview.cpp)
# shell/vst3 adds our definitions of the view interface ids the subset leaves undefined.
set_target_properties(tarnu_vst3sdk PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_include_directories(tarnu_vst3sdk SYSTEM PUBLIC ${_sdk})
target_compile_definitions(tarnu_vst3sdk PUBLIC ${TARNU_VST3_SDK_DEFINES})
target_compile_options(tarnu_vst3sdk PRIVATE -w)
target_link_libraries(tarnu_vst3sdk PUBLIC Threads::Threads)

# Host-side pieces: memory streams and the host's message and attribute-list classes.
add_library(tarnu_vst3sdk_hosting STATIC
  ${_sdk}/public.sdk/source/common/memorystream.cpp
  ${_sdk}/public.sdk/source/vst/hosting/hostclasses.cpp
  ${_sdk}/public.sdk/source/vst/hosting/pluginterfacesupport.cpp)
set_target_properties(tarnu_vst3sdk_hosting PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_compile_options(tarnu_vst3sdk_hosting PRIVATE -w)
target_link_libraries(tarnu_vst3sdk_hosting PUBLIC tarnu_vst3sdk)

# tarnu_add_vst3_bundle(<target> NAME <name> SOURCES <src...> [LIBRARIES <lib...>]
#                       [EXPORTS <symbol-or-pattern...>] [CXX_EXPORTS <pattern...>])
# Builds <name>.vst3/Contents/x86_64-linux/<name>.so in the build root. Every symbol is
# hidden except the module entries, GetPluginFactory and the EXPORTS patterns, so two
# plug-ins built on the same SDK never bind to each other's copies. <target>_install
# copies the bundle into ~/.vst3.
function(tarnu_add_vst3_bundle target)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBRARIES;EXPORTS;CXX_EXPORTS" ${ARGN})
  if(NOT ARG_NAME)
    set(ARG_NAME ${target})
  endif()
  set(bundle_dir ${CMAKE_BINARY_DIR}/${ARG_NAME}.vst3)
  set(binary_dir ${bundle_dir}/Contents/x86_64-linux)

  add_library(${target} MODULE ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBRARIES} tarnu_vst3)
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    SUFFIX ".so"
    OUTPUT_NAME ${ARG_NAME}
    LIBRARY_OUTPUT_DIRECTORY ${binary_dir}
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_compile_options(${target} PRIVATE -fvisibility=hidden -fvisibility-inlines-hidden)

  set(symbols ModuleEntry ModuleExit bundleEntry bundleExit GetPluginFactory ${ARG_EXPORTS})
  set(script "{\n  global:\n")
  foreach(sym ${symbols})
    string(APPEND script "    ${sym};\n")
  endforeach()
  # CXX_EXPORTS patterns match demangled C++ names, such as functions taking class types.
  if(ARG_CXX_EXPORTS)
    string(APPEND script "    extern \"C++\" {\n")
    foreach(sym ${ARG_CXX_EXPORTS})
      string(APPEND script "      ${sym};\n")
    endforeach()
    string(APPEND script "    };\n")
  endif()
  string(APPEND script "  local:\n    *;\n};\n")
  set(script_file ${CMAKE_CURRENT_BINARY_DIR}/${target}.exports.map)
  file(WRITE ${script_file} "${script}")
  # The module entries live in the tarnu_vst3 archive and nothing calls them from inside
  # the module: -u makes the linker take them in.
  target_link_options(${target} PRIVATE
    -Wl,-u,ModuleEntry -Wl,-u,ModuleExit -Wl,-u,bundleEntry -Wl,-u,bundleExit
    -Wl,--version-script=${script_file} -Wl,--no-undefined)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script_file})

  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${bundle_dir}/Contents/Resources)
  set_target_properties(${target} PROPERTIES TARNU_BUNDLE_DIR ${bundle_dir})

  add_custom_target(${target}_install
    COMMAND ${CMAKE_COMMAND} -E make_directory $ENV{HOME}/.vst3
    COMMAND ${CMAKE_COMMAND} -E rm -rf $ENV{HOME}/.vst3/${ARG_NAME}.vst3
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${bundle_dir} $ENV{HOME}/.vst3/${ARG_NAME}.vst3
    DEPENDS ${target}
    COMMENT "Installing ${ARG_NAME}.vst3 into $ENV{HOME}/.vst3")
endfunction()
