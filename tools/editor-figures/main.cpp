// editor-figures: what opening the editor costs a host. This program plays the host: the real
// controller and plug view, the built editor program and page, a plain X11 window as the host's.
// Needs an X display. Prints, over several opens: the time attached() takes to return, the time
// until the page says ready (its "tarnu.ready" reaches the controller), and the proportional
// memory (PSS) of the host process before, with the editor open and after it closed, and of the
// editor process (and its WebKit processes) while open.
//   editor-figures --program PATH --ui FOLDER [--opens N]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "controller/tarnu_controller.h"
#include "editor/editor_program.h"
#include "editor/web_view_plug_view.h"
#include "host/host_application.h"
#include "host/plug_frame.h"
#include "platform/process_list.h"
#include "pluginterfaces/gui/iplugview.h"

// Last, and its clashing macros gone: Xlib defines None, Bool and friends.
#include <X11/Xlib.h>
#undef None
#undef Bool
#undef Status
#undef True
#undef False

namespace {

using Clock = std::chrono::steady_clock;

double mb(long kb) { return static_cast<double>(kb) / 1024.0; }

// Kilobytes of PSS, 0 when the process is gone.
long pssKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("Pss:", 0) == 0) return std::atol(line.c_str() + 4);
  return 0;
}

// The editor process of this host, and the PSS of it and of everything it started.
pid_t editorProcess(long& ownKb, long& withChildrenKb) {
  const std::vector<tarnu::platform::ProcessEntry> all = tarnu::platform::listProcesses();
  pid_t editor = 0;
  for (const auto& p : all)
    if (p.parent == getpid() && p.name.rfind("brisquelle-edit", 0) == 0) editor = p.pid;
  ownKb = withChildrenKb = editor ? pssKb(editor) : 0;
  std::vector<pid_t> family{editor};
  for (std::size_t i = 0; i < family.size(); ++i)
    for (const auto& p : all)
      if (p.parent == family[i] && family[i] != 0) {
        family.push_back(p.pid);
        withChildrenKb += pssKb(p.pid);
      }
  return editor;
}

// The controller, with the moment the page's first message reached it noted.
struct TimingHost : tarnu::BridgeHost {
  explicit TimingHost(tarnu::BridgeHost* to) : target(to) {}
  void handleBridgeMessage(const char* data, std::size_t size) override {
    if (firstMessage == Clock::time_point{}) firstMessage = Clock::now();
    target->handleBridgeMessage(data, size);
  }
  void setBridgeSink(BridgeSink sink) override { target->setBridgeSink(std::move(sink)); }
  void onEditorOpened() override { target->onEditorOpened(); }
  void onEditorClosed() override { target->onEditorClosed(); }
  void onEditorError(const char* reason) override {
    std::fprintf(stderr, "editor-figures: editor error: %s\n", reason ? reason : "?");
    target->onEditorError(reason);
  }
  tarnu::BridgeHost* target;
  Clock::time_point firstMessage{};
};

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  std::string program, ui;
  int opens = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--program") == 0)
      program = argv[i + 1];
    else if (std::strcmp(argv[i], "--ui") == 0)
      ui = argv[i + 1];
    else if (std::strcmp(argv[i], "--opens") == 0)
      opens = std::max(1, std::atoi(argv[i + 1]));
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display || program.empty() || ui.empty()) {
    std::fprintf(stderr, "editor-figures: needs --program, --ui and an X display\n");
    return 1;
  }
  tarnu::setEditorProgramPath(program);
  tarnu::host::HostApplication hostApplication;
  Steinberg::IPtr<tarnu::TarnuController> controller = Steinberg::owned(new tarnu::TarnuController);
  if (controller->initialize(&hostApplication) != Steinberg::kResultOk) {
    std::fprintf(stderr, "editor-figures: the controller did not start\n");
    return 1;
  }
  TimingHost host(controller.get());
  const Window parent =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1120, 760, 0, 0, 0);
  XMapWindow(display, parent);
  XSync(display, 0);

  std::vector<double> attachMs, readyMs;
  long hostBefore = pssKb(getpid()), hostOpen = 0, hostAfter = 0, editorOwn = 0, editorAll = 0;
  for (int round = 0; round < opens; ++round) {
    tarnu::host::PlugFrame frame;
    Steinberg::IPlugView* view = tarnu::createWebViewEditor(&host, ui.c_str(), nullptr, nullptr);
    if (!view) {
      std::fprintf(stderr, "editor-figures: no view\n");
      return 1;
    }
    host.firstMessage = {};
    view->setFrame(&frame);
    const Clock::time_point start = Clock::now();
    if (view->attached(reinterpret_cast<void*>(parent), Steinberg::kPlatformTypeX11EmbedWindowID) !=
        Steinberg::kResultOk) {
      std::fprintf(stderr, "editor-figures: attached() failed\n");
      return 1;
    }
    const Clock::time_point returned = Clock::now();
    if (!frame.runUntil([&] { return host.firstMessage != Clock::time_point{}; }, 10000)) {
      std::fprintf(stderr, "editor-figures: the page never said ready\n");
      return 1;
    }
    attachMs.push_back(ms(returned - start));
    readyMs.push_back(ms(host.firstMessage - start));
    long own = 0, all = 0;
    frame.runFor(1500);  // settled
    editorProcess(own, all);
    if (round == opens - 1) {
      hostOpen = pssKb(getpid());
      editorOwn = own;
      editorAll = all;
    }
    view->removed();
    view->setFrame(nullptr);
    view->release();
    frame.runFor(300);
  }
  usleep(2500000);  // the editor processes have been collected
  hostAfter = pssKb(getpid());
  long own = 0, all = 0;
  const pid_t left = editorProcess(own, all);

  std::printf("opens: %d\n", opens);
  std::printf("attached() returned after: first %.2f ms, median %.2f ms\n", attachMs[0],
              median(attachMs));
  std::printf("page ready (its tarnu.ready at the controller): first %.0f ms, median %.0f ms\n",
              readyMs[0], median(readyMs));
  std::printf("host PSS: before %.1f MB, editor open %.1f MB, after closing %.1f MB\n",
              mb(hostBefore), mb(hostOpen), mb(hostAfter));
  std::printf("editor process PSS: %.1f MB alone, %.1f MB with its WebKit processes\n",
              mb(editorOwn), mb(editorAll));
  std::printf("editor processes left after closing: %s\n", left ? "yes" : "none");
  XDestroyWindow(display, parent);
  XCloseDisplay(display);
  controller->terminate();
  return 0;
}
