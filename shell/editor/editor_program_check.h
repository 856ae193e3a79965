// Whether the editor program can start on this machine at all (its libraries load), asked of
// the program itself once per program and process, off the UI thread.
#pragma once

#include <string>

namespace tarnu {

enum class EditorProgramCheck { kPending, kPassed, kFailed };

// The outcome of `program --check`, started on the first call for `program`; that first call
// waits a few milliseconds for it, later ones never wait. kFailed sets `reason` ("the editor
// program cannot start: libwebkit2gtk-4.1.so.0"). A check that does not conclude passes: the
// editor then gets its chance and reports its own failure.
EditorProgramCheck checkEditorProgram(const std::string& program, std::string& reason);

}  // namespace tarnu
