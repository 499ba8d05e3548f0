// The import read from the stand-in installation (korvel_standin, written
// once per test run into the build tree): every entry of the built-in
// mapping converts, pass by pass; damaged files give their entry's error;
// the lookup finds files whose names differ from the mapping's.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "assets/data/mission.h"
#include "assets/dts.h"
#include "assets/image_file.h"
#include "assets/layout.h"
#include "assets/picture_file.h"
#include "assets/terrain.h"
#include "import/builtin_files.h"
#include "import/entry_class.h"
#include "import/entry_convert.h"
#include "import/import_options.h"
#include "import/import_run.h"
#include "import/install_lookup.h"
#include "import/mapping.h"
#include "import/mission_convert.h"
#include "import/sound_convert.h"
#include "platform/file_read.h"
#include "standin.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace kr::import;

const fs::path kStandin = KR_STANDIN_DIR;

// The pass an entry runs in: install files first, then what is made from
// them, then normal maps, then mission pictures.
int pass_of(const Entry& entry) {
    switch (entry.how.index()) {
        case 6:  // Recolour
        case 7:  // Sound
            return 1;
        case 8:  // NormalMap
            return 2;
        case 9:  // Picture
            return 3;
        default:
            return 0;
    }
}

const Entry& entry_of(const Mapping& mapping, std::string_view asset) {
    const auto it = std::find_if(mapping.files.begin(), mapping.files.end(),
                                 [&](const Entry& e) { return e.asset == asset; });
    if (it == mapping.files.end()) {
        throw std::out_of_range("no entry " + std::string(asset));
    }
    return *it;
}

std::span<const std::uint8_t> bytes_of(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

class StandinImport : public kr::test::TempDirTest {
protected:
    // An import run from `install` into a fresh folder holding the
    // project's own files, as the import writes them before its passes.
    ImportRun start(const fs::path& install) {
        out_ = dir_ / "assets";
        for (const std::string& name : mapping_.ours) {
            const BuiltinFile* file = find_builtin_file(name);
            if (file == nullptr) {
                ADD_FAILURE() << name << " is not built in";
                continue;
            }
            EXPECT_TRUE(write_builtin_file(out_ / name, file->bytes).ok()) << name;
        }
        options_ = new_import_options(install, out_);
        options_.ffmpeg.clear();
        return new_import_run(options_, mapping_);
    }

    std::string read_asset(std::string_view asset) {
        auto bytes = kr::platform::read_whole_file(out_ / asset);
        EXPECT_TRUE(bytes.ok()) << asset;
        return bytes.ok() ? *bytes : std::string();
    }

    Mapping mapping_ = builtin_mapping();
    ImportOptions options_;
    fs::path out_;
};

TEST_F(StandinImport, InstallIsCompleteAndFound) {
    auto found = find_install((kStandin / "game" / "data" / "missions").string());
    ASSERT_TRUE(found.ok()) << found.error();
    EXPECT_EQ(fs::weakly_canonical(*found), fs::weakly_canonical(kStandin));
    EXPECT_EQ(missing_game_files(kStandin, mapping_), std::vector<std::string>{});
    // Every file an entry reads is there, masks and mission pictures too.
    for (const Entry& entry : mapping_.files) {
        for (const std::string& path : entry_game_files(entry.how)) {
            EXPECT_TRUE(read_game_file(kStandin, path).has_value()) << path;
        }
    }
}

TEST_F(StandinImport, LookupFindsNamesOfAnotherCaseOrPictureFormat) {
#ifdef _WIN32
    // There every spelling opens the one file: the lookup keeps the asked one.
    GTEST_SKIP() << kr::test::kNeedsCaseKeptApart;
#endif
    struct Case {
        const char* asked;
        const char* found;
    };
    const Case kCases[] = {
        {"game/data/sound/vent.ogg", "game/Data/Sound/VENT.OGG"},
        // A sound asked as .wav is found in its other format.
        {"game/data/sound/vent.wav", "game/Data/Sound/VENT.OGG"},
        {"game/data/shapes/tanks/tanktread03.jpg", "game/data/shapes/tanks/tanktread03.bmp"},
        {"game/data/skies/skyred04.jpg", "game/data/skies/skyred04.gif"},
        {"game/client/ui/bitmaps/lives.jpg", "game/client/ui/bitmaps/lives.gif"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.asked);
        const auto found = read_game_file(kStandin, c.asked);
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(fs::relative(*found, kStandin).generic_string(), c.found);
    }
    for (const auto& [asked, written] : kr::standin::kOtherNames) {
        SCOPED_TRACE(written);
        EXPECT_FALSE(fs::exists(kStandin / asked));
        if (written.ends_with(".OGG")) {
            continue;
        }
        auto bytes = kr::platform::read_whole_file(kStandin / written);
        ASSERT_TRUE(bytes.ok()) << bytes.error();
        auto picture = kr::assets::decode_picture(bytes_of(*bytes));
        ASSERT_TRUE(picture.ok()) << picture.error();
        EXPECT_GE(picture->width, 17u);
        EXPECT_GE(picture->height, 17u);
    }
}

TEST_F(StandinImport, OmittedFileIsMissingFromTheInstall) {
    const fs::path install = dir_ / "install";
    kr::standin::StandinOptions options;
    options.omit = {"game/data/shapes/tanks/Tank01.dts", "game/data/sound/b1.ogg"};
    ASSERT_TRUE(kr::standin::write_standin(install, options).ok());
    EXPECT_FALSE(read_game_file(install, "game/data/shapes/tanks/Tank01.dts").has_value());
    // The music is optional: only the shape makes the install incomplete.
    EXPECT_EQ(missing_game_files(install, mapping_),
              std::vector<std::string>{"game/data/shapes/tanks/Tank01.dts"});

    options.omit.clear();
    options.truncate = {"game/data/no/such.dts"};
    const kr::Status refused = kr::standin::write_standin(dir_ / "other", options);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "game/data/no/such.dts: not a file of the stand-in");

    // Over an earlier stand-in, left files would change what it holds.
    const kr::Status again = kr::standin::write_standin(install);
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error(), kr::assets::path_to_text(install) + ": not an empty folder");
}

TEST_F(StandinImport, MissionsConvertPlayableWithTheirReferencesResolved) {
    ImportRun run = start(kStandin);
    const ReferenceResolver resolver = [&run](std::string_view value, std::string_view folder) {
        return resolve_game_ref(run, value, folder);
    };
    for (const Entry& entry : mapping_.files) {
        const auto* mission = std::get_if<how::Mission>(&entry.how);
        if (mission == nullptr) {
            continue;
        }
        SCOPED_TRACE(mission->game_path);
        auto bytes = kr::platform::read_whole_file(kStandin / mission->game_path);
        ASSERT_TRUE(bytes.ok()) << bytes.error();
        auto converted = convert_mission(mission->game_path, *bytes, resolver);
        ASSERT_TRUE(converted.ok()) << converted.error();
        EXPECT_EQ(converted->notes, std::vector<std::string>{});
        auto read = kr::assets::parse_mission(converted->text);
        ASSERT_TRUE(read.ok()) << read.error();
        const std::string& text = converted->text;
        // Every reference led to an asset of the mapping: none is left in
        // the earlier game's forms.
        EXPECT_EQ(text.find("~/"), std::string::npos);
        EXPECT_EQ(text.find("\"./"), std::string::npos);
        EXPECT_NE(text.find("terrain_file: \"missions/kr"), std::string::npos);
        EXPECT_NE(text.find("material_list: \"sky/"), std::string::npos);
        EXPECT_NE(text.find("\"sound/sfx/vent.ogg\""), std::string::npos);
        EXPECT_NE(text.find("shape: \"models/props/"), std::string::npos);
        for (const char* part : {"GreenPlayerDropPoints", "BluePlayerDropPoints", "SpawnPoint(",
                                 "PowerUp(", "Boost(", "conditional:"}) {
            EXPECT_NE(text.find(part), std::string::npos) << part;
        }
    }
}

TEST_F(StandinImport, EveryEntryConvertsPassByPass) {
    ImportRun run = start(kStandin);
    std::vector<std::string> failures;
    for (int pass = 0; pass < 4; ++pass) {
        for (const Entry& entry : mapping_.files) {
            if (pass_of(entry) != pass) {
                continue;
            }
            if (const kr::Status made = convert_entry(run, entry); !made.ok()) {
                failures.push_back(entry.asset + ": " + made.error());
            }
        }
    }
    for (const std::string& failure : failures) {
        ADD_FAILURE() << failure;
    }
    EXPECT_EQ(run.missing, std::vector<std::string>{});

    // The warnings: the built-in mixer's line, once for its four sounds,
    // and the mission pictures made without a renderer; nothing else.
    int mixer = 0;
    for (const std::string& warning : run.warnings) {
        std::cout << "warning: " << warning << "\n";
        if (warning == kMixedByKorvel) {
            ++mixer;
        } else {
            EXPECT_TRUE(warning.starts_with("missions/")) << warning;
        }
    }
    EXPECT_EQ(mixer, 1);

    // Read back: a terrain names assets, a picture and its normal map
    // decode, a mission reads, the lists name the converted files.
    const std::string ter = read_asset("missions/kr2_1.ter");
    auto terrain = kr::assets::read_terrain_file(bytes_of(ter));
    ASSERT_TRUE(terrain.ok()) << terrain.error();
    EXPECT_EQ(terrain->material_names[0], "terrain/blue/blueterrain01.png");
    EXPECT_EQ(terrain->material_names[3], "terrain/blue/blueterrain04.png");
    auto tank = kr::assets::decode_image(out_ / "models/tanks/tank01.png");
    ASSERT_TRUE(tank.ok()) << tank.error();
    EXPECT_EQ(tank->width, 32u);
    auto normal = kr::assets::decode_image(out_ / "models/tanks/tank01.normal.png");
    ASSERT_TRUE(normal.ok()) << normal.error();
    EXPECT_EQ(normal->width, 512u);
    auto tread = kr::assets::decode_image(out_ / "models/tanks/tanktread03.png");
    EXPECT_TRUE(tread.ok()) << "made from the .bmp";
    auto mission = kr::assets::parse_mission(read_asset("missions/kr1_1.ron"));
    EXPECT_TRUE(mission.ok()) << mission.error();
    EXPECT_EQ(read_asset("sky/skyblue.dml"),
              "skyblue01.png\nskyblue02.png\nskyblue03.png\nskyblue04.png\nskyblue05.png\n");
    EXPECT_EQ(read_asset("models/tanks/rtread.ifl").substr(0, 20), "tanktread07.png 2\n\nt");
    EXPECT_TRUE(
        kr::assets::read_dts(bytes_of(read_asset("models/props/blue/treeblue01.dts"))).ok());
}

TEST_F(StandinImport, TruncatedFilesFailWithTheirEntrysError) {
    struct Case {
        const char* game_path;
        const char* asset;
        // How the entry's error begins; a picture's names the file on disk.
        const char* error = nullptr;
    };
    const Case kCases[] = {
        {"game/data/shapes/tanks/Tank01.dts", "models/tanks/tank01.dts",
         "game/data/shapes/tanks/Tank01.dts: "},
        {"game/data/shapes/tanks/Tank01.jpg", "models/tanks/tank01.png"},
        {"game/data/missions/KR1_1.ter", "missions/kr1_1.ter",
         "game/data/missions/KR1_1.ter: unexpected end of file"},
        {"game/data/sound/fireproj.ogg", "sound/sfx/fireproj.ogg",
         "game/data/sound/fireproj.ogg: "},
    };
    const fs::path install = dir_ / "install";
    kr::standin::StandinOptions options;
    for (const Case& c : kCases) {
        options.truncate.emplace_back(c.game_path);
    }
    ASSERT_TRUE(kr::standin::write_standin(install, options).ok());
    ImportRun run = start(install);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.asset);
        const kr::Status made = convert_entry(run, entry_of(mapping_, c.asset));
        ASSERT_FALSE(made.ok());
        const std::string error =
            c.error != nullptr ? c.error : (install / c.game_path).string() + ": ";
        EXPECT_TRUE(made.error().starts_with(error)) << made.error();
        EXPECT_FALSE(fs::exists(out_ / c.asset));
    }
}

}  // namespace
