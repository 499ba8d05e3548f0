#include "shell/level_tally.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>

#include "game/saturating.h"
#include "platform/ascii.h"

namespace kr::shell {

namespace {

constexpr double kLifeEvery = 10000.0;
// The blink sequence of one extra life: a first step of 150 ms, then
// LifeBlink and LifeAdded steps of 250 ms while the counter runs down.
constexpr std::int32_t kBlinkCount = 5;
constexpr std::int32_t kFirstBlinkMs = 150;
constexpr std::int32_t kBlinkMs = 250;
// A level whose points reach into the millions would queue a blink sequence
// of 2.4 s for every one of thousands of lives, a playback without end that
// fills memory. The lives past this many in one tally are granted together
// in a single LifeAdded step; none is lost.
constexpr std::uint64_t kMaxBlinkedLives = 99;

constexpr std::int32_t kMaxLives = std::numeric_limits<std::int32_t>::max();

std::int32_t add_lives(std::int32_t lives, std::uint64_t more) {
    const std::uint64_t room = static_cast<std::uint64_t>(static_cast<std::int64_t>(kMaxLives) -
                                                          static_cast<std::int64_t>(lives));
    return more >= room ? kMaxLives : lives + static_cast<std::int32_t>(more);
}

// How many multiples of 10,000 lie between the two scores; 0 when the score
// did not rise past one.
std::uint64_t lives_earned(double before, double after) {
    const std::int64_t a = game::saturating_trunc(std::floor(after / kLifeEvery));
    const std::int64_t b = game::saturating_trunc(std::floor(before / kLifeEvery));
    return a > b ? static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b) : 0;
}

struct ClassState {
    bool shown = false;
    std::int32_t counted = 0;
    double total = 0;
};

}  // namespace

std::optional<LevelTally> campaign_level_summary(SoloRun& run) {
    if (run.level_number == 0 || run.position == 0 || run.position - 1 >= run.levels.size()) {
        return std::nullopt;
    }
    const CampaignLevel level = run.levels[run.position - 1];
    const std::string type = to_ascii_lower(level.level_type);
    const std::array<double, 4> points = {level.bronze_pts * 1.5, level.silver_pts * 1.5,
                                          level.gold_pts * 1.5, level.brain_pts * 2};
    const double boss_bonus = level.boss_pts * 2;
    const double completion_bonus = level.brain_pts * 50 + 5000;

    LevelTally tally;
    double w = run.score;
    std::int32_t lives = run.lives;
    const std::int32_t goal = run.brain_goal;
    tally.start_score = w;
    tally.start_lives = lives;

    std::uint64_t pending = 0;
    std::uint64_t blinked = 0;
    std::int32_t blink = 0;
    bool phase_on = false;
    bool opened = false;
    std::array<ClassState, 4> classes{};
    std::optional<double> survival_given;
    bool boss_given = false;
    bool completion_given = false;
    std::int64_t granted = 0;

    for (;;) {
        TallyStep step;
        double s = w;
        if (blink > 0) {
            step.kind = TallyStepKind::LifeBlink;
            step.duration = kBlinkMs;
            if (phase_on && --blink == 0) {
                lives = add_lives(lives, 1);
                run.lives = lives;
                ++granted;
                step.kind = TallyStepKind::LifeAdded;
            }
            phase_on = !phase_on;
        } else if (pending > 0 && blinked == kMaxBlinkedLives) {
            lives = add_lives(lives, pending);
            run.lives = lives;
            granted += static_cast<std::int64_t>(std::min<std::uint64_t>(pending, kMaxLives));
            pending = 0;
            step.kind = TallyStepKind::LifeAdded;
            step.duration = kBlinkMs;
        } else if (pending > 0) {
            --pending;
            ++blinked;
            blink = kBlinkCount;
            phase_on = true;
            step.kind = TallyStepKind::LifeBlink;
            step.duration = kFirstBlinkMs;
        } else {
            std::size_t k = 0;
            while (k < 4 && run.kills[k] <= 0) {
                ++k;
            }
            if (k < 4 && !opened) {
                opened = true;
                step.kind = TallyStepKind::Opening;
                step.duration = 1500;
            } else if (k < 4 && !classes[k].shown) {
                classes[k].shown = true;
                step.kind = TallyStepKind::RowShown;
                step.duration = 750;
                step.kill_class = static_cast<std::uint8_t>(k);
            } else if (k < 4) {
                ++classes[k].counted;
                classes[k].total += points[k];
                s = w + points[k];
                --run.kills[k];
                step.kind = TallyStepKind::KillCounted;
                step.duration = k == 3 ? 100 : 250;
                step.kill_class = static_cast<std::uint8_t>(k);
            } else if (type == "battle" && !survival_given && run.survival_bonus_done == 0) {
                // The tank kills' points once more; brains do not count.
                const double bonus = classes[0].total + classes[1].total + classes[2].total;
                s = w + bonus;
                run.survival_bonus_done = 1;
                survival_given = bonus;
                step.kind = TallyStepKind::SurvivalBonus;
                step.duration = 500;
            } else if (type == "boss" && !boss_given && run.boss_bonus_due != 0) {
                run.boss_bonus_due = 0;
                s = w + boss_bonus;
                boss_given = true;
                step.kind = TallyStepKind::BossBonus;
                step.duration = 500;
            } else if (type == "brain" && !completion_given && classes[3].counted == goal) {
                s = w + completion_bonus;
                completion_given = true;
                step.kind = TallyStepKind::CompletionBonus;
                step.duration = 500;
            } else {
                step.kind = TallyStepKind::End;
                step.duration = -1;
            }
        }
        const std::uint64_t earned = lives_earned(w, s);
        pending = earned > std::numeric_limits<std::uint64_t>::max() - pending
                      ? std::numeric_limits<std::uint64_t>::max()
                      : pending + earned;
        run.score = s;
        step.score = s;
        step.lives = lives;
        tally.steps.push_back(step);
        w = s;
        if (step.kind == TallyStepKind::End) {
            break;
        }
    }

    tally.final_score = w;
    tally.final_lives = lives;
    tally.lives_added = static_cast<std::int32_t>(std::min<std::int64_t>(granted, kMaxLives));
    for (std::size_t k = 0; k < 4; ++k) {
        if (!classes[k].shown) {
            continue;
        }
        TallyRow row;
        row.kind = k == 3 ? TallyRowKind::BrainKills : TallyRowKind::TankKills;
        row.brain_goal = goal;
        row.value = points[k];
        row.total = classes[k].total;
        row.count = classes[k].counted;
        row.kill_class = static_cast<std::uint8_t>(k);
        tally.rows.push_back(row);
    }
    if (survival_given) {
        tally.rows.push_back({TallyRowKind::SurvivalBonus, 0, *survival_given, 0, 0, 0});
    }
    if (boss_given) {
        tally.rows.push_back({TallyRowKind::BossBonus, 0, boss_bonus, 0, 0, 0});
    }
    if (completion_given) {
        tally.rows.push_back({TallyRowKind::CompletionBonus, 0, completion_bonus, 0, 0, 0});
    }
    return tally;
}

}  // namespace kr::shell
