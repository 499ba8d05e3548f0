// The engine's solo-level list as the menus reach it: an empty campaign is
// reported and read again on the next request; the first list with levels
// is kept.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "assets/data/def_convert.h"
#include "engine/console/console_log.h"
#include "engine/host/host.h"
#include "engine/host/host_solo.h"
#include "support/temp_dir.h"

namespace kr::engine {
namespace {

class SoloLevelList : public test::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        host.console.log.echo = false;
        host.data.assets.asset_root = dir_;
        std::filesystem::create_directories(dir_ / "data");
    }

    std::size_t no_levels_lines() const {
        return static_cast<std::size_t>(std::count_if(
            host.console.log.lines.begin(), host.console.log.lines.end(),
            [](const ConsoleLine& line) {
                return line.text == "shell: no solo levels" && line.level == LogLevel::warning;
            }));
    }

    HostContext host;
};

TEST_F(SoloLevelList, AnEmptyListIsReportedEachTimeAndTheFirstFullOneKept) {
    const std::filesystem::path file = assets::campaign_file_path(dir_);
    EXPECT_EQ(solo_levels(host.solo, host.data, host.console.log), nullptr);
    // A level 1 in the wrong spelling and levels after a gap give nothing.
    write(file, "(group: \"G\", levels: [(name: \"SPLevel01\"), (name: \"SPLevel2\")])");
    EXPECT_EQ(solo_levels(host.solo, host.data, host.console.log), nullptr);
    EXPECT_EQ(no_levels_lines(), 2u);

    write(file,
          "(group: \"G\", levels: [(name: \"Base\", mission: \"kr1_5\"),"
          " (name: \"splevel1\", parent: \"base\", level_type: \"battle\"),"
          " (name: \"SPLevel2\", mission: \"other\"), (name: \"SPLevel4\")])");
    const std::vector<shell::CampaignLevel>* levels =
        solo_levels(host.solo, host.data, host.console.log);
    ASSERT_NE(levels, nullptr);
    ASSERT_EQ(levels->size(), 2u);
    EXPECT_EQ((*levels)[0].mission, "kr1_5");
    EXPECT_EQ((*levels)[0].level_type, "battle");
    EXPECT_EQ((*levels)[1].mission, "other");

    // Kept: the file is not read again.
    std::filesystem::remove(file);
    EXPECT_EQ(solo_levels(host.solo, host.data, host.console.log), levels);
    EXPECT_EQ(no_levels_lines(), 2u);
}

}  // namespace
}  // namespace kr::engine
