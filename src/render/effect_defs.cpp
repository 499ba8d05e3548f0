/*
 * Turns mission definition records into typed particle, emitter and explosion parameters. The
 * build makes one pass over the records for each class, and each builder starts from a
 * default-constructed struct, handing every field's current value to the readers as the fallback.
 * Particles must be finished first, because emitters store indices into that list. The results own
 * their strings and paths, so they do not depend on the records afterwards.
 */
#include "render/effect_defs.h"

#include <cmath>
#include <limits>

#include "assets/field_list.h"
#include "assets/layout.h"
#include "game/saturating.h"
#include "ron/reader.h"

namespace kr::render {

namespace {

// A missing key and text that does not parse as a number both come back as none, so callers need
// only one fallback path.
std::optional<float> read_number(const assets::FieldRecord& record, std::string_view key) {
    const std::optional<std::string_view> value = assets::find_field_value(record, key);
    if (!value) {
        return std::nullopt;
    }
    return assets::parse_float_word(ron::trim_white_space(*value));
}

float read_f32(const assets::FieldRecord& record, std::string_view key, float fallback) {
    return read_number(record, key).value_or(fallback);
}

// The text is read as a float before it becomes an integer, so a whole number above 2^24 can be
// rounded: 16777217 is read as 16777216. The fallback is returned as it is, without that
// conversion.
std::int32_t read_i32(const assets::FieldRecord& record, std::string_view key,
                      std::int32_t fallback) {
    const std::optional<float> number = read_number(record, key);
    return number ? game::saturating_trunc_i32(*number) : fallback;
}

std::filesystem::path join_or_empty(const std::filesystem::path& folder, std::string_view name) {
    Result<std::filesystem::path> joined = assets::join_asset_path(folder, folder, name);
    // The error itself is dropped here; callers see only an empty path.
    return joined.ok() ? std::move(joined).value() : std::filesystem::path{};
}

bool has_class(const assets::FieldRecord& record, std::string_view class_name) {
    return assets::field_key_equals(record.class_name, class_name);
}

char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool ends_with_dts(std::string_view text) {
    constexpr std::string_view kSuffix = ".dts";
    // Without this check the unsigned subtraction below would wrap for text shorter than four
    // characters, and substr would throw. "a.d" has three characters and stops here.
    if (text.size() < kSuffix.size()) {
        return false;
    }
    const std::string_view tail = text.substr(text.size() - kSuffix.size());
    for (std::size_t i = 0; i < kSuffix.size(); ++i) {
        // Only the tail is lowered, as the suffix is already lower case; "Boom.DTS" matches.
        if (ascii_lower(tail[i]) != kSuffix[i]) {
            return false;
        }
    }
    return true;
}

// The defaults live only in ParticleParams: each read passes the field's own value as its
// fallback, so changing a default there is enough.
ParticleParams build_particle(const std::filesystem::path& folder,
                              const assets::FieldRecord& record) {
    ParticleParams p;
    p.name = record.name;
    p.texture = join_or_empty(folder, assets::find_field_value(record, "texture").value_or(""));
    p.spin_random_min = read_f32(record, "spin_random_min", p.spin_random_min);
    p.spin_random_max = read_f32(record, "spin_random_max", p.spin_random_max);
    // The four key frames come from numbered keys, "colors0" to "colors3" and likewise for sizes
    // and times. Each key falls back by itself, so a record may set just some of them.
    for (std::size_t i = 0; i < 4; ++i) {
        const std::string index = std::to_string(i);
        const std::vector<float> colour = assets::parse_field_value(record, "colors" + index);
        // A colour counts only when it has at least four numbers. "1 0 0" leaves the default in
        // place rather than setting part of it, and numbers past the fourth are ignored.
        if (colour.size() >= 4) {
            p.colors[i] = Rgba{colour[0], colour[1], colour[2], colour[3]};
        }
        p.sizes[i] = read_f32(record, "sizes" + index, p.sizes[i]);
        p.times[i] = read_f32(record, "times" + index, p.times[i]);
    }
    p.drag_coefficient = read_f32(record, "drag_coefficient", p.drag_coefficient);
    p.wind_coefficient = read_f32(record, "wind_coefficient", p.wind_coefficient);
    p.gravity_coefficient = read_f32(record, "gravity_coefficient", p.gravity_coefficient);
    p.inherit_velocity = read_f32(record, "inherit_velocity", p.inherit_velocity);
    p.constant_acceleration = read_f32(record, "constant_acceleration", p.constant_acceleration);
    p.lifetime_ms = read_i32(record, "lifetime_ms", p.lifetime_ms);
    p.lifetime_variance_ms = read_i32(record, "lifetime_variance_ms", p.lifetime_variance_ms);
    p.spin_speed = read_f32(record, "spin_speed", p.spin_speed);
    p.inverse_alpha = read_bool_field(record, "inverse_alpha", p.inverse_alpha);
    return p;
}

// The particle list must be complete and keep its order, since the emitter stores positions in it
// and not names.
EmitterParams build_emitter(const assets::FieldRecord& record,
                            const std::vector<ParticleParams>& particles) {
    EmitterParams e;
    e.name = record.name;
    if (const auto names = assets::find_field_value(record, "particles")) {
        e.particles = match_particle_names(*names, particles);
    }
    e.theta_min = read_f32(record, "theta_min", e.theta_min);
    e.theta_max = read_f32(record, "theta_max", e.theta_max);
    e.ejection_period_ms = read_i32(record, "ejection_period_ms", e.ejection_period_ms);
    // Zero and negative periods become 1, which keeps the period positive: 0 and -5 both give 1,
    // while 2 stays 2.
    if (e.ejection_period_ms < 2) {
        e.ejection_period_ms = 1;
    }
    e.period_variance_ms = read_i32(record, "period_variance_ms", e.period_variance_ms);
    e.ejection_velocity = read_f32(record, "ejection_velocity", e.ejection_velocity);
    e.velocity_variance = read_f32(record, "velocity_variance", e.velocity_variance);
    e.ejection_offset = read_f32(record, "ejection_offset", e.ejection_offset);
    e.phi_reference_vel = read_f32(record, "phi_reference_vel", e.phi_reference_vel);
    e.phi_variance = read_f32(record, "phi_variance", e.phi_variance);
    e.lifetime_ms = read_i32(record, "lifetime_ms", e.lifetime_ms);
    e.override_advance = read_bool_field(record, "override_advances", e.override_advance);
    return e;
}

ExplosionParams build_explosion(const std::filesystem::path& folder,
                                const assets::FieldRecord& record) {
    ExplosionParams x;
    x.name = record.name;
    const std::string_view resource =
        ron::trim_white_space(assets::find_field_value(record, "resource").value_or(""));
    // A blank resource counts as a missing one, leaving the kind at None and the path unset.
    if (!resource.empty()) {
        x.resource_path = join_or_empty(folder, resource);
        // The kind follows the file name alone. A name that fails to join still gets Shape or
        // Texture, with resource_path set but empty.
        x.kind = ends_with_dts(resource) ? ExplosionKind::Shape : ExplosionKind::Texture;
    }
    if (const auto sound = assets::find_field_value(record, "sound")) {
        x.sound = std::string(*sound);
    }
    x.start_size = read_f32(record, "start_size", x.start_size);
    x.end_size = read_f32(record, "end_size", x.end_size);
    x.duration_ms = read_f32(record, "duration_ms", x.duration_ms);
    return x;
}

}  // namespace

bool read_bool_field(const assets::FieldRecord& record, std::string_view key, bool fallback) {
    const std::optional<std::string_view> value = assets::find_field_value(record, key);
    if (!value) {
        return fallback;
    }
    if (assets::field_key_equals(*value, "true")) {
        return true;
    }
    const std::optional<float> number = assets::parse_float_word(ron::trim_white_space(*value));
    // Once the key is present the fallback no longer plays a part: text that is not a number gives
    // false even when the fallback is true.
    return number && *number != 0.0f;
}

// A particle named twice appears twice in the result, as each word is looked up separately.
std::vector<std::size_t> match_particle_names(std::string_view text,
                                              const std::vector<ParticleParams>& particles) {
    std::vector<std::size_t> indices;
    assets::for_each_white_space_word(text, [&](std::string_view word) {
        for (std::size_t i = 0; i < particles.size(); ++i) {
            if (assets::field_key_equals(particles[i].name, word)) {
                indices.push_back(i);
                // Leaves the lambda for this word only, which ends the search at the first match;
                // the walk goes on with the next word.
                return;
            }
        }
    });
    return indices;
}

EffectDefs build_effect_defs(const std::filesystem::path& folder,
                             const assets::DefRegistry& registry) {
    // These pointers refer into the registry's entries, so the registry must stay unchanged until
    // the call below returns.
    std::vector<const assets::FieldRecord*> records;
    records.reserve(registry.entries.size());
    for (const assets::DefRegistryEntry& entry : registry.entries) {
        records.push_back(&entry.record);
    }
    return build_effect_defs(folder, records);
}

// The pointers must not be null, as each is dereferenced. Records of other classes are passed
// over.
EffectDefs build_effect_defs(const std::filesystem::path& folder,
                             std::span<const assets::FieldRecord* const> records) {
    EffectDefs defs;
    for (const assets::FieldRecord* record : records) {
        if (has_class(*record, "particledef")) {
            defs.particle_params.push_back(build_particle(folder, *record));
        }
    }
    // This pass has to wait for the whole particle pass, because an emitter's record may come
    // before its particles. With records E (particles "b a"), a, b, the particle list is a, b and
    // E gets indices 1, 0; in a single pass E would find neither.
    for (const assets::FieldRecord* record : records) {
        if (has_class(*record, "emitterdef")) {
            defs.emitter_params.push_back(build_emitter(*record, defs.particle_params));
        }
    }
    for (const assets::FieldRecord* record : records) {
        if (has_class(*record, "explosiondef")) {
            defs.explosion_params.push_back(build_explosion(folder, *record));
        }
    }
    return defs;
}

}  // namespace kr::render
