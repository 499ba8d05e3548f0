#include "assets/mod_overlay.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <utility>

#include "platform/ascii.h"
#include "platform/file_read.h"
#include "platform/utf8.h"

namespace kr::assets {

namespace {

// One overlay per process: every thread that resolves a path must see the
// mods the current host enabled, without the host being handed to it.
struct ModOverlay {
    std::shared_mutex lock;
    std::vector<std::shared_ptr<const ModIndex>> entries;  // at most one per root
    // Written under the write lock, read without it, so that a query with no
    // mod active never waits for a writer.
    std::atomic<bool> active{false};
    std::atomic<std::uint64_t> generation{0};
};

ModOverlay& overlay() {
    static ModOverlay instance;
    return instance;
}

// Paths as sequences of names: "root/" and "root" are the same root (the
// empty last element of a trailing separator names nothing).
bool same_components(const std::filesystem::path& a, const std::filesystem::path& b) {
    auto i = a.begin();
    auto j = b.begin();
    for (;;) {
        while (i != a.end() && i->empty()) {
            ++i;
        }
        while (j != b.end() && j->empty()) {
            ++j;
        }
        if (i == a.end() || j == b.end()) {
            return i == a.end() && j == b.end();
        }
        if (*i != *j) {
            return false;
        }
        ++i;
        ++j;
    }
}

bool same_mods(const ModIndex& a, const ModIndex& b) {
    return a.mod_dirs == b.mod_dirs && a.files == b.files;
}

}  // namespace

void activate_mods(ModIndex index) {
    ModOverlay& o = overlay();
    std::unique_lock guard(o.lock);
    const auto same_root = [&](const std::shared_ptr<const ModIndex>& entry) {
        return same_components(entry->root, index.root);
    };
    const auto found = std::find_if(o.entries.begin(), o.entries.end(), same_root);
    if (found != o.entries.end() && same_mods(**found, index)) {
        return;
    }
    // No entry and no mods is the same state as before: bumping the
    // generation would flush every path-keyed cache for nothing.
    if (found == o.entries.end() && index.mod_dirs.empty()) {
        return;
    }
    std::erase_if(o.entries, same_root);
    if (!index.mod_dirs.empty()) {
        o.entries.push_back(std::make_shared<const ModIndex>(std::move(index)));
    }
    o.active.store(!o.entries.empty(), std::memory_order_release);
    o.generation.fetch_add(1, std::memory_order_acq_rel);
}

std::optional<std::filesystem::path> resolve_in_mods(const std::filesystem::path& path) {
    ModOverlay& o = overlay();
    if (!o.active.load(std::memory_order_acquire)) {
        return std::nullopt;
    }
    std::shared_lock guard(o.lock);
    for (const auto& entry : o.entries) {
        if (auto found = find_in_mod_index(*entry, path)) {
            return found;
        }
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> find_in_mod_index(const ModIndex& index,
                                                       const std::filesystem::path& path) {
    if (auto rel = relative_mod_path(index.root, path)) {
        return lookup_mod_file(index, *rel);
    }
    for (const auto& dir : index.mod_dirs) {
        if (auto rel = relative_mod_path(dir, path)) {
            if (auto found = lookup_mod_file(index, *rel)) {
                return found;
            }
            return index.root / text_to_path(*rel);
        }
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> lookup_mod_file(const ModIndex& index,
                                                     std::string_view relative) {
    std::string key = to_ascii_lower(relative);
    std::replace(key.begin(), key.end(), '\\', '/');
    const auto found = index.files.find(key);
    if (found == index.files.end()) {
        return std::nullopt;
    }
    return found->second.full_path;
}

std::optional<std::string> relative_mod_path(const std::filesystem::path& base,
                                             const std::filesystem::path& path) {
    // A trailing separator shows up as an empty last element; it names
    // nothing, so "root/" and "root" are the same base.
    const auto is_empty = [](const std::filesystem::path& part) { return part.empty(); };
    auto b = base.begin();
    auto p = path.begin();
    for (; b != base.end(); ++b) {
        if (is_empty(*b)) {
            continue;
        }
        if (p == path.end() || *p != *b) {
            return std::nullopt;
        }
        ++p;
    }
    std::string out;
    for (; p != path.end(); ++p) {
        const std::filesystem::path& part = *p;
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == ".." || part.has_root_name() || part.has_root_directory()) {
            return std::nullopt;
        }
        if (!out.empty()) {
            out += '/';
        }
        out += path_to_text(part);
    }
    if (out.empty()) {
        return std::nullopt;
    }
    return out;
}

std::uint64_t mod_overlay_generation() {
    return overlay().generation.load(std::memory_order_acquire);
}

Result<OverlaidText> read_overlaid_text(const std::filesystem::path& path) {
    OverlaidText file;
    file.path = path;
    if (std::optional<std::filesystem::path> replaced = resolve_in_mods(path)) {
        file.path = std::move(*replaced);
    }
    Result<std::string> bytes = platform::read_whole_file(file.path);
    if (!bytes.ok()) {
        return err(file_error(file.path, bytes.error()));
    }
    if (!is_valid_utf8(*bytes)) {
        return err(file_error(file.path, "stream did not contain valid UTF-8"));
    }
    file.text = std::move(*bytes);
    return file;
}

std::string file_error(const std::filesystem::path& path, std::string_view reason) {
    return path.string() + ": " + std::string(reason);
}

}  // namespace kr::assets
