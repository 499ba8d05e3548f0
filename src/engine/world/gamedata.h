#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/data/def_convert.h"
#include "assets/data/defs.h"
#include "assets/data/flat_field.h"
#include "assets/data/registry.h"
#include "assets/field_list.h"
#include "audio/audio_backend.h"
#include "engine/console/console_log.h"
#include "gameplay/gameplay_data.h"

// Filling the host's definition registry from the data files of the asset
// directory, and keeping the gameplay tables built from it up to date.
// Engine thread only; nothing here returns an error: what fails is written
// to the console at level 2 ("data file: {}", "data: {}") and loading goes on.
namespace kr::engine {

// The members of the host the loading works on, borrowed for one call. The
// host owns them; a test builds one over locals.
struct GameDataHost {
    // The asset index's root, handed to the file readers (which read through
    // the active mods).
    const std::filesystem::path& asset_root;
    assets::DefRegistry& registry;
    std::vector<gameplay::PowerUpWeaponEntry>& power_up_weapons;
    // The tables the last rebuild installed, shared with their readers; null
    // before the first rebuild. Its problem list is the memory of what was
    // already reported.
    std::shared_ptr<const gameplay::GameplayData>& gameplay_data;
    // The data names loaded so far, each once, sent to joining clients.
    std::vector<std::string>& used_data_names;
    ConsoleLog& console;
    audio::AudioBackend& audio;
};

// The categories in load order; each is read from data/{name}.ron.
inline constexpr const auto& kDataCategories = assets::kDefFileCategories;

// Enters `name` in the list of used data names, without its leading '.' and
// '/' characters and with ASCII letters lower-cased, unless an equal text is
// already there.
void note_used_file(std::vector<std::string>& used_data_names, std::string_view name);

// Every category in order (each noted as used even when its file then fails),
// the power-up weapon table, then a rebuild of the gameplay data.
void load_game_data(GameDataHost& host);

// Loads the category `name` names in any ASCII case. False, with nothing read
// or logged, when it names none; true otherwise, also when its file failed.
bool load_data_category(GameDataHost& host, std::string_view name);

// Reads one category file and registers its records in file order; a file
// that cannot be read or parsed contributes nothing.
void load_category_file(GameDataHost& host, std::string_view category);

// Flattens one definition and stores it under its kind's class.
void register_loaded_def(GameDataHost& host, const assets::Def& def);

// Merges one flat record into the registry. A stored sound record
// ("SoundDef", "MusicDef", "SoundDescDef" in any ASCII case) then goes to the
// audio side as the registry holds it after the merge, inherited fields
// included.
void store_def_record(GameDataHost& host, std::string_view class_name, std::string_view name,
                      std::optional<std::string_view> parent, bool datablock,
                      const assets::FieldList& fields);

// Each entry as (key immediately followed by its suffix, value), in order,
// nothing trimmed or dropped. Taken by value so a fresh list is moved.
assets::FieldList fields_to_pairs(std::vector<assets::FlatField> fields);

// Replaces the power-up weapon table with the weapons list of the pick-ups
// file; empty when that file cannot be read or parsed.
void load_power_up_weapon_table(GameDataHost& host);

// One table entry per weapon of the pick-ups file.
using gameplay::convert_power_up_weapons;

// Builds new gameplay data, logs each of its problems that the current data
// did not already have, and installs it.
void rebuild_gameplay_data(GameDataHost& host);

}  // namespace kr::engine
