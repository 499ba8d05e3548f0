/*
 * Reads the data categories into the definition registry, then turns the registry and the power-up
 * weapon table into one immutable gameplay data object. Each record goes through a single merge
 * step, which also forwards sound records to the audio backend. Loading a category changes the
 * registry and the audio side but not the gameplay tables, so the change shows there only after
 * rebuild_gameplay_data has run.
 */
#include "engine/world/gamedata.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "platform/ascii.h"
#include "platform/result.h"

namespace kr::engine {

namespace {

// The classes the audio side keeps a database of.
bool is_sound_class(std::string_view class_name) {
    return equals_ignore_ascii_case(class_name, "SoundDef") ||
           equals_ignore_ascii_case(class_name, "MusicDef") ||
           equals_ignore_ascii_case(class_name, "SoundDescDef");
}

void log_data_file_error(GameDataHost& host, std::string_view error) {
    console_log(host.console, LogLevel::error, "data file: " + std::string(error));
}

// An undeclared name is the same problem when its def, field and target
// are; the problems of our own limits also compare what they measured.
bool same_problem(const gameplay::DataProblem& a, const gameplay::DataProblem& b) {
    return a == b;
}

}  // namespace

void note_used_file(std::vector<std::string>& used_data_names, std::string_view name) {
    // Skips the whole leading run of dots and slashes: "../Maps/A" is entered as "maps/a". A name
    // that is empty or holds nothing else gives npos and is entered as empty text.
    const std::size_t start = name.find_first_not_of("./");
    const std::string entry =
        to_ascii_lower(start == std::string_view::npos ? std::string_view() : name.substr(start));
    if (std::find(used_data_names.begin(), used_data_names.end(), entry) == used_data_names.end()) {
        used_data_names.push_back(entry);
    }
}

void load_game_data(GameDataHost& host) {
    for (std::string_view category : kDataCategories) {
        // The noting happens here and not in load_data_category, so a category reloaded through
        // that function alone does not enter the list.
        note_used_file(host.used_data_names, category);
        load_data_category(host, category);
    }
    // The rebuild reads both the registry and this table, so it has to come after both are filled.
    load_power_up_weapon_table(host);
    rebuild_gameplay_data(host);
}

bool load_data_category(GameDataHost& host, std::string_view name) {
    // Only the argument is lowered, so the match relies on the entries of kDataCategories being
    // lower case. The table's spelling is what goes on to the file reader.
    const std::string lowered = to_ascii_lower(name);
    for (std::string_view category : kDataCategories) {
        if (lowered == category) {
            load_category_file(host, category);
            return true;
        }
    }
    return false;
}

void load_category_file(GameDataHost& host, std::string_view category) {
    Result<std::vector<assets::Def>> defs = assets::load_defs_file(host.asset_root, category);
    if (!defs.ok()) {
        log_data_file_error(host, defs.error());
        return;
    }
    // File order matters: a new record starts from its parent's fields, so the parent has to be
    // stored before it.
    for (const assets::Def& def : *defs) {
        register_loaded_def(host, def);
    }
}

void register_loaded_def(GameDataHost& host, const assets::Def& def) {
    const assets::FieldList pairs = fields_to_pairs(assets::flatten_def(def));
    // Every kind counts as a datablock except TankAiDef; a Generic record carries its own flag,
    // which overrides the default.
    bool datablock = !std::holds_alternative<assets::TankAiDef>(def);
    if (const auto* generic = std::get_if<assets::Generic>(&def)) {
        datablock = generic->def;
    }
    store_def_record(host, assets::def_class_name(def), assets::def_name(def),
                     assets::def_parent(def), datablock, pairs);
}

void store_def_record(GameDataHost& host, std::string_view class_name, std::string_view name,
                      std::optional<std::string_view> parent, bool datablock,
                      const assets::FieldList& fields) {
    // When the merge reports false the audio side is not told either.
    if (!assets::merge_def_record(host.registry, class_name, name, parent, datablock, fields)) {
        return;
    }
    if (!is_sound_class(class_name)) {
        return;
    }
    // The merged record, not the pairs given: an update keeps the fields it
    // does not touch and a new record starts from its parent's.
    if (const assets::FieldRecord* record = assets::find_def_record(host.registry, name)) {
        host.audio.register_definitions(record->class_name, record->name, record->fields);
    }
}

assets::FieldList fields_to_pairs(std::vector<assets::FlatField> fields) {
    return assets::flat_fields_to_record_fields(std::move(fields));
}

void load_power_up_weapon_table(GameDataHost& host) {
    Result<std::vector<assets::PowerUpWeapon>> weapons =
        assets::load_power_up_weapons(host.asset_root);
    if (!weapons.ok()) {
        log_data_file_error(host, weapons.error());
        // Drops the entries of an earlier load, so the next rebuild does not mix old weapons with
        // the current registry.
        host.power_up_weapons.clear();
        return;
    }
    host.power_up_weapons = convert_power_up_weapons(*weapons);
}

// Problems are compared with the data being replaced, not with a full history. If one build has
// problems A and B and the next has B and C, only C is logged; if A returns in a later build it is
// logged again.
void rebuild_gameplay_data(GameDataHost& host) {
    auto data = std::make_shared<const gameplay::GameplayData>(
        gameplay::build_gameplay_data(host.registry, host.power_up_weapons));
    // The raw pointer stays good through the loop because the host holds the old data until the
    // assignment at the end.
    const gameplay::GameplayData* previous = host.gameplay_data.get();
    for (const gameplay::DataProblem& problem : data->problems) {
        const bool known =
            previous != nullptr && std::any_of(previous->problems.begin(), previous->problems.end(),
                                               [&](const gameplay::DataProblem& old) {
                                                   return same_problem(old, problem);
                                               });
        if (!known) {
            console_log(host.console, LogLevel::error,
                        "data: " + gameplay::format_data_problem(problem));
        }
    }
    // Only the pointer is replaced: a reader that still holds the previous shared_ptr keeps a
    // complete, unchanged set of tables.
    host.gameplay_data = std::move(data);
}

}  // namespace kr::engine
