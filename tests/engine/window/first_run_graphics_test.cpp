// The graphics settings a first start writes, by the adapter the window
// opened: the cheap set on a software rasteriser, written into settings.ron;
// the boot's full set on a GPU; nothing once settings.ron existed.

#include "engine/window/first_run_graphics.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/host/host.h"
#include "engine/menu/engine_menu_host.h"
#include "engine/window/scene_layers.h"
#include "shell/settings_record.h"
#include "shell/vars.h"
#include "support/temp_dir.h"

namespace kr::engine {
namespace {

render::gpu::AdapterInfo adapter_named(const char* name) {
    render::gpu::AdapterInfo adapter;
    adapter.name = name;
    return adapter;
}

TEST(FirstRunGraphics, WrittenSettingsReadBackAsTheSameRecord) {
    for (const char* name : {"llvmpipe (LLVM 15.0.6, 256 bits)", "NVIDIA GeForce RTX 3060"}) {
        SCOPED_TRACE(name);
        const render::gpu::AdapterInfo adapter = adapter_named(name);
        for (const render::RenderSettings& settings :
             {render::cheap_render_settings(), render::default_render_settings(adapter),
              render::all_effects_render_settings(adapter)}) {
            shell::Vars vars;
            write_render_settings(vars, settings);
            // The read falls back on nothing: the other first-run record
            // shows that every field came from the store.
            const render::RenderSettings other = settings == render::cheap_render_settings()
                                                     ? render::all_effects_render_settings({})
                                                     : render::cheap_render_settings();
            EXPECT_EQ(read_render_settings(vars, other), settings);
        }
    }
}

class FirstRunGraphicsStart : public test::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        host_ = std::make_unique<HostContext>();
        host_->console.log.echo = false;
        host_->user.dir = dir_;
        // What the boot's client defaults write on every start.
        write_render_settings(host_->user.vars,
                              render::default_render_settings(adapter_named("GPU")));
    }
    std::unique_ptr<HostContext> host_;
};

TEST_F(FirstRunGraphicsStart, OnlyAFreshStartOnACpuAdapterTakesAndWritesTheCheapSet) {
    struct Case {
        const char* adapter;
        bool fresh;
        bool cheap;
    };
    const Case kCases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true, true},
        {"LLVMPIPE", true, true},
        {"Mesa X11 swrast", true, true},
        {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6)", true, false},
        // settings.ron was there: the player's own settings stay.
        {"llvmpipe (LLVM 15.0.6, 256 bits)", false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.adapter) + (c.fresh ? " fresh" : " not fresh"));
        SetUp();
        host_->console.boot.settings_file_absent = c.fresh;
        choose_first_run_graphics(host_->console, host_->user, adapter_named(c.adapter));
        const render::RenderSettings in_force =
            read_render_settings(host_->user.vars, render::all_effects_render_settings({}));
        const render::RenderSettings expected =
            c.cheap ? render::cheap_render_settings()
                    : render::default_render_settings(adapter_named("GPU"));
        EXPECT_EQ(in_force, expected);
        EXPECT_FALSE(host_->console.boot.settings_file_absent);
        // The cheap set is in settings.ron at once; otherwise the file is
        // left to the shut-down, as before.
        const std::filesystem::path file = dir_ / "settings.ron";
        ASSERT_EQ(std::filesystem::exists(file), c.cheap);
        if (c.cheap) {
            const auto settings = shell::load_settings_file(read(file));
            ASSERT_TRUE(settings.ok()) << settings.error();
            EXPECT_EQ(settings->graphics.hdr, std::optional<bool>(false));
            EXPECT_EQ(settings->graphics.ssao, std::optional<std::uint8_t>(0));
            EXPECT_EQ(settings->graphics.glass_jar, std::optional<bool>(false));
            EXPECT_EQ(settings->video.anisotropy, std::optional<float>(0.0f));
        }
        // A second window of the same start chooses nothing again.
        write_render_settings(host_->user.vars, render::all_effects_render_settings({}));
        choose_first_run_graphics(host_->console, host_->user, adapter_named(c.adapter));
        EXPECT_EQ(read_render_settings(host_->user.vars, render::cheap_render_settings()),
                  render::all_effects_render_settings({}));
        TearDown();
    }
}

// The Settings screen reads what is in force, and a choice there is what
// the next frame's renderer is made with.
TEST_F(FirstRunGraphicsStart, TheSettingsScreenShowsTheCheapSetAndKeepsThePlayersChoice) {
    host_->console.boot.settings_file_absent = true;
    choose_first_run_graphics(host_->console, host_->user,
                              adapter_named("llvmpipe (LLVM 15.0.6, 256 bits)"));
    MenuHostCache cache;
    EngineMenuHost menu(*host_, cache, {});
    menu::OptionsRecord shown = menu.load_options();
    EXPECT_FALSE(shown.glass_jar);
    EXPECT_FALSE(shown.hdr);
    EXPECT_EQ(shown.bloom, 0.0f);
    EXPECT_EQ(shown.ssao, 0);
    EXPECT_EQ(shown.shadows, 0);
    EXPECT_TRUE(shown.normal_maps);

    shown.hdr = true;
    shown.ssao = 2;
    menu.apply_options(shown);
    const render::RenderSettings in_force =
        read_render_settings(host_->user.vars, render::cheap_render_settings());
    EXPECT_TRUE(in_force.graphics.hdr);
    EXPECT_EQ(in_force.graphics.ssao, 2);
    EXPECT_FALSE(in_force.graphics.glass_jar);
    const auto saved = shell::load_settings_file(read(dir_ / "settings.ron"));
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_EQ(saved->graphics.hdr, std::optional<bool>(true));
    EXPECT_EQ(saved->graphics.ssao, std::optional<std::uint8_t>(2));
}

}  // namespace
}  // namespace kr::engine
