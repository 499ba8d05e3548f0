/*
 * Turns one mapping entry into its asset file. convert_entry picks a converter by the kind held in
 * entry.how; those defined here read install bytes through read_game_bytes, check or rewrite them
 * in memory, and pass the result to write_asset. References inside lists, terrains and missions go
 * through resolve_game_ref, which looks them up in run.game_paths, so that map must be filled
 * before such entries are converted. Normal maps take another path: their source is itself an
 * asset, which has to exist before they are made.
 */
#include "import/entry_convert.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "assets/dts.h"
#include "assets/image_file.h"
#include "assets/normal_map.h"
#include "assets/terrain.h"
#include "audio/decode.h"
#include "import/image_entries.h"
#include "import/install_lookup.h"
#include "import/list_rewrite.h"
#include "import/mission_convert.h"
#include "import/sound_convert.h"
#include "platform/ascii.h"
#include "platform/file_read.h"
#include "platform/overload.h"

namespace kr::import {

namespace {

// The order is the order of preference: when a reference's own name is not in the map, png is
// tried before jpg, bmp and gif. The entries carry no dot, so callers must leave it on the text
// they add them to.
constexpr std::array<std::string_view, 4> kPictureExtensions = {"png", "jpg", "bmp", "gif"};

// A game path's folder: everything before its last "/", or nothing.
std::string_view game_folder(std::string_view game_path) {
    // "game/shapes/a.ifl" gives "game/shapes", without the closing slash; reference_candidate adds
    // that slash itself.
    const std::size_t slash = game_path.rfind('/');
    return slash == std::string_view::npos ? std::string_view{} : game_path.substr(0, slash);
}

// The extension comes without its dot and in the case it was written in, so callers lower it
// before comparing. Only the last dot counts: "a.b.png" gives "png".
std::string_view extension_of(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    return dot == std::string_view::npos ? std::string_view{} : path.substr(dot + 1);
}

// The span borrows the text's memory, so the text must outlive it.
std::span<const std::uint8_t> as_bytes(std::string_view bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

std::string prefixed(std::string_view game_path, std::string_view text) {
    return std::string(game_path) + ": " + std::string(text);
}

// The candidate game path a reference names, before any other extension is
// tried: "~/..." under "game/", "./..." inside `folder`, or a text that is
// itself a game path.
std::optional<std::string> reference_candidate(std::string_view text, std::string_view lower,
                                               std::string_view folder) {
    // "~/data/rock.png" becomes "game/data/rock.png"; the first two characters are dropped.
    if (text.starts_with("~/")) {
        return "game/" + std::string(text.substr(2));
    }
    if (text.starts_with("./")) {
        return std::string(folder) + "/" + std::string(text.substr(2));
    }
    // The prefix is tested on the lowered copy, so "Game/Data/rock.png" passes too. The text goes
    // back in its own case, and resolve_game_ref lowers it for the lookup.
    if ((lower.size() >= 5 && lower.starts_with("game/")) ||
        (lower.size() >= 7 && lower.starts_with("common/"))) {
        return std::string(text);
    }
    return std::nullopt;
}

// A game file copied as it is must still be what its name says: a damaged
// shape or sound would otherwise import as a success and fail in the game.
Status check_copied_file(std::string_view game_path, std::string_view bytes) {
    // Decoding is used as the test and its result is thrown away. Other extensions pass unchecked.
    const std::string extension = to_ascii_lower(extension_of(game_path));
    if (extension == "dts") {
        if (const Result<assets::Shape> shape = assets::read_dts(bytes); !shape) {
            return err(prefixed(game_path, shape.error()));
        }
    } else if (extension == "wav" || extension == "ogg") {
        if (const Result<audio::SoundBuffer> sound = audio::decode_sound_bytes(bytes); !sound) {
            return err(prefixed(game_path, sound.error()));
        }
    }
    return {};
}

Status convert_copy(ImportRun& run, std::string_view asset, const how::Copy& copy) {
    KR_TRY(bytes, read_game_bytes(run.options, copy.game_path));
    // The check comes before write_asset, so a file that does not decode leaves no asset behind.
    KR_CHECK(check_copied_file(copy.game_path, *bytes));
    return write_asset(run, asset, *bytes);
}

ListResolver list_resolver(const ImportRun& run, std::string_view game_path) {
    // The resolver owns its copy of the folder, as the path it was cut from is only a view, but it
    // refers to the run, which must outlive it.
    return [&run, folder = std::string(game_folder(game_path))](std::string_view reference) {
        return resolve_game_ref(run, reference, folder);
    };
}

Status convert_ifl(ImportRun& run, std::string_view asset, const how::Ifl& ifl) {
    KR_TRY(bytes, read_game_bytes(run.options, ifl.game_path));
    Result<std::string> text = rewrite_frame_list(*bytes, list_resolver(run, ifl.game_path));
    if (!text) {
        // read_game_bytes already names the path in its own errors, so only the rewrite's error
        // gets the prefix.
        return err(prefixed(ifl.game_path, text.error()));
    }
    return write_asset(run, asset, *text);
}

Status convert_dml(ImportRun& run, std::string_view asset, const how::Dml& dml) {
    KR_TRY(bytes, read_game_bytes(run.options, dml.from));
    // Relative references are resolved against the folder of dml.from, the list's own place in the
    // install, not against that of the asset being written.
    Result<std::string> text =
        rewrite_material_list(*bytes, dml.keep, list_resolver(run, dml.from));
    if (!text) {
        return err(prefixed(dml.from, text.error()));
    }
    return write_asset(run, asset, *text);
}

Status convert_terrain(ImportRun& run, std::string_view asset, const how::Terrain& terrain) {
    KR_TRY(bytes, read_game_bytes(run.options, terrain.game_path));
    Result<assets::TerrainFile> file = assets::read_terrain_file(as_bytes(*bytes));
    if (!file) {
        return err(prefixed(terrain.game_path, file.error()));
    }
    for (std::string& name : file->material_names) {
        // An empty name is left in its place, so the names after it keep their positions in the
        // list.
        if (name.empty()) {
            continue;
        }
        // Terrain names have no folder to be relative to, so an empty one is passed. One name that
        // does not resolve fails the whole terrain.
        std::optional<std::string> resolved = resolve_game_ref(run, name, {});
        if (!resolved) {
            return err(prefixed(terrain.game_path, "material " + name + " is not imported"));
        }
        name = std::move(*resolved);
    }
    const Result<std::vector<std::uint8_t>> written = assets::write_terrain_file(*file);
    if (!written) {
        return err(prefixed(terrain.game_path, written.error()));
    }
    return write_asset(
        run, asset,
        std::string_view(reinterpret_cast<const char*>(written->data()), written->size()));
}

Status convert_mission_entry(ImportRun& run, std::string_view asset, const how::Mission& mission) {
    KR_TRY(bytes, read_game_bytes(run.options, mission.game_path));
    // convert_mission supplies the folder with each value, so unlike list_resolver this resolver
    // fixes none beforehand.
    const ReferenceResolver resolver = [&run](std::string_view value, std::string_view folder) {
        return resolve_game_ref(run, value, folder);
    };
    KR_TRY(converted, convert_mission(mission.game_path, *bytes, resolver));
    // Notes do not fail the mission. They become warnings before the asset is written, so they
    // stay in the run even if that write fails.
    for (const std::string& note : converted->notes) {
        run.warnings.push_back(prefixed(mission.game_path, note));
    }
    return write_asset(run, asset, converted->text);
}

Status convert_normal_map(ImportRun& run, std::string_view asset, const how::NormalMap& normal) {
    KR_TRY(written, write_normal_map(run, asset, normal));
    // A picture too small for a map succeeds without a file, and must not be counted as written.
    if (*written) {
        note_written(run, asset);
    }
    return {};
}

}  // namespace

Result<bool> write_normal_map(const ImportRun& run, std::string_view asset,
                              const how::NormalMap& normal) {
    // Source and target are both found through asset_file, so the picture's own entry must have
    // been converted before this runs.
    KR_TRY(source, asset_file(run, normal.asset));
    KR_TRY(picture, assets::decode_image(*source));
    std::optional<assets::RgbImage> map = assets::make_normal_map(*picture);
    // Too small a picture has no slopes worth a map: nothing to write.
    if (!map) {
        return false;
    }
    KR_TRY(file, asset_file(run, asset));
    KR_CHECK(assets::save_png(std::move(*map), *file));
    return true;
}

Result<std::filesystem::path> find_game_file(const ImportOptions& options,
                                             std::string_view game_path) {
    // What read_game_file returns is the path it found, not the file's contents.
    std::optional<std::filesystem::path> found = read_game_file(options.install, game_path);
    if (!found) {
        return err(std::string(game_path) + ": not in the game install " +
                   options.install.string());
    }
    return std::move(*found);
}

Result<std::string> read_game_bytes(const ImportOptions& options, std::string_view game_path) {
    KR_TRY(path, find_game_file(options, game_path));
    Result<std::string> bytes = platform::read_whole_file(*path);
    if (!bytes) {
        // This error names the file on disk rather than the game path, since the two may differ in
        // case or extension.
        return err(path->string() + ": " + bytes.error());
    }
    return bytes;
}

std::optional<std::string> resolve_game_ref(const ImportRun& run, std::string_view text,
                                            std::string_view folder) {
    // The shortest prefixes, "~/" and "./", take two characters, so a shorter text cannot be a
    // reference.
    if (text.size() < 2) {
        return std::nullopt;
    }
    std::string written(text);
    // This must come before the prefix tests, which look for "/": "~\data\rock.png" is then read
    // as "~/data/rock.png".
    std::replace(written.begin(), written.end(), '\\', '/');
    const std::optional<std::string> candidate =
        reference_candidate(written, to_ascii_lower(written), folder);
    if (!candidate) {
        return std::nullopt;
    }
    const std::string key = to_ascii_lower(*candidate);
    const auto lookup = [&run](const std::string& path) -> std::optional<std::string> {
        const auto found = run.game_paths.find(path);
        return found == run.game_paths.end() ? std::nullopt
                                             : std::optional<std::string>(found->second);
    };
    // The name as written goes first, so an existing "rock.jpg" is not passed over for "rock.png".
    if (std::optional<std::string> found = lookup(key)) {
        return found;
    }
    const std::string_view extension = extension_of(key);
    // The stem keeps its dot: "game/rock.jpg" gives "game/rock.", to which "png" can be added
    // directly.
    const std::string_view stem = std::string_view(key).substr(0, key.size() - extension.size());
    const auto first_found = [&](std::string_view base,
                                 std::span<const std::string_view> extensions) {
        for (const std::string_view other : extensions) {
            if (std::optional<std::string> found = lookup(std::string(base) + std::string(other))) {
                return found;
            }
        }
        return std::optional<std::string>{};
    };
    // Every extension in the two groups has three letters. One in neither group, such as "dts",
    // falls through to the last line.
    if (extension.size() == 3) {
        if (std::find(kPictureExtensions.begin(), kPictureExtensions.end(), extension) !=
            kPictureExtensions.end()) {
            return first_found(stem, kPictureExtensions);
        }
        if (extension == "wav" || extension == "ogg") {
            constexpr std::array<std::string_view, 2> kSoundExtensions = {"ogg", "wav"};
            return first_found(stem, kSoundExtensions);
        }
    }
    // Here the whole key is kept and a picture extension added: "game/rock" is tried as
    // "game/rock.png", then "game/rock.jpg" and so on.
    return first_found(key + ".", kPictureExtensions);
}

Status convert_entry(ImportRun& run, const Entry& entry) {
    const std::string_view asset = entry.asset;
    // Each kind in How needs its own lambda here; std::visit does not compile when one is left
    // without a match.
    return std::visit(
        Overload{
            [&](const how::Copy& c) { return convert_copy(run, asset, c); },
            [&](const how::Image& c) { return convert_image_entry(run, asset, c); },
            [&](const how::Ifl& c) { return convert_ifl(run, asset, c); },
            [&](const how::Dml& c) { return convert_dml(run, asset, c); },
            [&](const how::Terrain& c) { return convert_terrain(run, asset, c); },
            [&](const how::Mission& c) { return convert_mission_entry(run, asset, c); },
            [&](const how::Recolour& c) { return convert_recolour_entry(run, asset, c); },
            [&](const how::Sound& c) { return convert_sound_entry(run, asset, c); },
            [&](const how::NormalMap& c) { return convert_normal_map(run, asset, c); },
            [&](const how::Picture& c) { return convert_picture_entry(run, asset, c); },
        },
        entry.how);
}

}  // namespace kr::import
