#include "assets/data/campaign.h"

#include <array>
#include <optional>
#include <utility>

#include "assets/data/def_convert.h"
#include "assets/data/def_fields.h"
#include "assets/data/def_reader.h"
#include "assets/mod_overlay.h"
#include "platform/ascii.h"
#include "ron/error.h"

namespace kr::assets {

// The file's record through the one record reader: both fields must be
// given, and its level list is a form of its own.
template <>
struct FieldSlotForms<SpLevels> {
    using type = BasicFieldSlot<SpLevels, std::vector<SpLevel>>;
};

template <>
struct FieldTable<SpLevels> {
    using Record = SpLevels;
    static constexpr std::array<FieldSpec<SpLevels>, 2> fields = {{
        {"group", &SpLevels::group, true},
        {"levels", &SpLevels::levels, true},
    }};
};

template <>
struct SlotFormReader<std::vector<SpLevel>> {
    static ron::ReadResult<std::vector<SpLevel>> read(ron::Reader& r) {
        return read_list_of<SpLevel>(r, [&] { return read_sp_level_struct(r); });
    }
};

// --- Reading -----------------------------------------------------------------

ron::ReadResult<SpLevels> parse_sp_levels(std::string_view text) {
    return ron::read_document(text, def_reader_options(),
                              [](ron::Reader& r) { return read_sp_levels_struct(r); });
}

Result<SpLevels> read_campaign_file(const std::filesystem::path& path) {
    KR_TRY(file, read_overlaid_text(path));
    ron::ReadResult<SpLevels> levels = parse_sp_levels(file->text);
    if (!levels.ok()) {
        return err(file_error(file->path, levels.error().to_string()));
    }
    return std::move(*levels);
}

ron::ReadResult<SpLevels> read_sp_levels_struct(ron::Reader& r) {
    return read_own_record<SpLevels>(r, SpLevels::kTypeName);
}

ron::ReadResult<SpLevel> read_sp_level_struct(ron::Reader& r) {
    return read_record_struct<SpLevel>(r, SpLevel::kTypeName);
}

ron::ReadResult<std::size_t> match_sp_level_field(std::string_view name) {
    return match_table_field<SpLevel>(name);
}

// --- Levels ------------------------------------------------------------------

std::string sp_level_name(std::size_t n) {
    return "SPLevel" + std::to_string(n);
}

const SpLevel* find_sp_level(std::span<const SpLevel> levels, std::string_view name) {
    for (const SpLevel& level : levels) {
        if (equals_ignore_ascii_case(level.name, name)) {
            return &level;
        }
    }
    return nullptr;
}

FieldList merge_sp_level_fields(std::span<const SpLevel> levels, const SpLevel& level, int depth) {
    FieldList merged;
    // A chain that comes back to a level it has passed runs on to the depth
    // bound like a straight one: one lookup per step, and the passes beyond a
    // level's nearest visit only write keys that the nearer visit writes
    // again, so they leave no trace.
    if (depth < kMaxSpLevelParentDepth && level.parent) {
        if (const SpLevel* parent = find_sp_level(levels, *level.parent)) {
            merged = merge_sp_level_fields(levels, *parent, depth + 1);
        }
    }
    for (FlatField& field : flatten_sp_level(level)) {
        // Both sides are folded already, so set_field's comparison is the
        // bytewise one.
        set_field(merged, to_ascii_lower(field.key + field.key_suffix), std::move(field.value));
    }
    return merged;
}

std::vector<FieldRecord> build_solo_level_records(const SpLevels& file) {
    std::vector<FieldRecord> records;
    // Each number finds a different level, so the loop ends by the time the
    // levels run out.
    for (std::size_t n = 1;; ++n) {
        const SpLevel* level = find_sp_level(file.levels, sp_level_name(n));
        if (level == nullptr) {
            break;
        }
        FieldRecord record;
        record.class_name = "Level";
        record.name = level->name;
        record.fields = merge_sp_level_fields(file.levels, *level);
        records.push_back(std::move(record));
    }
    return records;
}

std::vector<FieldRecord> load_solo_level_records(const std::filesystem::path& root) {
    Result<SpLevels> file = read_campaign_file(campaign_file_path(root));
    if (!file.ok()) {
        return {};
    }
    return build_solo_level_records(*file);
}

}  // namespace kr::assets
