// The windowed game's whole frame at 1280 x 720 on the headless device
// (llvmpipe without a GPU), as the window runs it: frame_step (the host
// ticks of a running game, the settings push) and draw_frame under the play
// GUI, through the frame layers the window's engine is made with (the game
// view with the chase camera behind the local tank, the tanks and map
// objects, the projectiles' sprites, the effects, the dynamic lights, the
// scene pass, and the HUD over it in its own toolkit frame: name tags over
// the bots, the radar, the lives, messages and prints, with the development
// set's HUD pictures). The graphics settings are the ones a fresh user
// folder gets on this adapter, chosen by the game's own first-run choice
// (choose_first_run_graphics: the cheap set on a software rasteriser, the
// full set on a GPU); with --all-effects every graphics extra is on instead.
//
// The game is the host screen's network game on a built-in map: the local
// player and 15 bots, all of which play (drive, aim, fire, die and come
// back). Before each frame, outside the measured time, every bot tank that
// strayed from its place on a grid of ground points ahead of the local tank
// (the points the chase camera's view holds) is put back there through the
// world, which drops it from 15 m above; a wreck keeps its place until it
// goes. The local player touches nothing and asks for a new tank when its
// own is destroyed. The frames' and the host's clock is the bench's own: 60
// frames a second of game time, whatever a frame takes. Each frame waits for
// the GPU.
//
// llvmpipe's speed moves with the machine and its load, so the frame is
// measured as a share of Debian's glmark2 terrain frame at the same size:
// ROUNDS rounds of FRAMES frames, each followed by one glmark2 terrain run
// (bench/support/glmark2_yardstick.h), and the ratio of the two medians.
// Prints the settings in force, the median of the rounds' mean frame times
// and the 95th percentile of all frames, how many tanks the frames drew with
// their centre inside the view, glmark2's median and the ratio; then
// llvmpipe's thread count, the cores and the load average.
// The game's targets are at most 0.16 of glmark2's frame with the first-run
// settings and at most 0.33 with every effect.
//
//   xvfb-run -a build/bench/bench_game_frame [--all-effects] [FRAMES] [ROUNDS]
//
// glmark2 needs a display: without DISPLAY it runs under xvfb-run.

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numeric>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "assets/asset_index.h"
#include "assets/layout.h"
#include "engine/console/video_mode.h"
#include "engine/host/game_step.h"
#include "engine/host/host.h"
#include "engine/host/host_hooks_impl.h"
#include "engine/host/lending.h"
#include "engine/host/local_link.h"
#include "engine/window/engine.h"
#include "engine/window/first_run_graphics.h"
#include "engine/window/frame_draw.h"
#include "engine/window/frame_step.h"
#include "engine/window/scene_layers.h"
#include "engine/window/window_create.h"
#include "engine/world/world_objects.h"
#include "game/terrain.h"
#include "game/world.h"
#include "gameplay/messages.h"
#include "gameplay/object_registry.h"
#include "gameplay/server_state.h"
#include "platform/heap.h"
#include "render/device_setup.h"
#include "render/dynamic_set.h"
#include "render/frame.h"
#include "render/globals.h"
#include "render/gpu/gl_context.h"
#include "render/renderer.h"
#include "shell/vars.h"
#include "support/dev_asset_dir.h"
#include "support/glmark2_yardstick.h"
#include "support/host_clients.h"
#include "support/memory_network.h"
#include "support/menu_sink.h"

#include "mission_rig.h"

namespace {

namespace fs = std::filesystem;
using namespace kr;

constexpr std::uint32_t kWidth = 1280;
constexpr std::uint32_t kHeight = 720;
constexpr const char* kMission = "missions/kr2_5.ron";
constexpr std::size_t kTanks = 16;
constexpr int kDefaultFrames = 150;
constexpr int kDefaultRounds = 5;
constexpr double kTargetShare = 0.16;
constexpr double kAllEffectsTargetShare = 0.33;
constexpr auto kFramePeriod = std::chrono::microseconds(16667);
// Frames of game time the game gets to load and fill before the measure,
// and the frames it then plays with the tanks in their places first.
constexpr int kLoadGuardFrames = 6000;
constexpr int kSettleFrames = 240;
// A bot farther than this from its place is put back. The server drops a
// placed tank from 15 m above a free spot, which moves it up to a few
// metres aside when another tank is near.
constexpr float kDriftMetres = 6.0f;
constexpr float kSpacingMetres = 10.0f;
// A wreck keeps its place until it goes: room for the bots' new tanks.
constexpr std::size_t kPlaces = kTanks + 7;

std::string llvmpipe_threads(unsigned cores) {
    if (const char* set = std::getenv("LP_NUM_THREADS"); set != nullptr) {
        return std::string(set) + " (LP_NUM_THREADS)";
    }
    // llvmpipe's default: one rasteriser thread per core, at most 16.
    return std::to_string(std::min(cores, 16u)) + " (default)";
}

const game::Tank* local_tank(const engine::HostContext& host) {
    if (!host.world.game) {
        return nullptr;
    }
    const std::optional<game::EntityId> handle =
        engine::local_tank_handle(host.link, *host.world.game);
    return handle ? game::find_tank(host.world.game->world, *handle) : nullptr;
}

// The clip coordinates of a world point in the view drawn last.
std::array<float, 4> clip_of(const render::Renderer& r, const render::RenderView& view,
                             const std::array<float, 3>& point) {
    const render::Mat4 m = render::view_projection(
        {view.position, view.yaw, view.pitch},
        static_cast<float>(kWidth) / static_cast<float>(kHeight), r.near, r.far, view.fov);
    const float p[4] = {point[0], point[1], point[2], 1.0f};
    std::array<float, 4> c{};
    for (std::size_t row = 0; row < 4; ++row) {
        for (std::size_t col = 0; col < 4; ++col) {
            c[row] += m[col * 4 + row] * p[col];
        }
    }
    return c;
}

// Inside the view, with `margin` of its half-size to spare on each side.
bool inside_view(const std::array<float, 4>& c, float margin) {
    const float w = c[3] * (1.0f - margin);
    return c[3] > 0.0f && std::abs(c[0]) <= w && std::abs(c[1]) <= w && c[2] >= 0.0f &&
           c[2] <= c[3];
}

// Where the bots stand: ground points ahead of the local tank, 10 m apart,
// that the chase camera's view holds with a margin, nearest first. Made once
// for each place of the local tank on the ground, since a hill ahead would
// hide a fixed fan.
struct Formation {
    game::EntityId tank = 0;
    game::Vec3 at;
    render::RenderView view;
    std::vector<game::Vec3> places;
};

std::vector<game::Vec3> formation_places(const engine::Game& game, const game::Tank& me,
                                         const render::Renderer& r,
                                         const render::RenderView& view) {
    game::Vec3 forward = me.rotation[1];
    forward.z = 0.0f;
    const float length = std::hypot(forward.x, forward.y);
    forward = length > 0.0f ? game::Vec3{forward.x / length, forward.y / length, 0.0f}
                            : game::Vec3{0.0f, 1.0f, 0.0f};
    const game::Vec3 right{forward.y, -forward.x, 0.0f};
    std::vector<game::Vec3> places;
    for (float ahead = 12.0f; ahead <= 120.0f && places.size() < kPlaces; ahead += kSpacingMetres) {
        for (const float column : {0.0f, -1.0f, 1.0f, -2.0f, 2.0f, -3.0f, 3.0f, -4.0f, 4.0f}) {
            const float aside = column * kSpacingMetres;
            game::Vec3 place{me.position.x + forward.x * ahead + right.x * aside,
                             me.position.y + forward.y * ahead + right.y * aside, me.position.z};
            if (game.world.terrain) {
                place.z = game::terrain_height(*game.world.terrain, place.x, place.y);
            }
            // A tank dropped there stays in view while it falls.
            if (places.size() < kPlaces &&
                inside_view(clip_of(r, view, {place.x, place.y, place.z + 1.5f}), 0.15f) &&
                inside_view(clip_of(r, view, {place.x, place.y, place.z + 8.0f}), 0.0f)) {
                places.push_back(place);
            }
        }
    }
    return places;
}

// Puts every bot tank that strayed from its place back there, facing the
// way the local tank faces; asks for the local player's new tank when its
// own is destroyed. The number of tanks in the game.
std::size_t keep_tanks_in_view(engine::Engine& e, Formation& formation) {
    engine::HostContext& host = *e.host;
    if (!host.world.game) {
        return 0;
    }
    engine::Game& game = *host.world.game;
    const game::Tank* me = local_tank(host);
    if (me == nullptr) {
        return game.world.tanks.size();
    }
    if (me->destroyed) {
        engine::send_client_command(host.link, host.session, gameplay::SpawnPlayer{});
        return game.world.tanks.size();
    }
    engine::SceneFrame& scene = engine::scene_frame(e);
    // A new tank drops onto its spawn point: the camera is not yet where it
    // stays.
    if (!scene.renderer || !scene.drawn_view || me->wheels_down == 0) {
        return game.world.tanks.size();
    }
    const game::Vec3 moved{me->position.x - formation.at.x, me->position.y - formation.at.y,
                           me->position.z - formation.at.z};
    // The chase camera eases into its place behind a tank that came to rest.
    const render::RenderView& view = *scene.drawn_view;
    const bool camera_moved = std::abs(view.pitch - formation.view.pitch) > 0.02f ||
                              std::abs(view.yaw - formation.view.yaw) > 0.02f ||
                              std::hypot(view.position[0] - formation.view.position[0],
                                         view.position[1] - formation.view.position[1],
                                         view.position[2] - formation.view.position[2]) > 0.5f;
    if (formation.tank != me->id || formation.places.empty() || camera_moved ||
        std::hypot(moved.x, moved.y, moved.z) > kDriftMetres) {
        formation = {me->id, me->position, view,
                     formation_places(game, *me, *scene.renderer, view)};
    }
    const float angle = std::atan2(-me->rotation[1].x, me->rotation[1].y);
    const auto near = [](const game::Vec3& a, const game::Vec3& b) {
        return std::hypot(a.x - b.x, a.y - b.y) <= kDriftMetres;
    };
    std::vector<game::Vec3> free;
    for (const game::Vec3& place : formation.places) {
        const bool wreck = std::any_of(
            game.world.tanks.begin(), game.world.tanks.end(), [&](const game::Tank& tank) {
                return !tank.removed && tank.destroyed && near(tank.position, place);
            });
        if (!wreck) {
            free.push_back(place);
        }
    }
    std::size_t next = 0;
    for (const game::Tank& tank : game.world.tanks) {
        if (tank.id == me->id || tank.removed || tank.destroyed || next == free.size()) {
            continue;
        }
        const game::Vec3 place = free[next++];
        if (near(tank.position, place)) {
            continue;
        }
        const gameplay::ObjectEntry* entry =
            gameplay::object_by_tank_handle(game.registry, tank.id);
        if (entry == nullptr) {
            continue;
        }
        // The world settles the tank on the ground under the place.
        char text[128];
        std::snprintf(text, sizeof text, "%.3f %.3f %.3f 0 0 1 %.5f", place.x, place.y,
                      place.z + 1.0f, angle);
        engine::set_object_transform(game, entry->id, text);
    }
    return game.world.tanks.size();
}

// The tank instances of the frame's world set whose centre is inside the
// view the scene was drawn from.
std::size_t tanks_drawn(engine::Engine& e) {
    engine::SceneFrame& scene = engine::scene_frame(e);
    const engine::HostContext& host = *e.host;
    if (!scene.renderer || !scene.drawn_view || !host.world.game) {
        return 0;
    }
    const engine::Game& game = *host.world.game;
    std::set<fs::path> tank_shapes;
    for (const game::Tank& tank : game.world.tanks) {
        if (!tank.params) {
            continue;
        }
        if (auto joined = assets::join_asset_path(assets::text_to_path(game.asset_root),
                                                  assets::text_to_path(game.mission_dir),
                                                  tank.params->shape)) {
            tank_shapes.insert(*joined);
        }
    }
    const render::Renderer& r = *scene.renderer;
    const render::RenderView& view = *scene.drawn_view;
    const render::DynamicSet& set = r.dynamic_sets[0];
    std::size_t drawn = 0;
    for (const render::DynamicBatch& batch : set.batches) {
        if (!tank_shapes.contains(fs::path(batch.shape_path))) {
            continue;
        }
        for (std::uint32_t i = batch.first_instance; i < batch.end_instance; ++i) {
            if (i >= set.transforms.size()) {
                break;
            }
            const render::Mat4& m = set.transforms[i];
            const std::array<float, 4> c = clip_of(r, view, {m[12], m[13], m[14]});
            const bool inside = inside_view(c, 0.0f);
            drawn += inside ? 1 : 0;
        }
    }
    return drawn;
}

std::string load_average() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    if (!(in >> one >> five >> fifteen)) {
        return "unknown";
    }
    return one + " " + five + " " + fifteen;
}

int run(bool all_effects, int frames, int rounds) {
    const fs::path root = test::make_dev_asset_dir("GameFrameBench", "assets");
    struct Cleanup {
        fs::path root;
        ~Cleanup() { test::remove_dev_asset_dir(root); }
    } cleanup{root};
    fs::create_directories(root / "user");

    auto gpu = bench::make_headless("game frame bench");
    if (!gpu) {
        return 1;
    }

    // The host as the game's boot leaves it, with the window's engine.
    auto made_host = std::make_unique<engine::HostContext>();
    engine::HostContext& host = *made_host;
    host.console.log.echo = false;
    host.data.asset_dir = root / "assets";
    // A fresh user folder: no settings.ron yet.
    host.user.dir = root / "user";
    host.console.boot.settings_file_absent = true;
    host.data.assets = assets::build_asset_index(host.data.asset_dir, root / "user", {});
    host.rules.server_state = gameplay::new_server_state();
    test::MenuSink menus;
    menus.host = &host;
    host.client_side = &menus;
    shell::set_setting_value(host.user.vars, "server.display_on_master", shell::TextForm{"never"});
    shell::set_setting_value(host.user.vars, "player.name", shell::TextForm{"Bench"});
    test::use_memory_network(host, std::make_shared<test::MemoryNetwork>());
    // The window's video is up: the game's screens show.
    engine::init_video_mode(host.frame, host.user.vars, host.console.log, "Korvel");
    std::unique_ptr<engine::Engine> engine =
        engine::new_engine(std::move(made_host), host.data.asset_dir, false);
    engine::Engine& e = *engine;
    e.hooks->reload_game_data();
    for (assets::DefRegistryEntry& entry : host.data.defs.entries) {
        entry.permanent = true;
    }
    engine::SteadyInstant now{};
    e.now = [&now] { return now; };
    e.clock.last_redraw = now;

    constexpr auto kFormat = render::gpu::TextureFormat::rgba8unorm_srgb;
    e.graphics.emplace();
    e.graphics->adapter = gpu->adapter;
    e.graphics->device = gpu->device;
    e.graphics->queue = gpu->queue;
    e.graphics->frame = engine::new_frame_state(gpu->device, gpu->queue, kFormat,
                                                assets::path_to_text(host.data.asset_dir), false);
    // The window's first-run choice, made where the window makes it: once the
    // adapter is open.
    engine::choose_first_run_graphics(host.console, host.user, gpu->adapter.info());
    if (all_effects) {
        engine::write_render_settings(host.user.vars,
                                      render::all_effects_render_settings(gpu->adapter.info()));
    }
    const auto image =
        render::create_capture_texture(gpu->device, "frame", kWidth, kHeight, kFormat);
    const render::DrawTarget target{gpu->device, gpu->queue, image.create_view(), kWidth, kHeight};

    test::set_server_bots(host, kTanks - 1, kTanks);
    engine::HostClientSide client_side(host, *e.hooks);
    host.local_games.start_hosted_game(*e.hooks, client_side, kMission, false, false);

    std::size_t in_game = 0;
    Formation formation;
    const auto frame = [&] {
        now += kFramePeriod;
        *host.session.block.fixed_clock_ms +=
            std::chrono::duration<double, std::milli>(kFramePeriod).count();
        const float elapsed = engine::take_elapsed_ms(e);
        engine::frame_step(e, elapsed);
        engine::draw_frame(e, target, elapsed);
        gpu->device.poll(render::gpu::Maintain::wait);
    };
    // Until the scene is drawn with every tank in the game; the first frames
    // also compile the driver's shader variants.
    int loaded = 0;
    for (; loaded < kLoadGuardFrames; ++loaded) {
        in_game = keep_tanks_in_view(e, formation);
        frame();
        if (in_game >= kTanks && local_tank(host) != nullptr && tanks_drawn(e) > 0) {
            break;
        }
    }
    if (loaded == kLoadGuardFrames) {
        std::fprintf(stderr,
                     "game frame bench: %zu tanks in the game after %d frames, none drawn\n",
                     in_game, kLoadGuardFrames);
        return 1;
    }
    for (int i = 0; i < kSettleFrames; ++i) {
        keep_tanks_in_view(e, formation);
        frame();
    }

    std::vector<double> ms;
    std::vector<std::size_t> drawn;
    ms.reserve(static_cast<std::size_t>(frames * rounds));
    drawn.reserve(static_cast<std::size_t>(frames * rounds));
    const std::uint64_t steps_before = host.tick_stats.steps;
    // One round: the mean of `frames` frames.
    const auto round = [&] {
        double sum = 0.0;
        for (int i = 0; i < frames; ++i) {
            keep_tanks_in_view(e, formation);
            const auto start = std::chrono::steady_clock::now();
            frame();
            const double took =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
            ms.push_back(took);
            sum += took;
            drawn.push_back(tanks_drawn(e));
        }
        return sum / static_cast<double>(frames);
    };
    std::string why;
    const std::optional<bench::Alternated> measured =
        bench::measure_alternately(rounds, round, why);
    const std::uint64_t steps = host.tick_stats.steps - steps_before;
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    const double p95 = sorted[std::min(sorted.size() - 1, sorted.size() * 95 / 100)];
    const double mean =
        measured ? measured->ours_ms
                 : std::accumulate(ms.begin(), ms.end(), 0.0) / static_cast<double>(ms.size());
    const double drawn_mean =
        static_cast<double>(std::accumulate(drawn.begin(), drawn.end(), std::size_t{0})) /
        static_cast<double>(drawn.size());
    const std::size_t drawn_min = *std::min_element(drawn.begin(), drawn.end());
    const std::optional<render::RenderSettings>& in_force =
        engine::scene_frame(e).settings_snapshot;

    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::printf(
        "game frame %ux%u, %s, local player and %zu bots, %s, %d rounds of %d frames, "
        "%llu host ticks\n",
        kWidth, kHeight, kMission, kTanks - 1, all_effects ? "every effect" : "first-run settings",
        rounds, frames, static_cast<unsigned long long>(steps));
    std::printf("  adapter %s: %s\n", gpu->adapter.info().name.c_str(),
                in_force ? render::describe_render_settings(*in_force).c_str() : "no renderer");
    std::printf("  median of the rounds' means %.2f ms (%.1f fps), p95 %.2f ms\n", mean,
                1000.0 / mean, p95);
    std::printf("  tanks drawn in view: mean %.1f, least %zu (of %zu in the game)\n", drawn_mean,
                drawn_min, host.world.game ? host.world.game->world.tanks.size() : std::size_t{0});
    if (measured) {
        std::printf("  glmark2 terrain frame, median %.2f ms: ratio %.3f (target at most %.2f)\n",
                    measured->glmark2_ms, measured->ratio(),
                    all_effects ? kAllEffectsTargetShare : kTargetShare);
    } else {
        std::printf("  %s: no ratio\n", why.c_str());
    }
    std::printf("  llvmpipe threads %s, cores %u, load average %s\n",
                llvmpipe_threads(cores).c_str(), cores, load_average().c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    bool all_effects = false;
    std::vector<int> numbers;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("usage: bench_game_frame [--all-effects] [FRAMES] [ROUNDS]\n");
            return 0;
        }
        if (std::strcmp(argv[i], "--all-effects") == 0) {
            all_effects = true;
        } else {
            numbers.push_back(std::max(1, std::atoi(argv[i])));
        }
    }
    const int frames = numbers.size() > 0 ? numbers[0] : kDefaultFrames;
    const int rounds = numbers.size() > 1 ? numbers[1] : kDefaultRounds;
    // The heap as the window's process has it, so that the frame's cost is
    // the player's.
    kr::platform::configure_heap_for_long_runs();
    kr::platform::configure_heap_for_frames();
    return run(all_effects, frames, rounds);
}
