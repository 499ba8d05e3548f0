#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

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

}  // namespace kr::platform
