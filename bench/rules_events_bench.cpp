// The match rules' share of one 32 ms game step, to read beside
// bench_world_step's 16 tanks: a busy step's world events of a 16-bot match
// (every bot firing, its shell exploding and damaging the next bot, a kill
// every 8 steps, a power-up entered every 4) handed to the rules, then the
// timed events that fall due in the step. The host answers at once and keeps
// no log, so the figure is the rules' own work.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "game/world_events.h"
#include "gameplay/object_events.h"
#include "gameplay/object_registry.h"
#include "gameplay/server_state.h"
#include "gameplay/timed_event.h"
#include "support/recording_host.h"

namespace {

using namespace kr::gameplay;

// The recording host without its log on the operations a step reaches.
class QuietHost : public kr::test::RecordingHost {
public:
    std::uint32_t now_ms() override { return now; }
    // An event is kept twice: timer_due finds its due time by id, timer_queue holds the pair of
    // due time and id. With now at 64 and a delay of 100, both get 164. The two must change
    // together.
    std::uint32_t schedule_event(std::uint32_t delay_ms) override {
        const std::uint32_t id = next_timer_id++;
        timer_due[id] = now + delay_ms;
        timer_queue.emplace(now + delay_ms, id);
        return id;
    }
    void cancel_event(std::uint32_t id) override {
        // The queue entry can be named only with its due time, so that is looked up first and
        // erased from timer_due last. An unknown id changes nothing.
        if (const auto found = timer_due.find(id); found != timer_due.end()) {
            timer_queue.erase({found->second, id});
            timer_due.erase(found);
        }
    }
    void console_print(std::string_view) override {}
    void console_error(std::string_view) override {}
    void send_to_player(std::uint32_t, PlayerId, const GameMessage& message) override {
        // Keeps the compiler from dropping the work of building a message that nobody reads.
        benchmark::DoNotOptimize(&message);
    }
    void deliver_message(std::uint32_t, PlayerId, const HudCommand&) override {}
    void play_sound_2d(PlayerId, std::uint16_t) override {}
    void play_sound_at(PlayerId, std::uint16_t, std::string_view) override {}
    void set_control_object(PlayerId, ObjectId) override {}
    std::optional<std::vector<GroupMember>> mission_group_members(std::string_view) override {
        // Answers with the first group whatever name is asked for, so groups must not be empty;
        // set_up puts the drop points there before it adds players.
        return groups.front().second;
    }
    const GameplayData& game_data() override { return data; }
    std::optional<ObjectId> spawn_tank(std::uint16_t, std::uint32_t, std::uint32_t) override {
        return std::nullopt;  // the bots keep their tanks, so the match stays the same size
    }
    bool object_exists(ObjectId object) override { return objects.contains(object); }
    void set_object_transform(ObjectId, std::string_view) override {}
    void set_object_secondary_def(ObjectId, std::optional<std::uint16_t>) override {}
    void set_tank_team(ObjectId, std::string_view) override {}
    void set_tank_name(ObjectId, std::string_view) override {}
    void switch_object_def(ObjectId, std::uint16_t) override {}
    void set_object_def_b(ObjectId, std::uint16_t) override {}
    std::optional<std::uint16_t> object_def_index(ObjectId) override { return 0; }
    void damage_tank_by_text(ObjectId, float) override {}
    void publish_match_lists(std::span<const PlayerId>, std::span<const PlayerId>,
                             std::span<const TeamNamePair>) override {}
};

// The entity ids must not overlap: tanks are 1 to 16, the pad is 100 and the shells of busy_step
// are 1000 to 1015.
constexpr std::uint32_t kBots = 16;
constexpr kr::game::EntityId kFirstTank = 1;
constexpr kr::game::EntityId kPad = 100;

struct Match {
    ServerState state = new_server_state();
    QuietHost host;
    ObjectRegistry registry = new_object_registry(1);
};

void set_up(Match& m) {
    m.host.groups = {{"PlayerDropPoints", {std::string("0 0 300 1 0 0 0")}}};
    PowerUpEntry health;
    health.name = "Health";
    health.kind = kr::gameplay::PickupKind::health;
    m.host.data.power_ups.entries.push_back(health);
    // The key is in lower case while the entry and the events say "Health"; the 0 is the entry's
    // position in entries.
    m.host.data.power_ups.index.emplace("health", 0);
    m.state.game_running = true;
    m.state.team_table = std::vector<Team>{{"Blue Team", "Blue", 0, 0, {}, 10, kBlueTeam},
                                           {"Green Team", "Green", 0, 0, {}, 11, kGreenTeam}};
    m.state.bot_tanks.emplace();
    // One human watching, so that every notice goes out to someone.
    add_match_player(m.state, m.host, ConnectionKind::remote_client);
    for (std::uint32_t i = 0; i < kBots; ++i) {
        const PlayerId bot = add_match_player(m.state, m.host, ConnectionKind::bot);
        MatchPlayer& record = m.state.players.at(bot);
        record.name = "Bot" + std::to_string(i);
        record.bot_ai = "BotAI";
        // Even bots get team 0 and odd ones team 1. As kBots is even, the next bot is always on
        // the other team, also from bot 15 round to bot 0, so no shot in busy_step hits a
        // team-mate.
        record.team = static_cast<std::uint8_t>(i % 2);
        record.score = 0.0;
        const ObjectId tank = register_object(m.registry, kTankLink, kFirstTank + i, "", "Tank");
        // The link is kept in both directions, tank to player here and player to tank in the
        // record. The host must know the tank as well, or object_exists would deny it.
        m.state.object_owners[tank] = ObjectOwner{kOwnerPlayer, bot};
        record.tank = tank;
        m.host.objects.insert(tank);
    }
    register_object(m.registry, kMapObjectLink, kPad, "", "Health");
}

// Builds the events of one step from the entity ids that set_up registered; the same step number
// always gives the same events.
std::vector<kr::game::WorldEvent> busy_step(std::uint64_t step) {
    using namespace kr::game;
    std::vector<WorldEvent> events;
    for (std::uint32_t i = 0; i < kBots; ++i) {
        const EntityId tank = kFirstTank + i;
        // Wraps round: for i = 15 the target is 1 + 16 % 16 = 1, the first tank.
        const EntityId target = kFirstTank + (i + 1) % kBots;
        const EntityId shell = 1000 + i;
        events.push_back(Fired{"Shell", tank, shell});
        events.push_back(
            ProjectileExploded{"Shell", tank, TraceKind::Tank, target, 0, shell, {}, {}});
        events.push_back(Damaged{tank, target, 10.0f});
    }
    if (step % 8 == 0) {
        // Killer and victim move on by one tank with each kill. Step 8 gives killer 1 + 1 = 2 and
        // victim 1 + 2 % 16 = 3; killer 16 would get victim 1.
        const auto killer = static_cast<EntityId>(kFirstTank + step / 8 % kBots);
        events.push_back(KilledTank{killer, kFirstTank + (killer + 1 - kFirstTank) % kBots});
    }
    if (step % 4 == 0) {
        events.push_back(
            PowerUpEntered{"Health", kPad, static_cast<EntityId>(kFirstTank + step / 4 % kBots)});
    }
    return events;
}

void BM_RulesStep(benchmark::State& bench) {
    Match m;
    set_up(m);
    // Built ahead so that the loop does not time their making. In 64 steps the pad is entered 16
    // times, once by each tank, and there are 8 kills.
    std::vector<std::vector<kr::game::WorldEvent>> steps;
    for (std::uint64_t i = 0; i < 64; ++i) {
        steps.push_back(busy_step(i));
    }
    std::uint64_t step = 0;
    for (auto _ : bench) {
        // The clock runs on while the 64 prepared steps repeat, so timers set in earlier rounds
        // still fall due. The match is never reset between rounds.
        const std::uint64_t now = step * 32;
        handle_step_events(m.state, m.host, m.registry, steps[step % steps.size()], now);
        m.host.advance_to(static_cast<std::uint32_t>(now), m.state);
        ++step;
    }
    // Step 0 is one of the fullest: 3 events for each of 16 bots, a kill and a power-up, 50 in
    // all.
    bench.counters["events"] = double(steps[0].size());
}
BENCHMARK(BM_RulesStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
