/*
 * Plays a level's tally as a timed list of steps and draws the state it has reached. Each frame,
 * advance turns the clock into a count of steps reached and queues their sounds; replay then
 * rebuilds score, lives, counters and bonuses from the first step up to that count, and the panel
 * draws the result. Between frames TallyAnimation keeps just the start time, the playback's
 * identity, the next sound and whether it has finished. Both passes add up the delays in the same
 * way and have to agree on when a step starts.
 */
#include "menu/screens/solo_tally.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <string>

#include "menu/hud.h"
#include "menu/theme.h"

namespace kr::menu {

namespace {

constexpr Rgba kLife = opaque(0xE07AC0);
constexpr Rgba kUntinted = opaque(0xFFFFFF);

constexpr std::size_t kCountedLines = 4;
// The first step comes a second after the tally is first shown.
constexpr std::int64_t kFirstStepMs = 1000;
constexpr double kFadeInMs = 500.0;
constexpr double kRepaintSeconds = 0.016;
// Icons of a life are spread this far apart; from five lives on one icon
// and the number stand for them.
constexpr float kLifePitch = 42.0f;
constexpr float kLifeIcon = 36.0f;
constexpr std::int32_t kMostLifeIcons = 4;
constexpr float kRowHeight = 44.0f;

// The values are matched against the kind byte of the tally's events, so they can't be renumbered
// here alone. The three bonuses have to stay consecutive, as replay turns them into array indices
// by subtraction.
enum StepKind : std::uint8_t {
    kBonusPoints = 0,
    kShowLine = 1,
    kCountLine = 2,
    kSurvivalBonus = 3,
    kBossBonus = 4,
    kCompletionBonus = 5,
    kExtraLife = 6,
    kExtraLifeBlink = 7,
};

std::optional<UiSound> step_sound(std::uint8_t kind) {
    switch (kind) {
        case kBonusPoints:
            return UiSound::SPBonus;
        case kShowLine:
            return UiSound::SPCount1;
        case kCountLine:
            return UiSound::SPCount2;
        case kSurvivalBonus:
        case kBossBonus:
        case kCompletionBonus:
            return UiSound::SPSurvival;
        case kExtraLife:
            return UiSound::SPExtra;
        // Covers the blink of the extra life, which is silent, and every kind not listed.
        default:
            return std::nullopt;
    }
}

// What the steps reached so far show.
struct Replay {
    std::int64_t score = 0;
    std::int32_t lives = 0;
    std::array<bool, kCountedLines> line_shown{};
    std::array<std::int64_t, kCountedLines> count{};
    // Survival, boss, completion.
    std::array<bool, 3> bonus_shown{};
    bool extra_life = false;
    // Milliseconds since the latest "Bonus points" step; none before one.
    std::optional<double> bonus_age;
};

std::int64_t saturating_product(std::int64_t a, std::int64_t b) {
    std::int64_t out = 0;
    if (__builtin_mul_overflow(a, b, &out)) {
        // An overflowing product takes the limit on the side of its true sign: equal signs give
        // the maximum, different signs the minimum. Zero never gets here, as a product with it
        // can't overflow.
        return (a < 0) == (b < 0) ? std::numeric_limits<std::int64_t>::max()
                                  : std::numeric_limits<std::int64_t>::min();
    }
    return out;
}

// Advances the playback to `now` and answers how many steps are reached
// and the milliseconds played (infinite once finished); queues the sounds
// of the steps reached since the last frame.
std::size_t advance(MenuCanvas& canvas, TallyAnimation& animation, std::uint32_t level,
                    const SoloTally& tally, double& elapsed_ms) {
    const std::vector<TallyEvent>& events = tally.events;
    const std::size_t n = events.size();
    const std::int64_t final_score = events.empty() ? tally.start_score : events.back().score;
    const double now = canvas.ui.input().time;
    // Level, first score, last score and number of steps together identify a tally. A change in
    // one of them restarts the playback from now with its sounds; the same tally seen again goes
    // on where it was.
    if (!animation.active || animation.level != level ||
        animation.start_score != tally.start_score || animation.final_score != final_score ||
        animation.event_count != n) {
        animation = TallyAnimation{true, tally.start_score, final_score, level, n, now, 0, false};
    }
    constexpr double kForever = std::numeric_limits<double>::infinity();
    elapsed_ms = kForever;
    std::size_t reached = 0;
    if (n == 0) {
        animation.finished = true;
    } else if (animation.finished) {
        reached = n;
        // Drops the sounds not yet queued, so a playback marked finished stays silent.
        animation.next_sound = n;
    } else {
        elapsed_ms = (now - animation.start_time) * 1000.0;
        // Summed in 64 bits: a run of long 32-bit delays passes 2^31 ms.
        std::int64_t start = kFirstStepMs;
        // Each delay is the wait after its own step. With delays of 500 and 200 the steps start at
        // 1000, 1500 and 1700 ms, so 1600 ms reaches two of them. A negative delay counts as 0,
        // which keeps the start times from running backwards.
        while (reached < n && static_cast<double>(start) <= elapsed_ms) {
            start += std::max(events[reached].delay, 0);
            ++reached;
        }
        // The playback ends as the last step is reached; that step's own delay isn't waited for.
        // The infinite time lets any fade still running count as over.
        if (reached == n) {
            animation.finished = true;
            elapsed_ms = kForever;
        }
    }
    // Goes through every step since the last frame, so a slow frame that passes three steps queues
    // the sounds of all three.
    for (std::size_t i = animation.next_sound; i < reached; ++i) {
        if (const std::optional<UiSound> sound = step_sound(events[i].kind)) {
            canvas.sounds.push_back(static_cast<std::uint8_t>(*sound));
        }
    }
    // Never moves back, even if fewer steps are reached than before, so no sound is queued twice
    // in one playback.
    animation.next_sound = std::max<std::uint64_t>(animation.next_sound, reached);
    // Asks for the next frame about 60 times a second while steps remain; a finished tally stops
    // asking.
    if (!animation.finished) {
        canvas.ui.request_repaint(kRepaintSeconds);
    }
    return reached;
}

Replay replay(const SoloTally& tally, std::size_t reached, double elapsed_ms) {
    Replay out;
    out.score = tally.start_score;
    out.lives = tally.start_lives;
    std::int64_t start = kFirstStepMs;
    for (std::size_t i = 0; i < reached; ++i) {
        const TallyEvent& step = tally.events[i];
        out.score = step.score;
        out.lives = step.lives;
        // The first step turns the text on and each blink flips it, so an extra life followed by
        // two blinks goes on, off, on. Any other kind of step turns it off.
        out.extra_life =
            step.kind == kExtraLife || (step.kind == kExtraLifeBlink && !out.extra_life);
        // Guards the two arrays of four entries; a step with another line still sets score and
        // lives.
        const bool counted = step.line < kCountedLines;
        switch (step.kind) {
            case kBonusPoints:
                // A later step of this kind restarts the fade. Reached at 1000 ms and seen at 1250
                // ms, the age is 250, which the panel divides by 500 to get half strength.
                out.bonus_age = elapsed_ms - static_cast<double>(start);
                break;
            case kShowLine:
                if (counted) {
                    out.line_shown[step.line] = true;
                }
                break;
            case kCountLine:
                if (counted) {
                    ++out.count[step.line];
                }
                break;
            case kSurvivalBonus:
            case kBossBonus:
            case kCompletionBonus:
                // Maps kinds 3, 4 and 5 to 0, 1 and 2, the order of the bonuses array in
                // level_tally_panel.
                out.bonus_shown[step.kind - kSurvivalBonus] = true;
                break;
            default:
                break;
        }
        // Has to match the sum in advance, the clamp to 0 included, or bonus_age would be measured
        // from the wrong moment.
        start += std::max(step.delay, 0);
    }
    return out;
}

void life_icons(MenuCanvas& canvas, MenuHost& host, const Rect& t, std::int32_t lives) {
    // Three lives give three icons and no text; seven give one icon and "x 7". A negative number
    // draws no icon.
    const std::int32_t shown = lives <= kMostLifeIcons ? std::max(lives, 0) : 1;
    const std::string text = lives <= kMostLifeIcons ? std::string() : "x " + std::to_string(lives);
    const float text_width = text.empty() ? 0.0f : measure_text(canvas, text, 30.0f) + 10.0f;
    // Laid out from the right edge: the whole width is taken off first, so the group always ends
    // at t.x1. Three icons start 126 to its left.
    const float x0 = t.x1 - (kLifePitch * static_cast<float>(shown) + text_width);
    const TextureHandle icon = host.ui_image(canvas.painter, image_key::Life{});
    for (std::int32_t i = 0; i < shown; ++i) {
        const float x = x0 + kLifePitch * static_cast<float>(i);
        const Rect square{x, t.y0 + 30.0f, x + kLifeIcon, t.y0 + 30.0f + kLifeIcon};
        if (icon) {
            canvas.painter.image(*icon, square, {0.0f, 0.0f}, {1.0f, 1.0f}, kUntinted);
        } else {
            canvas.painter.circle_filled(centre_of(square), 14.0f, kLife);
        }
    }
    field_label(canvas, x0 + kLifePitch * static_cast<float>(shown) + 4.0f, t.y0 + 48.0f, text,
                30.0f, kThemeText, kLeftCentre);
}

void line_icon(MenuCanvas& canvas, MenuHost& host, std::size_t line, float x, float y) {
    const Rect box{x, y + 4.0f, x + 40.0f, y + 40.0f};
    const Point centre = centre_of(box);
    // The line's index doubles as its TallyKind, so the order of the lines in the tally's data has
    // to follow that enumeration.
    const TextureHandle icon =
        host.ui_image(canvas.painter, image_key::TallyIcon{static_cast<TallyKind>(line)});
    if (!icon) {
        canvas.painter.circle_filled(centre, 12.0f, kThemeTextSecondary);
        return;
    }
    // At least 1, as both sizes are divisors below.
    const float w = static_cast<float>(std::max<std::uint32_t>(icon->width, 1));
    const float h = static_cast<float>(std::max<std::uint32_t>(icon->height, 1));
    // The smaller ratio keeps the proportions and fits both sides: a 64 by 32 picture in the 40 by
    // 36 box is scaled by 0.625 to 40 by 20 and centred. Smaller pictures are enlarged the same
    // way.
    const float scale = std::min(box.width() / w, box.height() / h);
    const float half_w = w * scale / 2.0f;
    const float half_h = h * scale / 2.0f;
    canvas.painter.image(
        *icon, {centre.x - half_w, centre.y - half_h, centre.x + half_w, centre.y + half_h},
        {0.0f, 0.0f}, {1.0f, 1.0f}, kUntinted);
}

// The "=" and the value at the right end of a row centred on y.
void row_total(MenuCanvas& canvas, const Rect& t, float y, std::int64_t value) {
    field_label(canvas, t.x1 - 84.0f, y, "=", 24.0f, kThemeTextSecondary, kRightCentre);
    field_label(canvas, t.x1, y, std::to_string(value), 26.0f, kThemeText, kRightCentre);
}

}  // namespace

void level_tally_panel(MenuCanvas& canvas, MenuHost& host, const Rect& content,
                       TallyAnimation& animation, std::uint32_t level, std::int64_t score,
                       std::int32_t lives, const std::optional<SoloTally>& tally) {
    const Rect& t = content;
    std::optional<Replay> shown;
    // Without a tally the animation is left untouched and the panel shows the plain score and
    // lives it was given.
    if (tally) {
        double elapsed_ms = 0.0;
        const std::size_t reached = advance(canvas, animation, level, *tally, elapsed_ms);
        shown = replay(*tally, reached, elapsed_ms);
    }
    field_label(canvas, t.x0, t.y0, "Score", 22.0f, kThemeTextSecondary, kLeftTop);
    field_label(canvas, t.x0, t.y0 + 28.0f, std::to_string(shown ? shown->score : score), 40.0f,
                kThemeGold, kLeftTop);
    field_label(canvas, t.x1, t.y0, "Lives", 22.0f, kThemeTextSecondary, kRightTop);
    life_icons(canvas, host, t, shown ? shown->lives : lives);
    if (!shown) {
        return;
    }
    if (shown->extra_life) {
        field_label(canvas, t.x1, t.y0 + 74.0f, "EXTRA LIFE!", 24.0f, kLife, kRightTop);
    }
    if (shown->bonus_age) {
        field_label(canvas, t.x0, t.y0 + 104.0f, "Bonus points", 22.0f,
                    fade(kThemeTextSecondary, static_cast<float>(*shown->bonus_age / kFadeInMs)),
                    kLeftTop);
    }
    float y = t.y0 + 140.0f;
    for (std::size_t k = 0; k < kCountedLines; ++k) {
        // A line not yet shown takes no room, so y moves on for drawn rows alone and a line
        // revealed later pushes the rows below it down.
        if (!shown->line_shown[k]) {
            continue;
        }
        const float mid = y + 22.0f;
        line_icon(canvas, host, k, t.x0, y);
        field_label(canvas, t.x0 + 52.0f, mid, std::to_string(tally->unit_points[k]) + " points",
                    22.0f, kThemeTextSecondary, kLeftCentre);
        std::string count = "x " + std::to_string(shown->count[k]);
        if (k == static_cast<std::size_t>(TallyKind::Brain)) {
            count += "/" + std::to_string(tally->brains_total);
        }
        field_label(canvas, t.x0 + 176.0f, mid, count, 24.0f, kThemeText, kLeftCentre);
        // Uses the count reached so far, so the total grows with each step: 3 counted at 50 points
        // read 150. The large score above comes from the steps themselves, not from adding up
        // these rows.
        row_total(canvas, t, mid, saturating_product(shown->count[k], tally->unit_points[k]));
        y += kRowHeight;
    }
    const std::array<std::pair<const char*, std::int64_t>, 3> bonuses{{
        {"Survival bonus", tally->survival_bonus},
        {"Boss bonus", tally->boss_bonus},
        {"Completion bonus", tally->completion_bonus},
    }};
    for (std::size_t b = 0; b < bonuses.size(); ++b) {
        if (!shown->bonus_shown[b]) {
            continue;
        }
        const float mid = y + 22.0f;
        field_label(canvas, t.x0 + 52.0f, mid, bonuses[b].first, 22.0f, kThemeWarning, kLeftCentre);
        row_total(canvas, t, mid, bonuses[b].second);
        y += kRowHeight;
    }
}

}  // namespace kr::menu
