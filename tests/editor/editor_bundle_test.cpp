// The built bundle's editor: the page and the web view library ship inside it, the module binary
// needs no GUI toolkit to load (hosts that cannot have GTK 3 still scan and run it), the editor
// helpers are exported, and the controller finds its UI folder from its own code.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "host/module.h"
#include "host/plugin_instance.h"
#include "pluginterfaces/gui/iplugview.h"

namespace {

using namespace Steinberg;

const std::string kBundle = TARNU_BUNDLE_PATH;

std::string commandOutput(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

bool isFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

TEST(EditorBundle, ShipsPageAndEditorProgramWithoutLinkingGtk) {
  const std::string binary = tarnu::host::Module::binaryPathFor(kBundle);
  for (const char* file :
       {"index.html", "editor.js", "page_facts.js", "editor.css", "manifest.json"})
    EXPECT_TRUE(isFile(kBundle + "/Contents/Resources/ui/" + file)) << file;
  const std::string program = kBundle + "/Contents/x86_64-linux/brisquelle-editor";
  EXPECT_EQ(access(program.c_str(), X_OK), 0);
  EXPECT_NE(commandOutput("readelf -d '" + program + "'").find("libwebkit2gtk-4.1"),
            std::string::npos);

  const std::string needed = commandOutput("readelf -d '" + binary + "'");
  ASSERT_NE(needed.find("(NEEDED)"), std::string::npos);
  for (const char* library :
       {"libgtk", "libgdk", "libwebkit", "libjavascriptcore", "libsoup", "libX11"})
    EXPECT_EQ(needed.find(library), std::string::npos) << library;

  const std::string exports = commandOutput("nm -DC --defined-only '" + binary + "'");
  for (const char* name :
       {"tarnuCreateBridgedWebView(tarnu::BridgeHost*, char const*, tarnu::WebViewFrame)",
        "tarnuDetachBridgedWebView(tarnu::BridgedWebView*, tarnu::BridgeHost*)",
        "tarnuUiRootForImageAddress[abi:cxx11](void const*)"})
    EXPECT_NE(exports.find(name), std::string::npos) << name;
}

TEST(EditorBundle, ControllerMakesTheEditorFromItsOwnFolder) {
  tarnu::host::HostApplication host;
  tarnu::host::Module module;
  tarnu::host::PluginInstance instance;
  ASSERT_TRUE(module.open(kBundle)) << module.error();
  ASSERT_TRUE(instance.open(module, host)) << instance.error();
  setenv("DISPLAY", ":0", 0);  // only asked for, never opened, until the view is attached
  IPtr<IPlugView> view = owned(instance.controller()->createView("editor"));
  ASSERT_TRUE(view);
  EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
  ViewRect size;
  ASSERT_EQ(view->getSize(&size), kResultOk);
  EXPECT_EQ(size.getWidth(), 1120);
  EXPECT_EQ(size.getHeight(), 760);
  EXPECT_EQ(instance.controller()->createView("other"), nullptr);
}

}  // namespace
