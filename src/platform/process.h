#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/result.h"

// Running an external program and reading what it prints, without a shell in
// between: the program is named by its absolute path and its arguments go to
// it as they are, so no text of ours is ever read as a command line.
namespace kr::platform {

// The first executable regular file `name` in the folders of `search_path`
// (the PATH list: ':' between folders, ';' on Windows). Relative and empty
// folders are passed over, so the answer is always an absolute path and
// never depends on the working directory. None when no folder has one.
std::optional<std::filesystem::path> find_program(std::string_view name,
                                                  std::string_view search_path);

// Starts the program with the arguments, an empty standard input and its
// standard error discarded, collects its standard output whole and waits for
// it to end. None when it cannot be started, is ended by a signal or exits
// with a status other than 0.
std::optional<std::string> run_program_output(const std::filesystem::path& program,
                                              std::span<const std::string> args);

// Starts the program, looked up in the folders of PATH, with `argument` as
// its one argument and its standard streams on /dev/null, and does not wait
// for it: a short-lived thread collects its exit. No shell reads the
// argument. "cannot open {argument} with {program}: {reason}" when it cannot
// be started.
Status open_with_program(std::string_view program, std::string_view argument);

}  // namespace kr::platform
