/*
 * Resolves asset paths, ignoring ASCII case, to files on disk in three layers: base assets, mods
 * over them, and a user directory over both. Building scans the trees once into maps keyed by the
 * normalized, lowercased path, and lookups then consult those maps rather than the directories.
 * Writes go under the user root and add their key to the user map, so later lookups find the new
 * file first. Nothing here locks the index, so a write must not overlap other uses of the same
 * index.
 */
#include "assets/asset_index.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <utility>

#include "assets/mod_overlay.h"
#include "platform/ascii.h"
#include "platform/file_read.h"

namespace kr::assets {

namespace fs = std::filesystem;

namespace {

// Reads that fail count as absent: the asset store answers with no value
// for a file it cannot read.
std::optional<std::string> read_bytes(const fs::path& path) {
    auto bytes = platform::read_whole_file(path);
    if (!bytes.ok()) {
        return std::nullopt;
    }
    return std::move(bytes).value();
}

constexpr std::array<std::string_view, 2> kUserSkipNames = {"mods", "gamedata"};

// Lookups have to build keys the same way the index does, with forward slashes and ASCII
// lowercase, or they would miss: "Maps\\A.txt" becomes "maps/a.txt".
std::optional<std::string> key_of(std::string_view path) {
    std::optional<std::string> normal = normalize_asset_path(path);
    if (!normal) {
        return std::nullopt;
    }
    return to_ascii_lower(*normal);
}

// EIO stands in when errno is zero, so a failed stream never yields a code that reads as success.
// Callers clear errno before the stream call, otherwise a stale value would be reported.
std::error_code last_error() {
    return std::error_code(errno != 0 ? errno : EIO, std::generic_category());
}

kr::Err<AssetWriteError> write_error(std::error_code code) {
    return kr::err(AssetWriteError{code, code.message()});
}

}  // namespace

// Splits on both slash kinds and rejoins with '/', dropping empty and "." parts, so "/a//./B\\c"
// gives "a/B/c" with its case kept. Any ".." part is refused even if it would stay inside the
// root, as in "a/../b", and so is any part with a colon. A path with no parts left gives no value.
std::optional<std::string> normalize_asset_path(std::string_view path) {
    std::string out;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        const std::string_view part = path.substr(start, end - start);
        // At the last part end equals the size, so start moves one past it and ends the loop.
        start = end + 1;
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == ".." || part.find(':') != std::string_view::npos) {
            return std::nullopt;
        }
        if (!out.empty()) {
            out += '/';
        }
        out += part;
    }
    if (out.empty()) {
        return std::nullopt;
    }
    return out;
}

AssetIndex build_asset_index(fs::path asset_root, fs::path user_root, std::vector<ModRecord> mods) {
    AssetIndex index;
    // Sorted, so of two names that differ only in case the one that sorts
    // last by bytes is kept.
    for (FileEntry& entry : list_asset_files(asset_root)) {
        std::string key = to_ascii_lower(entry.relative_path);
        index.base_files.insert_or_assign(std::move(key), std::move(entry));
    }
    ModIndex mod_index = build_mod_index(asset_root, mods);
    // The merged map starts as a copy because the base map must keep entries that mods replace;
    // read_asset_layers still needs them.
    index.files = index.base_files;
    for (const auto& [key, entry] : mod_index.files) {
        index.files.insert_or_assign(key, entry);
    }
    activate_mods(std::move(mod_index));
    build_file_index(user_root, user_root, kUserSkipNames, index.user_files);
    // The roots and the mod list are moved only here, after the scans above have used them.
    index.asset_root = std::move(asset_root);
    index.user_root = std::move(user_root);
    index.mods = std::move(mods);
    return index;
}

// Answers from the index alone, so a file deleted since it was indexed still counts as existing.
bool asset_exists(const AssetIndex& index, std::string_view path) {
    const std::optional<std::string> key = key_of(path);
    return key && (index.user_files.contains(*key) || index.files.contains(*key));
}

std::optional<fs::path> resolve_indexed_path(const AssetIndex& index, std::string_view path) {
    const std::optional<std::string> key = key_of(path);
    if (!key) {
        return std::nullopt;
    }
    // User entries hold only a relative path, so the root is joined on here, while the other
    // entries carry a full path.
    if (const auto user = index.user_files.find(*key); user != index.user_files.end()) {
        return index.user_root / text_to_path(user->second);
    }
    if (const auto file = index.files.find(*key); file != index.files.end()) {
        return file->second.full_path;
    }
    return std::nullopt;
}

std::optional<std::string> read_asset_file(const AssetIndex& index, std::string_view path) {
    const std::optional<fs::path> full = resolve_indexed_path(index, path);
    if (!full) {
        return std::nullopt;
    }
    return read_bytes(*full);
}

// Skips the base and mod layers: a path found only there gives no value.
std::optional<std::string> read_user_file(const AssetIndex& index, std::string_view path) {
    const std::optional<std::string> key = key_of(path);
    if (!key) {
        return std::nullopt;
    }
    const auto user = index.user_files.find(*key);
    if (user == index.user_files.end()) {
        return std::nullopt;
    }
    return read_bytes(index.user_root / text_to_path(user->second));
}

// Returns every readable version of one path, base first and then mods in list order, so later
// items come from later mods. User files are left out, and an unreadable layer is skipped without
// leaving a gap.
std::vector<std::string> read_asset_layers(const AssetIndex& index, std::string_view path) {
    std::vector<std::string> layers;
    const std::optional<std::string> key = key_of(path);
    if (!key) {
        return layers;
    }
    if (const auto base = index.base_files.find(*key); base != index.base_files.end()) {
        if (std::optional<std::string> bytes = read_bytes(base->second.full_path)) {
            layers.push_back(std::move(*bytes));
        }
    }
    for (const ModRecord& mod : index.mods) {
        const auto file = std::find_if(mod.files.begin(), mod.files.end(), [&](const FileEntry& f) {
            return equals_ignore_ascii_case(f.relative_path, *key);
        });
        if (file == mod.files.end()) {
            continue;
        }
        if (std::optional<std::string> bytes = read_bytes(file->full_path)) {
            layers.push_back(std::move(*bytes));
        }
    }
    return layers;
}

kr::Result<fs::path, AssetWriteError> write_asset_file(AssetIndex& index, std::string_view path,
                                                       std::string_view bytes, bool append) {
    const std::optional<std::string> normal = normalize_asset_path(path);
    if (!normal) {
        return kr::err(AssetWriteError{std::make_error_code(std::errc::invalid_argument),
                                       bad_path_error(path)});
    }
    std::string key = to_ascii_lower(*normal);
    std::string relative = *normal;
    // An existing spelling wins over the caller's: if "Maps/A.txt" is indexed, writing
    // "maps/a.txt" goes to "Maps/A.txt" under the user root. This avoids two files differing only
    // in case on a case-sensitive file system.
    if (const auto user = index.user_files.find(key); user != index.user_files.end()) {
        relative = user->second;
    } else if (const auto file = index.files.find(key); file != index.files.end()) {
        relative = file->second.relative_path;
    }
    const fs::path full = index.user_root / text_to_path(relative);

    std::error_code ec;
    fs::create_directories(full.parent_path(), ec);
    if (ec) {
        return write_error(ec);
    }
    errno = 0;
    std::ofstream out(full, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    if (!out) {
        return write_error(last_error());
    }
    errno = 0;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes buffered bytes, so the check comes afterwards to catch errors that write
    // alone would not show.
    out.close();
    if (!out) {
        return write_error(last_error());
    }
    // Reached only on success, so a failed write leaves the index unchanged.
    index.user_files.insert_or_assign(std::move(key), std::move(relative));
    return full;
}

}  // namespace kr::assets
