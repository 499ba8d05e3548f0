#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/data/registry.h"
#include "engine/client/client_replication.h"
#include "game/object_events.h"
#include "game/vec.h"

// The client shows the server's world a little in the past: a display clock
// trails the newest snapshot by the interpolation delay, and the server's
// object events wait for their step on that clock. Once per host tick the
// clock steps, the due events are applied to the client's world, announced
// tanks and flags whose tracks have come due are made, and the object the
// player controls is looked up. Tank and flag poses are set afterwards, by
// the interpolation of the game step.
namespace kr::engine {

struct ClientPart;
struct ConsoleLog;
struct DataPart;
struct WorldPart;

// How many tanks, flags and map objects of its own a server can make a
// client hold, and how many of its events can wait for their step; what goes
// beyond is refused with one console line.
inline constexpr std::size_t kReplicatedObjectLimit = 4096;
// The projectile tables are emptied when they reach this many entries.
inline constexpr std::size_t kProjectileTableLimit = 4097;

// Takes one object event from the server: a shot of the predicted tank that
// the prediction already shows is paired with that projectile; any other
// event is queued for its step. An event for a later step than the display
// clock's is refused once kReplicatedObjectLimit events wait; the first one
// refused is named in the log once.
void match_predicted_shot(ConsoleLog& console, ClientReplication& replication, std::uint32_t tick,
                          game::NetObjectEvent event);

// The local projectile of the predicted shot with that shot number nearest
// to the position, taken off the list of unconfirmed shots and counted; none
// when the prediction made no such shot.
std::optional<std::uint32_t> confirm_predicted_shot(PredictionState& prediction,
                                                    std::uint32_t shot_number,
                                                    const game::Vec3& position);

// Moves the events whose step the display clock has reached out of the
// queue, in queue order; the others keep theirs.
std::vector<PendingEvent> take_due_events(std::vector<PendingEvent>& pending, double display_clock);

// One host tick of the display clock: one step towards the newest snapshot's
// tick less the delay, up to 5 % faster or slower, or a jump when it is more
// than 10 steps off. Stays stopped until a snapshot has come.
void step_display_clock(ClientReplication& replication);

// The definition name a "#" hash text stands for (empty when no definition
// has that hash); any other text as it is.
std::string resolve_def_name(ClientReplication& replication, const assets::DefRegistry& defs,
                             std::string_view name);

// The client's replication step of one host tick, before the game step.
// Does nothing without a client session; without a world only the clock
// runs and the events wait. True when the tank the player controls has come
// for the first time in the session: the caller then starts the target
// practice (start_target_practice).
[[nodiscard]] bool apply_snapshots(ClientPart& client, WorldPart& world, const DataPart& data,
                                   ConsoleLog& log);

}  // namespace kr::engine
