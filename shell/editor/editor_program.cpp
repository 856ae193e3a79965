// The editor program beside the module binary, found from this code's own address.
#include "editor/editor_program.h"
#include "editor/editor_program_check.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>

namespace tarnu {

namespace {

std::string& overridePath() {
    static std::string path;
    return path;
}

std::string besideThisBinary() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&besideThisBinary), &info) == 0 || !info.dli_fname)
        return std::string();
    std::string path = info.dli_fname;
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return std::string();
    return path.substr(0, slash + 1) + kEditorProgramName;
}

} // namespace

std::string editorProgramPath() {
    const std::string path = overridePath().empty() ? besideThisBinary() : overridePath();
    if (path.empty() || access(path.c_str(), X_OK) != 0)
        return std::string();
    return path;
}

void setEditorProgramPath(const std::string& path) { overridePath() = path; }

std::string editorUnavailableReason() {
    const std::string program = editorProgramPath();
    if (program.empty())
        return "no editor program in plugin";
    const char* display = std::getenv("DISPLAY");
    if (!display || !display[0])
        return "no X display";
    std::string reason;
    if (checkEditorProgram(program, reason) == EditorProgramCheck::kFailed)
        return reason;
    return std::string();
}

} // namespace tarnu
