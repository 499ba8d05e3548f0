#pragma once

// The scratch folders of the targets that lay their input out on disk: one
// a process, so that targets run side by side never share one, and the
// relative paths such a target may make there.

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace kr::fuzz {

// The temporary folder's "kr_fuzz_{name}_{pid}".
inline std::filesystem::path scratch_path(std::string_view name) {
    return std::filesystem::temp_directory_path() /
           ("kr_fuzz_" + std::string(name) + "_" + std::to_string(::getpid()));
}

// A "/"-separated path the system can make below a folder: at most `most`
// bytes, no NUL, and no empty, "." or ".." step.
inline bool makeable_path(std::string_view path, std::size_t most) {
    if (path.empty() || path.size() > most || path.find('\0') != std::string_view::npos) {
        return false;
    }
    std::size_t start = 0;
    while (start < path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view step = path.substr(start, end - start);
        if (step.empty() || step == "." || step == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

}  // namespace kr::fuzz
