#pragma once

#include <cstdint>
#include <string_view>

#include "game/world.h"
#include "gameplay/key_binds.h"
#include "shell/vars.h"

// The local tank's control from the movement and aim actions: each action
// leaves a value in MoveState the way the earlier game's scripts kept them in
// variables, and once per game step the values become the tank's input.
namespace kr::gameplay {

// Every field starts as the empty text, which reads as 0.
struct MoveState {
    shell::SettingValue move_left;
    shell::SettingValue move_right;
    shell::SettingValue move_forward;
    shell::SettingValue move_backward;
    shell::SettingValue turn_right_speed;
    shell::SettingValue turn_left_speed;
    shell::SettingValue pan_down_speed;
    shell::SettingValue pan_up_speed;
    // Mouse steps, accumulated until the game step takes them.
    shell::SettingValue yaw_step;
    shell::SettingValue pitch_step;
    // Presses and releases of the fire button, counted.
    shell::SettingValue fire_count;
    bool operator==(const MoveState&) const = default;
};

struct MoveAxes {
    float yaw = 0.0f;
    float pitch = 0.0f;
};

// MoveLeft, MoveRight, MoveForward, MoveBackward: the value text is kept.
void set_move_action_text(MoveState& state, BindAction action, std::string_view value);
// TurnLeft, TurnRight, PanUp, PanDown: the turn speed text while the value is
// not 0, else "0".
void set_move_direction(MoveState& state, BindAction action, std::string_view value,
                        std::string_view turn_speed);
// One mouse step: the value scaled by the sensitivity curve and the field of
// view, added to the accumulated step and clamped to +-3.14.
void mouse_yaw_input(MoveState& state, std::string_view value, double sensitivity, double fov,
                     double invert);
// As the yaw step; a non-zero invert subtracts the step instead.
void mouse_pitch_input(MoveState& state, std::string_view value, double sensitivity, double fov,
                       double invert);
// A press and a release each count once.
void count_fire_trigger(MoveState& state);

MoveAxes move_axes(const MoveState& state);
void reset_move_axes(MoveState& state);

// The tank input of one game step; consumes the mouse steps. The fire button
// fires while held (an odd count) and for a press and release between two
// steps (a changed count).
game::TankInput build_move_input(MoveState& state, bool reverse_steering,
                                 std::int32_t& last_fire_count);

}  // namespace kr::gameplay
