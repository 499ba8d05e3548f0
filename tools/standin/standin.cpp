/*
 * Turns the import mapping into a folder of files that the import can read as an install.
 * write_standin gets the list of game paths from game_files, makes the content of each one that is
 * not omitted according to its kind, and writes it below the output folder under the name
 * standin_file_name gives. Frame and material lists are built from the same list of files, so they
 * name pictures the mapping really reads. The server script is added after the mapping's files,
 * and truncation comes last, because it cuts files that are already on disk.
 */
#include "standin.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <system_error>
#include <variant>

#include "assets/layout.h"
#include "import/builtin_files.h"
#include "import/entry_class.h"
#include "import/mapping.h"
#include "platform/ascii.h"
#include "platform/file_read.h"
#include "platform/overload.h"
#include "standin_missions.h"
#include "standin_pictures.h"
#include "standin_shapes.h"

namespace kr::standin {

namespace {

namespace fs = std::filesystem;
namespace how = import::how;

// What a game path is to the mapping, and so what the stand-in makes of it.
enum class Kind { copy, picture, mask, frames, materials, terrain, mission };

// One file to make. The path is the mapping's spelling and serves as the key for omit, truncate
// and standin_file_name, even where the file on disk gets another name.
struct GameFile {
    std::string path;
    Kind kind = Kind::copy;
    // The asset a Copy makes (its source in the development set); the
    // picture a mask belongs to.
    std::string about;
};

// Every game path the mapping's entries read, each once, in mapping order.
std::vector<GameFile> game_files(const import::Mapping& mapping) {
    std::vector<GameFile> out;
    std::set<std::string> seen;
    // The first entry that reads a path decides its kind and its about text; later uses are
    // dropped. The comparison is exact, so two spellings that differ in letter case count as two
    // files.
    const auto add = [&](std::string path, Kind kind, std::string about = {}) {
        if (seen.insert(path).second) {
            out.push_back({std::move(path), kind, std::move(about)});
        }
    };
    for (const import::Entry& entry : mapping.files) {
        // The last lambda takes the alternatives not named before it and adds nothing for them. A
        // new alternative that reads a game file therefore needs its own lambda here, or its file
        // is left out without an error.
        std::visit(Overload{
                       [&](const how::Copy& c) { add(c.game_path, Kind::copy, entry.asset); },
                       [&](const how::Image& i) {
                           add(i.from, Kind::picture);
                           if (i.alpha) {
                               // The mask carries the path of its picture, because file_bytes
                               // paints a mask from that path and not from the mask's own.
                               add(*i.alpha, Kind::mask, i.from);
                           }
                       },
                       [&](const how::Ifl& i) { add(i.game_path, Kind::frames); },
                       [&](const how::Dml& d) { add(d.from, Kind::materials); },
                       [&](const how::Terrain& t) { add(t.game_path, Kind::terrain); },
                       [&](const how::Mission& m) { add(m.game_path, Kind::mission); },
                       [&](const how::Picture& p) {
                           if (p.game_file) {
                               add(*p.game_file, Kind::picture);
                           }
                       },
                       [](const auto&) {},
                   },
                   entry.how);
    }
    return out;
}

std::string_view folder_of(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash);
}

std::string_view name_of(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Lower-cased so that callers can compare it with lower-case literals:
// "game/data/skies/SkyRed04.jpg" gives "skyred04". A name without a dot is kept whole, since
// substr takes npos as the rest.
std::string stem_of(std::string_view path) {
    const std::string_view name = name_of(path);
    return to_ascii_lower(name.substr(0, name.rfind('.')));
}

// Keeps the dot and the letter case, so ".dts" matches in copied_file while ".DTS" would not.
// Without a dot the result is empty.
std::string_view extension_of(std::string_view path) {
    const std::string_view name = name_of(path);
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
}

// The names (as the install spells them) of the pictures in `folder` whose
// stem is `prefix` alone or followed by digits, in order of their stems.
std::vector<std::string> numbered_pictures(const std::vector<GameFile>& files,
                                           std::string_view folder, std::string_view prefix) {
    std::vector<std::string> out;
    for (const GameFile& f : files) {
        if (f.kind != Kind::picture || !equals_ignore_ascii_case(folder_of(f.path), folder)) {
            continue;
        }
        const std::string stem = stem_of(f.path);
        // The prefix has to be lower case, as the stem is. The starts_with test must come first:
        // it ensures that the stem is at least as long as the prefix before the iterator is moved
        // past it. With nothing after the prefix all_of is true, so the bare prefix matches too.
        if (!stem.starts_with(prefix) ||
            !std::all_of(stem.begin() + static_cast<std::ptrdiff_t>(prefix.size()), stem.end(),
                         [](char c) { return is_ascii_digit(c); })) {
            continue;
        }
        // The mapping's name goes into the lists, not the one of kOtherNames: a tread list says
        // tanktread03.jpg although the file written is tanktread03.bmp.
        out.emplace_back(name_of(f.path));
    }
    // The order is that of text, not of numbers: "a10.jpg" sorts before "a2.jpg", while "a02.jpg"
    // sorts before "a10.jpg". Frame order thus follows the numbers when they have the same count
    // of digits.
    std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
        return to_ascii_lower(a) < to_ascii_lower(b);
    });
    return out;
}

// An animated texture's frames: the numbered pictures beside it (a tread's
// are the tank's tread pictures, the right one running backwards), each
// shown for two ticks, with the earlier game's CR LF line ends.
Result<std::string> frame_list(const std::vector<GameFile>& files, std::string_view game_path) {
    const std::string stem = stem_of(game_path);
    std::string prefix = stem;
    // These lists are not named after their pictures: "health" looks for healthlight followed by
    // digits, and both treads share the tanktread pictures. Any other list uses its own stem.
    if (stem == "health" || stem == "powerup") {
        prefix = stem + "light";
    } else if (stem == "ltread" || stem == "rtread") {
        prefix = "tanktread";
    }
    std::vector<std::string> frames = numbered_pictures(files, folder_of(game_path), prefix);
    // The search covers all files of the mapping, including omitted ones, so omitting a picture
    // leaves its name in the list and does not cause this error.
    if (frames.empty()) {
        return err(std::string(game_path) + ": no pictures for its frames");
    }
    if (stem == "rtread") {
        std::reverse(frames.begin(), frames.end());
    }
    std::string out;
    // Frames a.jpg, b.jpg and c.jpg give "a.jpg 2", a blank line, "b.jpg 2" and "c.jpg 2". A
    // single frame gets no blank line.
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (i == 1) {
            out += "\r\n";  // a blank line the rewrite keeps
        }
        out += frames[i] + " 2\r\n";
    }
    return out;
}

// A sky's material list: its numbered pictures, a blank line among them,
// and two further names past the five the import keeps.
Result<std::string> material_list(const std::vector<GameFile>& files, std::string_view game_path) {
    const std::string stem = stem_of(game_path);
    const std::vector<std::string> names =
        numbered_pictures(files, folder_of(game_path), stem == "sky_day" ? "day_" : stem);
    if (names.empty()) {
        return err(std::string(game_path) + ": no pictures for its materials");
    }
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        out += names[i] + "\r\n";
        if (i == 1) {
            out += "\r\n";
        }
    }
    // These names land past the fifth place as long as the sky has five numbered pictures or more;
    // with fewer they would move up among those the import keeps.
    out += "cloud_top.jpg\r\ncloud_bottom.jpg\r\n";
    return out;
}

// The development set's sound a sound it lacks is copied from.
constexpr std::pair<std::string_view, std::string_view> kSoundStandIns[] = {
    {"sound/sfx/groundcoll.ogg", "sound/sfx/softcoll.ogg"},
};

Result<std::string> copied_file(const StandinOptions& options, const GameFile& f) {
    std::string_view asset = f.about;
    // The replacement applies whether or not the development set has the sound, so a row has to go
    // once its own sound should be used.
    for (const auto& [lacked, instead] : kSoundStandIns) {
        if (asset == lacked) {
            asset = instead;
        }
    }
    const fs::path source = options.dev_assets / asset;
    if (fs::exists(source)) {
        return platform::read_whole_file(source);
    }
    // A shape is made up from its path when the development set has no file for it; a file that
    // exists there wins. Other kinds of file have no such fallback and end in the error below.
    if (extension_of(f.path) == ".dts") {
        return prop_shape(f.path);
    }
    return err(std::string(f.path) + ": the development set has no " + f.about);
}

// written_as matters for pictures alone. skyred04.jpg, written as skyred04.gif, is still painted
// from its game path but encoded as .gif, so the bytes agree with the extension on disk. Terrain
// has no bytes to return, because write_standin hands it to a writer that takes a file path.
Result<std::string> file_bytes(const StandinOptions& options, const std::vector<GameFile>& files,
                               const GameFile& f, std::string_view written_as) {
    switch (f.kind) {
        case Kind::copy:
            return copied_file(options, f);
        case Kind::picture:
            return encode_picture(paint_picture(f.path), extension_of(written_as));
        case Kind::mask:
            return encode_picture(paint_mask(f.about), ".jpg");
        case Kind::frames:
            return frame_list(files, f.path);
        case Kind::materials:
            return material_list(files, f.path);
        case Kind::mission:
            return mission_script(f.path);
        case Kind::terrain:
            break;
    }
    return err(std::string(f.path) + ": not a file of bytes");
}

constexpr std::string_view kServerScriptText =
    "// The server's start: the stand-in install's one script.\r\n"
    "function onServerCreated()\r\n"
    "{\r\n"
    "   exec(\"./game.cs\");\r\n"
    "   $Server::MissionFile = \"~/data/missions/KR1_1.mis\";\r\n"
    "}\r\n";

// An exact comparison, so a path in the options must have the mapping's letter case.
bool listed(const std::vector<std::string>& list, std::string_view path) {
    return std::find(list.begin(), list.end(), path) != list.end();
}

// Cuts the file to its first third.
Status truncate_file(const fs::path& file) {
    // The whole content is in memory before the same file is overwritten. The division rounds
    // down: 10 bytes leave 3, and a file of 2 bytes becomes empty.
    KR_TRY(bytes, platform::read_whole_file(file));
    return import::write_builtin_file(file, std::string_view(*bytes).substr(0, bytes->size() / 3));
}

}  // namespace

// Initial value of StandinOptions::dev_assets; a caller that sets that field replaces it.
fs::path StandinOptions::default_dev_assets() {
    return KR_DEV_ASSETS_DIR;
}

std::string standin_file_name(std::string_view game_path) {
    for (const auto& [path, name] : kOtherNames) {
        if (path == game_path) {
            return std::string(name);
        }
    }
    return std::string(game_path);
}

Status write_standin(const fs::path& out, const StandinOptions& options) {
    std::error_code ec;
    // A path that does not exist passes, while a plain file or a folder with content is refused. A
    // run that fails halfway leaves its files behind, so its folder has to be emptied before the
    // next try.
    if (fs::exists(out, ec) && (!fs::is_directory(out, ec) || !fs::is_empty(out, ec))) {
        return err(assets::path_to_text(out) + ": not an empty folder");
    }
    const import::Mapping mapping = import::builtin_mapping();
    const std::vector<GameFile> files = game_files(mapping);
    std::vector<std::string> written;
    for (const GameFile& f : files) {
        if (listed(options.omit, f.path)) {
            continue;
        }
        const std::string name = standin_file_name(f.path);
        const fs::path file = out / name;
        if (f.kind == Kind::terrain) {
            KR_CHECK(write_mission_terrain(f.path, file));
        } else {
            KR_TRY(bytes, file_bytes(options, files, f, name));
            KR_CHECK(import::write_builtin_file(file, *bytes));
        }
        // Records the game path and not the name on disk, since the truncate option is matched
        // against game paths below.
        written.push_back(f.path);
    }
    if (!listed(options.omit, kServerScript)) {
        KR_CHECK(import::write_builtin_file(out / kServerScript, kServerScriptText));
        written.emplace_back(kServerScript);
    }
    for (const std::string& path : options.truncate) {
        // A path that is both omitted and truncated fails here, as does a misspelt one. A path
        // given twice is cut twice: 900 bytes become 300, then 100.
        if (!listed(written, path)) {
            return err(path + ": not a file of the stand-in");
        }
        KR_CHECK(truncate_file(out / standin_file_name(path)));
    }
    return {};
}

}  // namespace kr::standin
