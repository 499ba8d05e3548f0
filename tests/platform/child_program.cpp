// A program for the process tests on Windows, where they cannot write shell
// scripts: what it does is chosen by its first argument, and it reads its
// arguments back as the game does (platform::program_arguments, the
// system's own splitter), so a test sees exactly what a Windows program is
// handed.
//   echo-out ARGS...  "[arg]" for each on standard output, "oops" on
//                     standard error, then "read {line}" if standard input
//                     gave a line
//   echo-err ARGS...  the same on standard error, "(no input)" there when
//                     standard input is empty, "not collected" on output
//   exit N            "partial" on standard output, then exit status N
//   crash             ends by an access violation
//   flood N           N bytes "a" on standard error, then "END"
//   sleep FILE        writes FILE (whole, by a rename), then never ends
//   sleep-closed FILE the same with standard error closed first
//   console S         platform::attach_console(S == "server"), then
//                     "attached {0|1}" on standard output and "after" on
//                     standard error
// With KR_CHILD_ARGS_FILE set it only writes "{count}|{arg}|..." of its
// arguments after the program name to that file (by a rename) and ends.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <windows.h>

#include "platform/console.h"
#include "platform/running_program.h"
#include "platform/utf8.h"

namespace {

void write_whole(const std::string& path, const std::string& text) {
    const std::wstring part = kr::wide_from_utf8(path + ".part");
    if (std::FILE* file = _wfopen(part.c_str(), L"wb")) {
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    MoveFileExW(part.c_str(), kr::wide_from_utf8(path).c_str(), MOVEFILE_REPLACE_EXISTING);
}

void echo(std::FILE* to, const std::vector<std::string>& args) {
    for (std::size_t i = 1; i < args.size(); ++i) {
        std::fprintf(to, "[%s]", args[i].c_str());
    }
}

[[noreturn]] void sleep_forever(const std::string& file) {
    write_whole(file, std::to_string(GetCurrentProcessId()));
    for (;;) {
        Sleep(INFINITE);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The arguments after the program name.
    std::vector<std::string> args = kr::platform::program_arguments(argc, argv);
    args.erase(args.begin());
    if (const char* file = std::getenv("KR_CHILD_ARGS_FILE"); file != nullptr && *file != '\0') {
        std::string text = std::to_string(args.size()) + "|";
        for (const std::string& arg : args) {
            text += arg + "|";
        }
        write_whole(file, text);
        return 0;
    }
    const std::string mode = args.empty() ? "" : args[0];
    char line[256];
    if (mode == "echo-out") {
        echo(stdout, args);
        std::fputs("oops", stderr);
        if (std::fgets(line, sizeof line, stdin) != nullptr) {
            std::printf("read %s", line);
        }
        return 0;
    }
    if (mode == "echo-err") {
        echo(stderr, args);
        std::puts("not collected");
        if (std::fgets(line, sizeof line, stdin) == nullptr) {
            std::fputs("(no input)", stderr);
        }
        return 0;
    }
    if (mode == "exit" && args.size() == 2) {
        std::puts("partial");
        return std::atoi(args[1].c_str());
    }
    if (mode == "crash") {
        // No error box: the test waits for the end, nobody clicks.
        SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
        RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
    }
    if (mode == "flood" && args.size() == 2) {
        const std::string bytes(static_cast<std::size_t>(std::atol(args[1].c_str())), 'a');
        std::fwrite(bytes.data(), 1, bytes.size(), stderr);
        std::fputs("END", stderr);
        return 0;
    }
    if (mode == "console" && args.size() == 2) {
        const bool attached = kr::platform::attach_console(args[1] == "server");
        std::printf("attached %d", attached ? 1 : 0);
        std::fputs("after", stderr);
        return 0;
    }
    if (mode == "sleep" && args.size() == 2) {
        sleep_forever(args[1]);
    }
    if (mode == "sleep-closed" && args.size() == 2) {
        CloseHandle(GetStdHandle(STD_ERROR_HANDLE));
        sleep_forever(args[1]);
    }
    std::fputs("child_program: unknown mode\n", stderr);
    return 99;
}
