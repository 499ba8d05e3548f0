/*
 * Loads and saves one file, with failed_to_read_ linking the two: a failed load sets it, and the
 * next save then moves the old file aside before writing. The flag is cleared once that file is
 * moved or found gone, so later saves replace the file directly.
 */
#include "shell/user_file.h"

#include <system_error>
#include <utility>

#include "assets/layout.h"
#include "platform/file_read.h"
#include "platform/file_write.h"

namespace kr::shell {

namespace fs = std::filesystem;

UserFile::UserFile(fs::path path, std::string label)
    : path_(std::move(path)), label_(std::move(label)) {
    if (label_.empty()) {
        label_ = assets::path_to_text(path_.filename());
    }
}

kr::Result<std::optional<std::string>> UserFile::load() {
    failed_to_read_ = false;
    std::error_code ec;
    const auto status = fs::status(path_, ec);
    // A missing file is a normal result and leaves the flag clear. A status that could not be
    // determined goes on to the read, which decides.
    if (status.type() == fs::file_type::not_found) {
        return std::optional<std::string>();
    }
    const auto failed = [&](const std::string& why) {
        failed_to_read_ = true;
        return kr::err(assets::path_to_text(path_) + ": " + why);
    };
    if (status.type() == fs::file_type::directory) {
        return failed("is a folder, not a file");
    }
    auto bytes = platform::read_whole_file(path_);
    if (!bytes.ok()) {
        return failed(bytes.error());
    }
    return std::optional<std::string>(std::move(bytes).value());
}

kr::Result<std::optional<std::string>> UserFile::save(std::string_view text) {
    std::optional<std::string> note;
    if (failed_to_read_) {
        std::error_code ec;
        const auto status = fs::symlink_status(path_, ec);
        // A file removed since has nothing left to keep.
        if (status.type() != fs::file_type::not_found) {
            // On failure the flag stays set, so the next save tries this again instead of
            // overwriting the file.
            if (auto kept = platform::keep_file_aside(path_, kBadFileSuffix); !kept.ok()) {
                return kr::err(label_ + " not saved: " + kept.error());
            }
            fs::path aside = path_;
            aside += std::string(kBadFileSuffix);
            note = "the unreadable " + label_ + " file was kept as " + assets::path_to_text(aside);
        }
        failed_to_read_ = false;
    }
    if (auto written = platform::replace_file_atomically(path_, text, {.owner_only = true});
        !written.ok()) {
        std::string error = label_ + " not saved: " + written.error();
        // The old file has already been moved and a later save will not mention it, so the error
        // has to carry the note.
        if (note) {
            error += "; " + *note;
        }
        return kr::err(std::move(error));
    }
    return note;
}

}  // namespace kr::shell
