/*
 * Serves the files of one directory through an index that the constructor fills. Reads take the
 * spelling on disk from the index, so a name asked for in another letter case still opens the
 * right file. create_file and move_file consult the index, check the new name's form, then touch
 * the disk and change the index last, so a failure leaves the listing as it was.
 */
#include "shell/user_dir.h"

#include <system_error>
#include <utility>

#include "assets/asset_index.h"
#include "assets/layout.h"
#include "platform/file_read.h"
#include "platform/file_write.h"

namespace kr::shell {

namespace fs = std::filesystem;

namespace {

// A name that stays below the directory and has one spelling: no empty, "."
// or ".." parts, no root, drive or stream, "/" between the parts.
kr::Status check_relative_name(std::string_view name) {
    // A name passes only if normalizing it changes nothing; one that cannot be normalized yields
    // no value and so fails the comparison too.
    if (assets::normalize_asset_path(name) != std::optional<std::string>(name)) {
        return kr::err(assets::bad_path_error(name));
    }
    return {};
}

kr::Status make_parent_folders(const fs::path& full) {
    std::error_code ec;
    // Folders that already exist are no error. For a name without folders, such as "settings.ron",
    // the parent is the user directory itself, which is thus made when missing.
    fs::create_directories(full.parent_path(), ec);
    if (ec) {
        return kr::err("cannot create the folder " + assets::path_to_text(full.parent_path()) +
                       ": " + ec.message());
    }
    return {};
}

}  // namespace

UserDir::UserDir(fs::path directory) : directory_(std::move(directory)) {
    assets::build_file_index(directory_, directory_, {}, index_);
}

std::optional<std::string> UserDir::read_text(std::string_view name) const {
    const std::optional<std::string> on_disk = on_disk_name(name);
    if (!on_disk) {
        return std::nullopt;
    }
    auto bytes = platform::read_whole_file(directory_ / assets::text_to_path(*on_disk));
    if (!bytes.ok()) {
        return std::nullopt;
    }
    return std::move(bytes).value();
}

kr::Status UserDir::create_file(std::string_view name, std::string_view bytes) {
    if (is_listed(name)) {
        return kr::err(std::string(name) + " exists");
    }
    KR_CHECK(check_relative_name(name));
    const fs::path full = directory_ / assets::text_to_path(name);
    KR_CHECK(make_parent_folders(full));
    KR_CHECK(platform::create_file_atomically(full, bytes, {.owner_only = true}));
    index_.insert_or_assign(assets::file_index_key(name), std::string(name));
    return {};
}

bool UserDir::is_listed(std::string_view name) const {
    return index_.contains(assets::file_index_key(name));
}

std::optional<std::string> UserDir::on_disk_name(std::string_view name) const {
    return assets::find_indexed_file(index_, name);
}

bool UserDir::is_taken(std::string_view name) const {
    if (is_listed(name)) {
        return true;
    }
    std::error_code ec;
    // The link itself is examined, not what it points to, so a dangling link still counts as
    // taken.
    const auto status = fs::symlink_status(directory_ / assets::text_to_path(name), ec);
    // A status that cannot be read may hide a file: count it as taken.
    return status.type() != fs::file_type::not_found;
}

kr::Status UserDir::move_file(std::string_view name, std::string_view target) {
    const std::optional<std::string> from = on_disk_name(name);
    if (!from) {
        return kr::err(std::string(name) + " does not exist");
    }
    KR_CHECK(check_relative_name(target));
    // Comes before the rename because a rename can silently replace an existing file. A target
    // that differs from the name in letter case alone is refused too, since the file's own entry
    // matches it.
    if (is_taken(target)) {
        return kr::err(std::string(target) + " exists");
    }
    const fs::path to = directory_ / assets::text_to_path(target);
    KR_CHECK(make_parent_folders(to));
    std::error_code ec;
    fs::rename(directory_ / assets::text_to_path(*from), to, ec);
    if (ec) {
        return kr::err("cannot move " + *from + " to " + std::string(target) + ": " + ec.message());
    }
    index_.erase(assets::file_index_key(name));
    index_.insert_or_assign(assets::file_index_key(target), std::string(target));
    return {};
}

void UserDir::forget(std::string_view name) {
    // The file stays on disk, so is_taken can still be true for the name while read_text gives
    // nothing.
    index_.erase(assets::file_index_key(name));
}

}  // namespace kr::shell
