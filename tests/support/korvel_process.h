#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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

// The built `korvel` started as a user starts it: its arguments, its own
// environment variables, standard output and error into files, and
// standard input from /dev/null or a pipe the test writes to. Needs
// KR_KORVEL_EXE from the test program's build; another of the project's
// programs (the load client) starts the same way when `program` names it.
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
    };

    explicit KorvelProcess(const Start& start) {
        int pipe_fds[2] = {-1, -1};
        if (start.stdin_pipe && ::pipe(pipe_fds) != 0) {
            return;
        }
        // Opened before the fork, so that a caller reading them after this
        // returns never sees what an earlier process of the same files wrote.
        const int out = ::open(start.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int err = ::open(start.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        std::fflush(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            const int in = start.stdin_pipe ? pipe_fds[0] : ::open("/dev/null", O_RDONLY);
            ::dup2(in, 0);
            ::dup2(out, 1);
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
    ~KorvelProcess() {
        if (stdin_ >= 0) {
            ::close(stdin_);
        }
        if (pid_ > 0 && !exit_code_) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    KorvelProcess(const KorvelProcess&) = delete;
    KorvelProcess& operator=(const KorvelProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    void signal(int number) const { ::kill(pid_, number); }
    bool write_stdin(const std::string& text) const {
        return stdin_ >= 0 &&
               ::write(stdin_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }

    // The exit code once the process has ended within `limit` (-1 for an end
    // by a signal); none while it still runs.
    std::optional<int> wait_exit(std::chrono::milliseconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!exit_code_) {
            int status = 0;
            const pid_t done = ::waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            } else if (std::chrono::steady_clock::now() >= until) {
                break;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        return exit_code_;
    }

private:
    pid_t pid_ = -1;
    int stdin_ = -1;
    std::optional<int> exit_code_;
};

// The whole file, or the empty text when it cannot be read.
inline std::string read_text(const std::filesystem::path& path) {
    auto text = platform::read_whole_file(path);
    return text.ok() ? std::move(text).value() : std::string();
}

// Waits, at most `limit`, until `file` (where the process writes) holds
// `text` at `from` or later; false when the deadline passes or the process
// ends without it.
inline bool wait_for_text(KorvelProcess& process, const std::filesystem::path& file,
                          std::string_view text, std::chrono::milliseconds limit,
                          std::size_t from = 0) {
    const auto holds = [&] {
        const auto read = platform::read_whole_file(file);
        return read.ok() && read.value().size() >= from &&
               read.value().find(text, from) != std::string::npos;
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
        const auto read = platform::read_whole_file(file);
        const std::string text = read.ok() ? read.value() : std::string();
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
