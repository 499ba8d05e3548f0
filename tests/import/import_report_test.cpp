/*
 * Pins the exact lines import_report_text makes from an ImportReport, using plain values with no
 * folder, thread or job. The summary comes first, then a possible note on tutorial art, then the
 * sections for skipped, not found and warnings. An empty list adds neither a clause to the summary
 * nor a section, so a report with only a written count is a single line.
 */
#include "import/import_report.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kr::import {
namespace {

using Lines = std::vector<std::string>;

TEST(ImportReport, ACleanOrEmptyImportIsOneLine) {
    EXPECT_EQ(import_report_text(ImportReport{}), Lines{"0 files imported."});
    EXPECT_EQ(import_report_text(ImportReport{.written = 600}), Lines{"600 files imported."});
}

// Each list has a different length (2 skipped, 3 missing, 1 warning), so a count taken from the
// wrong list would show. Clauses and sections keep the same order, although the struct declares
// its warnings first.
TEST(ImportReport, TheSummaryCountsWhatTheSectionsList) {
    const ImportReport report{
        .warnings = {"missions/kr1_1.png: not rendered (no window)"},
        .skipped = {{"sound/music/a.ogg", "optional, not found: game/data/sound/music/a.ogg"},
                    {"sound/music/b.ogg", "made from sound/music/a.ogg, which was not imported"}},
        .missing = {"game/data/sound/music/a.ogg", "game/data/ui/x.png", "game/data/ui/y.png"},
        .written = 1234,
    };
    EXPECT_EQ(import_report_text(report),
              (Lines{
                  "1234 files imported, 2 skipped, 3 optional files not found in the install, 1 "
                  "warning.",
                  "Skipped (2):",
                  "  sound/music/a.ogg: optional, not found: game/data/sound/music/a.ogg",
                  "  sound/music/b.ogg: made from sound/music/a.ogg, which was not imported",
                  "Not found in the install (3):",
                  "  game/data/sound/music/a.ogg",
                  "  game/data/ui/x.png",
                  "  game/data/ui/y.png",
                  "Warnings (1):",
                  "  missions/kr1_1.png: not rendered (no window)",
              }));
}

// Only "warning" changes with its count; "optional files" stays plural even for 1.
TEST(ImportReport, CountsAreSpelledByNumber) {
    struct Case {
        std::size_t warnings;
        std::size_t skipped;
        std::size_t missing;
        const char* summary;
    };
    const Case kCases[] = {
        {1, 0, 0, "7 files imported, 1 warning."},
        {2, 0, 0, "7 files imported, 2 warnings."},
        {0, 1, 0, "7 files imported, 1 skipped."},
        {0, 0, 1, "7 files imported, 1 optional files not found in the install."},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.summary);
        ImportReport report{.written = 7};
        // Fills each list with that many equal entries; a count of 0 leaves it empty, so its
        // clause must vanish. Sections follow the summary, hence only the front line is compared.
        report.warnings.assign(c.warnings, "w");
        report.skipped.assign(c.skipped, {"data/x", "why"});
        report.missing.assign(c.missing, "game/x");
        EXPECT_EQ(import_report_text(report).front(), c.summary);
    }
}

// Two missing tutorial pictures still give a single note, placed between the summary and the first
// section, and both remain listed as skipped.
TEST(ImportReport, SkippedTutorialArtAddsOneLineBeforeTheSections) {
    const ImportReport report{
        .skipped = {{"ui/backgrounds/marquee2.png", "optional, not found: tutorial disabled"},
                    {"ui/backgrounds/marquee5.png", "optional, not found: tutorial disabled"}},
        .written = 3,
    };
    EXPECT_EQ(import_report_text(report),
              (Lines{
                  "3 files imported, 2 skipped.",
                  "The install has no tutorial art: the tutorial is not offered.",
                  "Skipped (2):",
                  "  ui/backgrounds/marquee2.png: optional, not found: tutorial disabled",
                  "  ui/backgrounds/marquee5.png: optional, not found: tutorial disabled",
              }));
    // Another marquee picture is no tutorial art.
    const ImportReport other{.skipped = {{"ui/backgrounds/marquee9.png", "why"}}};
    // Three lines are the summary, the "Skipped (1):" heading and its one entry; a tutorial note
    // would make four.
    EXPECT_EQ(import_report_text(other).size(), 3u);
}

}  // namespace
}  // namespace kr::import
