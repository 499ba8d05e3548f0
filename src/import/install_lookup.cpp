#include "import/install_lookup.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <system_error>
#include <utility>

#include "assets/layout.h"
#include "import/entry_class.h"
#include "platform/ascii.h"
#include "platform/file_read.h"
#include "ron/reader.h"

namespace kr::import {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMissionsDir = "game/data/missions";
constexpr std::string_view kScriptsDir = "game/server/scripts";

// The folders tested upward (the pick and three above it) and the most
// folders a first level below may hold for the search to go one deeper.
constexpr int kUpwardFolders = 4;
constexpr std::size_t kMostFoldersToDescend = 200;

// The extension groups of the fallback lookup, each in its lookup order.
constexpr std::array<std::string_view, 4> kPictureExtensions = {"png", "jpg", "bmp", "gif"};
constexpr std::array<std::string_view, 2> kSoundExtensions = {"wav", "ogg"};

fs::path under(const fs::path& folder, std::string_view relative) {
    return folder / assets::text_to_path(relative);
}

// The pick as a folder path to search from: "." and ".." steps folded away
// (the case-insensitive lookup refuses a ".." after a name) and a trailing
// separator dropped, so that "game/data/" counts as one level, not two.
fs::path tidy(const fs::path& path) {
    fs::path out = path.lexically_normal();
    if (!out.has_filename() && out.has_relative_path()) {
        out = out.parent_path();
    }
    return out;
}

// The folders in `folder`, in path order. A folder that cannot be listed
// gives none, and an entry whose kind cannot be read (a symbolic link loop)
// is passed over.
std::vector<fs::path> subfolders(const fs::path& folder) {
    std::vector<fs::path> out;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) {
        return out;
    }
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) {
            break;
        }
        std::error_code kind_ec;
        if (it->is_directory(kind_ec) && !kind_ec) {
            out.push_back(it->path());
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// A relative pick is walked up from the working directory's absolute path:
// its own parents end at the empty path, one or two folders short of an
// install above "." or "game/data".
std::optional<fs::path> search_upward(const fs::path& start) {
    fs::path folder = start;
    if (folder.is_relative()) {
        std::error_code ec;
        if (fs::path absolute = fs::absolute(start, ec); !ec) {
            folder = tidy(absolute);
        }
    }
    for (int i = 0; i < kUpwardFolders; ++i) {
        if (has_game_dirs(folder)) {
            return folder;
        }
        fs::path parent = folder.parent_path();
        if (parent.empty() || parent == folder) {
            break;
        }
        folder = std::move(parent);
    }
    return std::nullopt;
}

// Breadth first, two levels: the start folder's subfolders, then theirs
// unless the first level was too wide. The search is bounded by depth, so a
// link back up the tree cannot make it run on.
std::optional<fs::path> search_downward(const fs::path& start) {
    std::vector<fs::path> level{start};
    for (int depth = 0; depth < 2; ++depth) {
        const bool last = depth == 1;
        std::vector<fs::path> next;
        for (const fs::path& folder : level) {
            std::vector<fs::path> found = subfolders(folder);
            for (const fs::path& sub : found) {
                if (has_game_dirs(sub)) {
                    return sub;
                }
            }
            if (!last) {
                next.insert(next.end(), std::make_move_iterator(found.begin()),
                            std::make_move_iterator(found.end()));
            }
        }
        if (next.size() > kMostFoldersToDescend) {
            break;
        }
        level = std::move(next);
    }
    return std::nullopt;
}

template <std::size_t N>
bool in_group(const std::array<std::string_view, N>& group, std::string_view extension) {
    return std::find(group.begin(), group.end(), extension) != group.end();
}

// The other spellings of a game path in its extension group, in the group's
// order; none for a path whose extension is in no group.
std::vector<std::string> alternative_paths(std::string_view game_path) {
    std::vector<std::string> out;
    const std::size_t dot = game_path.rfind('.');
    if (dot == std::string_view::npos) {
        return out;
    }
    const std::string extension = to_ascii_lower(game_path.substr(dot + 1));
    if (extension.size() != 3) {
        return out;
    }
    const auto add_others = [&](const auto& group) {
        for (const std::string_view other : group) {
            if (other != extension) {
                out.push_back(std::string(game_path.substr(0, dot + 1)) + std::string(other));
            }
        }
    };
    if (in_group(kPictureExtensions, extension)) {
        add_others(kPictureExtensions);
    } else if (in_group(kSoundExtensions, extension)) {
        add_others(kSoundExtensions);
    }
    return out;
}

// The entry of `folder` named `name` ignoring ASCII case, the exact name
// first; none when there is none. The folder's own listing error otherwise.
Result<std::optional<fs::path>> find_in_folder(const fs::path& folder, const fs::path& name) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) {
        return err(ec.message());
    }
    std::optional<fs::path> found;
    const std::string wanted = assets::path_to_text(name);
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) {
            return err(ec.message());
        }
        const std::string here = assets::path_to_text(it->path().filename());
        if (here == wanted) {
            return std::optional<fs::path>(it->path());
        }
        if (!found && equals_ignore_ascii_case(here, wanted)) {
            found = it->path();
        }
    }
    return found;
}

// The system's reason a file cannot be read, trying its first byte (a
// folder opens but does not read); none when it reads.
std::optional<std::string> file_read_failure(const fs::path& file) {
    std::FILE* f = platform::open_for_reading(file);
    if (f == nullptr) {
        return std::generic_category().message(errno);
    }
    errno = 0;
    const bool failed = std::fgetc(f) == EOF && std::ferror(f) != 0;
    const int error = errno;
    std::fclose(f);
    if (failed) {
        return std::generic_category().message(error != 0 ? error : EIO);
    }
    return std::nullopt;
}

std::string listed_texts(const std::vector<std::string>& texts) {
    const std::size_t n = texts.size();
    const std::size_t shown = std::min<std::size_t>(n, 3);
    std::string listed;
    for (std::size_t i = 0; i < shown; ++i) {
        listed += (i == 0 ? "" : ", ");
        listed += texts[i];
    }
    if (n > shown) {
        listed += " and " + std::to_string(n - shown) + " more";
    }
    return listed;
}

// What `note` says of each game file the entries that need theirs name
// (every entry but the optional ones, without Image masks), sorted by bytes
// and each once; a file it says nothing of is left out.
template <typename Note>
std::vector<std::string> for_required_files(const Mapping& mapping, Note note) {
    std::vector<std::string> out;
    for (const Entry& entry : mapping.files) {
        if (is_optional_entry(entry)) {
            continue;
        }
        for (const std::string& path : required_game_files(entry.how)) {
            if (std::optional<std::string> said = note(path)) {
                out.push_back(std::move(*said));
            }
        }
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// A game path that stays inside the install: no ".." step, no root or drive,
// backslashes read as separators too (they are on Windows).
bool stays_in_install(std::string_view game_path) {
    std::string slashed(game_path);
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    return !slashed.empty() && assets::stays_below(slashed);
}

}  // namespace

Result<fs::path> find_install(std::string_view text, const platform::EnvLookup& env) {
    const std::string_view trimmed = ron::trim_white_space(text);
    if (trimmed.empty()) {
        return err("Choose the folder where Varnath is installed.");
    }
    fs::path path;
    if (const std::optional<std::string> home =
            trimmed.starts_with("~/") ? env("HOME") : std::nullopt) {
        path = assets::text_to_path(*home) / assets::text_to_path(trimmed.substr(2));
    } else {
        path = assets::text_to_path(trimmed);
    }
    path = tidy(path);

    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec || !fs::exists(status)) {
        return err(assets::path_to_text(path) + ": there is no such folder.");
    }
    const bool is_folder = fs::is_directory(status);
    if (!is_folder && equals_ignore_ascii_case(assets::path_to_text(path.extension()), ".exe") &&
        !has_game_dirs(path.parent_path())) {
        return err(assets::path_to_text(path) +
                   " is a Windows program, not the installed game. Install Varnath first (on "
                   "Linux or macOS with Wine: wine Setup.exe), then choose the folder that "
                   "holds the \"game\" folder.");
    }
    const fs::path start = is_folder ? path : path.parent_path();
    if (std::optional<fs::path> found = search_upward(start)) {
        return *std::move(found);
    }
    if (std::optional<fs::path> found = search_downward(start)) {
        return *std::move(found);
    }
    return err(check_install(start));
}

Result<fs::path> find_install(std::string_view text) {
    return find_install(text, platform::process_env);
}

std::string check_install(const fs::path& folder) {
    const std::string name = assets::path_to_text(folder);
    if (missing_under(folder, "game")) {
        return "No Varnath installation in " + name +
               ": it has no \"game\" folder. Choose the folder Varnath was installed or "
               "unpacked to (it holds the \"game\" and \"common\" folders; the installer .exe "
               "itself won't do).";
    }
    std::vector<std::string_view> absent;
    for (const std::string_view dir : {kMissionsDir, kScriptsDir}) {
        if (missing_under(folder, dir)) {
            absent.push_back(dir);
        }
    }
    std::string joined;
    for (std::size_t i = 0; i < absent.size(); ++i) {
        joined += (i == 0 ? "" : " and ");
        joined += absent[i];
    }
    return "No complete Varnath installation in " + name + ": " + joined + " " +
           (absent.size() == 1 ? "is" : "are") + " missing.";
}

bool has_game_dirs(const fs::path& folder) {
    return !missing_under(folder, kMissionsDir) && !missing_under(folder, kScriptsDir);
}

bool missing_under(const fs::path& folder, std::string_view relative) {
    return !assets::resolve_asset_path(under(folder, relative)).has_value();
}

std::optional<fs::path> read_game_file(const fs::path& install, std::string_view game_path) {
    if (!stays_in_install(game_path)) {
        return std::nullopt;
    }
    if (std::optional<fs::path> found = assets::resolve_asset_path(under(install, game_path))) {
        return found;
    }
    for (const std::string& other : alternative_paths(game_path)) {
        if (std::optional<fs::path> found = assets::resolve_asset_path(under(install, other))) {
            return found;
        }
    }
    return std::nullopt;
}

std::vector<std::string> missing_game_files(const fs::path& install, const Mapping& mapping) {
    return for_required_files(mapping, [&](const std::string& path) -> std::optional<std::string> {
        if (read_game_file(install, path)) {
            return std::nullopt;
        }
        return path;
    });
}

std::optional<std::string> game_file_read_problem(const fs::path& install,
                                                  std::string_view game_path) {
    if (!stays_in_install(game_path)) {
        return std::nullopt;
    }
    if (std::optional<fs::path> found = read_game_file(install, game_path)) {
        if (std::optional<std::string> why = file_read_failure(*found)) {
            const fs::path relative = found->lexically_relative(install);
            return (relative.empty() ? assets::path_to_text(*found)
                                     : assets::relative_path_to_text(relative)) +
                   " cannot be read (" + *why + ")";
        }
        return std::nullopt;
    }
    std::string slashed(game_path);
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    const fs::path relative = assets::text_to_path(slashed);
    fs::path folder = install;
    std::string walked;
    for (const fs::path& part : relative) {
        Result<std::optional<fs::path>> next = find_in_folder(folder, part);
        if (!next) {
            const std::string name = walked.empty() ? assets::path_to_text(install) : walked;
            return name + " cannot be read (" + next.error() + ")";
        }
        if (!*next) {
            return std::nullopt;
        }
        folder = **next;
        walked += (walked.empty() ? "" : "/") + assets::path_to_text(folder.filename());
    }
    return std::nullopt;
}

std::vector<std::string> unreadable_game_files(const fs::path& install, const Mapping& mapping) {
    return for_required_files(
        mapping, [&](const std::string& path) { return game_file_read_problem(install, path); });
}

std::string unreadable_install_message(const fs::path& install,
                                       const std::vector<std::string>& problems) {
    return "Not all of the Varnath installation in " + assets::path_to_text(install) +
           " can be read: " + listed_texts(problems) +
           ". Let your user read these files or choose another copy.";
}

std::string incomplete_install_message(const fs::path& install,
                                       const std::vector<std::string>& missing) {
    const std::size_t n = missing.size();
    const std::string listed = listed_texts(missing);
    return "The Varnath installation in " + assets::path_to_text(install) +
           " is incomplete: " + std::to_string(n) + " of the files the game needs " +
           (n == 1 ? "is" : "are") + " missing (" + listed +
           "). Reinstall Varnath or choose another copy.";
}

}  // namespace kr::import
