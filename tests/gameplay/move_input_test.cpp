/*
 * Checks how mouse motion, turn keys, move keys and the fire trigger gather in a MoveState and
 * become one tank input per step. The setters store values as setting text or floats, and
 * build_move_input combines them, then sets the mouse steps back to "0". Fire differs: the state
 * holds a running count of presses and releases, and the caller keeps the last count seen between
 * steps.
 */
#include "gameplay/move_input.h"

#include <gtest/gtest.h>

namespace kr::gameplay {
namespace {

using shell::SettingValue;

TEST(MoveInput, MouseStepFollowsTheSensitivityCurve) {
    struct Case {
        double sensitivity;
        double fov;
        float step;
    };
    // Axis value 10; the step is 10 * fov / 90 * f, kept to six digits.
    const Case kCases[] = {
        {0.25, 90, 0.065f},   // f = 0.0065, where the pieces meet
        {1.0, 90, 0.23f},     // f = 0.023
        {0.0, 90, 0.0065f},   // f = 0.1 * 0.0065
        {0.625, 90, 0.115f},  // d = 0.5: the upper piece, 0.0115
        {0.1, 90, 0.0299f},   // (0.36 + 0.1) * 0.0065f = 0.00299000006...
        {0.25, 45, 0.0325f}, {0.25, 0, 0.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.sensitivity << " fov " << c.fov);
        MoveState state;
        mouse_yaw_input(state, "10", c.sensitivity, c.fov, 0);
        mouse_pitch_input(state, "10", c.sensitivity, c.fov, 0);
        EXPECT_EQ(move_axes(state).yaw, c.step);
        EXPECT_EQ(move_axes(state).pitch, c.step);
    }
}

TEST(MoveInput, MouseStepsAccumulateClampAndResetEachStep) {
    MoveState state;
    mouse_pitch_input(state, "10", 0.25, 90, 1);
    // The last argument set to 1 flips the sign of the pitch step.
    EXPECT_EQ(move_axes(state).pitch, -0.065f);
    mouse_pitch_input(state, "10", 0.25, 90, 0);
    // The two steps do not cancel to zero: the stored float is widened and added to a double
    // 0.065, and the tiny rest is kept when the sum is narrowed again.
    EXPECT_EQ(state.pitch_step,
              SettingValue(SettingValue::Float{static_cast<float>(-0.065f + 0.065)}));

    for (int i = 0; i < 3; ++i) {
        // The raw step is 1000 * 0.023 = 23, so the first pass already hits the 3.14 limit and
        // later passes stay there. Yaw remains positive although the last argument is 1.
        mouse_yaw_input(state, "1000", 1.0, 90, 1);
        EXPECT_EQ(state.yaw_step, SettingValue(SettingValue::Float{3.14f}));
    }
    // 3.14 - 115 lies far below the range, so the sum is clamped at the lower end.
    mouse_yaw_input(state, "-5000", 1.0, 90, 0);
    EXPECT_EQ(move_axes(state).yaw, -3.14f);

    std::int32_t last_fire = 0;
    EXPECT_EQ(build_move_input(state, false, last_fire).yaw_turn, -3.14f);
    EXPECT_EQ(state.yaw_step, SettingValue(SettingValue::Text{"0"}));
    EXPECT_EQ(state.pitch_step, SettingValue(SettingValue::Text{"0"}));

    // A text of 256 bytes or more is no previous step.
    state.yaw_step = SettingValue::Text{std::string(256, '1')};
    mouse_yaw_input(state, "10", 0.25, 90, 0);
    // Had the long text counted, the sum would have run into the clamp instead of giving the plain
    // step.
    EXPECT_EQ(move_axes(state).yaw, 0.065f);
}

TEST(MoveInput, TurnKeysStoreTheTurnSpeedSetting) {
    MoveState state;
    std::int32_t last_fire = 0;
    set_move_direction(state, BindAction::TurnLeft, "1", "0.05");
    set_move_direction(state, BindAction::PanUp, "1", "0.5");
    // A key value that is no number counts as a released key, so "0" is stored rather than the
    // speed.
    set_move_direction(state, BindAction::PanDown, "abc", "0.5");
    EXPECT_EQ(state.pan_down_speed, SettingValue(SettingValue::Text{"0"}));
    game::TankInput input = build_move_input(state, false, last_fire);
    EXPECT_EQ(input.yaw_turn, -0.05f);
    EXPECT_EQ(input.pitch_turn, -0.5f);

    // An empty speed setting is stored as it is and reads as 0 when the input is built, so the
    // held key turns nothing.
    set_move_direction(state, BindAction::TurnLeft, "1", "");
    EXPECT_EQ(state.turn_left_speed, SettingValue(SettingValue::Text{""}));
    EXPECT_EQ(build_move_input(state, false, last_fire).yaw_turn, 0.0f);
    set_move_direction(state, BindAction::TurnLeft, "0", "0.05");
    EXPECT_EQ(state.turn_left_speed, SettingValue(SettingValue::Text{"0"}));

    // Turn and mouse add up: (right + mouse) - left.
    set_move_direction(state, BindAction::TurnRight, "1", "0.25");
    mouse_yaw_input(state, "10", 0.25, 90, 0);
    // Left was released above and stores "0", so the sum is (0.25 + 0.065) - 0.
    EXPECT_EQ(build_move_input(state, false, last_fire).yaw_turn, 0.25f + 0.065f);
}

TEST(MoveInput, ThrottleAndSteeringFromTheMoveKeys) {
    struct Case {
        const char* label;
        const char* forward;
        const char* backward;
        const char* left;
        const char* right;
        bool reverse;
        float throttle;
        float steering;
    };
    // Throttle is forward minus backward, so both keys give 1 - 1 = 0. Reverse steering flips the
    // turn while driving backwards: right gives -1 instead of 1, but left when driving forwards
    // stays -1. Text that is no number reads as 0.
    const Case kCases[] = {
        {"both throttle keys", "1", "1", "", "", false, 0.0f, 0.0f},
        {"reverse steering backwards", "", "1", "", "1", true, -1.0f, -1.0f},
        {"plain steering backwards", "", "1", "", "1", false, -1.0f, 1.0f},
        {"reverse steering forwards", "1", "0", "1", "0", true, 1.0f, -1.0f},
        {"analog text", "0.5", "junk", "0", "0", false, 0.5f, 0.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        MoveState state;
        set_move_action_text(state, BindAction::MoveForward, c.forward);
        set_move_action_text(state, BindAction::MoveBackward, c.backward);
        set_move_action_text(state, BindAction::MoveLeft, c.left);
        set_move_action_text(state, BindAction::MoveRight, c.right);
        std::int32_t last_fire = 0;
        // The fields not set here keep their defaults, so comparing the whole input also catches a
        // move key that leaks into aiming or the buttons.
        game::TankInput expected;
        expected.throttle = c.throttle;
        expected.turn = c.steering;
        EXPECT_EQ(build_move_input(state, c.reverse, last_fire), expected);
    }
}

TEST(MoveInput, FireWhileHeldAndOnceForAQuickTap) {
    MoveState state;
    std::int32_t last = 0;
    // Each call is one step and writes the current count into last, so calling it twice in a row
    // may give different answers.
    auto fires = [&] { return build_move_input(state, false, last).buttons == game::kFireButton; };

    EXPECT_FALSE(fires());
    count_fire_trigger(state);  // press
    EXPECT_TRUE(fires());
    EXPECT_EQ(last, 1);
    EXPECT_TRUE(fires());       // held: odd count
    count_fire_trigger(state);  // release
    EXPECT_TRUE(fires());       // changed
    EXPECT_FALSE(fires());
    count_fire_trigger(state);
    count_fire_trigger(state);  // press and release within one step
    // The count went from 2 to 4: even, so not held, but changed since the last step, which is
    // what saves the quick tap.
    EXPECT_TRUE(fires());
    EXPECT_EQ(last, 4);
    EXPECT_FALSE(fires());

    state.fire_count = SettingValue::Text{"not a number"};
    count_fire_trigger(state);
    // An unreadable count restarts from 0, so this trigger makes it 1.
    EXPECT_EQ(state.fire_count, SettingValue(SettingValue::Float{1.0f}));
}

}  // namespace
}  // namespace kr::gameplay
