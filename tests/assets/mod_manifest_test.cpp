/*
 * Checks how the text of a mod's manifest becomes a ModFile record, and the exact words of the
 * errors for refused text. Two helpers wrap the parser: one hands back the record and fails the
 * test on an error, the other turns the outcome into a string that a table can compare. The tests
 * go from absent fields through a full record to the optional flag and to refused input.
 */
#include "assets/mod_manifest.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace kr::assets {
namespace {

// A refused text is recorded as a failure and then gives a default ModFile, so the caller's own
// checks still run. The ASSERT macros would not compile here, because they return without a value.
ModFile parsed(const char* text) {
    auto file = parse_mod_file(text);
    EXPECT_TRUE(file.ok()) << (file.ok() ? "" : file.error().to_string());
    return file.ok() ? *file : ModFile{};
}

// Success becomes the word "parsed", so a text that is wrongly accepted shows up as a readable
// mismatch against the expected message.
std::string failure(const char* text) {
    auto file = parse_mod_file(text);
    return file.ok() ? "parsed" : file.error().to_string();
}

TEST(ModManifest, LeavesAbsentFieldsAtTheirDefaults) {
    const ModFile defaults;
    for (const char* text : {"()", "ModFile()", "ModFile ( /* nothing */ )", "  ()  // end"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parsed(text), defaults);
    }
    const ModFile only_name = parsed("(name: \"Desert\")");
    EXPECT_EQ(only_name.name, "Desert");
    EXPECT_EQ(only_name.version, "");
    EXPECT_EQ(only_name.author, "");
    EXPECT_EQ(only_name.description, "");
    EXPECT_EQ(only_name.affects_gameplay, std::nullopt);
    EXPECT_FALSE(only_name.example);
}

TEST(ModManifest, ReadsEveryFieldInAnyOrder) {
    const ModFile file = parsed(
        "#![enable(implicit_some)]\r\n"
        "// Written by hand\r\n"
        "ModFile(\r\n"
        "    example: true,\r\n"
        "    description: \"Sand everywhere\",\r\n"
        "    affects_gameplay: false,\r\n"
        "    author: r#\"Jo \"Dune\" Doe\"#,\r\n"
        "    version: \" 1.2 \",\r\n"
        "    name: \"Desert\",\r\n"
        ")\r\n");
    EXPECT_EQ(file.name, "Desert");
    // Trimming is the mod reader's business, not the record's.
    EXPECT_EQ(file.version, " 1.2 ");
    EXPECT_EQ(file.author, "Jo \"Dune\" Doe");
    EXPECT_EQ(file.description, "Sand everywhere");
    EXPECT_EQ(file.affects_gameplay, std::optional<bool>(false));
    EXPECT_TRUE(file.example);
}

TEST(ModManifest, ReadsTheOptionalFlagInEveryForm) {
    struct Case {
        const char* text;
        std::optional<bool> affects_gameplay;
    };
    // An absent field and None both give nullopt, while a bare `false` gives an optional that
    // holds false. The two must stay distinct: the second is a statement by the mod.
    const Case kCases[] = {
        {"()", std::nullopt},
        {"(affects_gameplay: None)", std::nullopt},
        {"(affects_gameplay: true)", true},
        {"(affects_gameplay: Some(true))", true},
        {"(affects_gameplay: Some ( true , ))", true},
        {"(affects_gameplay: false)", false},
        {"(affects_gameplay: Some(false))", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parsed(c.text).affects_gameplay, c.affects_gameplay);
    }
}

TEST(ModManifest, FailsWholeWithTheReaderErrorTexts) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Columns count from 1 and the end is exclusive: `licence` in the first row starts at column
    // 13 and has 7 letters, hence 1:13-1:20. For a value of the wrong type the range is the blank
    // before it, so `(name: None)` reports column 7 although None starts at column 8.
    const Case kCases[] = {
        {"(name: \"a\", licence: \"MIT\")",
         "1:13-1:20: Unexpected field named `licence` in `ModFile`, expected one of `name`, "
         "`version`, `author`, `description`, `affects_gameplay`, or `example` instead"},
        {"(Name: \"a\")",
         "1:2-1:6: Unexpected field named `Name` in `ModFile`, expected one of `name`, "
         "`version`, `author`, `description`, `affects_gameplay`, or `example` instead"},
        {"(name: \"a\", name: \"b\")",
         "1:13-1:17: Unexpected duplicate field named `name` in `ModFile`"},
        {"(affects_gameplay: None, affects_gameplay: true)",
         "1:26-1:42: Unexpected duplicate field named `affects_gameplay` in `ModFile`"},
        {"Mod(name: \"a\")", "1:1-1:4: Expected struct `ModFile` but found `Mod`"},
        {"(name: None)", "1:7-1:8: Expected string"},
        {"(example: 1)", "1:10-1:11: Expected boolean"},
        {"(affects_gameplay: \"yes\")", "1:19-1:20: Expected boolean"},
        {"(name: \"a\") (name: \"b\")", "1:12-1:13: Non-whitespace trailing characters"},
        {"(name: \"a\"", "1:8-1:11: Expected comma"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(failure(c.text), c.error);
    }
}

}  // namespace
}  // namespace kr::assets
