#include "platform/process.h"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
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
    ~Fd() {
        if (fd >= 0) {
            ::close(fd);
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

std::optional<std::string> run_program_output(const std::filesystem::path& program,
                                              std::span<const std::string> args) {
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    Fd read_end{ends[0]};
    Fd write_end{ends[1]};

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        return std::nullopt;
    }
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, write_end.fd, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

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
        return std::nullopt;
    }
    // Only the child writes now: the pipe ends when the child's copy closes.
    ::close(write_end.fd);
    write_end.fd = -1;

    std::string output;
    char buffer[4096];
    while (true) {
        const ssize_t n = ::read(read_end.fd, buffer, sizeof buffer);
        if (n > 0) {
            output.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return std::nullopt;
        }
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return output;
}

#endif

}  // namespace kr::platform
