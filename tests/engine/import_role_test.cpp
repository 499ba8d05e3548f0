// The import role's end after a good import: the host booted from the new
// data records where they came from in settings.ron, and data no host can
// be made of fail with the host's text and write nothing.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "engine/launch_options.h"
#include "engine/windowed_roles.h"
#include "platform/file_read.h"
#include "support/dev_asset_dir.h"
#include "support/temp_dir.h"

namespace kr::engine {
namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
    auto text = platform::read_whole_file(path);
    return text.ok() ? std::move(text).value() : std::string();
}

class ImportRole : public test::TempDirTest {
protected:
    LaunchOptions options(const fs::path& import_dir) const {
        LaunchOptions o;
        o.import_dir = import_dir;
        o.data_dir = dir_ / "user";
        return o;
    }
};

TEST_F(ImportRole, TheBootedDataRecordTheInstallFoundAgainOrTheGivenFolder) {
    const fs::path assets = test::make_dev_asset_dir("import_role");
    fs::create_directories(dir_ / "varnath" / "game" / "data" / "missions");
    fs::create_directories(dir_ / "varnath" / "game" / "server" / "scripts");
    struct Case {
        fs::path given;
        fs::path recorded;
    };
    const Case cases[] = {
        // A folder inside the install finds the install.
        {dir_ / "varnath" / "game" / "data", dir_ / "varnath"},
        {dir_ / "gone", dir_ / "gone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given.string());
        fs::remove_all(dir_ / "user");
        ASSERT_TRUE(record_imported_data(options(c.given), assets));
        const std::string settings = read_text(dir_ / "user" / "settings.ron");
        // The settings are quoted text: a backslash (Windows's separator)
        // is written escaped.
        std::string quoted = "\"";
        for (const char ch : c.recorded.string()) {
            quoted += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
        }
        quoted += '"';
        EXPECT_NE(settings.find(quoted), std::string::npos) << settings;
        EXPECT_NE(settings.find(" UTC"), std::string::npos) << settings;
    }
    test::remove_dev_asset_dir(assets);
}

TEST_F(ImportRole, DataNoHostCanBeMadeOfGiveTheHostsTextAndSaveNothing) {
    fs::create_directories(dir_ / "empty");
    const auto recorded = record_imported_data(options(dir_ / "varnath"), dir_ / "empty");
    ASSERT_FALSE(recorded);
    EXPECT_NE(recorded.error().find("no game data"), std::string::npos) << recorded.error();
    EXPECT_FALSE(fs::exists(dir_ / "user" / "settings.ron"));
}

}  // namespace
}  // namespace kr::engine
