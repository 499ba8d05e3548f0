/*
 * Keeps two timed prints and a list of fading message lines, driven by a queue of delayed actions
 * in ClientPlay. Chat text is wrapped and queued as AddLine entries; run_client_timers turns these
 * into visible lines and queues their removal in turn. Fading runs separately through
 * age_message_lines, so the caller has to drive both the timers and the ageing. A print remembers
 * the sequence number of its hide timer, which lets a newer print cancel it.
 */
#include "gameplay/client_play.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "gameplay/chat_wrap.h"
#include "gameplay/script_text.h"
#include "platform/decimal_text.h"
#include "platform/half_round.h"
#include "platform/overload.h"

namespace kr::gameplay {
namespace {

// A line stays 8000 ms, fades over 4000 ms and is removed 100 ms later.
constexpr std::uint32_t kLineLifeMs = 12100;
constexpr std::uint32_t kLineFadeStartMs = 8000;
constexpr double kLineFadeMs = 4000.0;
constexpr std::uint32_t kLineSpacingMs = 100;

PrintSlot& slot_of(ClientPlay& client, PrintWhich which) {
    return which == PrintWhich::center ? client.center_print : client.bottom_print;
}

// Leaves the text and timer_seq alone. Clearing has_timer matters once the timer has run, as its
// number then no longer stands for a queued entry.
void hide_slot(PrintSlot& slot) {
    slot.visible = false;
    slot.has_timer = false;
}

// `due` is the entry's due time, `now` the host time of the run.
void run_action(ClientPlay& client, TimerAction action, std::uint64_t due, std::uint64_t now) {
    std::visit(
        Overload{
            [&](AddLine& add) {
                const std::uint64_t seq =
                    push_message_line(client, std::move(add.text), add.is_chat);
                // The line's life counts from when it appears: after a
                // host clock jump (a long load) a line whose due time
                // lies far back is still shown in full, not removed in
                // the same run that adds it.
                schedule_client_action(client, std::max(due, now), kLineLifeMs, RemoveLine{seq});
            },
            [&](const RemoveLine& remove) {
                auto& lines = client.message_lines;
                // Looked up by sequence number because positions shift when older lines go; a line
                // that is already gone is ignored.
                const auto line =
                    std::find_if(lines.begin(), lines.end(),
                                 [&](const MessageLine& l) { return l.seq == remove.seq; });
                if (line != lines.end()) {
                    lines.erase(line);
                }
            },
            [&](const HideCenterPrint&) { hide_slot(client.center_print); },
            [&](const HideBottomPrint&) { hide_slot(client.bottom_print); },
            [&](const ShowTeamLine& team) {
                // The four seconds count from the due time, not from now: a team line due at 1000
                // hides at 5000, so a run at 6000 shows and hides it in one go.
                show_print(client, PrintWhich::bottom, "<just:center>" + team.text, "4", due);
            },
        },
        action);
}

}  // namespace

std::uint64_t schedule_client_action(ClientPlay& client, std::uint64_t now, std::uint32_t delay,
                                     TimerAction action) {
    // Counting up first gives the first timer 1. The number also makes the key unique, so two
    // actions with the same due time both fit in the map.
    client.next_timer_seq += 1;
    const std::uint64_t seq = client.next_timer_seq;
    client.timer_queue.emplace(TimerKey{now + delay, seq}, std::move(action));
    return seq;
}

void cancel_client_action(ClientPlay& client, std::uint64_t seq) {
    auto& queue = client.timer_queue;
    // The map is sorted by due time first, so a sequence number alone needs a linear search.
    const auto entry = std::find_if(queue.begin(), queue.end(),
                                    [seq](const auto& e) { return e.first.seq == seq; });
    if (entry != queue.end()) {
        queue.erase(entry);
    }
}

void run_client_timers(ClientPlay& client, std::uint64_t now) {
    while (!client.timer_queue.empty()) {
        const auto first = client.timer_queue.begin();
        if (first->first.due > now) {
            return;
        }
        // Due time and action are taken out and the entry erased before the action runs, because
        // the action may change the queue itself. The loop then reads begin() afresh, which picks
        // up a new entry that is already due.
        const std::uint64_t due = first->first.due;
        TimerAction action = std::move(first->second);
        client.timer_queue.erase(first);
        run_action(client, std::move(action), due, now);
    }
}

std::uint64_t push_message_line(ClientPlay& client, std::string text, bool is_chat) {
    const std::uint64_t seq = client.next_line_seq;
    client.next_line_seq += 1;
    MessageLine line;
    line.text = std::move(text);
    line.alpha_text = "1.0";
    line.seq = seq;
    line.y = 200;
    line.is_chat = is_chat;
    client.message_lines.push_back(std::move(line));
    // The new line enters with slot 0 and is raised along with the others: it gets slot 1 and y
    // 170, the one before it slot 2 and y 150.
    for (MessageLine& each : client.message_lines) {
        each.slot += 1;
        each.y = 190 - 20 * each.slot;
    }
    return seq;
}

void age_message_lines(ClientPlay& client, std::uint32_t elapsed) {
    for (MessageLine& line : client.message_lines) {
        // A fully faded line stays in the list with its last alpha until its RemoveLine action
        // runs.
        if (!line.aging) {
            continue;
        }
        line.age_ms += elapsed;
        if (line.age_ms < kLineFadeStartMs) {
            continue;
        }
        // At an age of 10000 ms this is 2000 / 4000 = 0.5, which leaves an alpha of 0.5. The cap
        // keeps a long frame from pushing the alpha below zero.
        const double faded =
            std::min(static_cast<double>(line.age_ms - kLineFadeStartMs) / kLineFadeMs, 1.0);
        line.alpha_text = platform::format_f64(1.0 - faded);
        if (faded >= 1.0) {
            line.aging = false;
        }
    }
}

void add_chat_lines(ClientPlay& client, std::string_view text, bool is_chat, bool show,
                    std::uint64_t now) {
    if (!show) {
        return;
    }
    const std::vector<std::string> lines = wrap_chat_text(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Even the first line, with a delay of 0, waits for the next timer run. Three lines filed
        // at 5000 are due at 5000, 5100 and 5200.
        schedule_client_action(client, now, static_cast<std::uint32_t>(kLineSpacingMs * i),
                               AddLine{lines[i], is_chat});
    }
}

void show_print(ClientPlay& client, PrintWhich which, std::string_view text, std::string_view time,
                std::uint64_t now) {
    PrintSlot& slot = slot_of(client, which);
    // Without this the old text's timer would hide the new text too early.
    if (slot.visible && slot.has_timer) {
        cancel_client_action(client, slot.timer_seq);
    }
    const float secs = platform::parse_f32_text(time);
    std::optional<std::uint64_t> timer;
    // A NaN fails this comparison too and so files no timer.
    if (secs > 0.0f) {
        const double ms = platform::round_half_away(static_cast<double>(secs) * 1000.0);
        // Converting a double beyond the range of uint32 is undefined, hence the cap: 3.5 seconds
        // give 3500 ms, while 5000000 seconds become 4294967295 ms instead of 5000000000.
        const auto delay = static_cast<std::uint32_t>(
            std::min(ms, static_cast<double>(std::numeric_limits<std::uint32_t>::max())));
        const TimerAction hide = which == PrintWhich::center ? TimerAction{HideCenterPrint{}}
                                                             : TimerAction{HideBottomPrint{}};
        timer = schedule_client_action(client, now, delay, hide);
    }
    slot.text = std::string(text);
    slot.visible = true;
    if (timer) {
        slot.has_timer = true;
        slot.timer_seq = *timer;
    }
}

void hide_print(ClientPlay& client, PrintWhich which) {
    PrintSlot& slot = slot_of(client, which);
    if (slot.has_timer) {
        cancel_client_action(client, slot.timer_seq);
    }
    hide_slot(slot);
}

}  // namespace kr::gameplay
