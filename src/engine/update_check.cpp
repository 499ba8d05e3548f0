/*
 * Decides whether a release newer than this program exists and hands its tag from a background
 * thread to whoever reads the cell. start_update_check runs its checks on the caller's thread; the
 * detached thread then goes through run_update_check, which chains the fetch, the comparison and
 * the store, and stops at the first step that yields nothing. The parsing helpers work on views
 * into the fetched text, which has to stay alive until the tag has been copied out. The cell is
 * the state both threads touch, and its mutex is held for each read and write.
 */
#include "engine/update_check.h"

#include <charconv>
#include <utility>
#include <vector>

#include "platform/process.h"
#include "platform/thread.h"
#include "platform/utf8.h"
#include "ron/reader.h"

namespace kr::engine {

namespace {

constexpr std::string_view kTagKey = "\"tag_name\"";

// Decimal digits only, within 64 bits.
std::optional<std::uint64_t> version_number(std::string_view piece) {
    if (piece.empty()) {
        return std::nullopt;
    }
    for (const char c : piece) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
    }
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // A number past 64 bits is refused here instead of wrapping: 18446744073709551616 gives an
    // out-of-range error.
    if (ec != std::errc{} || end != piece.data() + piece.size()) {
        return std::nullopt;
    }
    return value;
}

// The pieces are views into `text`. "1.4.0-rc1" gives "1", "4", "0" and "rc1"; neighbouring
// separators give an empty piece, and an empty text gives one empty piece.
std::vector<std::string_view> version_pieces(std::string_view text) {
    std::vector<std::string_view> pieces;
    while (true) {
        const std::size_t cut = text.find_first_of(".-+");
        pieces.push_back(text.substr(0, cut));
        if (cut == std::string_view::npos) {
            return pieces;
        }
        text.remove_prefix(cut + 1);
    }
}

// What the menu may show of a tag that came off the network.
std::string shown_tag(std::string_view tag) {
    std::string out;
    for (const char c : tag) {
        // The limit counts the characters kept, so dropped bytes don't use it up.
        if (out.size() == kLongestShownTag) {
            break;
        }
        if (c >= 0x20 && c <= 0x7e) {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace

std::optional<Version> parse_version(std::string_view text) {
    text = ron::trim_white_space(text);
    while (!text.empty() && (text.front() == 'v' || text.front() == 'V')) {
        text.remove_prefix(1);
    }
    const std::vector<std::string_view> pieces = version_pieces(text);
    if (pieces.size() < 2) {
        return std::nullopt;
    }
    const std::optional<std::uint64_t> major = version_number(pieces[0]);
    const std::optional<std::uint64_t> minor = version_number(pieces[1]);
    if (!major || !minor) {
        return std::nullopt;
    }
    // "1.4-rc1" becomes 1.4.0, and "1.4.2-rc1" compares equal to "1.4.2", since suffixes carry no
    // weight.
    const std::optional<std::uint64_t> patch =
        pieces.size() > 2 ? version_number(pieces[2]) : std::nullopt;
    return Version{*major, *minor, patch.value_or(0)};
}

std::optional<std::string> newer_release_tag(std::string_view record,
                                             std::string_view own_version) {
    const std::size_t key = record.find(kTagKey);
    if (key == std::string_view::npos) {
        return std::nullopt;
    }
    // Starting past the key's own closing quote makes the next quote the one that opens the value.
    const std::size_t open = record.find('"', key + kTagKey.size());
    if (open == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view tag = record.substr(open + 1);
    tag = tag.substr(0, tag.find('"'));
    const std::optional<Version> theirs = parse_version(tag);
    if (!theirs) {
        return std::nullopt;
    }
    // An own version that doesn't parse counts as 0.0.0, so any release above that is newer.
    const Version ours = parse_version(own_version).value_or(Version{});
    // Parts compare as numbers, not text: 1.10.0 is newer than 1.9.3.
    if (!(*theirs > ours)) {
        return std::nullopt;
    }
    return shown_tag(tag);
}

std::optional<std::string> fetch_latest_release(const std::filesystem::path& curl) {
    // With -f an HTTP error status makes curl fail, so an error page isn't taken for a record; -L
    // follows redirects.
    const std::string args[] = {"-fsSL",
                                "--max-time",
                                "5",
                                "-H",
                                std::string(kReleaseFeedAccept),
                                std::string(kReleaseFeedUrl)};
    std::optional<std::string> output = platform::run_program_output(curl, args);
    if (!output) {
        return std::nullopt;
    }
    return to_valid_utf8(*output);
}

bool SetOnceText::set(std::string text) {
    const std::lock_guard lock(mutex_);
    if (value_) {
        return false;
    }
    value_ = std::move(text);
    return true;
}

std::optional<std::string> SetOnceText::get() const {
    const std::lock_guard lock(mutex_);
    // The copy is made while the lock is held, so the caller's text is independent of the cell.
    return value_;
}

SetOnceText& newer_version_cell() {
    static SetOnceText cell;
    return cell;
}

void run_update_check(const std::filesystem::path& curl, SetOnceText& cell) {
    const std::optional<std::string> record = fetch_latest_release(curl);
    if (!record) {
        return;
    }
    std::optional<std::string> tag = newer_release_tag(*record, kOwnVersion);
    if (!tag) {
        return;
    }
    (void)cell.set(std::move(*tag));
}

bool start_update_check(bool windowed_role, const platform::EnvLookup& env, SetOnceText& cell) {
    if (!windowed_role || env("KR_NO_UPDATE_CHECK") || env("KR_DEV")) {
        return false;
    }
    const std::optional<std::filesystem::path> curl =
        platform::find_program("curl", env("PATH").value_or(std::string()));
    if (!curl) {
        return false;
    }
    // The path is copied into the thread's function because the local one ends with this call. The
    // cell is captured by reference, so it must outlive the detached thread.
    Result<platform::Thread> thread =
        platform::Thread::start("", 0, [curl = *curl, &cell]() -> Status {
            run_update_check(curl, cell);
            return {};
        });
    if (!thread.ok()) {
        return false;
    }
    thread->detach();
    // True means only that the check is under way; its outcome shows up in the cell alone.
    return true;
}

}  // namespace kr::engine
