/*
 * Collects key and mouse actions in a MoveState and turns them into one TankInput per game step.
 * The setters overwrite a field with text, while the mouse functions add to the yaw and pitch
 * steps through add_mouse_step. build_move_input reads all fields, clears the two mouse steps and
 * leaves the key fields standing, so a held key acts again on the next step. Fire presses travel
 * as a running count that is compared with the one the caller kept from the step before.
 */
#include "gameplay/move_input.h"

#include <string>
#include <variant>

#include "gameplay/script_text.h"
#include "platform/decimal_text.h"

namespace kr::gameplay {
namespace {

using shell::SettingValue;

// Goes through the text form, so a field reads the same way whether it holds text or a number.
float read_number(const SettingValue& value) {
    return static_cast<float>(
        platform::parse_number_lenient(shell::setting_value_to_string(value)));
}

std::int32_t read_integer(const SettingValue& value) {
    return parse_int_text(shell::setting_value_to_string(value));
}

SettingValue text_value(std::string_view text) {
    return SettingValue::Text{std::string(text)};
}

// The previous step as the scripts read a variable: a long text reads as 0.
float old_step(const SettingValue& value) {
    if (const auto* i = std::get_if<shell::IntForm>(&value.v)) {
        return static_cast<float>(i->value);
    }
    if (const auto* f = std::get_if<shell::FloatForm>(&value.v)) {
        return f->value;
    }
    // The path of the first mouse step after reset_move_axes, which stores the text "0"; later
    // steps find the float that add_mouse_step left.
    const std::string& text = std::get<shell::TextForm>(value.v).value;
    return platform::parse_f32_text(text);
}

double sensitivity_factor(double s) {
    // The curve's base is the 32-bit value of 0.0065.
    const double base = static_cast<double>(0.0065f);
    if (s < 0.25) {
        return (s * 0.9 * 4 + 0.1) * base;
    }
    const double d = (s - 0.25) / 0.75;
    const double f = d < 0.5 ? d * 0.01 + 0.0065 : d * 0.023;
    return static_cast<float>(f);
}

// With value 10, sensitivity 0.25 and fov 90 the step is 10 * 1 * 0.0065 = 0.065; a fov of 45
// halves it, so a narrower view aims more finely.
void add_mouse_step(SettingValue& field, std::string_view value, double sensitivity, double fov,
                    bool subtract) {
    const double f = sensitivity_factor(sensitivity);
    const double v = platform::parse_f32_text(value);
    double step = v * (fov / 90) * f;
    // The scripts passed the step on as text, so it keeps six digits.
    step = platform::parse_number_lenient(platform::format_f64(step));
    const double old = old_step(field);
    float next = static_cast<float>(subtract ? old - step : old + step);
    // Clamped at each mouse step, not when the sum is read: 3.1 plus 0.065 is kept as 3.14 and the
    // excess is dropped, so a movement the other way takes effect at once.
    if (static_cast<double>(next) < -3.14) {
        next = -3.14f;
    } else if (static_cast<double>(next) > 3.14) {
        next = 3.14f;
    }
    field = SettingValue::Float{next};
}

// Gives null for an action that has no field here. Both setters dereference the result unchecked,
// so each action their filters let through needs a case in this switch.
SettingValue* move_field(MoveState& state, BindAction action) {
    switch (action) {
        case BindAction::MoveLeft:
            return &state.move_left;
        case BindAction::MoveRight:
            return &state.move_right;
        case BindAction::MoveForward:
            return &state.move_forward;
        case BindAction::MoveBackward:
            return &state.move_backward;
        case BindAction::TurnLeft:
            return &state.turn_left_speed;
        case BindAction::TurnRight:
            return &state.turn_right_speed;
        case BindAction::PanUp:
            return &state.pan_up_speed;
        case BindAction::PanDown:
            return &state.pan_down_speed;
        default:
            return nullptr;
    }
}

}  // namespace

void set_move_action_text(MoveState& state, BindAction action, std::string_view value) {
    if (action != BindAction::MoveLeft && action != BindAction::MoveRight &&
        action != BindAction::MoveForward && action != BindAction::MoveBackward) {
        return;
    }
    *move_field(state, action) = text_value(value);
}

void set_move_direction(MoveState& state, BindAction action, std::string_view value,
                        std::string_view turn_speed) {
    if (action != BindAction::TurnLeft && action != BindAction::TurnRight &&
        action != BindAction::PanUp && action != BindAction::PanDown) {
        return;
    }
    // A value that is not a number compares unequal to 0 and turns too.
    const bool turning = platform::parse_f32_text(value) != 0.0f;
    *move_field(state, action) = text_value(turning ? turn_speed : "0");
}

void mouse_yaw_input(MoveState& state, std::string_view value, double sensitivity, double fov,
                     double /*invert*/) {
    add_mouse_step(state.yaw_step, value, sensitivity, fov, false);
}

void mouse_pitch_input(MoveState& state, std::string_view value, double sensitivity, double fov,
                       double invert) {
    add_mouse_step(state.pitch_step, value, sensitivity, fov, invert != 0);
}

void count_fire_trigger(MoveState& state) {
    // Starting from the empty text the first press gives 1 and its release 2, so an odd count
    // means the button is down. A call missed or made twice would invert that meaning.
    state.fire_count = SettingValue::Float{static_cast<float>(read_integer(state.fire_count) + 1)};
}

MoveAxes move_axes(const MoveState& state) {
    return MoveAxes{read_number(state.yaw_step), read_number(state.pitch_step)};
}

void reset_move_axes(MoveState& state) {
    state.yaw_step = text_value("0");
    state.pitch_step = text_value("0");
}

game::TankInput build_move_input(MoveState& state, bool reverse_steering,
                                 std::int32_t& last_fire_count) {
    const float left = read_number(state.move_left);
    const float right = read_number(state.move_right);
    const float forward = read_number(state.move_forward);
    const float backward = read_number(state.move_backward);
    const float yaw_step = read_number(state.yaw_step);
    const float turn_right = read_number(state.turn_right_speed);
    const float turn_left = read_number(state.turn_left_speed);
    const float pitch_step = read_number(state.pitch_step);
    const float pan_down = read_number(state.pan_down_speed);
    const float pan_up = read_number(state.pan_up_speed);
    // Has to follow the reads of yaw_step and pitch_step above; clearing first would lose the
    // mouse movement of this step, and not clearing would apply it again in the next.
    reset_move_axes(state);
    const std::int32_t count = read_integer(state.fire_count);

    // Opposite keys cancel out: forward 1 and backward 1 give 0, which also keeps the steering
    // from being reversed below.
    const float throttle = forward - backward;
    float steering = right - left;
    if (reverse_steering && throttle < 0) {
        steering = -steering;
    }
    // With a last count of 4, a press makes it 5 and fires, and holding stays at 5, odd, and fires
    // on. The release makes it 6, which differs from 5 and fires in that step too; the next step
    // sees 6 again and stops. A press and release between two steps go from 4 to 6 and still fire
    // once.
    const bool fire = count != last_fire_count || count % 2 != 0;
    last_fire_count = count;

    game::TankInput input;
    input.turn = steering;
    input.throttle = throttle;
    // Keys and mouse add up here without a further clamp; positive values turn right, and in the
    // next line pan down.
    input.yaw_turn = (turn_right + yaw_step) - turn_left;
    input.pitch_turn = (pan_down + pitch_step) - pan_up;
    input.buttons = fire ? game::kFireButton : 0;
    return input;
}

}  // namespace kr::gameplay
