/*
 * Simulates particles, emitters and explosions, and turns the result into sprites and posed shape
 * instances for the renderer. EffectsState holds everything: slots, particles and explosions refer
 * to their parameters by index, so the parameter lists must keep their order while any of them
 * live. advance_particles moves time forward, and the build functions then read the state without
 * changing it. Random values come from a single generator in the state, so adding, removing or
 * reordering a draw changes all that follow it.
 */
#include "render/effects_state.h"

#include <algorithm>
#include <cmath>

#include "assets/field_list.h"
#include "assets/layout.h"
#include "game/angles.h"
#include "game/quaternion.h"
#include "game/saturating.h"
#include "render/effect_shape_cache.h"

namespace kr::render {

// The simulation's vector arithmetic (declared beside Vec3 in kr::game,
// which argument lookup does not search for assets::Point3).
namespace {

using game::cross;
using game::dot;
using game::length_squared;
using game::normalised_or;

// A float narrowed to an index: truncated, negative values and NaN giving 0.
std::size_t to_index(float value) {
    // Written as a negation so that NaN, for which every comparison is false, also ends here.
    if (!(value > 0.0f)) {
        return 0;
    }
    // The limit is 2 to the 64th. Converting a float that large to an integer is undefined, so the
    // result is pinned to the largest index.
    if (value >= 18446744073709551616.0f) {
        return static_cast<std::size_t>(-1);
    }
    return static_cast<std::size_t>(value);
}

// An integer in [-v, v] for v >= 1, from one draw.
std::int64_t integer_variance(EffectsState& state, std::int32_t v) {
    // With v = 3 the span is 6 and the scaled draw lies from 0 up to 7, so it truncates to 0 to 6
    // and gives -3 to 3. The minimum keeps the result in range should the float product round up
    // to span + 1.
    const float r = draw_random(state);
    const std::int64_t span = 2 * static_cast<std::int64_t>(v);
    const float scaled = static_cast<float>(span + 1) * r;
    const std::int64_t n = game::saturating_trunc(scaled);
    return std::min(span, n) - v;
}

// Takes the first three components of one row. The emitters read their direction from row 2 and
// their position from row 3.
Vec3 placement_vector(const PlacementBlock& block, std::size_t index) {
    return {block[index][0], block[index][1], block[index][2]};
}

bool names_equal(std::string_view a, std::string_view b) {
    return assets::field_key_equals(a, b);
}

// Velocity changes first and the new velocity moves the position. From rest, with a gravity
// coefficient of 1 and no drag or acceleration, 100 ms gives a z velocity of -0.981 and a drop of
// 0.0981. Ages count in milliseconds, while the motion uses seconds.
void integrate_particle(Particle& p, const ParticleParams& params, std::uint32_t ms) {
    const float s = static_cast<float>(ms) / 1000.0f;
    const float k = params.drag_coefficient;
    const float g = params.gravity_coefficient;
    p.velocity.x += (p.acceleration.x - k * p.velocity.x) * s;
    p.velocity.y += (p.acceleration.y - k * p.velocity.y) * s;
    p.velocity.z += (p.acceleration.z - k * p.velocity.z - 9.81f * g) * s;
    p.position += p.velocity * s;
    p.age += static_cast<float>(ms);
}

// Makes one particle at the moment of its emission and then moves it on by left_over, the
// milliseconds from that moment to the end of the step. The emitter's particle list must not be
// empty, because n - 1 would wrap around; run_emitter checks this first.
void spawn_particle(EffectsState& state, const EmitterParams& emitter, const EmitterSlot& slot,
                    const Vec3& origin, const Vec3& d, const Vec3& q, std::int64_t left_over) {
    const std::size_t n = emitter.particles.size();
    // With three kinds and a draw of 0.7 the product is 2.1, which picks index 2. The minimum
    // guards against a product that rounds up to n.
    const std::size_t pick = std::min(n - 1, to_index(static_cast<float>(n) * draw_random(state)));
    const std::size_t params_index = emitter.particles[pick];
    const ParticleParams& params = state.particle_params[params_index];

    const float theta =
        emitter.theta_min + draw_random(state) * (emitter.theta_max - emitter.theta_min);
    // The reference velocity is in degrees per second of emission time: at 90, a clock of 500 ms
    // adds 45 degrees. This makes successive particles sweep around the axis.
    const float phi =
        draw_random(state) * emitter.phi_variance +
        (static_cast<float>(slot.emission_clock) / 1000.0f) * emitter.phi_reference_vel;
    // The direction is tilted away from d first and then turned around d. The other order would
    // lose phi, as turning d around itself changes nothing.
    const Vec3 e = game::rotate_about_axis(game::rotate_about_axis(d, q, theta * game::kDegToRad),
                                           d, phi * game::kDegToRad);
    // Spreads evenly around the ejection velocity: 10 with a variance of 2 and a draw of 0.25
    // gives 10 + 1 - 2 = 9.
    const float speed = emitter.ejection_velocity +
                        draw_random(state) * 2.0f * emitter.velocity_variance -
                        emitter.velocity_variance;

    std::int64_t delta = 0;
    if (params.lifetime_variance_ms >= 1) {
        delta = integer_variance(state, params.lifetime_variance_ms);
    }
    std::int64_t lifetime = static_cast<std::int64_t>(params.lifetime_ms) + delta;
    // A variance larger than the base can make the sum zero or negative. At least 1 ms is kept
    // because build_effect_sprites divides by the lifetime.
    if (lifetime < 2) {
        lifetime = 1;
    }
    const float spin = draw_random(state) * (params.spin_random_max - params.spin_random_min) +
                       params.spin_speed + params.spin_random_min;

    Particle p;
    p.params_index = params_index;
    p.velocity = e * speed + slot.velocity * params.inherit_velocity;
    p.position = origin + e * emitter.ejection_offset;
    // The acceleration is fixed at birth as a multiple of the starting velocity, inherited part
    // included, and does not follow later changes.
    p.acceleration = p.velocity * params.constant_acceleration;
    p.age = 0.0f;
    p.lifetime = static_cast<float>(lifetime);
    p.spin = spin;
    // Without this catch-up, all particles of a long step would sit at their emission points. An
    // emitter with override_advance leaves them there until the next step.
    if (left_over > 0 && !emitter.override_advance) {
        integrate_particle(p, params, static_cast<std::uint32_t>(left_over));
    }
    state.particles.push_back(p);
}

// Emits the particles due within one step of dt milliseconds while the emitter moves from one
// position to its current placement. Each is placed along that path at its own emission time, so a
// fast emitter leaves an even trail instead of clumps.
void run_emitter(EffectsState& state, std::size_t slot_index, const Vec3& from, const Vec3& d,
                 std::uint32_t dt) {
    EmitterSlot& slot = state.emitter_slots[slot_index];
    const EmitterParams& emitter = state.emitter_params[slot.params_index];
    const Vec3 p = placement_vector(slot.placement, 3);
    // Runs on each way out, even when nothing was emitted. Otherwise the next step would start its
    // path at an outdated position and spread particles over travel already past.
    const auto finish = [&] {
        EmitterSlot& s = state.emitter_slots[slot_index];
        s.state = EmitterSlotState::Running;
        s.previous_position = p;
    };
    if (emitter.particles.empty()) {
        finish();
        return;
    }
    float density = state.detail;
    if (state.camera) {
        // Density falls with the square of the camera distance and reaches zero at 1000 units.
        // With a detail of 1, a distance of 500 gives 0.75.
        density = (1000000.0f - length_squared(from - *state.camera)) * state.detail / 1000000.0f;
    }
    // Beyond the range the density is negative, so this also keeps the division for the period
    // positive. The pending time and the clock stand still meanwhile.
    if (density < 0.05f) {
        finish();
        return;
    }
    // Either vector is at right angles to d, as their dot products cancel. The first shrinks to
    // nothing when d points along z, so steep directions use the second; (0, 0, 1) gives (-1, 0,
    // 0).
    const Vec3 q = std::fabs(d.z) < 0.9f ? normalised_or(Vec3{d.y, -d.x, 0.0f}, Vec3{})
                                         : normalised_or(Vec3{-d.z, 0.0f, d.x}, Vec3{});
    const std::int64_t dt64 = dt;
    const auto fraction_of = [&](std::int64_t ms) {
        return dt == 0 ? 1.0f : static_cast<float>(ms) / static_cast<float>(dt);
    };
    const auto origin_at = [&](float f) { return p * f + from * (1.0f - f); };

    // From here on w is the time of the latest emission, measured from the start of the step. It
    // begins as the wait carried over from the previous step: a pending 30 with a dt of 20 becomes
    // 10 and emits nothing, while a pending 10 with a dt of 16 emits at 10 with 6 ms left over.
    std::int64_t w = slot.pending;
    if (w != 0) {
        if (w > dt64) {
            slot.pending = static_cast<std::int32_t>(w - dt64);
            slot.emission_clock += dt;
            finish();
            return;
        }
        // The clock is moved to the emission moment before spawning, because spawn_particle takes
        // its turn angle from it.
        slot.emission_clock += static_cast<std::uint32_t>(w);
        spawn_particle(state, emitter, state.emitter_slots[slot_index], origin_at(fraction_of(w)),
                       d, q, dt64 - w);
        state.emitter_slots[slot_index].pending = 0;
    }
    // Lower density lengthens the period: 10 ms at a density of 0.5 becomes 20 ms.
    const std::int32_t period =
        game::saturating_trunc_i32(static_cast<float>(emitter.ejection_period_ms) / density);
    // With a period of 20 and a dt of 50, particles appear at 20 and 40. The next would be at 60,
    // so 10 ms stay pending and the clock gets the last 10, having advanced by exactly dt in
    // total.
    while (w < dt64) {
        std::int64_t j = period;
        if (emitter.period_variance_ms >= 1) {
            j += integer_variance(state, emitter.period_variance_ms);
        }
        // At least 1 ms per round makes the loop end, and limits it to one particle per
        // millisecond.
        if (j < 2) {
            j = 1;
        }
        const std::int64_t k = w + j;
        EmitterSlot& s = state.emitter_slots[slot_index];
        if (k > dt64) {
            s.pending = static_cast<std::int32_t>(k - dt64);
            s.emission_clock += static_cast<std::uint32_t>(dt64 - w);
            break;
        }
        s.emission_clock += static_cast<std::uint32_t>(j);
        spawn_particle(state, emitter, s, origin_at(fraction_of(k)), d, q, dt64 - k);
        w = k;
    }
    finish();
}

// The first entry with a matching name wins when several share it.
std::optional<std::size_t> find_by_name(const auto& params, std::string_view name) {
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (names_equal(params[i].name, name)) {
            return i;
        }
    }
    return std::nullopt;
}

// The sequence a shape explosion plays and the scale of its duration.
struct ExplosionTiming {
    std::optional<std::string> sequence_name;
    float sequence_duration = 0.0f;
    float scale = 1.0f;
};

// Uses the shape's first sequence, whatever its name. A texture explosion, a shape that did not
// load or one without sequences keeps a scale of 1, so its duration is the plain duration_ms.
ExplosionTiming explosion_timing(const ExplosionParams& params) {
    ExplosionTiming timing;
    if (params.kind == ExplosionKind::Shape && params.resource_path) {
        const std::shared_ptr<const assets::Shape> shape = effect_shape(*params.resource_path);
        if (shape && !shape->sequences.empty()) {
            timing.sequence_name = shape->sequences.front().name;
            timing.sequence_duration = shape->sequences.front().duration;
            timing.scale = timing.sequence_duration;
        }
    }
    return timing;
}

// A sequence duration of 2 and a duration_ms of 500 give 1000 ms. The floor of 1 ms keeps
// build_explosion_shapes from dividing by zero.
double duration_of(const ExplosionParams& params, float scale) {
    return static_cast<double>(std::max(1.0f, scale * params.duration_ms));
}

}  // namespace

EffectsState create_effects_state(const EffectDefs& defs) {
    EffectsState state;
    state.particle_params = defs.particle_params;
    state.emitter_params = defs.emitter_params;
    state.explosion_params = defs.explosion_params;
    return state;
}

// A 64-bit xorshift step with a multiplied output. random_state must not be zero, as zero maps to
// itself and each draw would then be 0. The top 24 bits divided by 2 to the 24th fit a float
// exactly, so the result can be 0 but stays below 1.
float draw_random(EffectsState& state) {
    std::uint64_t x = state.random_state;
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    state.random_state = x;
    const std::uint64_t top = (x * 0x2545F4914F6CDD1Dull) >> 40;
    return static_cast<float>(top) * (1.0f / 16777216.0f);
}

std::optional<std::size_t> start_emitter(EffectsState& state, std::string_view params_name,
                                         const PlacementBlock& placement) {
    const std::optional<std::size_t> params = find_by_name(state.emitter_params, params_name);
    if (!params) {
        return std::nullopt;
    }
    // The first free slot is reused and the list grows only when there is none. Slots are not
    // removed or moved here, so the returned index keeps naming this emitter until its slot is
    // freed.
    std::size_t index = state.emitter_slots.size();
    for (std::size_t i = 0; i < state.emitter_slots.size(); ++i) {
        if (state.emitter_slots[i].state == EmitterSlotState::Free) {
            index = i;
            break;
        }
    }
    if (index == state.emitter_slots.size()) {
        state.emitter_slots.emplace_back();
    }
    // A fresh slot replaces the old one whole, so no age, pending time or done flag of an earlier
    // emitter carries over.
    EmitterSlot slot;
    slot.state = EmitterSlotState::Started;
    slot.placement = placement;
    slot.params_index = *params;
    state.emitter_slots[index] = slot;
    return index;
}

bool spawn_explosion(EffectsState& state, std::string_view params_name, const Vec3& position) {
    const std::optional<std::size_t> index = find_by_name(state.explosion_params, params_name);
    if (!index) {
        return false;
    }
    const ExplosionParams& params = state.explosion_params[*index];
    ExplosionTiming timing = explosion_timing(params);
    ExplosionInstance explosion;
    // build_explosion_shapes goes by the presence of this path, so it is set for shape explosions
    // alone.
    if (params.kind == ExplosionKind::Shape) {
        explosion.shape_path = params.resource_path;
    }
    explosion.sequence_name = std::move(timing.sequence_name);
    explosion.sequence_duration = timing.sequence_duration;
    explosion.params_index = *index;
    explosion.start = state.now;
    explosion.duration = duration_of(params, timing.scale);
    explosion.position = position;
    state.explosions.push_back(std::move(explosion));
    return true;
}

// Shares its timing with spawn_explosion, so both arrive at the same duration for the same
// parameters and shape.
double explosion_duration_ms(const ExplosionParams& params) {
    return duration_of(params, explosion_timing(params).scale);
}

// Existing particles move and expire before the emitters run. New ones have already been advanced
// by their share of the step in spawn_particle, and would be moved twice if the order were
// reversed.
void advance_particles(EffectsState& state, std::uint32_t elapsed_ms) {
    for (Particle& p : state.particles) {
        integrate_particle(p, state.particle_params[p.params_index], elapsed_ms);
    }
    std::erase_if(state.particles, [](const Particle& p) { return !(p.lifetime > p.age); });

    for (std::size_t i = 0; i < state.emitter_slots.size(); ++i) {
        EmitterSlot& slot = state.emitter_slots[i];
        if (slot.state == EmitterSlotState::Free) {
            continue;
        }
        slot.age += elapsed_ms;
        const std::int32_t lifetime = state.emitter_params[slot.params_index].lifetime_ms;
        // A lifetime of zero or less means no limit. With 1000, an emitter still runs at an age of
        // exactly 1000 and stops above it; its slot is marked done but not freed here.
        if (lifetime > 0 && static_cast<std::int32_t>(slot.age) > lifetime) {
            slot.done = true;
        } else if (!slot.done) {
            // On its first run a slot has no earlier position, so its path starts and ends at the
            // placement.
            const Vec3 from = slot.state == EmitterSlotState::Running
                                  ? slot.previous_position
                                  : placement_vector(slot.placement, 3);
            const Vec3 d = normalised_or(placement_vector(slot.placement, 2), Vec3{0, 0, 1});
            run_emitter(state, i, from, d, elapsed_ms);
        }
    }

    // The clock moves after the emitters and before explosions are dropped. One started at 1000
    // with a duration of 500 is gone once now reaches 1500.
    state.now += static_cast<double>(elapsed_ms);
    const double now = state.now;
    std::erase_if(state.explosions,
                  [now](const ExplosionInstance& x) { return !(x.duration > now - x.start); });
}

std::vector<SpriteInstance> build_effect_sprites(const EffectsState& state) {
    std::vector<SpriteInstance> sprites;
    sprites.reserve(state.particles.size());
    for (const Particle& p : state.particles) {
        const ParticleParams& params = state.particle_params[p.params_index];
        const float t = p.age / p.lifetime;
        // The last key is the default for an age past the final time. This can happen for a new
        // particle whose catch-up was longer than its lifetime, since expiry is only checked at
        // the next advance.
        Rgba colour = params.colors[3];
        float size = params.sizes[3];
        for (std::size_t k = 1; k <= 3; ++k) {
            if (t <= params.times[k]) {
                // Two keys at the same time have no span to divide by, so the later key is taken.
                // Otherwise, with times 0.5 and 1 and sizes 1 and 3, a t of 0.75 gives f = 0.5 and
                // a size of 2.
                const float span = params.times[k] - params.times[k - 1];
                const float f =
                    span > 0.0f ? std::clamp((t - params.times[k - 1]) / span, 0.0f, 1.0f) : 1.0f;
                const Rgba& a = params.colors[k - 1];
                const Rgba& b = params.colors[k];
                colour = Rgba{a.r + f * (b.r - a.r), a.g + f * (b.g - a.g), a.b + f * (b.b - a.b),
                              a.a + f * (b.a - a.a)};
                size = params.sizes[k - 1] + f * (params.sizes[k] - params.sizes[k - 1]);
                break;
            }
        }
        SpriteInstance sprite;
        sprite.texture_path = assets::path_to_text(params.texture);
        sprite.colour = {colour.r, colour.g, colour.b, colour.a};
        sprite.orientation = static_cast<std::uint32_t>(SpriteOrientation::CameraFacing);
        sprite.position = p.position;
        sprite.size = size;
        // Spin is in degrees per second and age in milliseconds: 90 after 500 ms is 45 degrees,
        // stored in radians.
        sprite.rotation = p.age * p.spin / 1000.0f * game::kDegToRad;
        sprite.offset = 0.0f;
        sprite.additive = !params.inverse_alpha;
        sprites.push_back(std::move(sprite));
    }
    for (const ExplosionInstance& x : state.explosions) {
        const ExplosionParams& params = state.explosion_params[x.params_index];
        if (params.kind != ExplosionKind::Texture) {
            continue;
        }
        // The plain duration is enough, as a texture explosion's scale is 1. The size runs evenly
        // from start to end: from 1 to 5, a quarter of the way gives 2.
        const double span = std::max(static_cast<double>(params.duration_ms), 1.0);
        const float g = static_cast<float>(std::clamp((state.now - x.start) / span, 0.0, 1.0));
        SpriteInstance sprite;
        sprite.texture_path = params.resource_path ? params.resource_path->string() : std::string();
        sprite.colour = {1.0f, 1.0f, 1.0f, 1.0f};
        sprite.orientation = static_cast<std::uint32_t>(SpriteOrientation::CameraFacing);
        sprite.position = x.position;
        sprite.size = g * params.end_size + (1.0f - g) * params.start_size;
        sprite.rotation = 0.0f;
        sprite.offset = 0.0f;
        sprite.additive = false;
        sprites.push_back(std::move(sprite));
    }
    return sprites;
}

std::vector<NodeOverride> ShapeSequencePoser::pose_shape_sequence(const assets::Shape& shape,
                                                                  std::string_view sequence,
                                                                  float time) {
    // The render:: prefix selects the free function; the bare name would find this method and call
    // itself.
    return render::pose_shape_sequence(shape, sequence, time);
}

std::vector<std::pair<std::string, float>> ShapeSequencePoser::sequence_visibility_by_name(
    const assets::Shape& shape, std::string_view sequence, float time) {
    return render::sequence_visibility_by_name(shape, sequence, time);
}

std::vector<IflState> ShapeSequencePoser::sequence_state_by_name(const assets::Shape& shape,
                                                                 std::string_view sequence,
                                                                 float time) {
    return render::sequence_state_by_name(shape, sequence, time);
}

// Each instance stays paired with its own state. A shape that is not available or has no sequence
// still yields an instance, only without overrides or visibility changes.
std::vector<std::pair<DynamicInstance, InstanceState>> build_explosion_shapes(
    const EffectsState& state, SequencePoser& poser) {
    std::vector<std::pair<DynamicInstance, InstanceState>> pairs;
    for (const ExplosionInstance& x : state.explosions) {
        if (!x.shape_path) {
            continue;
        }
        DynamicInstance instance;
        instance.shape = assets::path_to_text(*x.shape_path);
        // Elements 12 to 14 hold the translation. The rest of the matrix stays as initialised, so
        // no rotation or scale is added here.
        instance.model[12] = x.position.x;
        instance.model[13] = x.position.y;
        instance.model[14] = x.position.z;
        instance.light = 1.0f;
        InstanceState instance_state;
        const std::shared_ptr<const assets::Shape> shape = effect_shape(*x.shape_path);
        if (shape && x.sequence_name) {
            // Progress through the explosion is mapped onto the sequence: 500 ms into 1000 with a
            // sequence duration of 2 gives a time of 1. The limit of 0.999 stops just short of the
            // sequence's end.
            const double progress = std::clamp((state.now - x.start) / x.duration, 0.0, 0.999);
            const float t = static_cast<float>(progress) * x.sequence_duration;
            instance.overrides = poser.pose_shape_sequence(*shape, *x.sequence_name, t);
            // An object goes to exactly one list, with a value of zero counting as hidden. Objects
            // the sequence does not report are in neither.
            for (auto& [object, value] :
                 poser.sequence_visibility_by_name(*shape, *x.sequence_name, t)) {
                (value > 0.0f ? instance.shown : instance.hidden).push_back(std::move(object));
            }
            instance_state.ifl_states = poser.sequence_state_by_name(*shape, *x.sequence_name, t);
        }
        pairs.emplace_back(std::move(instance), std::move(instance_state));
    }
    return pairs;
}

}  // namespace kr::render
