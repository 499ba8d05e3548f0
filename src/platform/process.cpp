#include "platform/process.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace kr::platform {

namespace {

#ifdef _WIN32
constexpr char kListSeparator = ';';
#else
constexpr char kListSeparator = ':';
#endif

bool is_executable_file(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        return false;
    }
#ifdef _WIN32
    return true;
#else
    return ::access(path.c_str(), X_OK) == 0;
#endif
}

#ifndef _WIN32
// Closes the descriptor when it goes out of scope.
struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int owned) : fd(owned) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    void reset() {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
};
#endif

}  // namespace

std::optional<std::filesystem::path> find_program(std::string_view name,
                                                  std::string_view search_path) {
    if (name.empty() || name.find('/') != std::string_view::npos) {
        return std::nullopt;
    }
    while (true) {
        const std::size_t cut = search_path.find(kListSeparator);
        const std::filesystem::path folder(std::string(search_path.substr(0, cut)));
        if (folder.is_absolute()) {
            std::filesystem::path candidate = folder / std::string(name);
            if (is_executable_file(candidate)) {
                return candidate;
            }
        }
        if (cut == std::string_view::npos) {
            return std::nullopt;
        }
        search_path.remove_prefix(cut + 1);
    }
}

#ifdef _WIN32

// Not offered on Windows yet: the callers treat it as a program that could
// not be started.
std::optional<std::string> run_program_output(const std::filesystem::path&,
                                              std::span<const std::string>) {
    return std::nullopt;
}

Result<ProgramRun> run_program(const std::filesystem::path&, std::span<const std::string>,
                               const RunOptions&) {
    return kr::err(std::string("not offered on this system"));
}

Status open_with_program(std::string_view program, std::string_view argument) {
    return kr::err("cannot open " + std::string(argument) + " with " + std::string(program) +
                   ": not offered on this system");
}

#else

extern "C" char** environ;

Status open_with_program(std::string_view program, std::string_view argument) {
    const auto failed = [&](int code) {
        return kr::err("cannot open " + std::string(argument) + " with " + std::string(program) +
                       ": " + std::strerror(code));
    };
    posix_spawn_file_actions_t actions;
    if (const int code = posix_spawn_file_actions_init(&actions); code != 0) {
        return failed(code);
    }
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string name(program);
    std::string arg(argument);
    char* argv[] = {name.data(), arg.data(), nullptr};
    pid_t child = 0;
    const int spawned = ::posix_spawnp(&child, name.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return failed(spawned);
    }
    // The opener may outlive its caller's patience (a browser that stays
    // up): only its exit status is collected, off the caller's thread.
    std::thread([child] {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return {};
}

namespace {

// How long a wait sleeps between looks at the cancel check: short enough
// that a cancelled child is gone at once for a person watching, long enough
// to cost nothing.
constexpr int kCancelPollMs = 20;

// A pipe's ends, both closed on exec so that no other child inherits them.
Status open_pipe(Fd& read_end, Fd& write_end) {
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return kr::err(std::string(std::strerror(errno)));
    }
    read_end.fd = ends[0];
    write_end.fd = ends[1];
    return {};
}

std::string describe_status(int status) {
    if (WIFEXITED(status)) {
        return "exit status " + std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        return "killed by signal " + std::to_string(WTERMSIG(status));
    }
    return "wait status " + std::to_string(status);
}

void reap(pid_t child, int& status) {
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

// Where the child's standard output and error go: collected whole, the last
// `error_cap` bytes kept, or /dev/null.
struct ChildStreams {
    bool collect_output = false;
    std::size_t error_cap = 0;
};

struct ChildEnd {
    int status = 0;
    bool cancelled = false;
    std::string output;
    std::string errors;
};

// A pipe being drained into a text; cap 0 keeps everything, else the text
// may grow to twice the cap before its front is dropped, so that keeping the
// tail costs one move per cap's worth of bytes.
struct Drain {
    Fd* fd;
    std::string* text;
    std::size_t cap;

    void read_some() {
        char buffer[4096];
        const ssize_t n = ::read(fd->fd, buffer, sizeof buffer);
        if (n > 0) {
            text->append(buffer, static_cast<std::size_t>(n));
            if (cap > 0 && text->size() > 2 * cap) {
                text->erase(0, text->size() - cap);
            }
        } else if (n == 0 || errno != EINTR) {
            ::close(fd->fd);
            fd->fd = -1;
        }
    }
};

// The one spawner of programs we wait for: no shell, the arguments as they
// are, standard input on /dev/null, the pipes drained while the child runs
// and the cancel check asked between reads and while waiting.
Result<ChildEnd> run_child(const std::filesystem::path& program, std::span<const std::string> args,
                           const ChildStreams& streams, const std::function<bool()>& cancelled) {
    Fd out_read;
    Fd out_write;
    Fd err_read;
    Fd err_write;
    if (streams.collect_output) {
        KR_CHECK(open_pipe(out_read, out_write));
    }
    if (streams.error_cap > 0) {
        KR_CHECK(open_pipe(err_read, err_write));
    }

    posix_spawn_file_actions_t actions;
    if (const int code = posix_spawn_file_actions_init(&actions); code != 0) {
        return kr::err(std::string(std::strerror(code)));
    }
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (out_write.fd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, out_write.fd, STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    if (err_write.fd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, err_write.fd, STDERR_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }

    const std::string path = program.string();
    std::vector<std::string> owned;
    owned.reserve(args.size() + 1);
    owned.push_back(path);
    owned.insert(owned.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(owned.size() + 1);
    for (std::string& arg : owned) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    pid_t child = 0;
    const int spawned =
        ::posix_spawn(&child, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return kr::err(std::string(std::strerror(spawned)));
    }
    // Only the child writes now: each pipe ends when the child's copy closes.
    out_write.reset();
    err_write.reset();

    ChildEnd end;
    const auto cancel_asked = [&] { return cancelled && cancelled(); };
    const auto kill_child = [&] {
        ::kill(child, SIGKILL);
        reap(child, end.status);
        end.cancelled = true;
        return end;
    };

    Drain drains[2] = {{&out_read, &end.output, 0}, {&err_read, &end.errors, streams.error_cap}};
    while (out_read.fd >= 0 || err_read.fd >= 0) {
        if (cancel_asked()) {
            return kill_child();
        }
        pollfd polled[2];
        Drain* polled_drain[2];
        nfds_t count = 0;
        for (Drain& drain : drains) {
            if (drain.fd->fd >= 0) {
                polled[count] = pollfd{drain.fd->fd, POLLIN, 0};
                polled_drain[count] = &drain;
                ++count;
            }
        }
        const int ready = ::poll(polled, count, cancelled ? kCancelPollMs : -1);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            // Stop reading; closing our ends lets a child still writing fail
            // instead of blocking on a full pipe.
            out_read.reset();
            err_read.reset();
            break;
        }
        for (nfds_t i = 0; i < count; ++i) {
            if (polled[i].revents != 0) {
                polled_drain[i]->read_some();
            }
        }
    }
    if (streams.error_cap > 0 && end.errors.size() > streams.error_cap) {
        end.errors.erase(0, end.errors.size() - streams.error_cap);
    }

    // A child may close its streams and go on running: the wait still asks
    // the cancel check.
    while (true) {
        const pid_t got = ::waitpid(child, &end.status, cancelled ? WNOHANG : 0);
        if (got == child) {
            return end;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return kr::err(std::string(std::strerror(errno)));
        }
        if (cancel_asked()) {
            return kill_child();
        }
        ::poll(nullptr, 0, kCancelPollMs);
    }
}

}  // namespace

std::optional<std::string> run_program_output(const std::filesystem::path& program,
                                              std::span<const std::string> args) {
    Result<ChildEnd> end = run_child(program, args, ChildStreams{.collect_output = true}, {});
    if (!end.ok() || !WIFEXITED(end->status) || WEXITSTATUS(end->status) != 0) {
        return std::nullopt;
    }
    return std::move(end->output);
}

Result<ProgramRun> run_program(const std::filesystem::path& program,
                               std::span<const std::string> args, const RunOptions& options) {
    KR_TRY(end, run_child(program, args, ChildStreams{.error_cap = options.error_cap},
                          options.cancelled));
    ProgramRun run;
    run.cancelled = end->cancelled;
    run.success = !end->cancelled && WIFEXITED(end->status) && WEXITSTATUS(end->status) == 0;
    run.status = describe_status(end->status);
    run.error_tail = std::move(end->errors);
    return run;
}

#endif

}  // namespace kr::platform
