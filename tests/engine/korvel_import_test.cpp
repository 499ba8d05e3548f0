// `korvel --import` as a user runs it: over the stand-in install of the
// earlier game (written by korvel_standin), twice into the same asset
// directory, over folders that are no install, and over stand-ins with
// files left out, cut short or spoilt, none of which may touch the asset
// directory of an earlier import.

#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "import/import_options.h"
#include "import/mapping.h"
#include "support/file_tree.h"
#include "support/korvel_process.h"
#include "support/temp_dir.h"

namespace kr::engine {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::files_with_bytes;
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
    // What the program printed, its lines ended by LF alone as on Linux.
    std::string err() const { return test::read_output(dir_ / "err.txt"); }
    // The last line of standard error: where a failed import says why.
    std::string last_err_line() const {
        std::string text = err();
        if (text.ends_with('\n')) {
            text.pop_back();
        }
        return text.substr(text.rfind('\n') + 1);
    }
    std::string out() const { return test::read_output(dir_ / "out.txt"); }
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
    EXPECT_EQ(files_with_bytes(dir_ / "out"),
              (std::map<std::string, std::string>{{"kept.txt", "old data"}}));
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
        const std::map<std::string, std::string> files = files_with_bytes(assets);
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

// What a user follows on the terminal: a line for every stage however short
// it is and one for every mission picture, with nothing of the renderer's
// own lines; what the renderer warned of is in the report instead.
TEST_F(KorvelImport, ProgressShowsEveryStageAndPictureAndTheRendererWarnsInTheReport) {
    const fs::path install = dir_ / "standin";
    ASSERT_EQ(run({install.string()}, KR_STANDIN_EXE), std::optional<int>(0)) << err();
    ASSERT_EQ(run(import_args(install)), std::optional<int>(0)) << err();
    const std::string text = err();
    const std::vector<std::string> lines = progress_lines(text);
    const auto shown = [&](const std::string& tail) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.substr(8) == tail; });
    };
    for (const std::string_view stage : import::kImportStageNames) {
        const bool named = std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.substr(8).starts_with(stage);
        });
        EXPECT_TRUE(named) << stage << "\n" << text;
    }
    std::size_t pictures = 0;
    for (const import::Entry& entry : import::builtin_mapping().files) {
        if (std::holds_alternative<import::how::Picture>(entry.how)) {
            ++pictures;
            EXPECT_TRUE(shown("Rendering mission pictures: " + entry.asset)) << entry.asset;
        }
    }
    EXPECT_GT(pictures, 1u);
    EXPECT_EQ(text.find("power-ups/pads"), std::string::npos) << text;
    EXPECT_EQ(text.find("warning: "), std::string::npos) << text;
    // The stand-in's pads and power-ups name textures it does not ship.
    const std::string log = read_text(dir_ / "user" / "logs" / "import.log");
    const std::string warned =
        "mission pictures: models/items/jumppad.dts: texture jumppad.png not found";
    EXPECT_NE(log.find(warned + "\n"), std::string::npos) << log;
    EXPECT_EQ(log.find(warned), log.rfind(warned)) << log;
    EXPECT_NE(text.find("import:   " + warned + "\n"), std::string::npos) << text;
}

// Spoils a mission script of a stand-in in the ways the earlier game's
// files are found spoilt: zeros over its whole length, or its text as
// UTF-16 with the byte-order mark.
void zero_fill(const fs::path& file) {
    const std::size_t size = read_text(file).size();
    std::ofstream(file, std::ios::binary) << std::string(size, '\0');
}
void to_utf16(const fs::path& file) {
    std::string wide = "\xff\xfe";
    for (const char c : read_text(file)) {
        wide += c;
        wide += '\0';
    }
    std::ofstream(file, std::ios::binary) << wide;
}

const fs::path kMissions = "game/data/missions";

// Every row starts over an asset directory that an earlier import made (a
// small tree with its marker) and a hand-written settings.ron; a failed
// import must leave both byte for byte and no work directory.
TEST_F(KorvelImport, BadInstallationsFailWithTheirTextAndChangeNothing) {
    struct Row {
        const char* name;
        // No stand-in is written when this is empty and `text` names the
        // install.
        std::vector<std::string> standin;
        std::function<void(const fs::path&)> spoil;
        // The install as typed; empty: the stand-in's folder.
        std::optional<std::string> text;
        // The error line, given the install's text and the log's path.
        std::function<std::string(const std::string&, const std::string&)> error;
        // What logs/import.log says; none: no log is written.
        std::vector<std::string> log;
        // Whether the import itself ran (and showed its progress).
        bool ran = false;
    };
    const auto with_log = [](std::string headline) {
        return [headline](const std::string&, const std::string& log) {
            return "error: " + headline + " The full report is in " + log + ".";
        };
    };
    const std::string not_an_install = (dir_ / "not-varnath").string();
    fs::create_directories(dir_ / "not-varnath" / "common");
    const std::vector<Row> rows = {
        {"a folder without game/",
         {},
         nullptr,
         not_an_install,
         [](const std::string& install, const std::string&) {
             return "error: No Varnath installation in " + install +
                    ": it has no \"game\" folder. Choose the folder Varnath was installed or "
                    "unpacked to (it holds the \"game\" and \"common\" folders; the installer "
                    ".exe itself won't do).";
         },
         {},
         false},
        {"an empty text",
         {},
         nullptr,
         "",
         [](const std::string&, const std::string&) {
             return std::string("error: Choose the folder where Varnath is installed.");
         },
         {},
         false},
        {"a missing folder",
         {},
         nullptr,
         (dir_ / "nosuch").string(),
         [](const std::string& install, const std::string&) {
             return "error: " + install + ": there is no such folder.";
         },
         {},
         false},
        {"no game/server/scripts",
         {"--omit", "game/server/scripts/game.cs"},
         nullptr,
         {},
         [](const std::string& install, const std::string&) {
             return "error: No complete Varnath installation in " + install +
                    ": game/server/scripts is missing.";
         },
         {},
         false},
        {"required files missing",
         {"--omit", "game/data/sound/eject.ogg", "--omit", "game/data/shapes/Common/boostpad.dts"},
         nullptr,
         {},
         [&](const std::string& install, const std::string& log) {
             return with_log("The Varnath installation in " + install +
                             " is incomplete: 2 of the files the game needs are missing "
                             "(game/data/shapes/Common/boostpad.dts, game/data/sound/eject.ogg). "
                             "Reinstall Varnath or choose another copy.")(install, log);
         },
         {"Missing from the install (2):\n  game/data/shapes/Common/boostpad.dts\n"
          "  game/data/sound/eject.ogg"},
         false},
        // One of each kind the import checks, cut to a third: every one is
        // reported, gathered over all four passes.
        {"a truncated picture, terrain, shape and sound",
         {"--truncate", "game/client/ui/lagicon.png", "--truncate", "game/data/missions/KR1_2.ter",
          "--truncate", "game/data/shapes/Common/boostpad.dts", "--truncate",
          "game/data/sound/eject.ogg"},
         nullptr,
         {},
         nullptr,
         {"result: failed", "Problems (4):\n",
          "game/client/ui/lagicon.png: ", "\n  game/data/missions/KR1_2.ter: ",
          "\n  game/data/shapes/Common/boostpad.dts: ", "\n  game/data/sound/eject.ogg: "},
         true},
        {"kr1_1 left out",
         {},
         [](const fs::path& install) { zero_fill(install / kMissions / "KR1_1.mis"); },
         {},
         with_log("The import failed: the import made no playable game data: "
                  "missions/kr1_1.ron is missing (mission left out, its file could not be read "
                  "(game/data/missions/KR1_1.mis: no mission objects in it (an empty or "
                  "zero-filled file?)))."),
         {"result: failed", "Problems (1):\n"},
         true},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        const fs::path install = dir_ / ("install" + std::to_string(i));
        if (!row.text) {
            std::vector<std::string> args = row.standin;
            args.insert(args.begin(), install.string());
            ASSERT_EQ(run(args, KR_STANDIN_EXE), std::optional<int>(0)) << err();
            if (row.spoil) {
                row.spoil(install);
            }
        }
        const fs::path assets = dir_ / "out";
        const fs::path user = dir_ / "user";
        fs::remove_all(assets);
        fs::remove_all(user);
        fs::create_directories(assets / "missions");
        write(assets / ".ours-version", "0.4.3");
        write(assets / "missions" / "kr1_1.ron", "(earlier import)");
        fs::create_directories(user);
        write(user / "settings.ron", "// hand-written\n");
        const std::map<std::string, std::string> before = files_with_bytes(assets);

        const std::string text = row.text.value_or(install.string());
        EXPECT_EQ(run({"--import", text, "--assets", assets.string(), "--data", user.string(),
                       "--no-sound"}),
                  std::optional<int>(1))
            << err();
        const std::string log = (user / "logs" / "import.log").string();
        if (row.error) {
            EXPECT_EQ(last_err_line(), row.error(text, log)) << err();
        } else {
            EXPECT_TRUE(last_err_line().starts_with("error: The import failed: ")) << err();
            EXPECT_TRUE(last_err_line().ends_with(" (and 2 more problems). The full report is in " +
                                                  log + "."))
                << err();
        }
        EXPECT_EQ(err().find("Preparing") != std::string::npos, row.ran) << err();
        EXPECT_EQ(out(), "");
        EXPECT_EQ(files_with_bytes(assets), before);
        EXPECT_FALSE(fs::exists(dir_ / "out.tmp"));
        EXPECT_FALSE(fs::exists(dir_ / "out.old"));
        EXPECT_EQ(read_text(user / "settings.ron"), "// hand-written\n");
        EXPECT_EQ(fs::exists(log), row.ran || !row.log.empty());
        const std::string written = read_text(log);
        for (const std::string& part : row.log) {
            EXPECT_NE(written.find(part), std::string::npos) << part << "\n" << written;
        }
    }
}

// Pictures cut short in each format but PNG's (which the test above cuts):
// once, such a BMP, GIF or JPEG imported half black and unreported. Now the
// import fails, and the report names each file and why.
TEST_F(KorvelImport, PicturesCutShortFailTheImportNamingEachFile) {
    struct Row {
        const char* game_path;
        // The file the stand-in writes for it, as the report names it.
        const char* file;
        const char* reason;
    };
    const char* const kCutShort = "the file ends before the 32 x 32 pixels its header claims";
    const Row kRows[] = {
        {"game/data/shapes/tanks/tanktread03.jpg", "game/data/shapes/tanks/tanktread03.bmp",
         kCutShort},
        {"game/data/skies/skyred04.jpg", "game/data/skies/skyred04.gif", kCutShort},
        {"game/data/terrains/RedTerrain/redterrain03.jpg",
         "game/data/terrains/RedTerrain/redterrain03.jpg", "Premature end of JPEG file"},
    };
    const fs::path install = dir_ / "install";
    std::vector<std::string> standin = {install.string()};
    for (const Row& row : kRows) {
        standin.insert(standin.end(), {"--truncate", row.game_path});
    }
    ASSERT_EQ(run(standin, KR_STANDIN_EXE), std::optional<int>(0)) << err();

    EXPECT_EQ(run(import_args(install)), std::optional<int>(1)) << err();
    const std::string log = (dir_ / "user" / "logs" / "import.log").string();
    EXPECT_TRUE(last_err_line().starts_with("error: The import failed: ")) << err();
    EXPECT_TRUE(last_err_line().ends_with(" The full report is in " + log + ".")) << err();
    EXPECT_FALSE(fs::exists(dir_ / "out"));
    const std::string written = read_text(log);
    EXPECT_NE(written.find("result: failed"), std::string::npos) << written;
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.file);
        EXPECT_NE(written.find(std::string(row.file) + ": " + row.reason + "\n"), std::string::npos)
            << written;
    }
}

// What an install lacks or spoils that the game can do without: the import
// succeeds and says what it left out. It also clears what earlier runs
// left: a work directory of a killed import, and an asset directory made by
// another version, which is replaced whole.
TEST_F(KorvelImport, DamagedMissionsAndMissingOptionalFilesStillImport) {
    const fs::path install = dir_ / "standin";
    ASSERT_EQ(
        run({install.string(), "--truncate", "game/data/missions/KR1_2.mis", "--omit",
             "game/data/sound/b1.ogg", "--omit", "game/data/sound/voczoom.ogg", "--omit",
             "game/data/sound/mousedown.wav", "--omit", "game/client/ui/backgrounds/marquee3.jpg"},
            KR_STANDIN_EXE),
        std::optional<int>(0))
        << err();
    write(install / kMissions / "KR1_2.mis.dso", "compiled");
    zero_fill(install / kMissions / "KR1_3.mis");
    to_utf16(install / kMissions / "KR1_4.mis");
    const fs::path assets = dir_ / "out";
    fs::create_directories(assets / "old");
    write(assets / ".ours-version", "0.4.2");
    write(assets / "old" / "stale.txt", "from another version");
    fs::create_directories(dir_ / "out.tmp" / "half");
    write(dir_ / "out.tmp" / "half" / "done.png", "killed here");

    ASSERT_EQ(run(import_args(install)), std::optional<int>(0)) << err();
    const std::map<std::string, std::string> files = files_with_bytes(assets);
    EXPECT_FALSE(files.count("old/stale.txt"));
    ASSERT_TRUE(files.count(".ours-version"));
    EXPECT_EQ(files.at(".ours-version"), "0.4.3");
    EXPECT_FALSE(fs::exists(dir_ / "out.tmp"));
    EXPECT_FALSE(fs::exists(dir_ / "out.old"));
    EXPECT_FALSE(files.count("missions/kr1_2.ron"));
    EXPECT_FALSE(files.count("missions/kr1_3.ron"));
    EXPECT_TRUE(files.count("missions/kr1_4.ron"));
    EXPECT_TRUE(files.count("missions/kr1_1.ron"));
    EXPECT_EQ(out(),
              std::to_string(files.size() - 1) + " files written to " + assets.string() + "\n");
    const std::string log = read_text(dir_ / "user" / "logs" / "import.log");
    for (const std::string& part : {
             std::string("result: imported\n"),
             std::to_string(files.size() - 1) +
                 " files imported, 6 skipped, 4 optional files not found in the install, ",
             std::string("The install has no tutorial art: the tutorial is not offered.\n"),
             std::string("Skipped (6):\n"
                         "  missions/kr1_2.ron: mission left out, its file could not be read "
                         "(game/data/missions/KR1_2.mis: "),
             std::string("); the install also has game/data/missions/KR1_2.mis.dso, a compiled "
                         "copy the import does not read\n"
                         "  missions/kr1_3.ron: mission left out, its file could not be read "
                         "(game/data/missions/KR1_3.mis: no mission objects in it (an empty or "
                         "zero-filled file?))\n"
                         "  sound/music/b1.ogg: optional, not found: game/data/sound/b1.ogg\n"
                         "  sound/ui/mousedown.wav: optional, not found: "
                         "game/data/sound/mousedown.wav\n"
                         "  sound/voice/voczoom.ogg: optional, not found: "
                         "game/data/sound/voczoom.ogg\n"
                         "  ui/backgrounds/marquee3.png: optional, not found: tutorial disabled\n"
                         "Not found in the install (4):\n"
                         "  game/data/sound/b1.ogg\n"
                         "  game/data/sound/mousedown.wav\n"
                         "  game/data/sound/voczoom.ogg\n"
                         "  game/client/ui/backgrounds/marquee3.jpg\n"),
             std::string("  game/data/missions/KR1_4.mis: decoded from UTF-16 (little-endian)\n"),
         }) {
        EXPECT_NE(log.find(part), std::string::npos) << part << "\n" << log;
    }
}

// An --assets that names one of the user's files: the import refuses it
// before it starts, rather than replacing the file with the game data.
TEST_F(KorvelImport, AnAssetsPathThatIsAFileIsRefusedAndTheFileKept) {
    const fs::path install = dir_ / "standin";
    ASSERT_EQ(run({install.string()}, KR_STANDIN_EXE), std::optional<int>(0)) << err();
    const fs::path notes = dir_ / "out";
    write(notes, "the user's own notes");
    fs::create_directories(dir_ / "user");
    write(dir_ / "user" / "settings.ron", "// hand-written\n");
    const std::map<std::string, std::string> user = files_with_bytes(dir_ / "user");

    EXPECT_EQ(run(import_args(install)), std::optional<int>(1)) << err();
    EXPECT_EQ(err(), "importing " + install.string() + " into " + notes.string() +
                         "\nerror: " + notes.string() + " is a file, not a folder\n");
    EXPECT_EQ(out(), "");
    EXPECT_EQ(read_text(notes), "the user's own notes");
    EXPECT_EQ(files_with_bytes(dir_ / "user"), user);
    EXPECT_FALSE(fs::exists(dir_ / "out.tmp"));
    EXPECT_FALSE(fs::exists(dir_ / "out.old"));
}

#ifdef _WIN32
// A file that another program holds open and shares with none, as a
// running copy of the game or a virus scanner may: Windows lets no other
// program open it meanwhile.
class HeldOpen {
public:
    explicit HeldOpen(const fs::path& path)
        : handle_(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr)) {
        EXPECT_NE(handle_, INVALID_HANDLE_VALUE) << path;
    }
    ~HeldOpen() {
        if (handle_ != INVALID_HANDLE_VALUE) {
            CloseHandle(handle_);
        }
    }
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;

private:
    HANDLE handle_;
};
#endif

// What the user may not read is said to be unreadable, not missing: a
// folder of files the game needs refuses the import before it starts, and
// an optional file is left out as one not found, with a warning. Root
// reads whatever the permission bits say, so the unreadable folder and file
// are also made in ways that fail for root: a link that loops, and a folder
// in place of the file.
TEST_F(KorvelImport, WhatCannotBeReadIsSaidSoAndAnOptionalFileIsLeftOut) {
    const fs::path install = dir_ / "standin";
    ASSERT_EQ(run({install.string()}, KR_STANDIN_EXE), std::optional<int>(0)) << err();
    const fs::path sound = install / "game" / "data" / "sound";
    const fs::path assets = dir_ / "out";
    const std::string log = (dir_ / "user" / "logs" / "import.log").string();
    struct Spoil {
        const char* name;
        std::function<void()> spoil;
        std::function<void()> mend;
        const char* reason;
    };
    std::vector<Spoil> folders;
    // Where the system makes no symbolic links (Wine; Windows without the
    // right to) there is no loop to make.
    std::error_code no_links;
    fs::create_symlink("nowhere", dir_ / "link", no_links);
    fs::remove(dir_ / "link");
    if (!no_links) {
        folders.push_back({"a link that loops",
                           [&] {
                               fs::rename(sound, sound.string() + ".real");
                               fs::create_symlink("sound", sound);
                           },
                           [&] {
                               fs::remove(sound);
                               fs::rename(sound.string() + ".real", sound);
                           },
                           "Too many levels of symbolic links"});
    }
    std::vector<Spoil> files = {
        {"a folder in place of the file",
         [&] {
             fs::rename(sound / "b1.ogg", dir_ / "b1.ogg");
             fs::create_directories(sound / "b1.ogg");
         },
         [&] {
             fs::remove(sound / "b1.ogg");
             fs::rename(dir_ / "b1.ogg", sound / "b1.ogg");
         },
#ifdef _WIN32
         // Windows refuses to open a folder as a file as it refuses a file
         // the user may not read.
         "Permission denied"},
#else
         "Is a directory"},
#endif
    };
    // Windows has no POSIX file modes to take a user's reading away with
    // (access lists stand for them, which Wine does not hold to). Its own
    // way to keep a user from a file is another program holding it open and
    // sharing it with none, a violation the C runtime gives as EACCES; a
    // folder held so is still listed under Wine.
#ifdef _WIN32
    std::optional<HeldOpen> held;
    files.push_back({"held by another program", [&] { held.emplace(sound / "b1.ogg"); },
                     [&] { held.reset(); }, "Permission denied"});
#else
    if (::geteuid() != 0) {
        folders.push_back({"no permission", [&] { fs::permissions(sound, fs::perms::none); },
                           [&] { fs::permissions(sound, fs::perms::owner_all); },
                           "Permission denied"});
        files.push_back({"no permission",
                         [&] { fs::permissions(sound / "b1.ogg", fs::perms::none); },
                         [&] { fs::permissions(sound / "b1.ogg", fs::perms::owner_all); },
                         "Permission denied"});
    }
#endif
    for (const Spoil& folder : folders) {
        SCOPED_TRACE(folder.name);
        fs::remove_all(assets);
        folder.spoil();
        const std::optional<int> code = run(import_args(install));
        folder.mend();
        EXPECT_EQ(code, std::optional<int>(1)) << err();
        EXPECT_EQ(last_err_line(), "error: Not all of the Varnath installation in " +
                                       install.string() + " can be read: game/data/sound cannot " +
                                       "be read (" + folder.reason +
                                       "). Let your user read these files or choose another "
                                       "copy. The full report is in " +
                                       log + ".")
            << err();
        EXPECT_EQ(err().find("Preparing"), std::string::npos) << err();
        EXPECT_FALSE(fs::exists(assets));
    }
    for (const Spoil& file : files) {
        SCOPED_TRACE(file.name);
        fs::remove_all(assets);
        file.spoil();
        const std::optional<int> code = run(import_args(install));
        file.mend();
        ASSERT_EQ(code, std::optional<int>(0)) << err();
        EXPECT_FALSE(fs::exists(assets / "sound" / "music" / "b1.ogg"));
        const std::string written = read_text(log);
        for (const std::string& part :
             {std::string("\n  game/data/sound/b1.ogg cannot be read (") + file.reason + ")\n",
              std::string("  sound/music/b1.ogg: optional, not found: game/data/sound/b1.ogg\n"),
              std::string("Not found in the install (1):\n  game/data/sound/b1.ogg\n")}) {
            EXPECT_NE(written.find(part), std::string::npos) << part << "\n" << written;
        }
    }
}

// A user folder on a full file system: the import's data go elsewhere and
// are written, but its report and the record in settings.ron cannot be;
// the user is told so, and the settings stay as they were. The full file
// system is a small one of a mount namespace of the test's own (no root
// rights needed where the system lets a user make one; skipped elsewhere).
TEST_F(KorvelImport, AFullUserFolderIsToldAndNothingIsCalledWrittenThatWasNot) {
#ifdef _WIN32
    GTEST_SKIP() << "the full file system is mounted in a mount namespace of Linux's (unshare), "
                    "which a Windows program cannot make";
#endif
    const std::string unshare = "/usr/bin/unshare";
    const fs::path user = dir_ / "user";
    const fs::path keep = dir_ / "keep";
    fs::create_directories(user);
    fs::create_directories(keep);
    const std::string settings = "#![enable(implicit_some)]\r\n// mine\n(\r\n)\n";
    // Mounts a 256 KiB file system on the user folder, puts the user's
    // settings there and fills the rest; runs the command; copies what the
    // user folder then holds out of the namespace.
    const std::string script =
        "user=\"$1\"; keep=\"$2\"; shift 2\n"
        "mount -t tmpfs -o size=256k tmpfs \"$user\" || exit 77\n"
        "cp \"$keep/settings.ron\" \"$user/settings.ron\"\n"
        "dd if=/dev/zero of=\"$user/filler\" bs=4k 2>/dev/null\n"
        "\"$@\"; code=$?\n"
        "rm -f \"$keep/settings.ron\"\n"
        "cp -R \"$user/.\" \"$keep/\"; rm -f \"$keep/filler\"\n"
        "exit $code\n";
    const auto in_full_folder = [&](std::vector<std::string> command) {
        write(keep / "settings.ron", settings);
        command.insert(command.begin(), {"--user", "--map-root-user", "--mount", "sh", "-c", script,
                                         "sh", user.string(), keep.string()});
        return run(command, unshare);
    };
    if (!fs::exists(unshare) || in_full_folder({"true"}) != std::optional<int>(0)) {
        GTEST_SKIP() << "no mount namespace for a small file system here: " << err();
    }

    const fs::path install = dir_ / "standin";
    ASSERT_EQ(run({install.string()}, KR_STANDIN_EXE), std::optional<int>(0)) << err();
    std::vector<std::string> import = import_args(install);
    import.insert(import.begin(), KR_KORVEL_EXE);
    ASSERT_EQ(in_full_folder(import), std::optional<int>(0)) << err();
    const std::string text = err();
    for (const std::string& warning :
         {"warning: the import's report was not saved: cannot write " +
              (user / "logs" / "import.log").string() + ": No space left on device\n",
          "warning: the import's source was not recorded in settings.ron: cannot write " +
              (user / "settings.ron").string() + ": No space left on device\n"}) {
        EXPECT_NE(text.find(warning), std::string::npos) << warning << "\n" << text;
    }
    EXPECT_EQ(text.find("The full report is in"), std::string::npos) << text;
    // The game data were written, elsewhere.
    const std::map<std::string, std::string> data = files_with_bytes(dir_ / "out");
    EXPECT_EQ(out(), std::to_string(data.size() - 1) + " files written to " +
                         (dir_ / "out").string() + "\n");
    EXPECT_EQ(read_text(keep / "settings.ron"), settings);
    EXPECT_FALSE(fs::exists(keep / "logs" / "import.log"));
}
#endif

}  // namespace
}  // namespace kr::engine
