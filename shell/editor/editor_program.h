// Where the editor process's program is, and whether this machine can show it at all.
#pragma once

#include <string>

namespace tarnu {

// File name of the program, beside the module binary in the bundle.
constexpr const char* kEditorProgramName = "brisquelle-editor";

// The program's path; "" when it is missing or not executable.
std::string editorProgramPath();

// Looks for the program at `path` instead; for harnesses that keep it elsewhere ("" restores
// the bundle's).
void setEditorProgramPath(const std::string& path);

// Why no editor can be shown here ("no editor program in plugin", "no X display", "the editor
// program cannot start: <library>" once its check has failed), or "" when one can (or may: a
// check still running counts as passed).
std::string editorUnavailableReason();

}  // namespace tarnu
