/*
 * Runs single import entries against a small game install built in a temporary folder, then reads
 * back the files they leave. A test writes the source files, fills the run's table of already
 * imported paths where references must resolve, and converts entries one at a time. Besides the
 * output, it checks the run's count of written files and its warnings. Both belong to the run and
 * carry over from one conversion to the next, so the expected counts depend on the order of calls
 * within a test.
 */
#include "import/entry_convert.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "assets/dts.h"
#include "assets/image_file.h"
#include "assets/terrain.h"
#include "audio/decode.h"
#include "import/import_options.h"
#include "support/dts_writer.h"
#include "support/mis_writer.h"
#include "support/picture_files.h"
#include "support/sound_files.h"
#include "support/temp_dir.h"
#include "support/terrain_gen.h"
#include "support/test_tones.h"

namespace kr::import {
namespace {

namespace fs = std::filesystem;

// Gives each test its own install folder, output folder and run. The run is declared after the
// mapping and options it is made from, so it is destroyed before them.
class EntryConvert : public test::TempDirTest {
protected:
    void SetUp() override {
        // The base class supplies dir_, so its setup has to come before the paths built on it.
        TempDirTest::SetUp();
        install_ = dir_ / "install";
        out_ = dir_ / "out";
        // Only the output folder is made here; the install folder appears with the first
        // install_file call.
        fs::create_directories(out_);
        options_ = std::make_unique<ImportOptions>(new_import_options(install_, out_));
        run_ = std::make_unique<ImportRun>(new_import_run(*options_, mapping_));
    }

    // The path is written with the case given, so a test can install Vent.ogg and ask for
    // vent.ogg.
    void install_file(const std::string& game_path, const std::string& bytes) {
        fs::create_directories((install_ / game_path).parent_path());
        write(install_ / game_path, bytes);
    }
    // Places a file as if an earlier entry had made it, but without adding to the run's written
    // count.
    void output_file(const std::string& asset, const std::string& bytes) {
        fs::create_directories((out_ / asset).parent_path());
        write(out_ / asset, bytes);
    }
    // What the driver's table would hold for the game file.
    void imported(const std::string& game_path_lower, const std::string& asset) {
        // Nothing is lower-cased here, so the caller must pass the key in lower case already.
        run_->game_paths[game_path_lower] = asset;
    }
    Status convert(const std::string& asset, How how) {
        return convert_entry(*run_, Entry{asset, std::move(how)});
    }
    // A failed entry leaves no file and counts none.
    void expect_fails(const std::string& asset, How how, const std::string& error) {
        // The count is compared with its value on entry, so this can follow successful
        // conversions. The asset must be one that no earlier step in the test wrote, or the check
        // that it is absent fails.
        const std::uint64_t before = run_->written;
        const Status status = convert(asset, std::move(how));
        // A fatal failure here leaves only this helper; the calling test carries on.
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.error(), error);
        EXPECT_FALSE(fs::exists(out_ / asset));
        EXPECT_EQ(run_->written, before);
    }

    fs::path install_;
    fs::path out_;
    Mapping mapping_;
    std::unique_ptr<ImportOptions> options_;
    std::unique_ptr<ImportRun> run_;
};

// "~/" stands for the game folder and "./" for the folder passed in, while names beginning with
// game/ or common/ count from the install root. Case and the direction of slashes do not matter:
// ~\data\shapes\tanks\Tank01.jpg becomes game/data/shapes/tanks/tank01.jpg, which the table maps
// to shapes/tanks/tank01.png. A reference in none of these forms finds nothing, even when the
// table holds that very key.
TEST_F(EntryConvert, ReferencesResolveByTheirFormsAndTheOtherExtensions) {
    imported("game/data/shapes/tanks/tank01.jpg", "shapes/tanks/tank01.png");
    imported("game/data/shapes/tanks/tankexplosion01.jpg", "shapes/tanks/tankexplosion01.png");
    imported("game/data/shapes/tanks/frame01.jpg", "shapes/tanks/frame01.png");
    imported("game/data/sound/vent.ogg", "sounds/vent.ogg");
    imported("game/data/shapes/shape.png", "shapes/shape.png");
    imported("common/data/x.bmp", "common/x.png");
    imported("/top.gif", "top.png");
    // Keys the prefix rules must never reach.
    imported("data/shapes/x.jpg", "wrong/x.png");
    imported("a", "wrong/a.png");
    // The prefix with its slash is a complete reference, so the case "game/" does find this key,
    // while "game" without the slash does not.
    imported("game/", "wrong/game.png");

    struct Case {
        const char* text;
        const char* folder;
        std::optional<std::string> asset;
    };
    // The cases keep pointers into this string, so it must outlive them.
    const std::string tanks = "game/data/shapes/tanks";
    const Case kCases[] = {
        {"~/data/shapes/tanks/Tank01.jpg", "", "shapes/tanks/tank01.png"},
        {"./TankExplosion01.jpg", tanks.c_str(), "shapes/tanks/tankexplosion01.png"},
        {"~\\data\\shapes\\tanks\\Tank01.jpg", "", "shapes/tanks/tank01.png"},
        {".\\TankExplosion01.jpg", tanks.c_str(), "shapes/tanks/tankexplosion01.png"},
        {"GAME/DATA/shapes/tanks/TANK01.JPG", "", "shapes/tanks/tank01.png"},
        {"Common/data/x.bmp", "", "common/x.png"},
        {"data/shapes/x.jpg", "", std::nullopt},
        {"game", "", std::nullopt},
        {"a", "", std::nullopt},
        {"", "", std::nullopt},
        {"game/", "", "wrong/game.png"},
        // The picture tries: no extension, then another picture extension.
        {"./frame01", tanks.c_str(), "shapes/tanks/frame01.png"},
        {"./Frame01.gif", tanks.c_str(), "shapes/tanks/frame01.png"},
        {"./vent.wav", "game/data/sound", "sounds/vent.ogg"},
        // Not a picture or sound: the whole name with a picture extension,
        // so shape.png is not found for shape.dts.
        {"./shape.dts", "game/data/shapes", std::nullopt},
        {"./shape.jpeg", "game/data/shapes", std::nullopt},
        {"./top.png", "", "top.png"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.text) + " in " + c.folder);
        // With an empty folder, "./top.png" becomes "/top.png"; trying the other picture
        // extensions then reaches the key "/top.gif".
        EXPECT_EQ(resolve_game_ref(*run_, c.text, c.folder), c.asset);
    }
}

TEST_F(EntryConvert, GameBytesAreFoundIgnoringCaseAndTheirFailuresNamed) {
    // The folder and the file both differ in case from the request below, and the extension is the
    // other sound one, so finding it takes both rules at once.
    install_file("game/data/Sound/Vent.ogg", "bytes");
    const Result<std::string> other_case = read_game_bytes(*options_, "game/data/sound/vent.wav");
    ASSERT_TRUE(other_case.ok()) << other_case.error();
    EXPECT_EQ(*other_case, "bytes");

    // When nothing matches, the error repeats the path as it was asked for, capitals included, and
    // names the install folder.
    const Result<std::string> absent = read_game_bytes(*options_, "game/data/sound/Gone.wav");
    ASSERT_FALSE(absent.ok());
    EXPECT_EQ(absent.error(),
              "game/data/sound/Gone.wav: not in the game install " + install_.string());

    // A folder with a file's name is found but cannot be read, so the error is the system's own,
    // with the full path on disk.
    fs::create_directories(install_ / "game/data/shapes/folder.dts");
    const Result<std::string> folder = read_game_bytes(*options_, "game/data/shapes/folder.dts");
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.error(),
              (install_ / "game/data/shapes/folder.dts").string() + ": Is a directory");
}

TEST_F(EntryConvert, CopiesTheGamesBytesOnlyWhenTheyDecode) {
    const std::string ogg = test::ogg_bytes(test::sine_frames(1, 22050, 4410, 440, 0.5f), 1, 22050);
    const std::string dts = test::write_dts(test::sample_shape()).bytes;
    install_file("game/data/sound/vent.ogg", ogg);
    install_file("game/data/shapes/tank.dts", dts);
    // A .wav asked, only the .ogg there: the .ogg's bytes under the asked name.
    ASSERT_TRUE(convert("sounds/vent.wav", how::Copy{"game/data/sound/vent.wav"}).ok());
    EXPECT_EQ(read(out_ / "sounds/vent.wav"), ogg);
    ASSERT_TRUE(convert("shapes/tank.dts", how::Copy{"game/data/shapes/tank.dts"}).ok());
    EXPECT_EQ(read(out_ / "shapes/tank.dts"), dts);
    // Only the two successful copies count; the failures below must leave this number alone.
    EXPECT_EQ(run_->written, 2u);

    // Cut short, as a damaged install holds them: each fails with the
    // reader's reason, and nothing is copied.
    const std::string short_dts = dts.substr(0, dts.size() / 2);
    // 64 bytes end within the Vorbis headers, before any audio.
    const std::string short_ogg = ogg.substr(0, 64);
    install_file("game/data/shapes/cut.dts", short_dts);
    install_file("game/data/sound/cut.ogg", short_ogg);
    // The expected reason is taken from the reader itself, so a change in its wording does not
    // break this test. The assertion after it makes sure the cut really damages the shape.
    const Result<assets::Shape> shape = assets::read_dts(short_dts);
    ASSERT_FALSE(shape.ok());
    expect_fails("shapes/cut.dts", how::Copy{"game/data/shapes/cut.dts"},
                 "game/data/shapes/cut.dts: " + shape.error());
    const Result<audio::SoundBuffer> sound = audio::decode_sound_bytes(short_ogg);
    ASSERT_FALSE(sound.ok());
    expect_fails("sounds/cut.ogg", how::Copy{"game/data/sound/cut.ogg"},
                 "game/data/sound/cut.ogg: " + sound.error());
    expect_fails("sounds/gone.ogg", how::Copy{"game/data/sound/gone.ogg"},
                 "game/data/sound/gone.ogg: not in the game install " + install_.string());
}

TEST_F(EntryConvert, FrameListsNameTheConvertedFramesOrFailWhole) {
    imported("game/data/shapes/tanks/tankexplosion01.jpg", "shapes/tanks/tankexplosion01.png");
    // Frame names are resolved in the list's own folder and written back as bare names with the
    // converted extension. The counts and the blank line stay, and CRLF becomes LF.
    install_file("game/data/shapes/tanks/TankExplosion.ifl",
                 "TankExplosion01.jpg 2\r\n\r\nTankExplosion01.jpg 3\r\n");
    ASSERT_TRUE(convert("shapes/tanks/tankexplosion.ifl",
                        how::Ifl{"game/data/shapes/tanks/TankExplosion.ifl"})
                    .ok());
    EXPECT_EQ(read(out_ / "shapes/tanks/tankexplosion.ifl"),
              "tankexplosion01.png 2\n\ntankexplosion01.png 3\n");
    EXPECT_EQ(run_->written, 1u);

    // The first frame resolves and the second does not. Leaving no file at all shows that a list
    // is never written with only its good frames.
    install_file("game/data/shapes/tanks/broken.ifl", "TankExplosion01.jpg 2\r\nGone02.jpg 2\r\n");
    expect_fails("shapes/tanks/broken.ifl", how::Ifl{"game/data/shapes/tanks/broken.ifl"},
                 "game/data/shapes/tanks/broken.ifl: frame Gone02.jpg is not imported");
}

TEST_F(EntryConvert, MaterialListsKeepTheirFirstNames) {
    // Six names are imported and the list holds seven, so sky7 can be reached only by asking for
    // more than six.
    for (int i = 1; i <= 6; ++i) {
        imported("game/data/skies/sky" + std::to_string(i) + ".bmp",
                 "skies/sky" + std::to_string(i) + ".png");
    }
    install_file(
        "game/data/skies/Sky.dml",
        "sky1\r\n\r\nsky2\r\n\r\nsky3\r\n\r\nsky4\r\n\r\nsky5\r\n\r\nsky6\r\n\r\nsky7\r\n");
    // A limit of 5 stops before sky7, so the missing name does no harm. The names carry no
    // extension and are found through their .bmp keys; blank lines are dropped here, unlike in
    // frame lists.
    ASSERT_TRUE(convert("skies/sky.dml", how::Dml{"game/data/skies/Sky.dml", 5}).ok());
    EXPECT_EQ(read(out_ / "skies/sky.dml"), "sky1.png\nsky2.png\nsky3.png\nsky4.png\nsky5.png\n");
    // A limit of 0 is a valid request: it writes an empty file, which still counts as written.
    ASSERT_TRUE(convert("skies/none.dml", how::Dml{"game/data/skies/Sky.dml", 0}).ok());
    EXPECT_EQ(read(out_ / "skies/none.dml"), "");
    EXPECT_EQ(run_->written, 2u);
    expect_fails("skies/all.dml", how::Dml{"game/data/skies/Sky.dml", 7},
                 "game/data/skies/Sky.dml: sky7 is not imported");
}

TEST_F(EntryConvert, TerrainMaterialsBecomeAssetPaths) {
    assets::TerrainFile terrain = test::random_terrain(7, {.max_block_shift = 3});
    const std::size_t cells = terrain.heights.size();
    // The unnamed middle material goes with the missing alpha map and must keep its place, so the
    // third name stays at index 2. The first name has no extension and the third has .png where
    // the table has .jpg, so both need the extension tries.
    terrain.material_names = {"~/data/terrains/BlueTerrain/blueterrain01", "",
                              "~/data/terrains/BlueTerrain/BlueTerrain02.png"};
    terrain.alpha_maps = {std::vector<std::uint8_t>(cells, 1), std::nullopt,
                          std::vector<std::uint8_t>(cells, 2)};
    const auto install_terrain = [&](const std::string& game_path,
                                     const assets::TerrainFile& file) {
        // Assertions inside this lambda end only the lambda, not the test.
        const Result<std::vector<std::uint8_t>> bytes = assets::write_terrain_file(file);
        ASSERT_TRUE(bytes.ok()) << bytes.error();
        install_file(game_path, std::string(bytes->begin(), bytes->end()));
    };
    install_terrain("game/data/missions/Blue.ter", terrain);
    imported("game/data/terrains/blueterrain/blueterrain01.jpg", "terrain/blue/blueterrain01.png");
    imported("game/data/terrains/blueterrain/blueterrain02.jpg", "terrain/blue/blueterrain02.png");

    ASSERT_TRUE(convert("missions/blue.ter", how::Terrain{"game/data/missions/Blue.ter"}).ok());
    const std::string written = read(out_ / "missions/blue.ter");
    const Result<assets::TerrainFile> back = assets::read_terrain_file(
        std::span(reinterpret_cast<const std::uint8_t*>(written.data()), written.size()));
    ASSERT_TRUE(back.ok()) << back.error();
    // The whole terrain is compared, so the heights and alpha maps must come through unchanged,
    // with only the two names replaced.
    assets::TerrainFile expected = terrain;
    expected.material_names[0] = "terrain/blue/blueterrain01.png";
    expected.material_names[2] = "terrain/blue/blueterrain02.png";
    EXPECT_EQ(*back, expected);
    EXPECT_EQ(run_->written, 1u);

    // The terrain is changed only after the expected copy was taken and compared; one unknown
    // material is enough to fail the file.
    terrain.material_names[2] = "~/data/terrains/gone";
    install_terrain("game/data/missions/Gone.ter", terrain);
    expect_fails("missions/gone.ter", how::Terrain{"game/data/missions/Gone.ter"},
                 "game/data/missions/Gone.ter: material ~/data/terrains/gone is not imported");
    install_file("game/data/missions/Cut.ter", "\x04");
    // Reading the same single byte directly supplies the reason that the converter's error must
    // end with.
    const Result<assets::TerrainFile> cut = assets::read_terrain_file(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>("\x04"), 1));
    ASSERT_FALSE(cut.ok());
    expect_fails("missions/cut.ter", how::Terrain{"game/data/missions/Cut.ter"},
                 "game/data/missions/Cut.ter: " + cut.error());
}

TEST_F(EntryConvert, MissionNotesBecomeWarningsNamingTheScript) {
    imported("game/data/sound/vent.ogg", "sounds/vent.ogg");
    test::MisScript script;
    script.objects.push_back(
        test::MisObject{"SimGroup",
                        "MissionGroup",
                        std::nullopt,
                        {test::mis_text("musicTrack", "~/data/sound/vent.wav")},
                        {}});
    // A statement after the editor's end marker: the conversion stops at the
    // marker and says so.
    script.trailer = "$y = 2;\r\n";
    // Saved as UTF-16 with its mark: the decoding says so too.
    std::string utf16 = "\xFF\xFE";
    // A zero after each character makes little-endian UTF-16, which is right only while the script
    // is plain ASCII.
    for (const char c : test::write_mis_script(script)) {
        utf16 += c;
        utf16 += '\0';
    }
    const std::string path = "game/data/missions/Vent.mis";
    install_file(path, utf16);
    const Status status = convert("missions/vent.ron", how::Mission{path});
    ASSERT_TRUE(status.ok()) << status.error();
    // The order is fixed: the decoding note comes before the one about trailing text. The 7
    // characters are "$y = 2;", without the line break after it.
    EXPECT_EQ(run_->warnings,
              (std::vector<std::string>{path + ": decoded from UTF-16 (little-endian)",
                                        path + ": 7 characters after the end of the mission "
                                               "ignored"}));
    // The script's reference went through the run's table.
    EXPECT_NE(read(out_ / "missions/vent.ron").find("\"sounds/vent.ogg\""), std::string::npos);
    EXPECT_EQ(run_->written, 1u);

    install_file("game/data/missions/Bad.mis", "$x = 1;");
    // Only the start of the error is checked here, so expect_fails, which compares the whole text,
    // does not fit.
    const Status bad = convert("missions/bad.ron", how::Mission{"game/data/missions/Bad.mis"});
    ASSERT_FALSE(bad.ok());
    EXPECT_TRUE(bad.error().starts_with("game/data/missions/Bad.mis: ")) << bad.error();
    EXPECT_FALSE(fs::exists(out_ / "missions/bad.ron"));
}

TEST_F(EntryConvert, NormalMapsAreMadeOnlyFromLargeEnoughPictures) {
    // One short side is enough to rule a picture out: this one is 64 high but only 16 wide.
    output_file("textures/narrow.png",
                test::png_file({16, 64, 8, 0, std::vector<std::uint8_t>(16 * 64, 90), {}, {}}));
    std::vector<std::uint8_t> ramp(64 * 64);
    for (std::size_t i = 0; i < ramp.size(); ++i) {
        // The value depends only on the column: column 10 is 40 and column 63 is 252, so it stays
        // within a byte. The steady slope gives the map something to work from.
        ramp[i] = static_cast<std::uint8_t>(i % 64 * 4);
    }
    output_file("textures/ramp.png", test::png_file({64, 64, 8, 0, ramp, {}, {}}));

    // A picture that is too small is skipped quietly: the status is ok, but there is no file, no
    // count and no warning.
    ASSERT_TRUE(convert("textures/narrow_n.png", how::NormalMap{"textures/narrow.png"}).ok());
    EXPECT_FALSE(fs::exists(out_ / "textures/narrow_n.png"));
    EXPECT_EQ(run_->written, 0u);
    EXPECT_TRUE(run_->warnings.empty());

    ASSERT_TRUE(convert("textures/ramp_n.png", how::NormalMap{"textures/ramp.png"}).ok());
    const Result<assets::Picture> map = assets::decode_image(out_ / "textures/ramp_n.png");
    ASSERT_TRUE(map.ok()) << map.error();
    // The map does not keep the size of its source: 64 pixels a side become 512, and the grey
    // picture gives an RGB one.
    EXPECT_EQ(map->width, 512u);
    EXPECT_EQ(map->height, 512u);
    EXPECT_EQ(map->layout, assets::PixelLayout::rgb);
    EXPECT_EQ(run_->written, 1u);

    // A source that is absent is an error, unlike one that is too small. It is looked for in the
    // output folder, as the path in the message shows.
    const Status absent = convert("textures/gone_n.png", how::NormalMap{"textures/gone.png"});
    ASSERT_FALSE(absent.ok());
    EXPECT_EQ(absent.error(),
              (out_ / "textures/gone.png").string() + ": No such file or directory");
}

TEST_F(EntryConvert, PictureKindsGoToTheImageSteps) {
    install_file("game/data/shapes/Tank.png", test::png_file({1, 1, 8, 2, {1, 2, 3}, {}, {}}));
    ASSERT_TRUE(convert("shapes/tank.png", how::Image{"game/data/shapes/Tank.png", {}}).ok());
    // The recolouring starts from the asset written by the conversion just before it, so the two
    // cannot change places.
    ASSERT_TRUE(
        convert("shapes/red.png", how::Recolour{"shapes/tank.png", 0.0f, 0.0f, 1.0f, 0, 0}).ok());
    EXPECT_TRUE(fs::exists(out_ / "shapes/tank.png"));
    EXPECT_TRUE(fs::exists(out_ / "shapes/red.png"));
    EXPECT_EQ(run_->written, 2u);
    expect_fails("shapes/gone.png", how::Image{"game/data/shapes/Gone.png", {}},
                 "game/data/shapes/Gone.png: not in the game install " + install_.string());
}

}  // namespace
}  // namespace kr::import
