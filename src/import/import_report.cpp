/*
 * Turns a finished report into display lines without changing it. The summary line comes first,
 * then one shared template handles the three lists. It takes a callable that makes an item's text,
 * because skipped entries are pairs while the other lists hold plain strings. An empty list adds
 * neither a count nor a section.
 */
#include "import/import_report.h"

#include <algorithm>
#include <string_view>

#include "import/entry_class.h"

namespace kr::import {

namespace {

// ", {count} {noun}", or nothing for no items.
std::string count_part(std::size_t count, std::string_view noun) {
    // A count of 3 with "skipped" gives ", 3 skipped"; the leading comma lets parts follow "files
    // imported" directly, with zero counts leaving no stray separator.
    if (count == 0) {
        return {};
    }
    return ", " + std::to_string(count) + " " + std::string(noun);
}

template <typename Item, typename Show>
void add_section(std::vector<std::string>& lines, std::string_view name,
                 const std::vector<Item>& items, Show show) {
    if (items.empty()) {
        return;
    }
    lines.push_back(std::string(name) + " (" + std::to_string(items.size()) + "):");
    for (const Item& item : items) {
        lines.push_back("  " + show(item));
    }
}

}  // namespace

std::vector<std::string> import_report_text(const ImportReport& report) {
    std::vector<std::string> lines;
    // The counts come from the same lists the sections show, so the headline
    // always agrees with the headings below it.
    lines.push_back(
        std::to_string(report.written) + " files imported" +
        count_part(report.skipped.size(), "skipped") +
        count_part(report.missing.size(), "optional files not found in the install") +
        count_part(report.warnings.size(), report.warnings.size() == 1 ? "warning" : "warnings") +
        ".");
    // The asset path decides this, not the reason, and one match is enough, so the notice appears
    // at most once.
    const bool tutorial_skipped =
        std::any_of(report.skipped.begin(), report.skipped.end(),
                    [](const auto& pair) { return is_tutorial_art(pair.first); });
    if (tutorial_skipped) {
        lines.emplace_back("The install has no tutorial art: the tutorial is not offered.");
    }
    add_section(lines, "Skipped", report.skipped,
                [](const auto& pair) { return pair.first + ": " + pair.second; });
    add_section(lines, "Not found in the install", report.missing,
                [](const std::string& path) { return path; });
    add_section(lines, "Warnings", report.warnings,
                [](const std::string& warning) { return warning; });
    return lines;
}

}  // namespace kr::import
