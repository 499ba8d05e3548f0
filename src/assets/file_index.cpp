#include "assets/file_index.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "assets/layout.h"
#include "platform/ascii.h"

namespace kr::assets {

namespace fs = std::filesystem;

std::string file_index_key(std::string_view relative_path) {
    return to_ascii_lower(relative_path);
}

void build_file_index(const fs::path& root, const fs::path& dir,
                      std::span<const std::string_view> skip, FileIndex& index) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) {
        return;
    }
    const bool at_top = dir == root;
    // An entry the system cannot go past ends the listing of this folder.
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) {
            return;
        }
        const fs::path& path = it->path();
        if (at_top) {
            const std::string name = path_to_text(path.filename());
            if (std::any_of(skip.begin(), skip.end(), [&](std::string_view s) {
                    return equals_ignore_ascii_case(name, s);
                })) {
                continue;
            }
        }
        std::error_code kind_ec;
        if (it->is_directory(kind_ec)) {
            // A link to a folder is neither walked nor listed.
            if (!it->is_symlink(kind_ec)) {
                build_file_index(root, path, skip, index);
            }
            continue;
        }
        // Only files are listed: an entry whose kind cannot be read is passed
        // over, and so is a pipe or a device, whose read would wait forever.
        if (kind_ec || !it->is_regular_file(kind_ec) || kind_ec) {
            continue;
        }
        std::string relative = relative_path_to_text(path.lexically_relative(root));
        index.insert_or_assign(file_index_key(relative), std::move(relative));
    }
}

std::optional<std::string> find_indexed_file(const FileIndex& index,
                                             std::string_view relative_path) {
    const auto found = index.find(file_index_key(relative_path));
    if (found == index.end()) {
        return std::nullopt;
    }
    return found->second;
}

}  // namespace kr::assets
