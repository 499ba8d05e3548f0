#pragma once

#include <optional>

#include "engine/world/game.h"
#include "game/vec.h"
#include "gameplay/object_registry.h"

// The camera of the running game behind the local player's tank. In chase
// mode it hangs behind and above the tank and follows the tank's axes with
// exponential smoothing; in aim mode the mouse turns it: it stays behind the
// tank along the aim yaw, orbits a point above the tank as the aim pitch
// changes, and keeps the tank inside the lower edge of the view. The values
// come from the tank camera definition that the tank's definition names.
namespace kr::engine {

// Distances in metres, the field of view in degrees; each smoothing value is
// the fraction of the previous camera state left after 100 ms.
struct CameraValues {
    float cam_focus_dist = 10.1f;
    float cam_focus_up_dist = 0.9f;
    float cam_backup_dist = 6.2f;
    float cam_float_height = 6.22f;
    float cam_smooth = 0.33f;
    float cam_smooth_turn = 0.77f;
    float cam_smooth_up = 0.75f;
    float cam_fov = 90.0f;
    // The world's floor height.
    float floor = 0.0f;
};

// An affine camera transform as its columns: the right, forward and up axes,
// then the position. World z is up; yaw 0 looks along +y.
struct CameraTransform {
    game::Vec3 right;
    game::Vec3 forward;
    game::Vec3 up;
    game::Vec3 position;
};

// The camera values of the tank with that world handle: the defaults, each
// replaced by a present, non-empty value of the camera record its definition's
// "camera" names (read leniently, text that is no number giving 0).
CameraValues camera_settings(const Game& game, game::EntityId tank);

// The camera of one frame (`now_ms` its time, `alpha` how far it lies between
// the last two steps) behind the tank of the local player's object, in aim
// mode when `aim` is set and the game's aim camera is active for that tank.
// Keeps the tank's smoothing state in the game and writes the aim pitch back
// after keeping the tank in view. None without such a tank.
std::optional<CameraTransform> update_chase_camera(Game& game, bool aim,
                                                   gameplay::ObjectId local_object, double now_ms,
                                                   float alpha);

// The aim-mode camera of one game step at the tank's current position with
// the game's aim yaw and pitch, unsmoothed; changes nothing. None without
// such a tank.
std::optional<CameraTransform> chase_camera_pose(const Game& game, game::EntityId tank);

}  // namespace kr::engine
