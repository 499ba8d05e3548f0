#pragma once

#include <compare>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/user_dir.h"
#include "platform/version.h"

// The windowed game's one look at the project's release feed: a detached
// thread asks the feed, through the curl tool, for the newest release, and
// when that release is newer than this program leaves its tag where the main
// menu finds it. Every failure is silent: no tag simply means no notice.
namespace kr::engine {

// This program's own version, as compared with the releases.
inline constexpr std::string_view kOwnVersion = platform::kVersion;

// The latest-release record of the project's release feed. The project has
// no public feed yet: the name is of a reserved domain that never resolves,
// so every check fails quietly until the real address is put here.
inline constexpr std::string_view kReleaseFeedUrl = "https://korvel.invalid/releases/latest";
inline constexpr std::string_view kReleaseFeedAccept = "Accept: application/json";

// A release tag is shown in the menu: at most this many of its characters,
// printable ASCII only, are kept.
inline constexpr std::size_t kLongestShownTag = 32;

// major, minor, patch; compared in that order.
struct Version {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    auto operator<=>(const Version&) const = default;
};

// The version of a text: blanks (Unicode white space) around it and every
// leading "v" or "V" removed, then the pieces between ".", "-" and "+". The
// first two must be decimal digits that fit in 64 bits; a third that is not
// counts as 0; further pieces are ignored. None otherwise ("1", ".1.2").
std::optional<Version> parse_version(std::string_view text);

// The text of the first "tag_name" key of a release record (the next quoted
// text after the key, no escapes read; unterminated, to the end) when it is
// the version of a release newer than `own_version`; none for an equal or
// older release, a record without the key or a tag that is no version. The
// answer keeps at most kLongestShownTag printable ASCII characters of it.
std::optional<std::string> newer_release_tag(std::string_view record, std::string_view own_version);

// Asks the release feed through the curl at that path, with the 5-second
// limit: its standard output as UTF-8 (invalid sequences replaced), or none
// when it cannot start or fails.
std::optional<std::string> fetch_latest_release(const std::filesystem::path& curl);

// A text that can be set once and is only read after that; readers see
// either nothing or the whole text.
class SetOnceText {
public:
    // False, and the cell unchanged, when it already holds a text.
    bool set(std::string text);
    std::optional<std::string> get() const;

private:
    mutable std::mutex mutex_;
    std::optional<std::string> value_;
};

// The process's cell for the newer release's tag, which the main menu reads.
SetOnceText& newer_version_cell();

// The body of the check's thread: the feed asked through `curl`, the tag of
// a newer release put into the cell unless it already holds one.
void run_update_check(const std::filesystem::path& curl, SetOnceText& cell);

// Starts the check on a detached thread of its own, and tells whether it did.
// Nothing is started outside the windowed role, when KR_NO_UPDATE_CHECK is
// set (even empty), when KR_DEV marks a development run, when curl is on no
// absolute folder of PATH, or when no thread can be made.
bool start_update_check(bool windowed_role, const platform::EnvLookup& env = platform::process_env,
                        SetOnceText& cell = newer_version_cell());

}  // namespace kr::engine
