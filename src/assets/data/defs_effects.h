#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/field_list.h"
#include "assets/number_text.h"

// Effect records: explosions, particles and the emitters that throw them.
// The common fields `name`, `parent` and `extra` and the number and text
// forms are as described in defs_sounds.h.
namespace kr::assets {

struct ExplosionDef {
    static constexpr std::string_view kTypeName = "ExplosionDef";

    std::string name;
    std::optional<std::string> parent;
    std::optional<NumberText> start_size;
    std::optional<NumberText> end_size;
    std::optional<NumberText> duration_ms;
    // An image (.png) or model (.dts) path.
    std::optional<std::string> resource;
    // Names a SoundDef.
    std::optional<std::string> sound;
    FieldList extra;

    bool operator==(const ExplosionDef&) const = default;
};

struct ParticleDef {
    static constexpr std::string_view kTypeName = "ParticleDef";

    std::string name;
    std::optional<std::string> parent;
    std::optional<std::string> texture;
    std::optional<NumberText> drag_coefficient;
    std::optional<NumberText> gravity_coefficient;
    std::optional<NumberText> inherit_velocity;
    std::optional<NumberText> constant_acceleration;
    std::optional<NumberText> lifetime_ms;
    std::optional<NumberText> lifetime_variance_ms;
    std::optional<NumberText> inverse_alpha;
    std::optional<NumberText> spin_random_min;
    std::optional<NumberText> spin_random_max;
    // The particle's key frames: one colour (r, g, b, a), size and time each.
    std::vector<QuadText> colors;
    std::vector<NumberText> sizes;
    std::vector<NumberText> times;
    FieldList extra;

    bool operator==(const ParticleDef&) const = default;
};

struct EmitterDef {
    static constexpr std::string_view kTypeName = "EmitterDef";

    std::string name;
    std::optional<std::string> parent;
    std::optional<NumberText> ejection_period_ms;
    std::optional<NumberText> period_variance_ms;
    std::optional<NumberText> ejection_velocity;
    std::optional<NumberText> velocity_variance;
    std::optional<NumberText> ejection_offset;
    std::optional<NumberText> theta_min;
    std::optional<NumberText> theta_max;
    std::optional<NumberText> phi_reference_vel;
    std::optional<NumberText> phi_variance;
    std::optional<NumberText> override_advances;
    // Names a ParticleDef.
    std::optional<std::string> particles;
    FieldList extra;

    bool operator==(const EmitterDef&) const = default;
};

}  // namespace kr::assets
