/*
 * Runs one frame of the form for hosting a game. The form is moved out of the menu state, or taken
 * from the host's saved game, or built from defaults; the widgets edit it and it is stored back
 * near the end, so a return in between would lose the edits. Typed text is applied before the
 * fields are drawn, while losing focus by a click is settled after them because it needs their
 * rectangles. The mode is stepped before the team controls are chosen, so a new mode takes effect
 * in the same frame. Hosting answers a copy of the form; going back only pops the screen.
 */
#include "menu/screens/host_tab.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "menu/buttons.h"
#include "menu/screens/custom.h"
#include "menu/screens/form_controls.h"
#include "menu/screens/host_cards.h"
#include "menu/screens/selectors.h"
#include "menu/theme.h"
#include "platform/ports.h"
#include "ron/reader.h"

namespace kr::menu {

namespace {

// The left column, from the content's top-left corner.
constexpr float kPlateWidth = 400.0f;
constexpr float kPlateCut = 12.0f;
constexpr float kColumnLeft = 26.0f;
constexpr float kColumnRight = 374.0f;
constexpr float kFieldGap = 16.0f;
constexpr float kLabelSize = 20.0f;
constexpr float kRowLabelSize = 22.0f;
constexpr float kStepperLeft = 90.0f;

constexpr std::size_t kNameLimit = 24;
constexpr std::size_t kPasswordLimit = 16;

// The right-hand side, from the content's left edge.
constexpr float kListLeft = 418.0f;
constexpr float kSwitchRight = 718.0f;
constexpr float kSwitchHeight = 34.0f;
constexpr float kListTop = 44.0f;
constexpr float kListBottom = 50.0f;
// These three match the tick row above the bot cards, so the row stays in place when the list is
// switched between maps and bots.
constexpr float kTickRight = 40.0f;
constexpr float kTickTop = 2.0f;
constexpr float kTickBottom = 32.0f;
// The "You" row, from the content's bottom.
constexpr float kYouLabelRise = 21.0f;
constexpr float kTankLeft = 478.0f;
constexpr float kTankRight = 718.0f;
constexpr float kTeamLeft = 736.0f;
constexpr float kYouTop = 40.0f;
constexpr float kYouBottom = 2.0f;

// The bottom row, from the canvas's bottom-left and bottom-right corners.
constexpr Rect kBack{40.0f, -76.0f, 240.0f, -22.0f};
constexpr Rect kHost{-260.0f, -76.0f, -40.0f, -22.0f};
constexpr float kButtonTextSize = 26.0f;

// Ports below 1024 are the system range, which many platforms keep for privileged programs.
constexpr std::uint16_t kMinPort = 1024;
constexpr std::uint16_t kMaxPort = 65535;
constexpr std::uint32_t kMinPlayers = 2;
constexpr std::uint32_t kMaxPlayers = 64;

constexpr std::uint32_t kFirstPlayers = 16;
constexpr std::uint32_t kFirstMinutes = 15;

// White space alone counts as blank, both for the server's name and for the list of master
// servers.
bool blank(std::string_view text) {
    return ron::trim_white_space(text).empty();
}

bool inside(const Rect& r, Point p) {
    return p.x >= r.x0 && p.x <= r.x1 && p.y >= r.y0 && p.y <= r.y1;
}

// Adds in 64 bits before clamping, so an unsigned value cannot wrap: port 65535 plus 1 becomes
// 65536 and is cut back to 65535. A value that was out of range to begin with is pulled into it by
// its first step. low must not exceed high.
template <class T>
T stepped(T value, int step, T low, T high) {
    const std::int64_t next = static_cast<std::int64_t>(value) + step;
    return static_cast<T>(std::clamp<std::int64_t>(next, low, high));
}

// Typed text goes to the focused field; Tab and Escape leave it, and the
// frame must not take that Escape as a way out of the screen.
void type_into_field(MenuCanvas& canvas, MenuState& state, HostGame& form) {
    // A dialog over the screen owns the keys, and a focus on some other field is not this tab's to
    // handle.
    if (canvas.covered || (state.browser_focus != OnlineField::ServerName &&
                           state.browser_focus != OnlineField::Password)) {
        return;
    }
    TypedKeys keys;
    if (state.browser_focus == OnlineField::ServerName) {
        apply_typed_text(canvas, form.name, kNameLimit, keys);
    } else {
        apply_typed_text(canvas, form.password, kPasswordLimit, keys);
    }
    // Tab only drops the focus here; it does not move on to the next field.
    if (keys.tab || keys.escape) {
        state.browser_focus = OnlineField::None;
        state.key_taken = true;
    }
}

// Handed back by left_column so that host_tab can test a click against the same rectangles that
// were drawn in this frame.
struct FieldRects {
    Rect name;
    Rect password;
};

// The server's own settings; answers the two text fields' rectangles.
FieldRects left_column(MenuCanvas& canvas, MenuState& state, MenuHost& host, HostGame& form,
                       const std::vector<GameModeRow>& modes, const Rect& c) {
    button_face(canvas, {c.x0, c.y0, c.x0 + kPlateWidth, c.y1}, ButtonKind::Normal, false, false,
                true, kPlateCut);
    const float l = c.x0 + kColumnLeft;
    const float r = c.x0 + kColumnRight;
    const float t = c.y0;
    // Password and port share a line: the column is 374 - 26 = 348 wide, so each half gets (348 -
    // 16) / 2 = 166.
    const float h = (r - l - kFieldGap) / 2.0f;
    const FieldRects fields{{l, t + 44.0f, r, t + 84.0f}, {l, t + 118.0f, l + h, t + 158.0f}};

    field_label(canvas, l, t + 20.0f, "Server name", kLabelSize, kThemeTextSecondary, kLeftTop);
    if (entry_field(canvas, "sname", fields.name, form.name, "server name",
                    state.browser_focus == OnlineField::ServerName, false)) {
        // The field was drawn with the focus it had before the click, so the new focus shows from
        // the next frame.
        state.browser_focus = OnlineField::ServerName;
    }
    field_label(canvas, l, t + 94.0f, "Password", kLabelSize, kThemeTextSecondary, kLeftTop);
    field_label(canvas, l + h + kFieldGap, t + 94.0f, "Port", kLabelSize, kThemeTextSecondary,
                kLeftTop);
    if (entry_field(canvas, "spw", fields.password, form.password, "none",
                    state.browser_focus == OnlineField::Password, true)) {
        state.browser_focus = OnlineField::Password;
    }
    const int port_step = value_stepper(
        canvas, "hport", {l + h + kFieldGap, t + 119.0f, l + 2.0f * h + kFieldGap, t + 157.0f},
        std::to_string(form.port));
    if (port_step != 0) {
        form.port = stepped<std::uint16_t>(form.port, port_step, kMinPort, kMaxPort);
    }

    // Draws the label and answers the 34 high rectangle for the control beside it, so calling it
    // as an argument also paints. The middles are 42 apart: "Mode" at 195 spans 178 to 212 and
    // "Round" at 237 starts at 220, 8 lower.
    const auto row = [&](float middle, std::string_view label) {
        field_label(canvas, l, t + middle, label, kRowLabelSize, kThemeTextSecondary, kLeftCentre);
        return Rect{l + kStepperLeft, t + middle - 17.0f, r, t + middle + 17.0f};
    };
    game_mode_stepper(canvas, "hmode", row(195.0f, "Mode"), modes, form.game.mode);
    round_minutes_stepper(canvas, "hminutes", row(237.0f, "Round"), form.game.minutes);
    const int players_step = value_stepper(canvas, "hmax", row(279.0f, "Players"),
                                           std::to_string(form.max_players) + " max");
    if (players_step != 0) {
        form.max_players =
            stepped<std::uint32_t>(form.max_players, players_step, kMinPlayers, kMaxPlayers);
    }
    // Works through the host and is not given the form, unlike the rows above it.
    health_floor_row(canvas, host, "hhealth", row(321.0f, "Health"));

    tick_row(canvas, "portmap", {l, t + 346.0f, r, t + 374.0f}, "Forward the port on the router",
             form.port_mapping, true);
    // Without a master server nobody could find the game listed.
    const bool masters = !blank(host.master_servers());
    // With no master server only the label and the last flag differ; the form's own choice is not
    // reset here.
    tick_row(canvas, "public", {l, t + 378.0f, r, t + 406.0f},
             masters ? "List online" : "List online (set a master in Join)", form.public_server,
             masters);
    return fields;
}

// The map rotation with its Random order row.
void maps_list(MenuCanvas& canvas, MenuHost& host, HostGame& form, const Rect& c,
               const Rect& area) {
    // An empty rotation is seeded with the chosen map, because front() below needs at least one
    // entry. rotation_choice_list must likewise leave at least one.
    if (form.rotation.empty()) {
        form.rotation.push_back(form.game.mission);
    }
    rotation_choice_list(canvas, "hmaps", area, host.mission_list(), form.rotation);
    // The first map of the rotation is the one the game starts with, so the two are brought
    // together after each edit of the list.
    form.game.mission = form.rotation.front();
    constexpr std::string_view kRandom = "Random order";
    const float w = measure_text(canvas, kRandom, kLabelSize);
    // An order only matters from two maps on, so the row is disabled below that.
    tick_row(canvas, "hrandom", {c.x1 - w - kTickRight, c.y0 + kTickTop, c.x1, c.y0 + kTickBottom},
             kRandom, form.rotation_random, form.rotation.size() >= 2);
}

}  // namespace

HostGame default_host_form(MenuHost& host) {
    const std::vector<MissionRow> maps = host.mission_list();
    HostGame form;
    form.game.mission = maps.empty() ? std::string() : maps.front().path;
    form.game.bots = default_bot_setups(host.bot_roster(), bot_tank_choices(host.tank_choices()));
    form.game.player_tank = host.player_tank();
    form.game.mode = 0;
    form.game.minutes = kFirstMinutes;
    form.game.replace_bots = host.replace_bots();
    form.game.player_team = TeamChoice::Auto;
    const std::optional<std::string> player = host.current_player();
    // With a current player called Ann the name is "Ann's game".
    form.name = player ? *player + "'s game" : std::string("Korvel server");
    form.max_players = kFirstPlayers;
    form.password.clear();
    form.port = platform::kDefaultGamePort;
    form.port_mapping = true;
    form.public_server = true;
    // Holds one entry even when the host lists no maps; that entry is then an empty path.
    form.rotation = {form.game.mission};
    form.rotation_random = false;
    return form;
}

std::optional<MenuAction> host_tab(MenuCanvas& canvas, MenuState& state, MenuHost& host,
                                   const Rect& content) {
    std::optional<HostGame> saved = std::move(state.host_form);
    // Moving out of an optional leaves it engaged with a moved-from form, so it is reset
    // explicitly. Until the form is stored back the state holds none.
    state.host_form.reset();
    if (!saved) {
        saved = host.saved_host_game();
    }
    HostGame form = saved ? std::move(*saved) : default_host_form(host);
    const Rect& c = content;

    const std::vector<TankChoice> tanks = host.tank_choices();
    const std::vector<GameModeRow> modes = host.game_modes();
    // Comes before the drawing, so that the fields show the new text in this frame and the Host
    // button judges the new name.
    type_into_field(canvas, state, form);
    const FieldRects fields = left_column(canvas, state, host, form, modes, c);

    const std::uint64_t limit = host.bot_limit();
    const std::vector<std::string> roster = host.bot_roster();
    const std::optional<std::size_t> mode_row = game_mode_row(modes, form.game.mode);
    // A mode that is not among the host's rows counts as one without teams.
    const bool teams = mode_row && modes[*mode_row].teams;

    // An empty rotation is shown as 1, since maps_list would fill it with the current map. The
    // counts are taken before the lists run, so an edit in this frame shows in the next, for
    // example "Bots  3/8" turning to 4/8.
    const std::vector<std::string> choices{
        "Maps  " + std::to_string(form.rotation.empty() ? 1 : form.rotation.size()),
        "Bots  " + std::to_string(form.game.bots.size()) + "/" + std::to_string(limit)};
    if (const auto picked = option_row(
            canvas, "hlist", {c.x0 + kListLeft, c.y0, c.x0 + kSwitchRight, c.y0 + kSwitchHeight},
            choices, state.host_list_tab == HostList::Bots ? 1 : 0)) {
        state.host_list_tab = *picked == 1 ? HostList::Bots : HostList::Maps;
    }
    const Rect area{c.x0 + kListLeft, c.y0 + kListTop, c.x1, c.y1 - kListBottom};
    // Only the visible list runs; while the bots are shown, rotation and mission are left as they
    // are.
    if (state.host_list_tab == HostList::Bots) {
        host_bot_cards(canvas, c, area, form.game.bots, form.game.replace_bots,
                       bot_tank_choices(tanks), roster, limit, teams);
    } else {
        maps_list(canvas, host, form, c, area);
    }

    field_label(canvas, c.x0 + kListLeft, c.y1 - kYouLabelRise, "You", kRowLabelSize,
                kThemeTextSecondary, kLeftCentre);
    player_tank_stepper(canvas, "htank",
                        {c.x0 + kTankLeft, c.y1 - kYouTop, c.x0 + kTankRight, c.y1 - kYouBottom},
                        tanks, form.game.player_tank);
    // Without teams the row is hidden but the chosen team is kept, ready for a later mode that has
    // them.
    if (teams) {
        team_choice_row(canvas, "hteam",
                        {c.x0 + kTeamLeft, c.y1 - kYouTop, c.x1, c.y1 - kYouBottom},
                        form.game.player_team);
    }

    // Repeated every frame, because the list may just have dropped to one map or the form may have
    // been loaded that way.
    if (form.rotation.size() < 2) {
        form.rotation_random = false;
    }

    // A click anywhere but on a text field takes the focus from it.
    if (state.browser_focus != OnlineField::None && canvas.ui.button_released()) {
        // A release without a pointer position counts as outside the fields. A click on a field
        // keeps the focus that left_column has just given it.
        const std::optional<Point>& p = canvas.ui.input().pointer;
        if (!p || (!inside(fields.name, *p) && !inside(fields.password, *p))) {
            state.browser_focus = OnlineField::None;
        }
    }

    const Rect back{canvas.canvas.x0 + kBack.x0, canvas.canvas.y1 + kBack.y0,
                    canvas.canvas.x0 + kBack.x1, canvas.canvas.y1 + kBack.y1};
    const bool back_clicked =
        menu_button(canvas, "back", back, "Back", ButtonFlags{}, kButtonTextSize).clicked;
    const bool named = !blank(form.name);
    const Rect host_rect{canvas.canvas.x1 + kHost.x0, canvas.canvas.y1 + kHost.y0,
                         canvas.canvas.x1 + kHost.x1, canvas.canvas.y1 + kHost.y1};
    const bool host_clicked =
        menu_button(canvas, "host", host_rect, "Host",
                    ButtonFlags{.primary = true, .enabled = named}, kButtonTextSize)
            .clicked;

    std::optional<MenuAction> action;
    // The name and the covering dialog are checked here again, so the action does not depend on
    // the button's own handling of a disabled state.
    if (host_clicked && named && !canvas.covered) {
        // Copied, not moved, because the same form goes back into the state next.
        action = Host{form};
    }
    // Stored before the pop, so that leaving the screen does not drop the edits.
    state.host_form = std::move(form);
    if (back_clicked) {
        pop_screen(state);
    }
    return action;
}

}  // namespace kr::menu
