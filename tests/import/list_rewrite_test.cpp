/*
 * Checks how frame lists and material lists are rewritten so that their entries name the imported
 * files. Rows of input bytes go through rewrite_frame_list or rewrite_material_list with
 * tanks_resolver as the lookup, and expect_rewritten compares either the text or the error. A
 * frame list keeps its line layout and changes the first word of a line, while a material list is
 * cut to a number of names, one to a line.
 */
#include "import/list_rewrite.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace kr::import {
namespace {

// Answers the references a frame or material list of the tanks' folder
// makes, as the run's table would: the asset paths are in subfolders, so a
// rewrite that keeps more than the file name shows.
std::optional<std::string> tanks_resolver(std::string_view reference) {
    // std::less<> lets find take the string_view itself, with no temporary string. Each key starts
    // with "./", so the rewrite has to put that before the bare name in the list:
    // TankExplosion01.jpg is looked up as ./TankExplosion01.jpg.
    static const std::map<std::string, std::string, std::less<>> kAssets = {
        {"./TankExplosion01.jpg", "shapes/tanks/tankexplosion01.png"},
        {"./TankExplosion02.jpg", "shapes/tanks/tankexplosion02.png"},
        {"./caf\xC3\xA9.jpg", "shapes/tanks/cafe.png"},
        {"./sky1", "skies/sky1.png"},
        {"./sky2", "skies/sky2.png"},
        {"./sky3", "skies/sky3.png"},
        {"./sky4", "skies/sky4.png"},
        {"./sky5", "skies/sky5.png"},
        {"./sky6", "skies/sky6.png"},
        {"./sky7", "skies/sky7.png"},
        {"./bare.png", "bare.png"},
    };
    const auto found = kAssets.find(reference);
    return found == kAssets.end() ? std::nullopt : std::optional<std::string>(found->second);
}

// The rewritten text when `text` is given, else the failure `error`.
void expect_rewritten(const Result<std::string>& out, const char* text, const char* error) {
    // ASSERT_TRUE returns from this helper alone, so a failed row never dereferences an empty
    // result and the caller's loop goes on to the next row.
    if (text != nullptr) {
        ASSERT_TRUE(out.ok()) << out.error();
        EXPECT_EQ(*out, text);
    } else {
        ASSERT_FALSE(out.ok());
        EXPECT_EQ(out.error(), error);
    }
}

struct Case {
    const char* name;
    std::string_view bytes;
    const char* text;  // the rewritten list, or null when it fails
    const char* error;
};

// Carriage returns are told apart by place: the two before a line feed are both dropped, while the
// one between TankExplosion01.jpg and 2 stays in the output and only ends the word to look up.
TEST(ListRewrite, FrameListsKeepTheirLinesAroundTheNewFileNames) {
    const Case kCases[] = {
        {"CR LF ends and a final end: LF ends and a final LF; a blank line stays",
         "TankExplosion01.jpg 2\r\n\r\nTankExplosion02.jpg 3\r\n",
         "tankexplosion01.png 2\n\ntankexplosion02.png 3\n", nullptr},
        {"no final line end adds none", "TankExplosion01.jpg 2", "tankexplosion01.png 2", nullptr},
        {"blanks before and after the word are kept, blank-only lines copied",
         " \tTankExplosion01.jpg\t 7 x\r\r\n  \t\n", " \ttankexplosion01.png\t 7 x\n  \t\n",
         nullptr},
        {"an empty file is one empty line", "", "", nullptr},
        {"a bare asset path gives itself", "bare.png\n", "bare.png\n", nullptr},
        // The list is Latin-1: the byte E9 is the é of the resolver's key.
        {"Latin-1 names", "caf\xE9.jpg 1\n", "cafe.png 1\n", nullptr},
        {"an unknown frame fails the list", "TankExplosion01.jpg 2\r\nGone.jpg 1\r\n", nullptr,
         "frame Gone.jpg is not imported"},
        {"a \"\\r\" inside a line ends the word", "TankExplosion01.jpg\r2\n",
         "tankexplosion01.png\r2\n", nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        expect_rewritten(rewrite_frame_list(c.bytes, tanks_resolver), c.text, c.error);
    }
}

TEST(ListRewrite, MaterialListsGiveTheFirstNamesAsFileNames) {
    const std::string_view seven =
        "sky1\r\n\r\nsky2\r\n\r\nsky3\r\n\r\n  sky4 \r\n\r\nsky5\r\n\r\n"
        "sky6\r\n\r\nsky7\r\n";
    struct KeepCase {
        const char* name;
        std::string_view bytes;
        // Counts names, not lines: with 5, the blank lines of seven are passed over and sky5 is
        // the last one taken. A value beyond the list, such as 9 for two names, is no error, and a
        // name at the end of the input gets a line feed even where the input had none.
        std::uint64_t keep;
        const char* text;
        const char* error;
    };
    const KeepCase kCases[] = {
        {"keep 5 of seven with blank lines between", seven, 5,
         "sky1.png\nsky2.png\nsky3.png\nsky4.png\nsky5.png\n", nullptr},
        {"keep 0 is empty, and nothing is resolved", "gone\n", 0, "", nullptr},
        {"keep beyond the list takes all", "sky6\nsky7", 9, "sky6.png\nsky7.png\n", nullptr},
        {"names after the kept ones are not looked at", "sky1\ngone\n", 1, "sky1.png\n", nullptr},
        {"an unresolved name fails naming it, trimmed", "sky1\n\t gone sky \r\n", 2, nullptr,
         "gone sky is not imported"},
    };
    for (const KeepCase& c : kCases) {
        SCOPED_TRACE(c.name);
        expect_rewritten(rewrite_material_list(c.bytes, c.keep, tanks_resolver), c.text, c.error);
    }
}

}  // namespace
}  // namespace kr::import
