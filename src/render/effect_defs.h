#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/data/registry.h"

// The particle, emitter and explosion records of a mission, read from the
// definition records once when the scene is built, so that the per-frame
// effect simulation never parses text. Every field has a default; a key that
// is missing or does not read keeps it, and nothing here fails or reports.
namespace kr::render {

struct Rgba {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;
    bool operator==(const Rgba&) const = default;
};

struct ParticleParams {
    std::string name;
    std::filesystem::path texture;
    float spin_random_min = 0.0f;
    float spin_random_max = 0.0f;
    std::array<Rgba, 4> colors{};
    std::array<float, 4> sizes{1.0f, 1.0f, 1.0f, 1.0f};
    // Fractions of the lifetime at which the colour and size of the same
    // index hold.
    std::array<float, 4> times{0.0f, 1.0f, 2.0f, 2.0f};
    float drag_coefficient = 0.0f;
    // Kept from the data; the motion has no wind term.
    float wind_coefficient = 0.0f;
    float gravity_coefficient = 0.0f;
    float inherit_velocity = 0.0f;
    float constant_acceleration = 0.0f;
    std::int32_t lifetime_ms = 1000;
    std::int32_t lifetime_variance_ms = 0;
    // Degrees per second.
    float spin_speed = 0.0f;
    // True draws alpha-blended, false additively.
    bool inverse_alpha = false;
};

struct EmitterParams {
    std::string name;
    // Indices into the particle params, in the order the record names them.
    std::vector<std::size_t> particles;
    float theta_min = 0.0f;  // degrees
    float theta_max = 90.0f;
    std::int32_t ejection_period_ms = 100;  // at least 1
    std::int32_t period_variance_ms = 0;
    float ejection_velocity = 2.0f;
    float velocity_variance = 1.0f;
    float ejection_offset = 0.0f;
    float phi_reference_vel = 0.0f;  // degrees per second
    float phi_variance = 360.0f;     // degrees
    std::int32_t lifetime_ms = 0;    // 0: no limit
    // Read from the record's "override_advances", the key the emitter
    // records are written with.
    bool override_advance = true;
};

enum class ExplosionKind : std::uint8_t { Texture = 0, Shape = 1, None = 2 };

struct ExplosionParams {
    ExplosionKind kind = ExplosionKind::None;
    std::optional<std::filesystem::path> resource_path;
    std::string name;
    std::optional<std::string> sound;
    float start_size = 1.0f;
    float end_size = 1.0f;
    float duration_ms = 1.0f;
};

struct EffectDefs {
    std::vector<ParticleParams> particle_params;
    std::vector<EmitterParams> emitter_params;
    std::vector<ExplosionParams> explosion_params;
};

// The three lists, each in the order of its records in the registry (oldest
// entry first). Relative file names are joined to `folder` as both the root
// and the base folder of join_asset_path; a name that join_asset_path
// refuses (one that climbs out with "..") leaves an empty path, which later
// finds no file.
EffectDefs build_effect_defs(const std::filesystem::path& folder,
                             const assets::DefRegistry& registry);
// The same over definition records in registry order, as the scene build
// has them.
EffectDefs build_effect_defs(const std::filesystem::path& folder,
                             std::span<const assets::FieldRecord* const> records);

// Absent gives the default; exactly "true" in any letter case is true; any
// other value, white space trimmed, is true when it reads as a non-zero
// number (NaN included) and false otherwise.
bool read_bool_field(const assets::FieldRecord& record, std::string_view key, bool fallback);

// The particle index of each white-space separated word of `text` (names
// compared with ASCII letter case ignored, the first match winning), in word
// order; words naming no particle are skipped.
std::vector<std::size_t> match_particle_names(std::string_view text,
                                              const std::vector<ParticleParams>& particles);

}  // namespace kr::render
