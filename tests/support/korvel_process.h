#pragma once

#ifdef _WIN32
// Without COM's headers, whose `interface` macro would rename the fields of
// that name in the project's headers included after this one.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cwchar>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/file_read.h"
#include "platform/ip_text.h"
#ifdef _WIN32
#include "platform/process.h"
#include "platform/utf8.h"
#endif

// The built `korvel` started as a user starts it: its arguments, its own
// environment variables, standard output and error into files, and
// standard input from the null device or a pipe the test writes to. Needs
// KR_KORVEL_EXE from the test program's build; another of the project's
// programs (the load client) starts the same way when `program` names it.
// On Windows the process is one of its own console group, so that a
// Ctrl-Break sent to it reaches it alone.
namespace kr::test {

class KorvelProcess {
public:
    struct Start {
        std::vector<std::string> args;
        // NAME=VALUE entries added to the test's own environment.
        std::vector<std::string> env;
        std::filesystem::path out;
        std::filesystem::path err;
        bool stdin_pipe = false;
        // Empty: the built `korvel`.
        std::string program = {};
        // Empty: the test's own working folder.
        std::filesystem::path cwd = {};
        // POSIX only: standard output is this descriptor of the test's own
        // (a pipe it never reads, a terminal) in place of the file `out`;
        // the test still owns it and closes its own copy.
        std::optional<int> out_fd = std::nullopt;
        // POSIX only: standard output closed, as a shell's `>&-` starts it.
        bool out_closed = false;
    };
#ifdef _WIN32
    using Id = DWORD;
#else
    using Id = pid_t;
#endif

    explicit KorvelProcess(const Start& start);
    ~KorvelProcess();
    KorvelProcess(const KorvelProcess&) = delete;
    KorvelProcess& operator=(const KorvelProcess&) = delete;

    bool started() const;
    Id pid() const;
    // Windows has no signals: there SIGINT and SIGTERM come as the
    // console's Ctrl-Break, which the program takes as both, and any other
    // ends the process at once, as SIGKILL does.
    void signal(int number) const;
    bool write_stdin(const std::string& text) const;
    // The exit code once the process has ended within `limit` (-1 for an end
    // by a signal); none while it still runs.
    std::optional<int> wait_exit(std::chrono::milliseconds limit);

private:
#ifndef _WIN32
    static std::string windows_program_of(const Start& start);
    void note_wine_start_failure() const;
#endif
#ifdef _WIN32
    HANDLE process_ = nullptr;
    Id id_ = 0;
    HANDLE stdin_ = INVALID_HANDLE_VALUE;
#else
    pid_t pid_ = -1;
    int stdin_ = -1;
    // A Windows program run through Wine: its start is checked at its end
    // (note_wine_start_failure).
    std::string windows_program_;
    std::filesystem::path out_;
    std::filesystem::path err_;
    std::chrono::steady_clock::time_point started_at_{};
#endif
    std::optional<int> exit_code_;
};

#ifdef _WIN32

// The test's own environment with `entries` (NAME=VALUE) in place of the
// variables of their names, which Windows matches without case: a block of
// entries each ended by a NUL, the whole ended by one more.
inline std::wstring environment_block(const std::vector<std::string>& entries) {
    std::vector<std::wstring> variables;
    if (wchar_t* own = GetEnvironmentStringsW(); own != nullptr) {
        for (const wchar_t* at = own; *at != L'\0'; at += std::wcslen(at) + 1) {
            variables.emplace_back(at);
        }
        FreeEnvironmentStringsW(own);
    }
    // A name ends at the first '=' after its first character: the hidden
    // variables of the drives' folders begin with one ("=C:=C:\").
    const auto name_of = [](const std::wstring& entry) {
        return entry.substr(0, entry.find(L'=', 1));
    };
    for (const std::string& entry : entries) {
        const std::wstring wide = wide_from_utf8(entry);
        const std::wstring name = name_of(wide);
        std::erase_if(variables, [&](const std::wstring& v) {
            return _wcsicmp(name_of(v).c_str(), name.c_str()) == 0;
        });
        variables.push_back(wide);
    }
    std::wstring block;
    for (const std::wstring& v : variables) {
        block += v;
        block += L'\0';
    }
    block += L'\0';
    return block;
}

inline KorvelProcess::KorvelProcess(const Start& start) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE in = INVALID_HANDLE_VALUE;
    if (start.stdin_pipe) {
        if (!CreatePipe(&in, &stdin_, &inherit, 0)) {
            return;
        }
        SetHandleInformation(stdin_, HANDLE_FLAG_INHERIT, 0);
    } else {
        in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                         OPEN_EXISTING, 0, nullptr);
    }
    // Opened before the start, so that a caller reading them after this
    // returns never sees what an earlier process of the same files wrote;
    // shared, so that the test reads them while the process writes.
    const auto open_output = [&](const std::filesystem::path& path) {
        return CreateFileW(path.c_str(), GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    const HANDLE out = open_output(start.out);
    const HANDLE err = open_output(start.err);

    const std::string program = start.program.empty() ? KR_KORVEL_EXE : start.program;
    std::vector<std::string> args = start.args;
    args.insert(args.begin(), program);
    std::wstring command_line = wide_from_utf8(platform::windows_command_line(args));
    std::wstring environment = environment_block(start.env);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    std::fflush(nullptr);
    if (CreateProcessW(wide_from_utf8(program).c_str(), command_line.data(), nullptr, nullptr, TRUE,
                       CREATE_UNICODE_ENVIRONMENT | CREATE_NEW_PROCESS_GROUP, environment.data(),
                       start.cwd.empty() ? nullptr : start.cwd.c_str(), &startup, &process)) {
        CloseHandle(process.hThread);
        process_ = process.hProcess;
        id_ = process.dwProcessId;
    }
    for (const HANDLE h : {in, out, err}) {
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
        }
    }
}

inline KorvelProcess::~KorvelProcess() {
    if (stdin_ != INVALID_HANDLE_VALUE) {
        CloseHandle(stdin_);
    }
    if (process_ != nullptr) {
        if (!exit_code_) {
            TerminateProcess(process_, 1);
            WaitForSingleObject(process_, 60'000);
        }
        CloseHandle(process_);
    }
}

inline bool KorvelProcess::started() const {
    return process_ != nullptr;
}

inline KorvelProcess::Id KorvelProcess::pid() const {
    return id_;
}

inline void KorvelProcess::signal(int number) const {
    if (number == SIGINT || number == SIGTERM) {
        GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, id_);
    } else {
        TerminateProcess(process_, 1);
    }
}

inline bool KorvelProcess::write_stdin(const std::string& text) const {
    DWORD written = 0;
    return stdin_ != INVALID_HANDLE_VALUE &&
           WriteFile(stdin_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
           written == text.size();
}

inline std::optional<int> KorvelProcess::wait_exit(std::chrono::milliseconds limit) {
    if (!exit_code_ && process_ != nullptr &&
        WaitForSingleObject(process_, static_cast<DWORD>(limit.count())) == WAIT_OBJECT_0) {
        DWORD code = 0;
        GetExitCodeProcess(process_, &code);
        exit_code_ = static_cast<int>(code);
    }
    return exit_code_;
}

#else

inline KorvelProcess::KorvelProcess(const Start& start) {
    int pipe_fds[2] = {-1, -1};
    if (start.stdin_pipe && ::pipe(pipe_fds) != 0) {
        return;
    }
    if (start.stdin_pipe) {
        // A line written to a process that has ended fails write_stdin
        // instead of ending the test program.
        ::signal(SIGPIPE, SIG_IGN);
    }
    // Opened before the fork, so that a caller reading them after this
    // returns never sees what an earlier process of the same files wrote.
    const bool out_file = !start.out_fd && !start.out_closed;
    const int out =
        out_file ? ::open(start.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600) : -1;
    const int err = ::open(start.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    windows_program_ = windows_program_of(start);
    if (out_file) {
        out_ = start.out;
    }
    err_ = start.err;
    started_at_ = std::chrono::steady_clock::now();
    std::fflush(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
        const int in = start.stdin_pipe ? pipe_fds[0] : ::open("/dev/null", O_RDONLY);
        ::dup2(in, 0);
        if (start.out_closed) {
            ::close(1);
        } else {
            ::dup2(start.out_fd.value_or(out), 1);
        }
        ::dup2(err, 2);
        if (start.stdin_pipe) {
            ::close(pipe_fds[1]);
        }
        if (!start.cwd.empty() && ::chdir(start.cwd.c_str()) != 0) {
            ::_exit(126);
        }
        for (const std::string& entry : start.env) {
            ::putenv(const_cast<char*>(entry.c_str()));
        }
        const std::string program = start.program.empty() ? KR_KORVEL_EXE : start.program;
        std::vector<std::string> args = start.args;
        args.insert(args.begin(), program);
        std::vector<char*> argv;
        for (std::string& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    for (const int fd : {out, err}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    if (start.stdin_pipe) {
        ::close(pipe_fds[0]);
        stdin_ = pipe_fds[1];
    }
}

inline KorvelProcess::~KorvelProcess() {
    if (stdin_ >= 0) {
        ::close(stdin_);
    }
    if (pid_ > 0 && !exit_code_) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

inline bool KorvelProcess::started() const {
    return pid_ > 0;
}

inline KorvelProcess::Id KorvelProcess::pid() const {
    return pid_;
}

inline void KorvelProcess::signal(int number) const {
    ::kill(pid_, number);
}

inline bool KorvelProcess::write_stdin(const std::string& text) const {
    return stdin_ >= 0 &&
           ::write(stdin_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

inline std::optional<int> KorvelProcess::wait_exit(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!exit_code_) {
        int status = 0;
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            note_wine_start_failure();
        } else if (std::chrono::steady_clock::now() >= until) {
            break;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    return exit_code_;
}

// The Windows program (a path ending in .exe) that a start runs through
// Wine (the word "wine" or a path to it before it, itself or through env);
// empty for a program of this system.
inline std::string KorvelProcess::windows_program_of(const Start& start) {
    std::vector<std::string> words = start.args;
    words.insert(words.begin(), start.program);
    bool wine = false;
    for (const std::string& word : words) {
        const std::string name = std::filesystem::path(word).filename().string();
        if (name.rfind("wine", 0) == 0) {
            wine = true;
        } else if (wine && name.size() > 4) {
            std::string end = name.substr(name.size() - 4);
            for (char& c : end) {
                c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            }
            if (end == ".exe") {
                return word;
            }
        }
    }
    return {};
}

// Wine, running many programs at once on a busy machine, now and then fails
// to start one: the program then writes nothing and ends at once. The test
// still fails on what it expected of the program, and this line, which
// test.sh's Wine stages look for, tells that failure from the program's
// own.
inline void KorvelProcess::note_wine_start_failure() const {
    if (windows_program_.empty()) {
        return;
    }
    const auto seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started_at_);
    std::error_code error;
    const auto empty = [&](const std::filesystem::path& path) {
        return path.empty() || std::filesystem::file_size(path, error) == 0 || error;
    };
    if (seconds.count() < 1.0 && empty(out_) && empty(err_)) {
        std::fprintf(stderr,
                     "korvel-test: Wine did not start %s: it wrote nothing and ended (exit %d) "
                     "after %.2f s\n",
                     windows_program_.c_str(), exit_code_.value_or(-1), seconds.count());
    }
}

#endif

// Why a test's SIGTERM is skipped on Windows: signal() sends the console's
// Ctrl-Break there, which reaches a program only from a console it shares,
// and a test run under Wine has none (nor can it attach to the program's).
inline constexpr const char* kNoSigterm =
    "SIGTERM reaches a Windows program as its console's Ctrl-Break, and a test under Wine has "
    "no console to send one from";

// The whole file, or the empty text when it cannot be read.
inline std::string read_text(const std::filesystem::path& path) {
    auto text = platform::read_whole_file(path);
    return text.ok() ? std::move(text).value() : std::string();
}

// How many times `part` occurs in `text` (a process's output), the
// occurrences not overlapping.
inline std::size_t count_text(std::string_view text, std::string_view part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos;
         at = text.find(part, at + part.size())) {
        ++n;
    }
    return n;
}

// What the process printed into `file`, its lines ended by LF alone: a
// Windows program's text output ends them with CR LF. The empty text when
// the file cannot be read.
inline std::string read_output(const std::filesystem::path& path) {
    std::string text = read_text(path);
#ifdef _WIN32
    std::string::size_type kept = 0;
    for (std::string::size_type i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' || i + 1 == text.size() || text[i + 1] != '\n') {
            text[kept++] = text[i];
        }
    }
    text.resize(kept);
#endif
    return text;
}

// Waits, at most `limit`, until `file` (where the process writes) holds
// `text` at `from` or later, as read_output reads it; false when the
// deadline passes or the process ends without it.
inline bool wait_for_text(KorvelProcess& process, const std::filesystem::path& file,
                          std::string_view text, std::chrono::milliseconds limit,
                          std::size_t from = 0) {
    const auto holds = [&] {
        const std::string read = read_output(file);
        return read.size() >= from && read.find(text, from) != std::string::npos;
    };
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (holds()) {
            return true;
        }
        if (process.wait_exit(std::chrono::milliseconds(0))) {
            return holds();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return holds();
}

// The port of the address that follows `label` to the end of its line in
// `file`, once the process has written the whole line within `limit`. A
// server started with `--port 0` takes a free port at once and names it
// there, so no other socket can take the port between a test's choice and
// the server's bind.
inline std::optional<std::uint16_t> wait_for_port(KorvelProcess& process,
                                                  const std::filesystem::path& file,
                                                  std::string_view label,
                                                  std::chrono::milliseconds limit) {
    if (!wait_for_text(process, file, label, limit)) {
        return std::nullopt;
    }
    // The label may be read before the rest of its line is written.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string text = read_output(file);
        const std::size_t start = text.find(label);
        const std::size_t end = text.find('\n', start);
        if (start != std::string::npos && end != std::string::npos) {
            const std::size_t from = start + label.size();
            std::string_view line = std::string_view(text).substr(from, end - from);
            // A Windows program's text output ends its lines with CR LF.
            if (line.ends_with('\r')) {
                line.remove_suffix(1);
            }
            const auto address = platform::parse_socket_address_text(line);
            if (!address || address->port == 0) {
                return std::nullopt;
            }
            return address->port;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

}  // namespace kr::test
