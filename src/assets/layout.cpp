/*
 * Answers where the game's data, imported data and mods live, and turns loosely written file
 * references into paths that exist. Roots come from a fixed precedence over the environment, the
 * build tree, the executable's folder and the user's data folder, gathered in a ProcessPlaces that
 * one overload reads from the process and the other takes as an argument. File lookups refuse
 * paths that climb, ask the mods for a replacement, and then fall back to a search that ignores
 * letter case. Nothing is cached here, so each call looks at the file system again.
 */
#include "assets/layout.h"

#include <algorithm>
#include <fstream>
#include <span>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "assets/mod_overlay.h"
#include "platform/ascii.h"
#include "platform/path_utf8.h"
#include "platform/running_program.h"
#include "platform/unicode_lower.h"
#include "platform/utf8.h"
#include "ron/error.h"
#include "ron/reader.h"

namespace kr::assets {

namespace fs = std::filesystem;

namespace {

// A folder counts as an asset root when all of these resolve below it; the first one that does not
// is the name missing_probe_file reports.
constexpr const char* kProbeFiles[] = {"missions/kr1_1.ron", "data/tanks.ron",
                                       "models/tanks/tank01.dts"};
// The order is the preference when several pictures share a stem: "tank" finds tank.png before
// tank.bmp. has_image_extension relies on each entry having three letters.
constexpr const char* kImageExtensions[] = {"png", "jpg", "bmp", "gif"};

// The top of the source tree this file was compiled from (two folders above
// the asset library's sources): a build run beside its own tree finds the
// game's data and mods there.
fs::path source_tree_top() {
    // Each step drops one level: src/assets/layout.cpp, src/assets, src, then the top. Moving this
    // source file to another depth means changing the number of steps.
    return fs::path(__FILE__).parent_path().parent_path().parent_path();
}

bool exists_quietly(const fs::path& path) {
    // The error_code overload does not throw on a file system error, so a path that cannot be
    // examined counts as missing.
    std::error_code ec;
    return fs::exists(path, ec);
}

bool is_directory_quietly(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// The entries of `dir` other than `part` itself whose names equal `part`
// after Unicode lower-casing, in the order the file system lists them.
std::vector<fs::path> other_cases_of(const fs::path& dir, const fs::path& part) {
    std::vector<fs::path> names;
    const std::optional<std::string> text = platform::unicode_path_text(part);
    // A name that has no Unicode text cannot be lower-cased, so it matches in its exact spelling
    // or not at all.
    if (!text) {
        return names;
    }
    const platform::UnicodeLower lower;
    const std::optional<std::string> wanted = lower(*text);
    if (!wanted) {
        return names;
    }
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) {
        return names;
    }
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) {
            break;
        }
        fs::path name = it->path().filename();
        const std::optional<std::string> name_text = platform::unicode_path_text(name);
        // The exact spelling is left out because resolve_below has tried it by then. `wanted`
        // holds a value here, so a listed name that fails to lower-case compares unequal.
        if (name_text && name != part && lower(*name_text) == wanted) {
            names.push_back(std::move(name));
        }
    }
    return names;
}

// The rest of the path below `built`, each name as written when it exists,
// else in another case, the first listed first. A folder may hold the same
// name in two cases (data and Data, from installs copied together): when the
// file is not below the first, the others are tried in turn.
std::optional<fs::path> resolve_below(const fs::path& built, std::span<const fs::path> rest) {
    // The recursion ends once every name is used up, and the complete path must exist then; a file
    // standing where a folder is needed fails here or earlier.
    if (rest.empty()) {
        return exists_quietly(built) ? std::optional<fs::path>(built) : std::nullopt;
    }
    const fs::path& part = rest.front();
    const fs::path exact = built / part;
    // The first component is taken as written, without a check, because there is no folder yet to
    // list: for "gamedata/Data/x.ron", "gamedata" must match as the file system matches it, while
    // "Data" and "x.ron" may differ in case.
    if (built.empty() || exists_quietly(exact)) {
        if (std::optional<fs::path> found = resolve_below(exact, rest.subspan(1))) {
            return found;
        }
        if (built.empty()) {
            return std::nullopt;
        }
    }
    // This is also reached when the exact folder exists but the file is not below it. With data/
    // and Data/ side by side and x.ron in the second, "data/x.ron" fails in data/, then succeeds
    // as Data/x.ron.
    for (const fs::path& name : other_cases_of(built, part)) {
        if (std::optional<fs::path> found = resolve_below(built / name, rest.subspan(1))) {
            return found;
        }
    }
    return std::nullopt;
}

// Whether a ".." step follows one of the path's names: "root/data/../../x"
// climbs out of the tree it names. Leading steps ("../assets/...") only say
// where a root given relative to the working directory starts.
bool climbs_out(const fs::path& path) {
    // The test is on order, not on net depth: "../assets/x" passes, while "a/../b" is refused
    // although it ends up beside "a".
    bool seen_name = false;
    for (const fs::path& part : path) {
        if (part == "..") {
            if (seen_name) {
                return true;
            }
        } else if (!part.empty() && part != "." && !part.has_root_name() &&
                   !part.has_root_directory()) {
            seen_name = true;
        }
    }
    return false;
}

bool has_image_extension(const fs::path& path) {
    const std::string extension = path_to_text(path.extension());
    // The extension includes its dot, so ".png" has four characters. "photo.jpeg" is therefore not
    // taken as a picture name.
    if (extension.size() != 4) {
        return false;
    }
    const std::string name = to_ascii_lower(std::string_view(extension).substr(1));
    return std::any_of(std::begin(kImageExtensions), std::end(kImageExtensions),
                       [&](const char* known) { return name == known; });
}

}  // namespace

// Expects '/' as separator; join_asset_path converts backslashes before it calls. Any ".." part is
// refused, even in "a/../b", so no folder counting is needed.
bool stays_below(std::string_view reference) {
    if (reference.starts_with('/')) {
        return false;
    }
    std::size_t start = 0;
    bool first = true;
    // The comparison includes the end so that the part after a trailing '/' is visited too. An
    // empty reference makes one pass with an empty part and is accepted.
    while (start <= reference.size()) {
        std::size_t end = reference.find('/', start);
        if (end == std::string_view::npos) {
            end = reference.size();
        }
        const std::string_view part = reference.substr(start, end - start);
        if (part == "..") {
            return false;
        }
        // "C:" or "C:x" would name a drive, not a folder below the root.
        if (first && part.find(':') != std::string_view::npos) {
            return false;
        }
        first = false;
        start = end + 1;
    }
    // The platform's own path parser has the last word, since it may see a root in text that the
    // '/' split above lets through.
    const fs::path path = text_to_path(reference);
    return !path.has_root_name() && !path.has_root_directory();
}

ProcessPlaces process_places() {
    return ProcessPlaces{build_tree_root(), executable_directory(), user_data_directory(),
                         source_tree_top() / "assets"};
}

fs::path find_asset_root() {
    return find_asset_root(platform::process_env, process_places());
}

// A non-empty KR_ASSETS wins without being probed, so a mistyped value is returned as it is. After
// that come the candidates that hold every probe file, then ./assets, then the compiled-in folder,
// also unprobed. The result may therefore not exist, and missing_probe_file tells what it lacks.
fs::path find_asset_root(const platform::EnvLookup& env, const ProcessPlaces& places) {
    if (const std::optional<std::string> named = env("KR_ASSETS"); named && !named->empty()) {
        // Lexically tidied, because the resolvers refuse a ".." step after a
        // name: "/opt/korvel/bin/../assets" must still work as a root.
        return text_to_path(*named).lexically_normal();
    }
    for (const fs::path& candidate : gamedata_candidates(places)) {
        if (is_asset_root(candidate)) {
            return candidate;
        }
    }
    // This test is weaker than is_asset_root: a missions folder is enough. The returned root is
    // relative, so it follows the working directory.
    if (is_directory_quietly(fs::path("assets") / "missions")) {
        return "assets";
    }
    return places.source_assets;
}

bool is_asset_root(const fs::path& dir) {
    return !missing_probe_file(dir).has_value();
}

// Probes go through resolve_asset_path, so names in another letter case count as present. The
// returned view points at a string literal and stays valid after the call.
std::optional<std::string_view> missing_probe_file(const fs::path& dir) {
    for (const char* probe : kProbeFiles) {
        if (!resolve_asset_path(dir / probe)) {
            return probe;
        }
    }
    return std::nullopt;
}

fs::path user_data_directory() {
    return platform::user_data_dir();
}

std::optional<fs::path> build_tree_root() {
    fs::path top = source_tree_top();
    // The compiled-in path is only text; the src folder shows that the tree is still on this
    // machine. Without it, the build-tree entries drop out of the searches below.
    if (!is_directory_quietly(top / "src")) {
        return std::nullopt;
    }
    return top;
}

std::optional<fs::path> executable_directory() {
    const std::optional<fs::path> executable = platform::executable_path();
    if (!executable) {
        return std::nullopt;
    }
    fs::path dir = executable->parent_path();
    if (dir.empty()) {
        return std::nullopt;
    }
    return dir;
}

std::vector<fs::path> gamedata_candidates() {
    return gamedata_candidates(process_places());
}

// The order is the precedence find_asset_root searches in. Every folder gamedata_directory can
// return is also listed here, so keep the two in step or imported data will not be found again.
std::vector<fs::path> gamedata_candidates(const ProcessPlaces& places) {
    std::vector<fs::path> out{"gamedata"};
    if (places.build_tree) {
        out.push_back(*places.build_tree / "gamedata");
    }
    if (places.executable_dir) {
        out.push_back(*places.executable_dir / "gamedata");
    }
    out.push_back(places.user_data / "gamedata");
    return out;
}

fs::path gamedata_directory() {
    return gamedata_directory(process_places());
}

// Picks one folder to write to, where gamedata_candidates lists those to read from. The working
// directory's "gamedata" is not considered, so if it passes the probe it still takes precedence
// over what is written here.
fs::path gamedata_directory(const ProcessPlaces& places) {
    if (places.build_tree) {
        return *places.build_tree / "gamedata";
    }
    if (places.executable_dir) {
        // Inside an application bundle the executable's folder is part of a
        // signed package: imported data must not go there.
        const bool in_bundle = std::any_of(
            places.executable_dir->begin(), places.executable_dir->end(), [](const fs::path& part) {
                // Every component of the path is compared, so
                // /Applications/Game.app/Contents/MacOS is recognised by its second folder, in any
                // letter case.
                return to_ascii_lower(path_to_text(part)).ends_with(".app");
            });
        // The bundle test comes first so that no probe file is created inside the signed package.
        if (!in_bundle && probe_directory_writable(*places.executable_dir)) {
            return *places.executable_dir / "gamedata";
        }
    }
    return places.user_data / "gamedata";
}

bool probe_directory_writable(const fs::path& dir) {
    // The process id keeps two running copies from removing each other's probe file.
    const fs::path probe = dir / (".kr-write-probe-" + std::to_string(platform::process_id()));
    {
        std::ofstream out(probe, std::ios::binary | std::ios::trunc);
        if (!out.is_open()) {
            return false;
        }
        // Closing explicitly brings a late write error to light before the answer is given, and
        // the file is closed before it is removed.
        out.close();
        if (out.fail()) {
            return false;
        }
    }
    std::error_code ec;
    fs::remove(probe, ec);
    return true;
}

// The second and third entries fit an executable in a bin folder and one in a bundle's
// Contents/MacOS, whose data sits in a sibling folder. Existence is not checked.
std::vector<fs::path> mods_candidates_near(const fs::path& base) {
    std::vector<fs::path> out{base / "mods"};
    const fs::path parent = base.parent_path();
    if (!parent.empty()) {
        out.push_back(parent / "share" / "korvel" / "mods");
        out.push_back(parent / "Resources" / "mods");
    }
    return out;
}

std::vector<fs::path> mods_directories(const std::optional<fs::path>& base) {
    return mods_directories(base, process_places());
}

std::vector<fs::path> mods_directories(const std::optional<fs::path>& base,
                                       const ProcessPlaces& places) {
    // A given base takes the place of the user's data folder rather than being added to it.
    std::vector<fs::path> candidates{(base ? *base : places.user_data) / "mods"};
    if (places.build_tree) {
        candidates.push_back(*places.build_tree / "mods");
    }
    if (places.executable_dir) {
        for (fs::path& near : mods_candidates_near(*places.executable_dir)) {
            candidates.push_back(std::move(near));
        }
    }
    std::vector<fs::path> out;
    std::vector<fs::path> seen;
    for (fs::path& candidate : candidates) {
        std::error_code ec;
        // The canonical form makes one folder reached by two routes, such as a symbolic link,
        // compare equal; the earliest mention keeps its place. It fails for a folder that does not
        // exist, which is then compared as written and stays in the list.
        fs::path key = fs::canonical(candidate, ec);
        if (ec) {
            key = candidate;
        }
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) {
            continue;
        }
        seen.push_back(std::move(key));
        out.push_back(std::move(candidate));
    }
    return out;
}

void walk_files(const fs::path& dir, std::string_view prefix, FileListing& out) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) {
        return;
    }
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) {
            return;
        }
        const std::string name = path_to_text(it->path().filename());
        if (name.starts_with('.')) {
            continue;
        }
        std::string relative = std::string(prefix) + name;
        std::error_code kind_error;
        if (it->is_directory(kind_error)) {
            walk_files(it->path(), relative + '/', out);
        } else {
            out.push_back(FileEntry{std::move(relative), it->path()});
        }
    }
}

FileListing list_asset_files(const fs::path& dir) {
    FileListing out;
    walk_files(dir, "", out);
    // Directory order is unspecified, so sorting makes the listing repeatable. The comparison is
    // by bytes, which puts "Z" before "a".
    std::stable_sort(out.begin(), out.end(), [](const FileEntry& a, const FileEntry& b) {
        if (a.relative_path != b.relative_path) {
            return a.relative_path < b.relative_path;
        }
        return a.full_path < b.full_path;
    });
    return out;
}

std::string mission_asset_path(std::string_view id) {
    return "missions/" + to_ascii_lower(id) + ".ron";
}

std::string latin1_to_string(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char byte : bytes) {
        // A Latin-1 byte has the same value as its Unicode code point, so 0xE9 becomes the two
        // bytes C3 A9. Without the unsigned cast a signed char would turn negative from 0x80 on.
        append_utf8(out, static_cast<unsigned char>(byte));
    }
    return out;
}

// For example, ".\Game\Data\Missions\KR1_1.MIS" gets forward slashes, loses "./", the folder
// prefix and the extension, and comes out as "missions/kr1_1.ron". Text outside the two known
// prefixes gives nullopt.
std::optional<std::string> normalize_mission_path(std::string_view text) {
    std::string path(ron::trim_white_space(text));
    std::replace(path.begin(), path.end(), '\\', '/');
    // `rest` is a view into `path`, so `path` must not change from here on.
    std::string_view rest = path;
    while (rest.starts_with("./")) {
        rest.remove_prefix(2);
    }
    while (rest.starts_with('/')) {
        rest.remove_prefix(1);
    }
    if (rest.empty()) {
        return std::nullopt;
    }
    if (starts_with_ignore_ascii_case(rest, "game/data/missions/")) {
        // 19 and the 16 below are the lengths of the prefixes just matched and must change
        // together with them.
        rest.remove_prefix(19);
    } else if (starts_with_ignore_ascii_case(rest, "~/data/missions/")) {
        rest.remove_prefix(16);
    } else {
        return std::nullopt;
    }
    if (rest.ends_with(".mis") || rest.ends_with(".MIS")) {
        rest.remove_suffix(4);
    }
    // Missions lie directly in their folder: a bare prefix, a lone ".mis" or a name with a
    // subfolder is refused.
    if (rest.empty() || rest.find('/') != std::string_view::npos) {
        return std::nullopt;
    }
    return "missions/" + to_ascii_lower(rest) + ".ron";
}

std::string file_stem_of(std::string_view text) {
    // The folder part is cut before the dot is looked for, so "a.b/c" gives "c". Just the last
    // extension goes: "Tank01.v2.dts" gives "tank01.v2".
    const std::size_t slash = text.find_last_of("/\\");
    std::string_view name = slash == std::string_view::npos ? text : text.substr(slash + 1);
    if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos) {
        name = name.substr(0, dot);
    }
    return to_ascii_lower(name);
}

std::optional<fs::path> resolve_asset_path(const fs::path& path) {
    // The check precedes the mod lookup, so a climbing path is refused before either the mods or
    // the disk is consulted.
    if (climbs_out(path)) {
        return std::nullopt;
    }
    const fs::path target = resolve_in_mods(path).value_or(path);
    // An exact hit returns without listing any folder; the slower search by letter case runs for
    // the rest.
    if (exists_quietly(target)) {
        return target;
    }
    const std::vector<fs::path> parts(target.begin(), target.end());
    return resolve_below({}, parts);
}

// "./x" is taken from `base`; anything else is taken from `root`, with leading slashes dropped, so
// "/data/x" and "data/x" are the same. The path returned is not checked for existence, and the
// error quotes the reference as it was given.
Result<fs::path> join_asset_path(const fs::path& root, const fs::path& base,
                                 std::string_view reference) {
    std::string text(reference);
    std::replace(text.begin(), text.end(), '\\', '/');
    std::string_view rest = text;
    const fs::path* folder = &root;
    if (rest.size() >= 2 && rest.starts_with("./")) {
        rest.remove_prefix(2);
        folder = &base;
    } else {
        while (rest.starts_with('/')) {
            rest.remove_prefix(1);
        }
    }
    // Slashes left after "./" are not stripped, so ".//x" arrives here as "/x" and is refused.
    if (!stays_below(rest)) {
        return err(bad_path_error(reference));
    }
    fs::path candidate = *folder / text_to_path(rest);
    if (std::optional<fs::path> replaced = resolve_in_mods(candidate)) {
        return *std::move(replaced);
    }
    return candidate;
}

std::optional<fs::path> resolve_image_path(const fs::path& path) {
    // A folder named like a picture is no picture.
    const auto picture = [](const std::optional<fs::path>& found) {
        std::error_code ec;
        return found && fs::is_regular_file(*found, ec);
    };
    // A known extension is tried as written first. If that finds no file, the loop below still
    // appends to the whole name, so "tank.png" may end up as tank.png.png.
    if (has_image_extension(path)) {
        if (std::optional<fs::path> found = resolve_asset_path(path); picture(found)) {
            return found;
        }
    }
    for (const char* extension : kImageExtensions) {
        fs::path candidate = path;
        // The extension is appended rather than replaced, so "tank.v2" looks for tank.v2.png and
        // keeps its own dot.
        candidate += std::string(".") + extension;
        if (std::optional<fs::path> found = resolve_asset_path(candidate); picture(found)) {
            return found;
        }
    }
    return std::nullopt;
}

std::string bad_path_error(std::string_view path) {
    return "bad path " + ron::quote_text(path);
}

std::string relative_path_to_text(const fs::path& relative) {
    std::string text = path_to_text(relative);
    // Windows' own separator becomes '/'; elsewhere a backslash is a
    // character of a name, and the file opens only under its own name.
    if constexpr (fs::path::preferred_separator != '/') {
        std::replace(text.begin(), text.end(), '\\', '/');
    }
    return text;
}

}  // namespace kr::assets
