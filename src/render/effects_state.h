#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/dts.h"
#include "game/vec.h"
#include "render/dynamic_instance.h"
#include "render/effect_defs.h"
#include "render/sprite_instance.h"

// A mission's particle effects, simulated on the CPU: particles thrown out
// by emitters the game places and moves every frame, and explosions started
// by name at a point. Advanced once a frame by whole milliseconds and read
// once a frame for its sprites and its posed explosion shapes. Used on the
// frame thread only; nothing here touches the GPU or the world.
namespace kr::render {

struct Particle {
    std::uint64_t params_index = 0;  // into the particle params
    Vec3 position;                   // world units
    Vec3 velocity;                   // units per second
    Vec3 acceleration;               // units per second squared, fixed at birth
    float age = 0.0f;                // ms
    float lifetime = 1.0f;           // ms, at least 1
    float spin = 0.0f;               // degrees per second
};

enum class EmitterSlotState : std::uint32_t {
    // No previous position yet.
    Started = 0,
    Running = 1,
    // May be reused; the simulation skips it.
    Free = 2,
};

// Four vectors of four floats written by the caller: vector 2 (xyz) is the
// emission direction (any length), vector 3 (xyz) the current position;
// vectors 0 and 1 belong to the caller.
using PlacementBlock = std::array<std::array<float, 4>, 4>;

struct EmitterSlot {
    EmitterSlotState state = EmitterSlotState::Started;
    // Where the slot was at the end of its last step.
    Vec3 previous_position;
    PlacementBlock placement{};
    std::uint64_t params_index = 0;  // into the emitter params
    // Written by the caller; particles inherit a share of it.
    Vec3 velocity;
    // Milliseconds still to wait before the next emission (0: none pending).
    std::int32_t pending = 0;
    // Milliseconds the emission loop has accumulated (drives the phi turn).
    std::uint32_t emission_clock = 0;
    std::uint32_t age = 0;  // ms since the start
    // Set once the emitter has outlived its lifetime; it never emits again.
    bool done = false;
};

struct ExplosionInstance {
    std::optional<std::filesystem::path> shape_path;  // shape explosions only
    std::optional<std::string> sequence_name;
    float sequence_duration = 0.0f;  // seconds; 0 without a sequence
    std::uint64_t params_index = 0;
    double start = 0.0;     // the state's now at the spawn
    double duration = 0.0;  // ms
    Vec3 position;
};

// The caller's emitter: the params it started and the slot it holds.
struct EmitterBinding {
    std::string params_name;
    std::size_t slot = 0;
};

struct EffectsState {
    std::vector<ParticleParams> particle_params;
    std::vector<EmitterParams> emitter_params;
    std::vector<ExplosionParams> explosion_params;
    std::vector<EmitterSlot> emitter_slots;
    std::vector<Particle> particles;
    std::vector<ExplosionInstance> explosions;
    // Set by the caller every frame.
    std::optional<Vec3> camera;
    double now = 0.0;  // ms of simulated time
    std::uint64_t random_state = 0x2545F4914F6CDD1Dull;
    // Emission density factor, set by the caller every frame.
    float detail = 1.0f;
    // Kept by the caller: its emitter ids to the emitters they started.
    std::map<std::uint32_t, EmitterBinding> emitter_ids;
};

EffectsState create_effects_state(const EffectDefs& defs);

// The next number in [0, 1) of the state's xorshift64* generator.
float draw_random(EffectsState& state);

// The slot started for the first emitter params of that name (ASCII letter
// case ignored), reusing the first free slot; none when no params match.
std::optional<std::size_t> start_emitter(EffectsState& state, std::string_view params_name,
                                         const PlacementBlock& placement);

// False, adding nothing, when no explosion params carry that name.
bool spawn_explosion(EffectsState& state, std::string_view params_name, const Vec3& position);

// One simulation step of `elapsed_ms`: motion, expiry, emission, then the
// clock and the explosions.
void advance_particles(EffectsState& state, std::uint32_t elapsed_ms);

// One sprite per particle in list order, then one per texture explosion in
// list order.
std::vector<SpriteInstance> build_effect_sprites(const EffectsState& state);

// The sequence queries of a shape that posing an explosion needs. The shape
// poses answer them (`ShapeSequencePoser`); tests stand in with a recording
// fake.
struct SequencePoser {
    virtual ~SequencePoser() = default;
    // Local matrices of the nodes the sequence animates at `time` seconds.
    virtual std::vector<NodeOverride> pose_shape_sequence(const assets::Shape& shape,
                                                          std::string_view sequence,
                                                          float time) = 0;
    // Visibility of the objects the sequence animates.
    virtual std::vector<std::pair<std::string, float>> sequence_visibility_by_name(
        const assets::Shape& shape, std::string_view sequence, float time) = 0;
    // Clocks of the animated materials the sequence drives.
    virtual std::vector<IflState> sequence_state_by_name(const assets::Shape& shape,
                                                         std::string_view sequence, float time) = 0;
};

// The shape poses' own answers. Stateless: each caller makes its own.
class ShapeSequencePoser final : public SequencePoser {
public:
    std::vector<NodeOverride> pose_shape_sequence(const assets::Shape& shape,
                                                  std::string_view sequence, float time) override;
    std::vector<std::pair<std::string, float>> sequence_visibility_by_name(
        const assets::Shape& shape, std::string_view sequence, float time) override;
    std::vector<IflState> sequence_state_by_name(const assets::Shape& shape,
                                                 std::string_view sequence, float time) override;
};

// One (instance, state) pair per explosion with a shape path, in explosion
// order, posed at the current moment of the shape's first sequence.
std::vector<std::pair<DynamicInstance, InstanceState>> build_explosion_shapes(
    const EffectsState& state, SequencePoser& poser);

// The lifetime in ms that spawn_explosion gives an explosion of these params.
double explosion_duration_ms(const ExplosionParams& params);

}  // namespace kr::render
