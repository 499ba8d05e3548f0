#pragma once

#include <optional>

#include "engine/world/chase_camera.h"
#include "engine/world/game.h"
#include "game/vec.h"
#include "game/world.h"
#include "gameplay/move_input.h"

namespace kr::shell {
struct Vars;
}  // namespace kr::shell

// The local player's controls become the own tank's input once per game
// step. With aim mode on, the mouse turns a free camera and the turret
// follows the point under its crosshair with a ballistic pitch; the hull
// turns by itself when the turret reaches its yaw limit (auto turn), and
// steering reverses while driving backward (reverse steering). A client of
// another machine's server paces the input to its server; every other role
// stores it in the tank.
namespace kr::engine {

struct ClientPart;
struct LocalLink;

// Where the aim camera's crosshair puts the turret: the point it looks at,
// the turret's yaw and the gun's pitch as fractions -1..1 of their ranges,
// and the hull turn (-1, 0 or 1) when the point lies beyond the yaw range.
struct CameraAim {
    bool valid = false;
    game::Vec3 aim_point;
    float yaw_command = 0.0f;
    float pitch_command = 0.0f;
    float turn = 0.0f;
};

// The mouse steps turn the aim camera and are used up: yaw wrapped into -pi
// up to pi, pitch held to -0.6..1.45. Nothing while both steps are 0. The
// game step does this once a step and the window's frame step every frame.
void turn_aim_camera(AimCamera& camera, gameplay::MoveState& move);

// Starts, keeps or stops the aim camera: it runs while aim mode is on and the
// local tank lives and is not driven by its AI, and starts (again) looking
// along the turret whenever the local tank changes.
void update_aim_camera(Game& game, bool aim_mode, std::optional<game::EntityId> local_tank);

// The turret and gun commands that point the tank's weapon at what the
// camera looks at, up to 500 m ahead (the tank itself is seen through). A
// lobbing weapon aims by the world's lob solve; a direct-fire one (or none)
// by a bisection of the gun pitch on the shot's height at the point. Invalid
// without the tank.
CameraAim solve_camera_aim(const Game& game, game::EntityId tank, const CameraTransform& pose);

// The local input of one game step (the game is out of the host's slot
// meanwhile): finds the local tank, updates the aim camera, builds the input
// from the move state, aims the turret where the aim camera looks, fills the
// LocalView, and stores the input in the tank, or on a client of another
// machine's server paces it to the server, every step, still ones too.
// The settings give the aim mode, the reverse steering and the auto-turn.
void run_local_input(ClientPart& client, const LocalLink& link, const shell::Vars& vars,
                     Game& game);

}  // namespace kr::engine
