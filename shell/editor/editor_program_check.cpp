// The check runs the program with its standard error on a pipe, on a thread of its own that
// reads what the dynamic loader says and collects the exit. Every thread is joined before the
// module unloads.
#include "editor/editor_program_check.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "editor/editor_spawn.h"

namespace tarnu {

namespace {

// A first call waits this long; loading the toolkit takes longer than that when it loads.
constexpr auto kFirstCallWait = std::chrono::milliseconds(5);
// A check still running after this long is ended and counts as passed.
constexpr int kCheckLimitMs = 5000;
constexpr std::size_t kMostErrorBytes = 4096;

// Why the program could not start, from its exit and what it wrote on standard error.
std::string failureReason(int status, const std::string& said) {
    std::string why;
    const std::string loader = "error while loading shared libraries: ";
    const std::size_t at = said.find(loader);
    if (at != std::string::npos) {
        const std::size_t from = at + loader.size();
        why = said.substr(from, said.find(':', from) - from);
    } else {
        why = said.substr(0, said.find('\n'));
        if (why.size() > 200)
            why.resize(200);
        if (why.empty())
            why = describeExit(status);
    }
    return "the editor program cannot start: " + why;
}

struct Check {
    EditorProgramCheck state = EditorProgramCheck::kPending;
    std::string reason;
    std::thread thread;
};

class Checks {
public:
    ~Checks() {
        std::unique_lock<std::mutex> lock(mutex);
        for (auto& entry : byProgram) {
            if (entry.second->thread.joinable()) {
                std::thread t = std::move(entry.second->thread);
                lock.unlock();
                t.join();
                lock.lock();
            }
        }
    }

    EditorProgramCheck check(const std::string& program, std::string& reason) {
        std::unique_lock<std::mutex> lock(mutex);
        auto found = byProgram.find(program);
        if (found == byProgram.end()) {
            Check* started = start(program);
            changed.wait_for(lock, kFirstCallWait,
                             [&] { return started->state != EditorProgramCheck::kPending; });
            found = byProgram.find(program);
        }
        if (found->second->state == EditorProgramCheck::kFailed)
            reason = found->second->reason;
        return found->second->state;
    }

private:
    // Called with the lock held.
    Check* start(const std::string& program) {
        Check* check = byProgram.emplace(program, std::make_unique<Check>()).first->second.get();
        int pipeEnds[2];
        if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
            check->state = EditorProgramCheck::kPassed;  // no way to ask: let the editor try
            return check;
        }
        std::string spawnProblem;
        const pid_t pid = spawnEditorCheck(program, pipeEnds[1], spawnProblem);
        close(pipeEnds[1]);
        if (pid == 0) {
            close(pipeEnds[0]);
            check->state = EditorProgramCheck::kFailed;
            check->reason = spawnProblem;
            return check;
        }
        check->thread = std::thread([this, check, pid, errors = pipeEnds[0]] {
            std::string said;
            const auto until =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(kCheckLimitMs);
            bool timedOut = false;
            for (;;) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    until - std::chrono::steady_clock::now());
                if (left.count() <= 0) {
                    timedOut = true;
                    break;
                }
                pollfd p{errors, POLLIN, 0};
                const int ready = poll(&p, 1, static_cast<int>(left.count()));
                if (ready < 0 && errno == EINTR)
                    continue;
                if (ready <= 0)
                    continue;
                char buffer[512];
                const ssize_t n = read(errors, buffer, sizeof buffer);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;  // the program exited (or closed its standard error)
                if (said.size() < kMostErrorBytes)
                    said.append(buffer, static_cast<std::size_t>(n));
            }
            close(errors);
            if (timedOut)
                kill(pid, SIGKILL);  // still our unreaped child: the id cannot have been reused
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            std::lock_guard<std::mutex> lock(mutex);
            const bool passed = timedOut || (WIFEXITED(status) && WEXITSTATUS(status) == 0);
            check->state = passed ? EditorProgramCheck::kPassed : EditorProgramCheck::kFailed;
            if (!passed)
                check->reason = failureReason(status, said);
            changed.notify_all();
        });
        return check;
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::string, std::unique_ptr<Check>> byProgram;
};

Checks& checks() {
    static Checks all;
    return all;
}

} // namespace

EditorProgramCheck checkEditorProgram(const std::string& program, std::string& reason) {
    return checks().check(program, reason);
}

} // namespace tarnu
