// posix_spawn (no fork of a large host), and collector threads for the exits.
#include "editor/editor_spawn.h"

#include "editor/editor_frames.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

extern char** environ;

namespace tarnu {

namespace {

// Host settings that would make our toolkit load the host's modules or libraries (GTK 2 input
// methods and modules, a host's private library folder), or scale what the host already scales
// (the editor takes its scale from the host's content scale factor).
constexpr const char* kDroppedVariables[] = {
    "LD_PRELOAD",  "LD_LIBRARY_PATH", "GTK_PATH",      "GTK_MODULES",   "GTK_IM_MODULE_FILE",
    "GTK2_RC_FILES", "GTK_RC_FILES",  "GDK_PIXBUF_MODULE_FILE", "GDK_SCALE", "GDK_DPI_SCALE",
    "GDK_BACKEND",
};
constexpr const char* kAddedVariables[] = {"GDK_BACKEND=x11", "GDK_DPI_SCALE=1"};

bool dropped(const char* entry) {
    for (const char* name : kDroppedVariables) {
        const std::size_t n = std::strlen(name);
        if (std::strncmp(entry, name, n) == 0 && entry[n] == '=')
            return true;
    }
    return false;
}

struct Collector {
    std::thread thread;
    std::atomic<bool> done{false};
};

class Collectors {
public:
    ~Collectors() {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto& c : list)
            if (c->thread.joinable())
                c->thread.join();
    }

    void add(pid_t pid) {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto it = list.begin(); it != list.end();) {
            if ((*it)->done) {
                (*it)->thread.join();
                it = list.erase(it);
            } else {
                ++it;
            }
        }
        auto collector = std::make_unique<Collector>();
        Collector* c = collector.get();
        c->thread = std::thread([pid, c] {
            int status = 0;
            for (int i = 0; i < 400; ++i) {
                const pid_t r = waitpid(pid, &status, WNOHANG);
                if (r == pid || (r < 0 && errno != EINTR)) {
                    c->done = true;
                    return;  // collected, or the host collected it first
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            // Still our unreaped child, so the id cannot have been reused.
            kill(pid, SIGKILL);
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            c->done = true;
        });
        list.push_back(std::move(collector));
    }

private:
    std::mutex mutex;
    std::vector<std::unique_ptr<Collector>> list;
};

Collectors& collectors() {
    static Collectors all;
    return all;
}

} // namespace

std::vector<std::string> editorEnvironment(const char* const* environment) {
    std::vector<std::string> out;
    for (const char* const* e = environment; e && *e; ++e)
        if (!dropped(*e))
            out.emplace_back(*e);
    for (const char* added : kAddedVariables)
        out.emplace_back(added);
    return out;
}

namespace {

// Starts `program` with `arguments`, `childFd` on `targetFd`, the host's signal dispositions
// reset and the editor's environment. 0 with `reason` set when it cannot be started.
pid_t spawnWithDescriptor(const std::string& program, const std::vector<std::string>& arguments,
                          int childFd, int targetFd, std::string& reason) {
    // dup2 onto itself would keep the close-on-exec flag: move the descriptor out of the way.
    int source = childFd;
    int moved = -1;
    if (source == targetFd) {
        moved = fcntl(source, F_DUPFD_CLOEXEC, 10);
        if (moved < 0) {
            reason = "editor socket unavailable";
            return 0;
        }
        source = moved;
    }

    std::vector<std::string> argumentTexts;
    argumentTexts.push_back(program);
    argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : argumentTexts)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = editorEnvironment(environ);
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, source, targetFd);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Hosts block or ignore signals for their own reasons; ignored ones would survive the exec.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    const int error = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(),
                                  envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (moved >= 0)
        close(moved);
    if (error != 0) {
        reason = std::string("editor process could not start: ") + std::strerror(error);
        return 0;
    }
    return pid;
}

} // namespace

pid_t spawnEditorProcess(const std::string& program, const std::vector<std::string>& arguments,
                         int childSocket, std::string& reason) {
    return spawnWithDescriptor(program, arguments, childSocket, kEditorChannelFd, reason);
}

pid_t spawnEditorCheck(const std::string& program, int errorPipe, std::string& reason) {
    return spawnWithDescriptor(program, {editor_link::kCheckOption}, errorPipe, STDERR_FILENO, reason);
}

void reapEditorProcess(pid_t pid) {
    if (pid > 0)
        collectors().add(pid);
}

std::string describeExit(int status) {
    if (WIFSIGNALED(status))
        return "killed by signal " + std::to_string(WTERMSIG(status));
    if (WIFEXITED(status))
        return "exited with status " + std::to_string(WEXITSTATUS(status));
    return "ended";
}

} // namespace tarnu
