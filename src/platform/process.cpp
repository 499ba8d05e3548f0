#include "platform/process.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include "platform/user_dir.h"
#include "platform/utf8.h"
#else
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

// The last `cap` bytes of a text being collected; cap 0 keeps everything,
// else the text may grow to twice the cap before its front is dropped, so
// that keeping the tail costs one move per cap's worth of bytes.
void keep_tail(std::string& text, std::size_t cap, std::size_t slack) {
    if (cap > 0 && text.size() > cap + slack) {
        text.erase(0, text.size() - cap);
    }
}

// How long a wait sleeps between looks at the cancel check (and on Windows
// at the pipes): short enough that a cancelled child is gone at once for a
// person watching, long enough to cost nothing.
constexpr int kCancelPollMs = 20;

// Where the child's standard output and error go: collected whole, the last
// `error_cap` bytes kept, or the null device.
struct ChildStreams {
    bool collect_output = false;
    std::size_t error_cap = 0;
};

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

std::string windows_command_line(std::span<const std::string> args) {
    std::string line;
    for (const std::string& arg : args) {
        if (!line.empty()) {
            line += ' ';
        }
        if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) {
            line += arg;
            continue;
        }
        // Backslashes are plain characters except in a run before a quote,
        // where each pair stands for one: the run is doubled before a quote
        // of the text (which is escaped) and before the closing quote.
        line += '"';
        std::size_t backslashes = 0;
        for (const char c : arg) {
            if (c == '\\') {
                ++backslashes;
                continue;
            }
            if (c == '"') {
                line.append(2 * backslashes + 1, '\\');
            } else {
                line.append(backslashes, '\\');
            }
            backslashes = 0;
            line += c;
        }
        line.append(2 * backslashes, '\\');
        line += '"';
    }
    return line;
}

std::optional<std::filesystem::path> find_program(std::string_view name,
                                                  std::string_view search_path) {
#ifdef _WIN32
    constexpr std::string_view kFolderMarks = "/\\";
#else
    constexpr std::string_view kFolderMarks = "/";
#endif
    if (name.empty() || name.find_first_of(kFolderMarks) != std::string_view::npos) {
        return std::nullopt;
    }
    std::vector<std::filesystem::path> names = {std::filesystem::path(std::string(name))};
#ifdef _WIN32
    // Windows names its programs "curl.exe" where Linux says "curl".
    names.front() = std::filesystem::path(wide_from_utf8(name));
    if (!names.front().has_extension()) {
        names.push_back(std::filesystem::path(wide_from_utf8(std::string(name) + ".exe")));
    }
#endif
    while (true) {
        const std::size_t cut = search_path.find(kListSeparator);
#ifdef _WIN32
        const std::filesystem::path folder(wide_from_utf8(search_path.substr(0, cut)));
#else
        const std::filesystem::path folder(std::string(search_path.substr(0, cut)));
#endif
        if (folder.is_absolute()) {
            for (const std::filesystem::path& file : names) {
                std::filesystem::path candidate = folder / file;
                if (is_executable_file(candidate)) {
                    return candidate;
                }
            }
        }
        if (cut == std::string_view::npos) {
            return std::nullopt;
        }
        search_path.remove_prefix(cut + 1);
    }
}

#ifdef _WIN32

namespace {

std::string system_reason(DWORD code) {
    return std::error_code(static_cast<int>(code), std::system_category()).message();
}

// Closes the handle when it goes out of scope.
struct Handle {
    HANDLE handle = nullptr;
    Handle() = default;
    explicit Handle(HANDLE owned) : handle(owned == INVALID_HANDLE_VALUE ? nullptr : owned) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { reset(); }
    void reset() {
        if (handle != nullptr) {
            CloseHandle(handle);
            handle = nullptr;
        }
    }
};

// The null device, open for the child to inherit.
Handle open_null(DWORD access) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return Handle(CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                              OPEN_EXISTING, 0, nullptr));
}

// A pipe whose write end the child inherits and whose read end stays ours.
Status open_pipe(Handle& read_end, Handle& write_end) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE ends[2] = {nullptr, nullptr};
    if (!CreatePipe(&ends[0], &ends[1], &inherit, 0)) {
        return kr::err(system_reason(GetLastError()));
    }
    read_end.handle = ends[0];
    write_end.handle = ends[1];
    SetHandleInformation(read_end.handle, HANDLE_FLAG_INHERIT, 0);
    return {};
}

// The child's standard streams; the process gets these three handles and
// no other of ours, whatever else is open for inheriting at the time (the
// pipes of a program another thread starts).
struct StandardHandles {
    HANDLE input = nullptr;
    HANDLE output = nullptr;
    HANDLE error = nullptr;
};

// Starts `program` with the arguments, quoted as the Windows rules read
// them back: no shell and no console window of its own. The process's
// handle, or the system's reason.
Result<PROCESS_INFORMATION> start_process(const std::filesystem::path& program,
                                          std::span<const std::string> args,
                                          const StandardHandles& streams) {
    std::vector<std::string> argv;
    argv.reserve(args.size() + 1);
    const std::u8string program_utf8 = program.u8string();
    argv.emplace_back(program_utf8.begin(), program_utf8.end());
    argv.insert(argv.end(), args.begin(), args.end());
    std::wstring command_line = wide_from_utf8(windows_command_line(argv));

    std::vector<HANDLE> inherited;
    for (HANDLE h : {streams.input, streams.output, streams.error}) {
        if (std::find(inherited.begin(), inherited.end(), h) == inherited.end()) {
            inherited.push_back(h);
        }
    }
    SIZE_T list_size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
    std::vector<unsigned char> list_bytes(list_size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_bytes.data());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &list_size)) {
        return kr::err(system_reason(GetLastError()));
    }
    if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                                   inherited.size() * sizeof(HANDLE), nullptr, nullptr)) {
        const DWORD code = GetLastError();
        DeleteProcThreadAttributeList(list);
        return kr::err(system_reason(code));
    }
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = streams.input;
    startup.StartupInfo.hStdOutput = streams.output;
    startup.StartupInfo.hStdError = streams.error;
    startup.lpAttributeList = list;
    PROCESS_INFORMATION process{};
    const BOOL started =
        CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                       EXTENDED_STARTUPINFO_PRESENT | CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT,
                       nullptr, nullptr, &startup.StartupInfo, &process);
    const DWORD code = GetLastError();
    DeleteProcThreadAttributeList(list);
    if (!started) {
        return kr::err(system_reason(code));
    }
    CloseHandle(process.hThread);
    process.hThread = nullptr;
    return process;
}

// "exit status 1"; a process ended by an exception (an access violation:
// 0xC0000005) has its status code as the exit code, shown in hexadecimal.
std::string describe_exit(DWORD code) {
    if (code >= 0xC0000000u) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(code));
        return std::string("ended by exception ") + text;
    }
    return "exit status " + std::to_string(code);
}

struct ChildEnd {
    DWORD exit_code = 0;
    bool cancelled = false;
    std::string output;
    std::string errors;
};

bool exited_zero(const ChildEnd& end) {
    return !end.cancelled && end.exit_code == 0;
}

std::string describe(const ChildEnd& end) {
    return end.cancelled ? "killed" : describe_exit(end.exit_code);
}

// A pipe being drained into a text, keeping at most about `cap` bytes of
// its tail (0: all of it).
struct Drain {
    Handle* pipe;
    std::string* text;
    std::size_t cap;

    // Reads what the pipe holds now without blocking; false when nothing
    // was there. The pipe is closed once the child's end has gone.
    bool read_ready() {
        DWORD ready = 0;
        if (!PeekNamedPipe(pipe->handle, nullptr, 0, nullptr, &ready, nullptr)) {
            pipe->reset();
            return false;
        }
        if (ready == 0) {
            return false;
        }
        char buffer[4096];
        DWORD got = 0;
        if (!ReadFile(pipe->handle, buffer, std::min<DWORD>(ready, sizeof buffer), &got, nullptr)) {
            pipe->reset();
            return false;
        }
        text->append(buffer, got);
        keep_tail(*text, cap, cap);
        return got > 0;
    }
};

// The one spawner of programs we wait for: no shell, the arguments as they
// are, standard input on the null device, the pipes drained while the child
// runs and the cancel check asked while reading and waiting.
Result<ChildEnd> run_child(const std::filesystem::path& program, std::span<const std::string> args,
                           const ChildStreams& streams, const std::function<bool()>& cancelled) {
    Handle null_input = open_null(GENERIC_READ);
    Handle null_output = open_null(GENERIC_WRITE);
    if (null_input.handle == nullptr || null_output.handle == nullptr) {
        return kr::err(system_reason(GetLastError()));
    }
    Handle out_read;
    Handle out_write;
    Handle err_read;
    Handle err_write;
    if (streams.collect_output) {
        KR_CHECK(open_pipe(out_read, out_write));
    }
    if (streams.error_cap > 0) {
        KR_CHECK(open_pipe(err_read, err_write));
    }
    const StandardHandles handles{
        null_input.handle,
        out_write.handle != nullptr ? out_write.handle : null_output.handle,
        err_write.handle != nullptr ? err_write.handle : null_output.handle,
    };
    KR_TRY(started, start_process(program, args, handles));
    Handle process(started->hProcess);
    // Only the child writes now: each pipe ends when the child's copy closes.
    out_write.reset();
    err_write.reset();

    ChildEnd end;
    const auto cancel_asked = [&] { return cancelled && cancelled(); };
    const auto kill_child = [&] {
        TerminateProcess(process.handle, 1);
        WaitForSingleObject(process.handle, INFINITE);
        end.cancelled = true;
        return end;
    };

    Drain drains[2] = {{&out_read, &end.output, 0}, {&err_read, &end.errors, streams.error_cap}};
    while (out_read.handle != nullptr || err_read.handle != nullptr) {
        if (cancel_asked()) {
            return kill_child();
        }
        bool read_any = false;
        for (Drain& drain : drains) {
            if (drain.pipe->handle != nullptr) {
                read_any = drain.read_ready() || read_any;
            }
        }
        if (!read_any) {
            // Nothing to read: a short wait, which the child's exit ends.
            WaitForSingleObject(process.handle, static_cast<DWORD>(kCancelPollMs));
        }
    }
    keep_tail(end.errors, streams.error_cap, 0);

    // A child may close its streams and go on running: the wait still asks
    // the cancel check.
    while (WaitForSingleObject(process.handle, cancelled ? static_cast<DWORD>(kCancelPollMs)
                                                         : INFINITE) == WAIT_TIMEOUT) {
        if (cancel_asked()) {
            return kill_child();
        }
    }
    if (!GetExitCodeProcess(process.handle, &end.exit_code)) {
        return kr::err(system_reason(GetLastError()));
    }
    return end;
}

}  // namespace

// Nothing is left to collect of a Windows process once its handles are
// closed, so the opener is let go at once.
Status open_with_program(std::string_view program, std::string_view argument) {
    const auto failed = [&](const std::string& reason) {
        return kr::err("cannot open " + std::string(argument) + " with " + std::string(program) +
                       ": " + reason);
    };
    std::optional<std::filesystem::path> path =
        find_program(program, process_env("PATH").value_or(std::string()));
    if (!path) {
        return failed(system_reason(ERROR_FILE_NOT_FOUND));
    }
    Handle null_input = open_null(GENERIC_READ);
    Handle null_output = open_null(GENERIC_WRITE);
    if (null_input.handle == nullptr || null_output.handle == nullptr) {
        return failed(system_reason(GetLastError()));
    }
    const std::string arg(argument);
    Result<PROCESS_INFORMATION> started =
        start_process(*path, std::span<const std::string>(&arg, 1),
                      StandardHandles{null_input.handle, null_output.handle, null_output.handle});
    if (!started.ok()) {
        return failed(started.error());
    }
    CloseHandle(started->hProcess);
    return {};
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

struct ChildEnd {
    int status = 0;
    bool cancelled = false;
    std::string output;
    std::string errors;
};

bool exited_zero(const ChildEnd& end) {
    return !end.cancelled && WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0;
}

std::string describe(const ChildEnd& end) {
    return describe_status(end.status);
}

// A pipe being drained into a text, keeping at most about `cap` bytes of
// its tail (0: all of it).
struct Drain {
    Fd* fd;
    std::string* text;
    std::size_t cap;

    void read_some() {
        char buffer[4096];
        const ssize_t n = ::read(fd->fd, buffer, sizeof buffer);
        if (n > 0) {
            text->append(buffer, static_cast<std::size_t>(n));
            keep_tail(*text, cap, cap);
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
    keep_tail(end.errors, streams.error_cap, 0);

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

#endif

std::optional<std::string> run_program_output(const std::filesystem::path& program,
                                              std::span<const std::string> args) {
    Result<ChildEnd> end = run_child(program, args, ChildStreams{.collect_output = true}, {});
    if (!end.ok() || !exited_zero(*end)) {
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
    run.success = exited_zero(*end);
    run.status = describe(*end);
    run.error_tail = std::move(end->errors);
    return run;
}

}  // namespace kr::platform
