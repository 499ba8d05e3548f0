#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "audio/audio_backend.h"
#include "engine/world/game.h"
#include "game/vec.h"
#include "game/world_events.h"

// What the world's steps sound like: a one-shot sound for each shot,
// collision, explosion, power-up switch, pad, eruption and ejected brain, with
// the explosion effects queued for the scene, and two looping engine voices
// per living tank that follow its speed. Every name and number comes from the
// definition records; whatever is missing (tank, object, record, field,
// profile) silently skips that sound. Engine thread only.
namespace kr::engine {

// A tank's two engine loops, of its effect record's "engine_sound_a" and
// "engine_sound_b"; 0 for a loop that did not start.
struct EngineVoices {
    audio::VoiceHandle loop_a = 0;
    audio::VoiceHandle loop_b = 0;
    bool operator==(const EngineVoices&) const = default;
};

// An explosion effect for the scene to start.
struct EffectRequest {
    std::string explosion;
    game::Vec3 position;
    bool operator==(const EffectRequest&) const = default;
};

// A power-up's last switch as the scene animates it.
struct AnimatedObjectState {
    std::int64_t switch_ms = 0;
    bool on = false;
    bool operator==(const AnimatedObjectState&) const = default;
};

// Collision sounds are timed per tank and per kind of what it ran into.
using CollisionSoundKey = std::pair<game::EntityId, game::CollisionKind>;

// The sound state the engine host keeps between steps. Ordered maps: the
// voices are stopped in id order, so the backend sees the same calls every run.
struct EventSounds {
    // World tank id to its two engine loops (0 = none).
    std::map<game::EntityId, EngineVoices> engine_voices;
    // Host time of the last collision sound per (tank, kind).
    std::map<CollisionSoundKey, std::int64_t> collision_sound_times;
    // Host time of each tank's last shot.
    std::map<game::EntityId, std::int64_t> last_shot_times;
    std::vector<EffectRequest> effect_requests;
    // Projectile id to the weapon (brain shape) name it was launched as.
    std::map<game::EntityId, std::string> projectile_names;
    // The scene's power-up table, keyed by world object id; only ids the scene
    // entered are updated here.
    std::map<game::EntityId, AnimatedObjectState> animated_objects;
};

// One living (or wrecked) registered tank as the engine loops see it.
struct LiveTankState {
    game::EntityId id = 0;
    game::Vec3 position;
    // |velocity| / max(max_speed, 0.1), at most 1.
    float load = 0.0f;
    bool dead = false;
};

// Plays the named profile once at the position when the backend knows it; the
// voice is the backend's.
void play_profile_at(audio::AudioBackend& audio, std::string_view sound,
                     const game::Vec3& position);

// The named field of the tank's effect record: registry definition name →
// its "fx" field → that record's field. Empty when any step finds nothing.
std::string object_fx_field(const Game& game, game::EntityId tank, std::string_view field);

// The same field read as a number; 0 when absent.
float tank_fx_number(const Game& game, game::EntityId tank, std::string_view field);

// The world's registered tanks in world order.
std::vector<LiveTankState> collect_live_tank_states(const Game& game);

// Sounds and effects of one world event. `local_tank` is the world id of the
// tank the local player drives; `now_ms` the host clock. Without an audio
// backend (`--no-sound`) the effects are still queued: the scene draws them.
void play_tank_event_sounds(EventSounds& sounds, Game& game, audio::AudioBackend* audio,
                            const game::WorldEvent& event, std::optional<game::EntityId> local_tank,
                            std::int64_t now_ms);

// Starts, steers and stops the engine loops after a step's events.
void update_engine_sounds(EventSounds& sounds, const Game& game, audio::AudioBackend& audio);

}  // namespace kr::engine
