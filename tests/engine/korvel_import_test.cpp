// `korvel --import` as a user runs it: over the stand-in install of the
// earlier game (written by korvel_standin), twice into the same asset
// directory, and over a folder that is no install.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "import/mapping.h"
#include "support/korvel_process.h"
#include "support/temp_dir.h"

namespace kr::engine {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::read_text;

class KorvelImport : public test::TempDirTest {
protected:
    // Runs `korvel --import` (or another of the project's programs) to its
    // end within a generous guard; its exit code.
    std::optional<int> run(const std::vector<std::string>& args, const std::string& program = {}) {
        test::KorvelProcess::Start s;
        s.args = args;
        s.env = {"XDG_DATA_HOME=" + (dir_ / "xdg").string(), "HOME=" + (dir_ / "home").string()};
        s.out = dir_ / "out.txt";
        s.err = dir_ / "err.txt";
        s.program = program;
        test::KorvelProcess process(s);
        return process.wait_exit(600s);
    }
    std::vector<std::string> import_args(const fs::path& install) const {
        return {"--import", install.string(),         "--assets",  (dir_ / "out").string(),
                "--data",   (dir_ / "user").string(), "--no-sound"};
    }
    std::string err() const { return read_text(dir_ / "err.txt"); }
    std::string out() const { return read_text(dir_ / "out.txt"); }

    // Every file below `root` by its relative path, with its bytes.
    static std::map<std::string, std::string> tree(const fs::path& root) {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (entry.is_regular_file()) {
                files[fs::relative(entry.path(), root).generic_string()] = read_text(entry.path());
            }
        }
        return files;
    }
};

TEST_F(KorvelImport, AFolderWithoutTheGameFailsAndChangesNothing) {
    fs::create_directories(dir_ / "not-varnath" / "common");
    fs::create_directories(dir_ / "out");
    write(dir_ / "out" / "kept.txt", "old data");
    fs::create_directories(dir_ / "user");
    write(dir_ / "user" / "settings.ron", "// hand-written\n");
    EXPECT_EQ(run(import_args(dir_ / "not-varnath")), std::optional<int>(1)) << err();
    const std::string folder = (dir_ / "not-varnath").string();
    EXPECT_EQ(err(), "importing " + folder + " into " + (dir_ / "out").string() +
                         "\nerror: No Varnath installation in " + folder +
                         ": it has no \"game\" folder. Choose the folder Varnath was installed "
                         "or unpacked to (it holds the \"game\" and \"common\" folders; the "
                         "installer .exe itself won't do).\n");
    EXPECT_EQ(out(), "");
    EXPECT_EQ(tree(dir_ / "out"), (std::map<std::string, std::string>{{"kept.txt", "old data"}}));
    EXPECT_FALSE(fs::exists(dir_ / "out.tmp"));
    EXPECT_FALSE(fs::exists(dir_ / "out.old"));
    EXPECT_EQ(read_text(dir_ / "user" / "settings.ron"), "// hand-written\n");
}

#ifdef KR_STANDIN_EXE
// The progress lines of standard error, in order.
std::vector<std::string> progress_lines(const std::string& err) {
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) {
        if (line.size() > 7 && line.starts_with("  ") && line.substr(5, 3) == "%  ") {
            lines.push_back(line);
        }
    }
    return lines;
}

TEST_F(KorvelImport, TheStandinImportsTwiceIntoTheSameTree) {
    const fs::path install = dir_ / "standin";
    ASSERT_EQ(run({install.string()}, KR_STANDIN_EXE), std::optional<int>(0)) << err();
    const fs::path assets = dir_ / "out";
    std::map<std::string, std::string> first;
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        ASSERT_EQ(run(import_args(install)), std::optional<int>(0)) << err();
        const std::string text = err();
        EXPECT_TRUE(
            text.starts_with("importing " + install.string() + " into " + assets.string() + "\n"))
            << text;
        const std::vector<std::string> lines = progress_lines(text);
        ASSERT_GE(lines.size(), 2u) << text;
        EXPECT_EQ(lines.front(), "    0%  Preparing");
        EXPECT_EQ(lines.back(), "  100%  Finishing");
        for (std::size_t i = 1; i < lines.size(); ++i) {
            EXPECT_NE(lines[i], lines[i - 1]);
        }
        const std::map<std::string, std::string> files = tree(assets);
        // Every asset of the mapping and every own file is there; the report
        // counts them all, the version marker aside.
        const import::Mapping mapping = import::builtin_mapping();
        for (const import::Entry& entry : mapping.files) {
            EXPECT_TRUE(files.count(entry.asset)) << entry.asset;
        }
        for (const std::string& own : mapping.ours) {
            EXPECT_TRUE(files.count(own)) << own;
        }
        EXPECT_EQ(files.size(), mapping.files.size() + mapping.ours.size() + 1);
        EXPECT_EQ(out(),
                  std::to_string(files.size() - 1) + " files written to " + assets.string() + "\n");
        ASSERT_TRUE(files.count(".ours-version"));
        EXPECT_EQ(files.at(".ours-version"), "0.4.3");
        EXPECT_FALSE(fs::exists(dir_ / "out.tmp"));
        EXPECT_FALSE(fs::exists(dir_ / "out.old"));
        EXPECT_TRUE(read_text(dir_ / "user" / "logs" / "import.log")
                        .starts_with("Korvel import of the Varnath game data, "));
        const std::string settings = read_text(dir_ / "user" / "settings.ron");
        EXPECT_NE(settings.find("game_data.source"), std::string::npos) << settings;
        EXPECT_NE(settings.find("game_data.imported"), std::string::npos) << settings;
        if (pass == 0) {
            first = files;
        } else {
            EXPECT_EQ(files.size(), first.size());
            for (const auto& [path, bytes] : first) {
                EXPECT_TRUE(files.count(path) && files.at(path) == bytes) << path;
            }
        }
    }
}
#endif

}  // namespace
}  // namespace kr::engine
