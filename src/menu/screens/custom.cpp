/*
 * Draws the custom game screen and applies the player's input to one CustomGame record. On each
 * call custom_game_screen takes the record out of the menu state, or builds a first one from the
 * host's lists, hands it to the map list, options panel and bot rows to edit in place, and stores
 * it back at the end. The controls run from left to right because later ones use what earlier ones
 * changed: the map click picks the picture, and the mode decides whether teams are shown. The
 * steppers share small functions that do the wrapping and clamping without drawing.
 */
#include "menu/screens/custom.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "menu/buttons.h"
#include "menu/panels.h"
#include "menu/screens/form_controls.h"
#include "menu/screens/selectors.h"
#include "menu/theme.h"

namespace kr::menu {

namespace {

// Offsets from the canvas's top-left corner.
constexpr Point kMapHeading{40.0f, 126.0f};
// The three columns share the bottom edge at 626 and leave 20 between them; the picture and
// options boxes split the middle one.
constexpr Rect kMapList{40.0f, 156.0f, 420.0f, 626.0f};
constexpr Point kNameHeading{440.0f, 126.0f};
constexpr Rect kPictureBox{440.0f, 156.0f, 840.0f, 356.0f};
constexpr Rect kOptions{440.0f, 366.0f, 840.0f, 626.0f};
constexpr float kOptionsInset = 16.0f;
constexpr Rect kBotList{860.0f, 156.0f, 1240.0f, 626.0f};
// The bottom row, from the canvas's bottom-left and bottom-right corners.
constexpr Rect kBack{40.0f, -76.0f, 240.0f, -22.0f};
// Negative values count back from the far edges. On a 1280 x 720 canvas this is x 1020 to 1240 and
// y 644 to 698.
constexpr Rect kLaunch{-260.0f, -76.0f, -40.0f, -22.0f};
constexpr float kButtonTextSize = 26.0f;

constexpr float kPictureInset = 7.0f;
constexpr Rgba kUntinted{255, 255, 255, 255};
constexpr float kNoPictureNameSize = 30.0f;
constexpr float kNoPictureNameAbove = 14.0f;
constexpr float kNoPictureSize = 20.0f;
constexpr float kNoPictureBelow = 20.0f;
constexpr float kWorldLeft = 12.0f;
constexpr float kWorldAbove = 8.0f;
constexpr float kWorldSize = 20.0f;

constexpr std::size_t kOptionRows = 5;
constexpr float kControlLeft = 100.0f;
constexpr float kControlHeight = 40.0f;
constexpr float kLabelSize = 24.0f;

constexpr float kNoticeSize = 22.0f;

constexpr std::uint32_t kFirstMinutes = 15;
constexpr std::uint32_t kMinMinutes = 1;
constexpr std::uint32_t kMaxMinutes = 60;
constexpr std::uint32_t kFineMinutes = 10;
constexpr std::uint32_t kCoarseStep = 5;

Rect shrunk(const Rect& r, float by) {
    return {r.x0 + by, r.y0 + by, r.x1 - by, r.y1 - by};
}

CustomGame first_record(MenuHost& host, const std::vector<MissionRow>& maps,
                        const std::vector<GameModeRow>& modes,
                        const std::vector<std::string>& roster,
                        const std::vector<TankChoice>& bot_tanks) {
    CustomGame game;
    // An empty map list leaves an empty path and an empty mode list leaves mode 0, so the screen
    // can still be drawn.
    game.mission = maps.empty() ? std::string() : maps.front().path;
    game.mode = modes.empty() ? 0 : modes.front().mode;
    game.bots = default_bot_setups(roster, bot_tanks);
    game.player_tank = host.player_tank();
    game.player_team = TeamChoice::Auto;
    game.minutes = kFirstMinutes;
    game.replace_bots = host.replace_bots();
    return game;
}

// The picture box: the host's preview cropped to the box, else the
// catalog picture at its natural size with the world under it.
void picture_box(MenuCanvas& canvas, MenuHost& host, const CustomGame& game,
                 const MissionRow* selected, const Rect& box) {
    const float ppp = canvas.ui.pixels_per_point();
    // The preview is requested in physical pixels, so that its resolution follows the display
    // scale: a box 400 points wide at 1.5 pixels per point asks for 600.
    const PixelSize size{physical_pixels(box.width(), ppp), physical_pixels(box.height(), ppp)};
    const TextureHandle preview = host.mission_preview(game.mission, size);
    if (preview) {
        // The aspect passed is the outer box's, the one the preview was requested in, while the
        // cell shows it inside the inset. The slight difference is cropped instead of stretched.
        // This path returns before the world label.
        map_picture_cell(canvas, preview.get(), box, box.width() / box.height());
        return;
    }
    const Rect inner = shrunk(box, kPictureInset);
    const float cx = (inner.x0 + inner.x1) * 0.5f;
    const float cy = (inner.y0 + inner.y1) * 0.5f;
    // Drawn even without a selected map, which leaves an empty frame.
    chamfered_frame(canvas, inner);
    if (selected != nullptr) {
        const TextureHandle picture =
            host.ui_image(canvas.painter, image_key::Mission{selected->id});
        if (picture) {
            const float tw = static_cast<float>(picture->width) / ppp;
            const float th = static_cast<float>(picture->height) / ppp;
            // fitted_texture_at takes a top-left corner, so half the shown size is subtracted from
            // the centre. The size is capped at the inner box, since a larger picture is scaled
            // down to it.
            fitted_texture_at(canvas, *picture, cx - std::min(inner.width(), tw) * 0.5f,
                              cy - std::min(inner.height(), th) * 0.5f, inner.width(),
                              inner.height());
        } else {
            field_label(canvas, cx, cy - kNoPictureNameAbove, selected->name, kNoPictureNameSize,
                        kThemeTextDim, kCentre);
            field_label(canvas, cx, cy + kNoPictureBelow, "no picture", kNoPictureSize,
                        kThemeTextDim, kCentre);
        }
    }
    sunken_edge(canvas, inner);
    if (selected != nullptr) {
        field_label(canvas, inner.x0 + kWorldLeft, inner.y1 - kWorldAbove,
                    selected->world + " world", kWorldSize, world_colour(selected->world),
                    kLeftBottom);
    }
}

// The options panel; answers the chosen mode's teams flag.
bool options_panel(MenuCanvas& canvas, MenuHost& host, CustomGame& game,
                   const std::vector<GameModeRow>& modes, const std::vector<TankChoice>& tanks,
                   const Rect& panel) {
    const Rect c = chamfered_panel(canvas, panel, kOptionsInset);
    // Always five rows, so the others keep their places when the Team row is hidden. A 260 high
    // panel less 16 at both ends leaves 228, a pitch of 45.6, and a 40 high control gets 2.8 above
    // and below.
    const float pitch = c.height() / static_cast<float>(kOptionRows);
    const auto row_top = [&](std::size_t k) { return c.y0 + static_cast<float>(k) * pitch; };
    const auto label = [&](std::size_t k, std::string_view text) {
        field_label(canvas, c.x0, row_top(k) + pitch * 0.5f, text, kLabelSize, kThemeTextSecondary,
                    kLeftCentre);
    };
    const auto control = [&](std::size_t k) {
        const float top = row_top(k) + (pitch - kControlHeight) * 0.5f;
        return Rect{c.x0 + kControlLeft, top, c.x1, top + kControlHeight};
    };

    label(0, "Mode");
    // Runs before the teams flag is read, so a mode changed here shows or hides the Team row in
    // the same call.
    game_mode_stepper(canvas, "mode", control(0), modes, game.mode);
    // A mode that matches no row counts as the first one here.
    const std::optional<std::size_t> mode_row = game_mode_row(modes, game.mode);
    const bool teams = !modes.empty() && modes[mode_row.value_or(0)].teams;

    label(1, "Round");
    round_minutes_stepper(canvas, "minutes", control(1), game.minutes);

    label(2, "Health");
    health_floor_row(canvas, host, "health", control(2));

    label(3, "Tank");
    player_tank_stepper(canvas, "ptank", control(3), tanks, game.player_tank);

    // Without teams the row is skipped but player_team keeps its value, and it returns with the
    // next team mode.
    if (teams) {
        label(4, "Team");
        team_choice_row(canvas, "pteam", control(4), game.player_team);
    }
    return teams;
}

bool ctrl_enter_pressed(const MenuUi& ui) {
    const std::vector<MenuKeyPress>& keys = ui.input().keys;
    // Looks at all of the input's key presses, so the shortcut works alongside other keys.
    return std::any_of(keys.begin(), keys.end(), [](const MenuKeyPress& press) {
        return press.key == MenuKey::Enter && press.ctrl;
    });
}

}  // namespace

std::uint32_t physical_pixels(float points, float ppp) {
    const float v = points * ppp;
    // Written as a negation so that NaN also gives 0, along with zero and negative sizes.
    if (!(v > 0.0f)) {
        return 0;
    }
    // This is 2 to the 32nd, the first value too large for the result. Converting it would be
    // undefined behaviour, so it becomes the maximum.
    if (v >= 4294967296.0f) {
        return std::numeric_limits<std::uint32_t>::max();
    }
    // The cast drops the fraction: 125.625 becomes 125.
    return static_cast<std::uint32_t>(v);
}

std::uint32_t step_round_minutes(std::uint32_t minutes, int step) {
    // The size of the step depends on the value before it: 9 goes up to 10, 10 goes up to 15 and
    // down to 5, and 5 goes down to 4.
    const std::int64_t by =
        minutes < kFineMinutes ? step : static_cast<std::int64_t>(kCoarseStep) * step;
    // Signed 64-bit arithmetic lets a step down from 1 reach 0 and be clamped back to 1; unsigned
    // it could wrap to a huge number. At 60 a step up stays at 60.
    const std::int64_t next = static_cast<std::int64_t>(minutes) + by;
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(next, kMinMinutes, kMaxMinutes));
}

std::uint64_t step_unlocked_tank(const std::vector<TankChoice>& tanks, std::uint64_t index,
                                 int step) {
    const std::uint64_t n = tanks.size();
    if (n == 0) {
        return 0;
    }
    // Only the sign of step counts. Going back is adding n - 1 modulo n, which avoids an unsigned
    // value below zero.
    const std::uint64_t by = step >= 0 ? 1 : n - 1;
    // Brings an index from a longer list back into range before the walk.
    index %= n;
    // With tanks 1 and 2 of four locked, a step up from 0 passes both and stops at 3. After n
    // moves the walk is back at its start, so if every tank is locked the index stays where it
    // was.
    for (std::uint64_t moves = 0; moves < n; ++moves) {
        index = (index + by) % n;
        if (!tanks[index].locked) {
            break;
        }
    }
    return index;
}

std::optional<std::size_t> game_mode_row(const std::vector<GameModeRow>& modes,
                                         std::uint32_t mode) {
    // If two rows share a mode number, the first one wins. An unknown number gives nullopt, and
    // the callers choose the fallback.
    const auto found = std::find_if(modes.begin(), modes.end(),
                                    [&](const GameModeRow& m) { return m.mode == mode; });
    if (found == modes.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - modes.begin());
}

void game_mode_stepper(MenuCanvas& canvas, std::string_view id, const Rect& rect,
                       const std::vector<GameModeRow>& modes, std::uint32_t& mode) {
    // A mode that matches no row shows the first one; the record keeps its
    // own number until a step.
    const std::size_t index = game_mode_row(modes, mode).value_or(0);
    const int step = value_stepper(canvas, id, rect, modes.empty() ? "-" : modes[index].name);
    if (step != 0 && !modes.empty()) {
        const std::size_t n = modes.size();
        // Wraps at both ends: with three modes, a step back from row 0 gives (0 + 2) % 3 = 2. The
        // check for an empty list above keeps the modulus from being zero.
        mode = modes[(index + (step > 0 ? 1 : n - 1)) % n].mode;
    }
}

void round_minutes_stepper(MenuCanvas& canvas, std::string_view id, const Rect& rect,
                           std::uint32_t& minutes) {
    // The text is built before the step is known, so a changed value shows from the next call on.
    const int step = value_stepper(canvas, id, rect, std::to_string(minutes) + " min");
    if (step != 0) {
        minutes = step_round_minutes(minutes, step);
    }
}

void player_tank_stepper(MenuCanvas& canvas, std::string_view id, const Rect& rect,
                         const std::vector<TankChoice>& tanks, std::uint64_t& index) {
    // An index past the list shows an empty name and is left alone until a step, which wraps it
    // into range.
    const std::string name = index < tanks.size() ? tanks[index].label : std::string();
    const int step = value_stepper(canvas, id, rect, name);
    if (step != 0 && !tanks.empty()) {
        index = step_unlocked_tank(tanks, index, step);
    }
}

void team_choice_row(MenuCanvas& canvas, std::string_view id, const Rect& rect, TeamChoice& team) {
    static const std::array<std::string, 3> kTeams = {"Auto", "Green", "Blue"};
    // The order of kTeams, this mapping and the one back from `picked` have to agree. The last
    // case takes whatever is neither Auto nor Green.
    const std::size_t current = team == TeamChoice::Auto ? 0 : team == TeamChoice::Green ? 1 : 2;
    if (const auto picked = option_row(canvas, id, rect, kTeams, current)) {
        // Written only when the row reports a pick; otherwise the team is left as it was.
        team = *picked == 0   ? TeamChoice::Auto
               : *picked == 1 ? TeamChoice::Green
                              : TeamChoice::Blue;
    }
}

void map_picture_cell(MenuCanvas& canvas, const PainterTexture* picture, const Rect& rect,
                      float aspect) {
    const Rect inner = shrunk(rect, kPictureInset);
    // The frame fills the inner rect, so it comes before the picture. A null picture leaves the
    // framed, empty cell.
    chamfered_frame(canvas, inner);
    if (picture != nullptr) {
        const float r = inner.width() / inner.height();
        Point uv0{0.0f, 0.0f};
        Point uv1{1.0f, 1.0f};
        // A picture without proportions (or a cell without) shows whole
        // rather than through an empty or undefined texture range.
        if (aspect > 0.0f && std::isfinite(aspect) && r > 0.0f && std::isfinite(r)) {
            // The cell is narrower than the picture, so its sides are cut and the full height
            // shows. With r 1 and aspect 2, u runs from 0.25 to 0.75.
            if (r <= aspect) {
                uv0.x = 0.5f - r / (2.0f * aspect);
                uv1.x = 0.5f + r / (2.0f * aspect);
            } else {
                // The cell is wider, so top and bottom are cut. The 400 x 200 picture box has
                // aspect 2 and an inner 386 x 186, r about 2.075, so v runs from about 0.018 to
                // 0.982.
                uv0.y = 0.5f - aspect / (2.0f * r);
                uv1.y = 0.5f + aspect / (2.0f * r);
            }
        }
        canvas.painter.image(*picture, inner, uv0, uv1, kUntinted);
    }
    sunken_edge(canvas, inner);
}

Rect fitted_texture_at(MenuCanvas& canvas, const PainterTexture& texture, float x, float y,
                       float max_width, float max_height) {
    const float q = canvas.ui.pixels_per_point();
    const auto tw = static_cast<float>(texture.width);
    const auto th = static_cast<float>(texture.height);
    // Corner and size are rounded to whole physical pixels, so the texture's edges fall on the
    // pixel grid.
    const Point corner{std::round(x * q) / q, std::round(y * q) / q};
    // The 1 keeps a small texture at its natural size. An 800 x 400 texture at 2 pixels per point
    // is 400 x 200 points; in a 300 x 200 box the scale is 0.75 and it is painted 300 x 150.
    float scale = std::min({max_width / (tw / q), max_height / (th / q), 1.0f});
    // A texture without texels, or a box of no size, paints nothing.
    scale = std::isnan(scale) ? 0.0f : std::max(scale, 0.0f);
    const Rect painted{corner.x, corner.y, corner.x + std::round(scale * tw) / q,
                       corner.y + std::round(scale * th) / q};
    canvas.painter.image(texture, painted, {0.0f, 0.0f}, {1.0f, 1.0f}, kUntinted);
    return painted;
}

std::optional<MenuAction> custom_game_screen(MenuCanvas& canvas, MenuState& state, MenuHost& host) {
    const Point origin{canvas.canvas.x0, canvas.canvas.y0};
    const std::vector<MissionRow> maps = host.mission_list();
    const std::vector<GameModeRow> modes = host.game_modes();
    const std::vector<TankChoice> tanks = host.tank_choices();
    const std::vector<std::string> roster = host.bot_roster();
    const std::uint64_t limit = host.bot_limit();
    const std::vector<TankChoice> bot_tanks = bot_tank_choices(tanks);

    // From here to the end the local `game` is the working copy. The moved-from value is cleared
    // from the state below, so an early return added in between would lose the player's settings.
    CustomGame game = state.custom_game ? std::move(*state.custom_game)
                                        : first_record(host, maps, modes, roster, bot_tanks);
    state.custom_game.reset();

    section_heading(canvas, origin.x + kMapHeading.x, origin.y + kMapHeading.y, "Map");
    const MapClick click =
        map_choice_list(canvas, "maps", translate(kMapList, origin), maps, game.mission);
    // Applied before the lookup below, so the heading and picture already follow a click in this
    // call.
    if (click.clicked && click.row < maps.size()) {
        game.mission = maps[click.row].path;
    }
    const auto selected = std::find_if(maps.begin(), maps.end(),
                                       [&](const MissionRow& m) { return m.path == game.mission; });
    // Null when the record's path is not in the list, for instance when there are no maps. The
    // heading is then empty and picture_box skips the name and world. The pointer refers into the
    // local `maps`, which must outlive its uses.
    const MissionRow* row = selected == maps.end() ? nullptr : &*selected;
    section_heading(canvas, origin.x + kNameHeading.x, origin.y + kNameHeading.y,
                    row != nullptr ? row->name : std::string());

    picture_box(canvas, host, game, row, translate(kPictureBox, origin));
    // Must come before the bot rows, which need the teams flag of the mode as just edited.
    const bool teams = options_panel(canvas, host, game, modes, tanks, translate(kOptions, origin));
    bot_rows_panel(canvas, game.bots, bot_tanks, roster, limit, teams, translate(kBotList, origin));

    const Rect back{canvas.canvas.x0 + kBack.x0, canvas.canvas.y1 + kBack.y0,
                    canvas.canvas.x0 + kBack.x1, canvas.canvas.y1 + kBack.y1};
    // Leaving does not discard the record: it is still stored at the end, so a later visit can
    // continue from it.
    if (menu_button(canvas, "back", back, "Back", ButtonFlags{}, kButtonTextSize).clicked) {
        pop_screen(state);
    }
    const Rect launch{canvas.canvas.x1 + kLaunch.x0, canvas.canvas.y1 + kLaunch.y0,
                      canvas.canvas.x1 + kLaunch.x1, canvas.canvas.y1 + kLaunch.y1};
    const bool clicked = menu_button(canvas, "launch", launch, "Launch",
                                     ButtonFlags{.primary = true}, kButtonTextSize)
                             .clicked;
    // Why the engine refused the last launch (a map it does not have),
    // between the two buttons.
    if (state.notice) {
        field_label(canvas, (back.x1 + launch.x0) * 0.5f, (back.y0 + back.y1) * 0.5f, *state.notice,
                    kNoticeSize, kThemeError, kCentre);
    }

    std::optional<MenuAction> action;
    // The key shortcut reads the input directly, so the check for a covered canvas has to be made
    // here as well.
    if (!canvas.covered && (clicked || ctrl_enter_pressed(canvas.ui))) {
        // Has to precede the move below, after which `game` no longer holds the settings.
        action = StartCustom{game};
    }
    state.custom_game = std::move(game);
    return action;
}

}  // namespace kr::menu
