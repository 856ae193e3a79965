// The editor program beside the module binary, found from this code's own address.
#include "editor/editor_program.h"
#include "editor/editor_program_check.h"
#include "platform/child_process.h"
#include "platform/module_image.h"
#include "platform/window_system.h"

namespace tarnu {

namespace {

// Finds the editor program and says why it cannot be shown. A path set by a harness wins over the
// one beside the module, and both pass the same start test.
std::string& overridePath() {
  static std::string path;
  return path;
}

std::string besideThisBinary() {
  const std::string path =
      platform::loadedImagePath(reinterpret_cast<const void*>(&besideThisBinary));
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return std::string();
  // Keeps the slash: "/a/b/m.so" gives "/a/b/" plus the program name.
  return path.substr(0, slash + 1) + kEditorProgramName;
}

}  // namespace

std::string editorProgramPath() {
  const std::string path = overridePath().empty() ? besideThisBinary() : overridePath();
  if (path.empty() || !platform::canStartProgram(path)) return std::string();
  return path;
}

void setEditorProgramPath(const std::string& path) { overridePath() = path; }

std::string editorUnavailableReason() {
  const std::string program = editorProgramPath();
  // The order matters: the program check comes last because it needs a path and may start a
  // process.
  if (program.empty()) return "no editor program in plugin";
  const std::string noWindows = platform::windowSystemUnavailableReason();
  if (!noWindows.empty()) return noWindows;
  std::string reason;
  // Only kFailed counts as a reason, so a check still pending falls through to the empty string.
  if (checkEditorProgram(program, reason) == EditorProgramCheck::kFailed) return reason;
  return std::string();
}

}  // namespace tarnu
