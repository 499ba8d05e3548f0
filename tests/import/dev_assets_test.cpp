/*
 * Walks the built-in and development asset trees on disk and checks that references in the
 * built-in data find a file in one of them. Small helpers list files, pull quoted paths out of the
 * .ron text and read shapes; the tests then load the development shapes, pictures and sounds and
 * look at what came out. Paths are compared relative to their root, lower-cased and with forward
 * slashes, so both sides of a lookup must be brought to that form. The tests share no state: they
 * scan the disk afresh and can run in any order.
 */
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/dts.h"
#include "assets/dts_sequence.h"
#include "assets/shape.h"
#include "game/shape_layout.h"
#include "game/tank_params.h"
#include "platform/ascii.h"
#include "support/ogg_decode.h"
#include "support/png_decode.h"

// The development asset set: with the built-in files it must hold every
// file the built-in data and missions name, and every stand-in must load the
// way the game will load it.
namespace kr::assets {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as stored, which the shape, picture and RIFF readers depend on. A
// file that does not open is reported but does not stop the caller, which goes on with an empty
// string.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Lower-cased relative path to the file, builtin/ first and assets/dev/
// laid over it, as the development asset directory assembles them.
std::map<std::string, fs::path> index_files() {
    std::map<std::string, fs::path> files;
    for (const char* root : {KR_BUILTIN_DIR, KR_DEV_ASSETS_DIR}) {
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            if (e.is_regular_file()) {
                // Assignment, not insert, lets the later root win when both hold the same key.
                // Names that differ only in case also fall together: Models/A.dts and models/a.dts
                // are one entry.
                files[to_ascii_lower(fs::relative(e.path(), root).generic_string())] = e.path();
            }
        }
    }
    return files;
}

// The extension is given in lower case with its dot, such as ".dts", and then also matches A.DTS.
// The results are full paths, not the relative keys of index_files.
std::vector<fs::path> dev_files(const std::string& extension) {
    std::vector<fs::path> out;
    for (const auto& e : fs::recursive_directory_iterator(KR_DEV_ASSETS_DIR)) {
        if (e.is_regular_file() && to_ascii_lower(e.path().extension().string()) == extension) {
            out.push_back(e.path());
        }
    }
    // Directory iteration has no fixed order; sorting makes the files be checked, and failures
    // reported, in the same order on repeated runs.
    std::sort(out.begin(), out.end());
    return out;
}

// Every quoted asset path in the built-in data files and missions.
std::set<std::string> named_asset_paths() {
    // Group 1 is the path without its quotes. The extension must stand right before the closing
    // quote, so "a.ogg" matches and "a.ogg.bak" does not, and [^"] keeps a match inside one
    // string.
    const std::regex quoted("\"([^\"]+\\.(dts|png|ogg|wav|dml|ter))\"", std::regex::icase);
    std::set<std::string> names;
    for (const char* folder : {"data", "missions"}) {
        // This iterator does not descend, so only .ron files directly inside the two folders are
        // scanned.
        for (const auto& e : fs::directory_iterator(fs::path(KR_BUILTIN_DIR) / folder)) {
            if (e.path().extension() != ".ron") {
                continue;
            }
            // The text needs a name of its own: the regex iterator points into it and would dangle
            // over a temporary.
            const std::string text = read_file(e.path());
            for (std::sregex_iterator it(text.begin(), text.end(), quoted), end; it != end; ++it) {
                // The set drops repeats but keeps the spelling as written; lower-casing is left to
                // the lookup.
                names.insert((*it)[1].str());
            }
        }
    }
    return names;
}

// A shape that fails to read is reported here and comes back empty, so callers must check a list
// before they index into it.
Shape read_shape(const fs::path& path) {
    auto shape = read_dts(read_file(path));
    EXPECT_TRUE(shape.ok()) << path << ": " << (shape.ok() ? std::string() : shape.error());
    return shape.ok() ? *shape : Shape{};
}

TEST(DevAssets, EveryPathTheBuiltInDataNameResolves) {
    const auto files = index_files();
    const auto names = named_asset_paths();
    // The scan itself must see the data: tanks, sounds and missions alike.
    ASSERT_GT(names.size(), 100u);
    // A missing name does not end the loop, so one run reports all the unresolved paths.
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(files.count(to_ascii_lower(name))) << "nothing in builtin/ or assets/dev/";
    }
}

// A shared path would go unnoticed elsewhere, because index_files lets the development file
// replace the built-in one.
TEST(DevAssets, StandInsDoNotShadowBuiltInFiles) {
    std::set<std::string> builtin;
    for (const auto& e : fs::recursive_directory_iterator(KR_BUILTIN_DIR)) {
        // Folders go into this set too. That does no harm to folders found in both trees, since
        // only regular development files are looked up in it.
        builtin.insert(to_ascii_lower(fs::relative(e.path(), KR_BUILTIN_DIR).generic_string()));
    }
    for (const auto& e : fs::recursive_directory_iterator(KR_DEV_ASSETS_DIR)) {
        if (e.is_regular_file()) {
            const std::string rel =
                to_ascii_lower(fs::relative(e.path(), KR_DEV_ASSETS_DIR).generic_string());
            EXPECT_FALSE(builtin.count(rel)) << rel;
        }
    }
}

TEST(DevAssets, EveryStandInShapeReadsWithItsTexturesBesideIt) {
    const auto files = index_files();
    const auto shapes = dev_files(".dts");
    ASSERT_FALSE(shapes.empty());
    for (const fs::path& path : shapes) {
        SCOPED_TRACE(path.string());
        const Shape shape = read_shape(path);
        EXPECT_FALSE(shape.meshes.empty());
        EXPECT_LE(shape.bounds.min.x, shape.bounds.max.x);
        ASSERT_FALSE(shape.materials.empty());
        // The key is built as index_files builds it, so a texture may lie in either tree as long
        // as its relative folder is the shape's own.
        const std::string folder =
            to_ascii_lower(fs::relative(path.parent_path(), KR_DEV_ASSETS_DIR).generic_string());
        for (const ShapeMaterial& m : shape.materials) {
            EXPECT_TRUE(files.count(folder + "/" + to_ascii_lower(material_file_name(m.name))))
                << m.name;
        }
    }
}

TEST(DevAssets, TankStandInsCarryEveryMountNodeAndADeathSequence) {
    const std::string tanks = read_file(fs::path(KR_BUILTIN_DIR) / "data/tanks.ron");
    // Only whitespace may stand between the line break and the field, so a commented-out line or a
    // longer field name ending in "shape" is not taken.
    const std::regex shape_field("\\n\\s*shape: \"([^\"]+)\"");
    std::set<std::string> paths;
    for (std::sregex_iterator it(tanks.begin(), tanks.end(), shape_field), end; it != end; ++it) {
        paths.insert(to_ascii_lower((*it)[1].str()));
    }
    // Without a minimum, a pattern that stopped matching would leave the loop below empty and the
    // test passing.
    ASSERT_GE(paths.size(), 5u);
    const game::TankNodeLayout fallback = game::default_tank_node_layout();
    for (const std::string& rel : paths) {
        SCOPED_TRACE(rel);
        const Shape shape = read_shape(fs::path(KR_DEV_ASSETS_DIR) / rel);
        const game::TankNodeLayout layout = game::build_tank_node_layout(shape);
        EXPECT_TRUE(layout.turret_node && layout.weapon_node && layout.muzzle_node &&
                    layout.seat_node && layout.scrum_node);
        // The shape's own suspension points, not the stand-in layout's.
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_NE(layout.inner_nodes[k], fallback.inner_nodes[k]) << k;
            EXPECT_NE(layout.outer_nodes[k], fallback.outer_nodes[k]) << k;
        }
        game::TankParams params;
        game::find_death_sequences(params, shape);
        ASSERT_FALSE(params.death_times.empty());
        for (float t : params.death_times) {
            EXPECT_GT(t, 0.0f);
        }
        // The death poses move the turret away from where it rests.
        const auto rest = shape_default_node_transforms(shape);
        // The sequence is looked up by the literal name "death1", so a tank shape needs one so
        // named.
        const auto dead = pose_shape_at_sequence_frame(shape, "death1", 3);
        ASSERT_TRUE(dead.has_value());
        EXPECT_NE((*dead)[*layout.turret_node], rest[*layout.turret_node]);
        // The gun points forward and the muzzle sits ahead of the turret.
        game::TankParams level;
        const game::Mat4 muzzle = game::muzzle_transform(layout, 0.0f, 0.0f, level);
        // Both sides are the y part of a translation: the game matrix is indexed column first, the
        // shape transform row first.
        EXPECT_GT(muzzle[3][1], rest[*layout.turret_node][1][3]);
    }
}

TEST(DevAssets, PickupAndVolcanoStandInsHaveTheNodesAndSequencesTheirDataName) {
    const Shape recharge = read_shape(fs::path(KR_DEV_ASSETS_DIR) / "models/items/recharge.dts");
    EXPECT_TRUE(pose_shape_at_sequence_frame(recharge, "activate", 0).has_value());
    const Shape volcano = read_shape(fs::path(KR_DEV_ASSETS_DIR) / "models/volcano/volcano.dts");
    const game::MapObjectShapeInfo info = game::find_direction_nodes(volcano);
    EXPECT_TRUE(info.direction.has_value());
    EXPECT_TRUE(info.has_muzzle_node);
    for (const char* explosion :
         {"models/effects/defaultexplosion.dts", "models/effects/bounceexplosion.dts",
          "models/effects/areaexplosion.dts"}) {
        SCOPED_TRACE(explosion);
        // A shape explosion plays its first sequence over its life.
        const Shape shape = read_shape(fs::path(KR_DEV_ASSETS_DIR) / explosion);
        // This must come before sequences[0] is read, as a shape that failed to load has none.
        ASSERT_FALSE(shape.sequences.empty());
        EXPECT_GT(shape.sequences[0].duration, 0.0f);
    }
}

TEST(DevAssets, EveryStandInPictureDecodes) {
    const auto pictures = dev_files(".png");
    ASSERT_FALSE(pictures.empty());
    for (const fs::path& path : pictures) {
        SCOPED_TRACE(path.string());
        std::string why;
        const auto picture = test::decode_png(read_file(path), &why);
        ASSERT_TRUE(picture.has_value()) << why;
        const int w = picture->width;
        const int h = picture->height;
        // The HUD's pictures keep the proportions the HUD lays out for (the
        // brain icon is 259 x 165) and are resized to the height drawn;
        // every other picture is a texture, a power of two a side.
        const std::string relative = path.lexically_relative(KR_DEV_ASSETS_DIR).generic_string();
        if (relative.starts_with("ui/")) {
            EXPECT_TRUE(w > 0 && h > 0) << w << "x" << h;
            continue;
        }
        // n & (n - 1) clears the lowest set bit: 256 & 255 is 0, while 259 & 258 leaves 258. Zero
        // would pass that step, hence the separate check that the side is positive.
        EXPECT_TRUE(w > 0 && (w & (w - 1)) == 0 && h > 0 && (h & (h - 1)) == 0) << w << "x" << h;
    }
}

TEST(DevAssets, EveryStandInOggDecodesToSound) {
    const auto sounds = dev_files(".ogg");
    ASSERT_FALSE(sounds.empty());
    for (const fs::path& path : sounds) {
        SCOPED_TRACE(path.string());
        const auto sound = test::decode_ogg(path);
        ASSERT_TRUE(sound.has_value()) << "does not open, or a stream error";
        float peak = 0.0f;
        for (std::size_t i = 0; i < sound->frames(); ++i) {
            // Only channel 0 is measured, by size without sign, so a sample of -0.5 counts as 0.5.
            peak = std::max(peak, std::fabs(sound->at(i, 0)));
        }
        EXPECT_GT(sound->frames(), 0u);
        EXPECT_GT(peak, 0.01f) << "silent";
    }
}

TEST(DevAssets, EveryStandInWavIsRiffPcm) {
    const auto sounds = dev_files(".wav");
    ASSERT_FALSE(sounds.empty());
    for (const fs::path& path : sounds) {
        SCOPED_TRACE(path.string());
        const std::string bytes = read_file(path);
        // 44 bytes are 12 of RIFF header, 24 of format chunk and 8 of data chunk header. The check
        // also keeps the substr calls below within the string.
        ASSERT_GE(bytes.size(), 44u);
        EXPECT_EQ(bytes.substr(0, 4), "RIFF");
        EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
        // The data chunk starts at 36 only if the format chunk has the 16-byte body of plain PCM
        // (20 + 16) and nothing lies between the two.
        EXPECT_EQ(bytes.substr(36, 4), "data");
    }
}

TEST(DevAssets, TheSetStaysSmall) {
    std::uintmax_t total = 0;
    for (const auto& e : fs::recursive_directory_iterator(KR_DEV_ASSETS_DIR)) {
        if (e.is_regular_file()) {
            total += e.file_size();
        }
    }
    // The limit is 5,242,880 bytes over the regular files, and a total of exactly that fails.
    EXPECT_LT(total, 5u * 1024u * 1024u);
}

}  // namespace
}  // namespace kr::assets
