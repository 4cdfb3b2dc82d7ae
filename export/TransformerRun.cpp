#include "export/TransformerRun.h"

#include "core/helpers/ChildEnvironment.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The spawn attributes and file actions of one child, freed on every path.
class SpawnSetup {
public:
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions_);
        posix_spawnattr_init(&attributes_);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions_);
        posix_spawnattr_destroy(&attributes_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

// The child's state as the worker thread and the polling thread see it.
// The worker waits for the end without reaping (WNOWAIT), so that the pid
// stays the child's until `reaped` is set under the lock; a signal is sent
// only before that.
struct ChildState {
    pid_t pid = -1;
    std::atomic<bool> running{true};
    std::mutex lock;
    bool reaped = false;
    int exitCode = -1;
};

void WaitForChild(ChildState& child)
{
    siginfo_t info{};
    while (waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    int status = 0;
    {
        const std::lock_guard<std::mutex> guard(child.lock);
        while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
        }
        child.reaped = true;
        child.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    child.running.store(false);
}

void Signal(ChildState& child, int signal)
{
    const std::lock_guard<std::mutex> guard(child.lock);
    if (!child.reaped)
        kill(child.pid, signal);
}

// Sleeps until the child ended or `ms` passed; true when it ended.
bool WaitUntilEnded(const ChildState& child, int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (child.running.load()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kTransformerPollMs));
    }
    return true;
}

}  // namespace

TransformerOutcome RunTransformer(const TransformerRequest& request, const std::function<bool()>& cancelled,
                                  int graceMs)
{
    TransformerOutcome outcome;
    if (request.arguments.empty())
        return outcome;
    SpawnSetup setup;
    posix_spawn_file_actions_addopen(&setup.actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&setup.actions_, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (request.errorLog.empty())
        posix_spawn_file_actions_addopen(&setup.actions_, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    else
        posix_spawn_file_actions_addopen(&setup.actions_, STDERR_FILENO, request.errorLog.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW, 0644);
    if (!request.workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&setup.actions_, request.workingFolder.c_str());
    // Its own process group, so that a terminal's Ctrl+C does not reach it
    // and a signal from here reaches only it.
    posix_spawnattr_setflags(&setup.attributes_, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&setup.attributes_, 0);

    std::vector<char*> argv;
    argv.reserve(request.arguments.size() + 1);
    for (const std::string& argument : request.arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    // The child gets this process's environment without its secrets.
    const std::vector<std::string> environment = ChildProcessEnvironment();
    std::vector<char*> envp;
    envp.reserve(environment.size() + 1);
    for (const std::string& entry : environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    ChildState child;
    if (posix_spawn(&child.pid, argv[0], &setup.actions_, &setup.attributes_, argv.data(), envp.data()) != 0)
        return outcome;
    outcome.started = true;
    std::thread worker([&child] { WaitForChild(child); });
    while (child.running.load()) {
        if (cancelled && cancelled()) {
            outcome.cancelled = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kTransformerPollMs));
    }
    if (outcome.cancelled && child.running.load()) {
        Signal(child, SIGTERM);
        if (!WaitUntilEnded(child, graceMs))
            Signal(child, SIGKILL);
    }
    worker.join();
    outcome.exitCode = child.exitCode;
    return outcome;
}
