#pragma once

#include <array>
#include <string_view>
#include <variant>

#include "assets/data/defs_campaign.h"
#include "assets/data/defs_effects.h"
#include "assets/data/defs_map_objects.h"
#include "assets/data/defs_sounds.h"
#include "assets/data/defs_tanks.h"
#include "assets/data/defs_weapons.h"
#include "assets/data/generic.h"

// Definitions: the named records of game content that the rest of the game
// looks up by name. Every kind is a plain record in defs_*.h with its fields
// in declaration order, which is also the order in which present fields are
// flattened and in which reading errors list the names.
namespace kr::assets {

// One definition. The alternatives stand in the order of their tags below:
// an alternative's index is its tag's position.
using Def =
    std::variant<SoundDescDef, SoundDef, CameraDef, MarkerDef, ExplosionDef, ParticleDef,
                 EmitterDef, ReticleDef, ProjectileDef, PowerUpDef, BoostDef, VolcanoDef, FlagDef,
                 TankAiDef, TankDef, TankCameraDef, TankFxDef, TankMiscDef, Generic>;

// The tags of Def as written in the data files, matched exactly. The first
// 18 are also the class names under which the kinds are registered and
// recognised in imported data; a Generic keeps its own class.
inline constexpr std::array<std::string_view, 19> kDefTags = {
    "SoundDescDef",  "SoundDef",   "CameraDef",   "MarkerDef",     "ExplosionDef",
    "ParticleDef",   "EmitterDef", "ReticleDef",  "ProjectileDef", "PowerUpDef",
    "BoostDef",      "VolcanoDef", "FlagDef",     "TankAiDef",     "TankDef",
    "TankCameraDef", "TankFxDef",  "TankMiscDef", "Other",
};

// One entry of the `interface` and `music` lists of the sounds file.
using ClientObject = std::variant<ClientSoundDesc, ClientSound, MusicDef, Generic>;

inline constexpr std::array<std::string_view, 4> kClientObjectTags = {
    "ClientSoundDesc",
    "ClientSound",
    "MusicDef",
    "Other",
};

// The tag a definition is written with.
std::string_view def_tag_name(const Def& def);
std::string_view client_object_tag_name(const ClientObject& object);

}  // namespace kr::assets
