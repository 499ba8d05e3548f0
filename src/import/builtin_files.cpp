#include "import/builtin_files.h"

#include <cerrno>
#include <cstdio>
#include <ostream>
#include <string>
#include <system_error>

#include "platform/file_read.h"
#include "platform/file_write.h"
#include "ron/reader.h"

namespace kr::import {

namespace fs = std::filesystem;

namespace {

// The system's text for `error`; a failure that left errno unset reads as an
// I/O error.
std::string reason(int error) {
    return std::error_code(error != 0 ? error : EIO, std::generic_category()).message();
}

Status fail(const fs::path& path, std::string_view why) {
    return err(assets::path_to_text(path) + ": " + std::string(why));
}

// None when the marker cannot be read: a missing marker is the usual case
// and no error.
std::optional<std::string> read_marker(const fs::path& assets) {
    auto text = platform::read_whole_file(assets / kOursVersionFile);
    if (!text) {
        return std::nullopt;
    }
    return std::string(ron::trim_white_space(*text));
}

bool same_place(const fs::path& canonical_assets, const fs::path& candidate) {
    std::error_code ec;
    const fs::path place = fs::canonical(candidate, ec);
    // A place that does not exist (or cannot be reached) holds nothing.
    return !ec && place.compare(canonical_assets) == 0;
}

}  // namespace

const BuiltinFile* find_builtin_file(std::string_view name) {
    for (const BuiltinFile& row : BUILTIN_FILES) {
        if (row.name == name) {
            return &row;
        }
    }
    return nullptr;
}

Status write_builtin_file(const fs::path& path, std::string_view bytes) {
    const fs::path parent = path.parent_path();
    if (!parent.empty()) {
        std::error_code ec;
        fs::create_directories(parent, ec);
        if (ec) {
            return fail(parent, ec.message());
        }
    }
    errno = 0;
    std::FILE* file = platform::open_for_writing(path);
    if (file == nullptr) {
        return fail(path, reason(errno));
    }
    errno = 0;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const int write_error = errno;
    // A full disk may show only when the buffered rest is flushed at close.
    const bool closed = std::fclose(file) == 0;
    const int close_error = errno;
    if (!written) {
        return fail(path, reason(write_error));
    }
    if (!closed) {
        return fail(path, reason(close_error));
    }
    return {};
}

Result<bool> refresh_builtin_files(const fs::path& assets) {
    if (read_marker(assets) == kOursVersion) {
        return false;
    }
    // The marker stays as it is: it names the version that made the whole
    // directory, and only a complete import may claim that.
    for (const BuiltinFile& row : BUILTIN_FILES) {
        KR_CHECK(write_builtin_file(assets / assets::text_to_path(row.name), row.bytes));
    }
    return true;
}

void refresh_builtin_files_logged(const fs::path& assets, std::ostream& log) {
    const auto refreshed = refresh_builtin_files(assets);
    const std::string where = assets::path_to_text(assets);
    if (!refreshed) {
        log << "game data: the built-in files in " << where << " not updated: " << refreshed.error()
            << '\n';
    } else if (*refreshed) {
        log << "game data: the built-in files in " << where << " updated to " << kOursVersion
            << '\n';
    }
}

bool check_game_data(const fs::path& assets) {
    return check_game_data(assets, assets::process_places());
}

bool check_game_data(const fs::path& assets, const assets::ProcessPlaces& places) {
    if (const auto marker = read_marker(assets)) {
        return *marker != kOursVersion;
    }
    // Without a marker only a place the import writes to is ours to refresh:
    // a development asset directory is left alone.
    std::error_code ec;
    const fs::path canonical_assets = fs::canonical(assets, ec);
    if (ec) {
        return false;
    }
    for (const fs::path& candidate : assets::gamedata_candidates(places)) {
        if (same_place(canonical_assets, candidate)) {
            return true;
        }
    }
    return false;
}

}  // namespace kr::import
