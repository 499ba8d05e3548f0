// The README's own order on a fresh machine, end to end: `korvel --import`
// of the stand-in installation (written by korvel_standin) into a new asset
// folder and an empty user folder, then the first window on the imported
// data under Xvfb on Mesa's software rasteriser. The import records where
// the data came from in settings.ron but leaves the graphics to the window,
// which starts with the cheap set a software rasteriser keeps up with.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/settings_convert.h"
#include "shell/settings_record.h"
#include "shell/vars.h"
#include "support/korvel_process.h"
#include "support/window_marks.h"

namespace kr::engine {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::read_text;

#ifdef KR_STANDIN_EXE

class KorvelCliImport : public test::KorvelMarkedRun {
protected:
    // A program of the project run to its end within a generous guard: the
    // import renders its mission pictures on the software rasteriser.
    std::optional<int> run(const std::vector<std::string>& args, const std::string& program,
                           const std::string& name) const {
        test::KorvelProcess::Start s;
        s.args = args;
        s.program = program;
        s.env = {"XDG_DATA_HOME=" + (run_ / "xdg").string(), "LIBGL_ALWAYS_SOFTWARE=1"};
        s.out = run_ / (name + "_out.txt");
        s.err = run_ / (name + "_err.txt");
        test::KorvelProcess process(s);
        return process.wait_exit(900s);
    }
    std::string import_err() const { return read_text(run_ / "import_err.txt"); }

    shell::Settings saved_settings() const {
        const std::string text = read_text(run_ / "user" / "settings.ron");
        auto settings = shell::load_settings_file(text);
        EXPECT_TRUE(settings.ok()) << text;
        return settings.ok() ? *settings : shell::Settings{};
    }
};

TEST_F(KorvelCliImport, TheFirstWindowAfterAnImportStartsWithTheCheapGraphics) {
    const fs::path install = run_ / "standin";
    const fs::path assets = run_ / "imported";
    ASSERT_EQ(run({install.string()}, KR_STANDIN_EXE, "standin"), std::optional<int>(0))
        << read_text(run_ / "standin_err.txt");
    ASSERT_EQ(run({"--import", install.string(), "--assets", assets.string(), "--data",
                   (run_ / "user").string(), "--no-sound"},
                  {}, "import"),
              std::optional<int>(0))
        << import_err();
    // The import's own record is kept: the Game data tab shows it.
    ASSERT_TRUE(fs::exists(run_ / "user" / "settings.ron")) << import_err();
    EXPECT_TRUE(saved_settings().other.contains("game_data.source")) << import_err();

    // The first window: the new-player dialog of a first start.
    window_ = start_window(assets, {}, {"move 1 1", "wait 10 frames", "mark first", "close"}, {});
    const test::Mark first = marked("first", false);
    EXPECT_TRUE(first.shows("New player") && first.shows("Create")) << test::listing(first);
    EXPECT_EQ(window_->wait_exit(kMarkLimit), std::optional<int>(0)) << logs();
    EXPECT_NE(out().find("a software rasteriser: the graphics start with the cheap settings"),
              std::string::npos)
        << logs();

    // No shadows, no ambient occlusion, no glass, no HDR, at the Detail
    // level whose preset has no shadows, in the file the next start reads.
    const shell::Settings settings = saved_settings();
    EXPECT_EQ(settings.graphics.ssao, std::optional<std::uint8_t>(0));
    EXPECT_EQ(settings.graphics.glass_jar, std::optional<bool>(false));
    EXPECT_EQ(settings.graphics.hdr, std::optional<bool>(false));
    EXPECT_EQ(settings.video.detail_level, std::optional<std::uint8_t>(0));
    const shell::Vars stored = shell::settings_to_vars(settings);
    EXPECT_EQ(shell::get_setting_f32(stored, "shapes.shadow_detail", -1.0f), 0.0f);
    EXPECT_TRUE(settings.other.contains("game_data.source"));
}

#endif

}  // namespace
}  // namespace kr::engine
