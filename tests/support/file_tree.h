#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "support/korvel_process.h"

// What a program wrote into a folder, to hold against what another run
// wrote: every file below it, dot files included, by its path relative to
// the folder with '/' between the parts, with its bytes.
namespace kr::test {

inline std::map<std::string, std::string> files_with_bytes(const std::filesystem::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            files[std::filesystem::relative(entry.path(), root).generic_string()] =
                read_text(entry.path());
        }
    }
    return files;
}

}  // namespace kr::test
