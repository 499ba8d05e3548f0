#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/field_list.h"
#include "assets/number_text.h"

// Sound records: the game world's sounds and their playback descriptions
// (definitions), and the interface sounds and music tracks of the sounds
// file's `interface` and `music` lists.
//
// Like every definition record, each begins with `name` (empty when not
// written) and `parent` (the record it inherits from), ends with `extra`
// (the fields its kind has no slot for, in the order given), and keeps every
// number as the text it was written with. A text written as "" is present
// and empty, which differs from a text left out.
namespace kr::assets {

// Volume, looping and 3D range of a world sound.
struct SoundDescDef {
    static constexpr std::string_view kTypeName = "SoundDescDef";

    std::string name;
    std::optional<std::string> parent;
    std::optional<std::string> channel;
    std::optional<NumberText> volume;
    std::optional<NumberText> is_looping;
    std::optional<NumberText> is_3d;
    std::optional<NumberText> reference_distance;
    std::optional<NumberText> max_distance;
    FieldList extra;

    bool operator==(const SoundDescDef&) const = default;
};

// A sound of the game world.
struct SoundDef {
    static constexpr std::string_view kTypeName = "SoundDef";

    std::string name;
    std::optional<std::string> parent;
    // A .ogg or .wav path under the asset directory.
    std::optional<std::string> file;
    // Names a SoundDescDef (a ClientSoundDesc for a ClientSound).
    std::optional<std::string> description;
    std::optional<NumberText> preload;
    FieldList extra;

    bool operator==(const SoundDef&) const = default;
};

// Playback description of an interface sound or a music track. Unlike
// SoundDescDef it has `is_streaming` and no distances, and its channel comes
// after the numbers.
struct ClientSoundDesc {
    static constexpr std::string_view kTypeName = "ClientSoundDesc";

    std::string name;
    std::optional<std::string> parent;
    std::optional<NumberText> volume;
    std::optional<NumberText> is_looping;
    std::optional<NumberText> is_streaming;
    std::optional<NumberText> is_3d;
    std::optional<std::string> channel;
    FieldList extra;

    bool operator==(const ClientSoundDesc&) const = default;
};

// An interface sound: exactly the fields of SoundDef, read through the same
// field table and flattened by the same flattener, hence the base. A type of
// its own keeps it apart from SoundDef wherever records are told by type.
struct ClientSound : SoundDef {
    static constexpr std::string_view kTypeName = "ClientSound";

    bool operator==(const ClientSound&) const = default;
};

// A music track. Only the first mood has list fields.
struct MusicDef {
    static constexpr std::string_view kTypeName = "MusicDef";

    std::string name;
    std::optional<std::string> parent;
    std::optional<NumberText> num_moods;
    std::optional<NumberText> k1;
    std::optional<NumberText> k2;
    std::optional<NumberText> k3;
    std::optional<NumberText> smooth1;
    std::optional<NumberText> smooth2;
    std::optional<NumberText> smooth3;
    std::optional<NumberText> mood_smooth;
    std::optional<NumberText> mood_scale;
    // Music file paths.
    std::vector<std::string> mood1;
    // Each a text of blank-separated whole numbers that index `mood1` from 1,
    // such as "1 1 2 3 1 1 2 3".
    std::vector<std::string> sequences1;
    FieldList extra;

    bool operator==(const MusicDef&) const = default;
};

}  // namespace kr::assets
