/*
 * Reads mission catalogs and merges them with facts from the mission files into one ordered map
 * list, from which a random map can be drawn. read_catalog_file parses one catalog text;
 * merge_catalog folds several into one set of entries, pairs these with the mission files and
 * appends the files that no entry names. make_listing fills the gaps of each map from the entry,
 * then the mission file, then a fallback. pick_quick_play_map works on the finished list and keeps
 * its random state with the caller.
 */
#include "shell/catalog.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

#include "assets/field_list.h"
#include "game/random.h"
#include "platform/ascii.h"
#include "platform/ip_text.h"
#include "ron/reader.h"
#include "ron/record.h"

namespace kr::shell {

namespace {

// The order sets the field numbers in the switch of read_entry. Only the id is required; unknown
// names are rejected, so a misspelled field fails the whole catalog instead of being lost.
constexpr std::array<std::string_view, 4> kEntryFields = {"id", "world", "name", "music"};
constexpr std::array<bool, 4> kEntryRequired = {true, false, false, false};

ron::ReadStatus read_entry(ron::Reader& r, CatalogEntry& entry) {
    const auto read_text = [&r] { return r.read_string(); };
    return ron::read_named_record(
        r, "CatalogEntry", kEntryFields, kEntryRequired, ron::UnknownFields::reject,
        [&](std::size_t field) -> ron::ReadStatus {
            switch (field) {
                case 0:
                    return ron::keep(r.read_string(), entry.id);
                case 1:
                    return ron::keep(r.read_option([&r] { return r.read_integer<std::uint8_t>(); }),
                                     entry.world);
                case 2:
                    return ron::keep(r.read_option(read_text), entry.name);
                default:
                    return ron::keep(r.read_option(read_text), entry.music);
            }
        });
}

constexpr std::array<std::string_view, 2> kFileFields = {"missions", "hidden"};
constexpr std::array<bool, 2> kFileRequired = {false, false};

ron::ReadResult<CatalogFile> read_catalog(ron::Reader& r) {
    CatalogFile file;
    KR_CHECK(ron::read_named_record(r, "CatalogFile", kFileFields, kFileRequired,
                                    ron::UnknownFields::reject,
                                    [&](std::size_t field) -> ron::ReadStatus {
                                        if (field == 1) {
                                            return ron::keep(r.read_string_list(), file.hidden);
                                        }
                                        return r.read_list([&] {
                                            // The entry is added first and filled in place. If it
                                            // fails to read, KR_CHECK returns the error and the
                                            // half-filled file is dropped with it.
                                            file.missions.emplace_back();
                                            return read_entry(r, file.missions.back());
                                        });
                                    }));
    return file;
}

// Leading and trailing white space gone, every inner run one space.
std::string normalize_white_space(std::string_view text) {
    std::string out;
    assets::for_each_white_space_word(text, [&out](std::string_view word) {
        if (!out.empty()) {
            out += ' ';
        }
        out += word;
    });
    return out;
}

bool contains_id(std::span<const std::string> ids, std::string_view id) {
    return std::any_of(ids.begin(), ids.end(),
                       [&](const std::string& held) { return equals_ignore_ascii_case(held, id); });
}

// A map from its mission file and, for a listed map, its merged entry.
MapListing make_listing(const MissionListInfo& info, const CatalogEntry* entry) {
    MapListing map;
    map.id = info.id;
    // A name given by the entry wins as written, without white space clean-up. If it is empty, the
    // map gets its id below, not the mission file's display name.
    if (entry != nullptr && entry->name) {
        map.name = *entry->name;
    } else {
        map.name = normalize_white_space(info.display_name);
    }
    if (map.name.empty()) {
        map.name = info.id;
    }
    // An entry's music counts even when empty; only an absent one falls through to the mission's
    // track and then the default.
    if (entry != nullptr && entry->music) {
        map.music = *entry->music;
    } else if (!info.music_track.empty()) {
        map.music = info.music_track;
    } else {
        map.music = std::string(kDefaultMapMusic);
    }
    // World 0 in the entry is a set value, not a gap: an entry that gives kr2_3 world 0 makes it a
    // special map, and the id is not consulted.
    std::optional<std::uint8_t> world = entry != nullptr ? entry->world : std::nullopt;
    if (!world) {
        world = info.world;
    }
    if (!world) {
        world = world_from_mission_id(info.id);
    }
    map.world = world.value_or(0);
    return map;
}

}  // namespace

kr::Result<CatalogFile> read_catalog_file(std::string_view text) {
    ron::ReaderOptions options;
    // Lets an optional field be written bare, as `world: 2` instead of `world: Some(2)`.
    options.extensions.implicit_some = true;
    auto file = ron::read_document(text, std::move(options), read_catalog);
    if (!file.ok()) {
        return kr::err(file.error().to_string());
    }
    return std::move(file).value();
}

std::vector<MapListing> merge_catalog(std::span<const CatalogFile> catalogs,
                                      std::span<const MissionListInfo> infos) {
    // One catalog from all copies: an id seen again updates the held entry
    // in place, keeping its place and spelling.
    std::vector<CatalogEntry> merged;
    std::vector<std::string> hidden;
    for (const CatalogFile& catalog : catalogs) {
        for (const CatalogEntry& entry : catalog.missions) {
            // Example: a first copy with world 1 and name "X" and a later one with only name "Y"
            // leave world 1 and name "Y". An absent field never clears an earlier one. The same
            // merging applies to an id repeated within one copy.
            const auto held = std::find_if(merged.begin(), merged.end(), [&](const auto& m) {
                return equals_ignore_ascii_case(m.id, entry.id);
            });
            if (held == merged.end()) {
                merged.push_back(entry);
                continue;
            }
            if (entry.world) {
                held->world = entry.world;
            }
            if (entry.name) {
                held->name = entry.name;
            }
            if (entry.music) {
                held->music = entry.music;
            }
        }
        // Hidden ids only add up, so a later copy cannot show again what an earlier one hides.
        hidden.insert(hidden.end(), catalog.hidden.begin(), catalog.hidden.end());
    }

    std::vector<MapListing> maps;
    for (const CatalogEntry& entry : merged) {
        const auto info = std::find_if(infos.begin(), infos.end(), [&](const auto& i) {
            return equals_ignore_ascii_case(i.id, entry.id);
        });
        // Hiding wins over listing, and an entry without a mission file makes no map.
        if (info == infos.end() || contains_id(hidden, entry.id)) {
            continue;
        }
        maps.push_back(make_listing(*info, &entry));
    }

    std::vector<MapListing> unlisted;
    for (const MissionListInfo& info : infos) {
        const bool listed = std::any_of(merged.begin(), merged.end(), [&](const auto& entry) {
            return equals_ignore_ascii_case(entry.id, info.id);
        });
        if (!listed && !contains_id(hidden, info.id)) {
            unlisted.push_back(make_listing(info, nullptr));
        }
    }
    // Worlds in rising order with the special maps (world 0) last, then ids.
    std::stable_sort(unlisted.begin(), unlisted.end(),
                     [](const MapListing& a, const MapListing& b) {
                         // Exactly one of the two is world 0 here, and `a` comes first when that
                         // one is `b`. Worlds 2, 0, 1 sort to 1, 2, 0.
                         if ((a.world == 0) != (b.world == 0)) {
                             return b.world == 0;
                         }
                         if (a.world != b.world) {
                             return a.world < b.world;
                         }
                         return compare_ignore_ascii_case(a.id, b.id) < 0;
                     });
    maps.insert(maps.end(), std::make_move_iterator(unlisted.begin()),
                std::make_move_iterator(unlisted.end()));
    return maps;
}

std::optional<std::uint8_t> world_from_mission_id(std::string_view id) {
    if (!starts_with_ignore_ascii_case(id, "kr")) {
        return std::nullopt;
    }
    // The prefix test above guarantees the two characters dropped here.
    const std::string_view rest = id.substr(2);
    const std::size_t underscore = rest.find('_');
    if (underscore == std::string_view::npos) {
        return std::nullopt;
    }
    // For "kr2_3" the rest is "2_3": the part before the underscore gives world 2 and the part
    // after it must be digits. "kr5_1", "kr2_" and "kr2_a" all give none.
    const std::optional<std::uint64_t> world =
        platform::parse_unsigned_decimal(rest.substr(0, underscore), 255);
    if (!world || *world < 1 || *world > 4) {
        return std::nullopt;
    }
    const std::string_view number = rest.substr(underscore + 1);
    if (number.empty() || !std::all_of(number.begin(), number.end(), is_ascii_digit)) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(*world);
}

std::optional<MapListing> pick_quick_play_map(std::span<const MapListing> list,
                                              std::int32_t& state) {
    std::vector<const MapListing*> candidates;
    for (const MapListing& map : list) {
        if (map.world >= 1 && map.world <= 3) {
            candidates.push_back(&map);
        }
    }
    // Leaves before the state is touched, and keeps the remainder below from dividing by zero.
    if (candidates.empty()) {
        return std::nullopt;
    }
    // The generator works on an unsigned copy of the caller's signed state; the advanced value is
    // written back once it has run.
    auto s = static_cast<std::uint32_t>(state);
    std::uint32_t v = game::world_random_output(s);
    state = static_cast<std::int32_t>(s);
    // A list of up to 65536 maps draws on the output's upper 16 bits.
    if (candidates.size() <= 65536) {
        v >>= 16;
    }
    return *candidates[v % candidates.size()];
}

}  // namespace kr::shell
