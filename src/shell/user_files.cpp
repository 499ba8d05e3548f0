#include "shell/user_files.h"

#include <functional>
#include <string_view>
#include <utility>

#include "platform/utf8.h"
#include "shell/legacy.h"
#include "shell/legacy_prefs.h"
#include "shell/roster.h"
#include "shell/settings_convert.h"
#include "shell/settings_file.h"

namespace kr::shell {

namespace {

// What differs between the user data files in their load.
template <typename T>
struct UserFileRow {
    std::string_view file;
    // The earlier game's scripts that hold the same data, in the order read.
    const std::vector<std::string>& candidates;
    // The value made from the candidates' texts, one per candidate in order,
    // empty for one that was not found.
    std::function<T(const std::vector<std::string>&)> import;
    // The file's text; the writer's error rather than a text without the record.
    std::function<kr::Result<std::string>(const T&)> render;
    // The file's reader: the value, or the reader's error (not naming the file).
    std::function<kr::Result<T>(std::string_view)> read;
    std::function<T()> fallback;
};

template <typename T>
T load_user_file(const UserFileRow<T>& row, UserDirFiles& files, UserFileReport& report) {
    const auto problem = [&](const std::string& error) {
        report.problems.push_back(std::string(row.file) + ": " + error);
    };
    if (const std::optional<std::string> bytes = files.read_file(row.file)) {
        auto loaded = row.read(to_valid_utf8(*bytes));
        if (loaded.ok()) {
            return std::move(loaded).value();
        }
        // The file stays as it is: the user may still want what is in it.
        problem(loaded.error());
        report.unreadable.emplace_back(row.file);
        return row.fallback();
    }
    const auto found = read_legacy_candidates(files, row.candidates);
    std::vector<std::string> sources = found_legacy_sources(row.candidates, found, found.size());
    if (sources.empty()) {
        return row.fallback();
    }
    std::vector<std::string> texts;
    texts.reserve(found.size());
    for (const std::optional<std::string>& text : found) {
        texts.push_back(text.value_or(std::string()));
    }
    T imported = row.import(texts);
    // A file holding a header alone would stand in for the import on every
    // later start: nothing is created without the record.
    auto text = row.render(imported);
    if (!text.ok()) {
        problem(text.error());
        return imported;
    }
    if (auto created = files.create_file(row.file, *text); created.ok()) {
        report.imported.push_back(UserFileImport{std::move(sources), std::string(row.file)});
    } else {
        problem(created.error());
    }
    // What a later start will read, written or not.
    auto read_back = row.read(*text);
    if (read_back.ok()) {
        return std::move(read_back).value();
    }
    return imported;
}

const std::string& first_text(const std::vector<std::string>& texts) {
    static const std::string kNone;
    return texts.empty() ? kNone : texts.front();
}

}  // namespace

std::pair<Vars, Progress> load_players_and_progress(UserDirFiles& files, UserFileReport& report) {
    const UserFileRow<Vars> players{
        kPlayersFileName,
        kLegacyPlayersSources,
        [](const std::vector<std::string>& texts) {
            return import_legacy_roster(first_text(texts));
        },
        [](const Vars& roster) { return render_players(roster); },
        [](std::string_view text) { return load_players_text(text); },
        [] { return new_roster(); },
    };
    const UserFileRow<Progress> progress{
        kProgressFileName,
        kLegacyProgressSources,
        [](const std::vector<std::string>& texts) {
            return import_legacy_progress(first_text(texts));
        },
        [](const Progress& p) { return render_progress(p); },
        [](std::string_view text) { return load_progress_text(text); },
        [] { return Progress{}; },
    };
    Vars roster = load_user_file(players, files, report);
    Progress reached = load_user_file(progress, files, report);
    return {std::move(roster), std::move(reached)};
}

std::vector<HiScore> load_hiscores(UserDirFiles& files, UserFileReport& report) {
    using Table = std::vector<HiScore>;
    const UserFileRow<Table> hiscores{
        kHiScoresFileName,
        kLegacyHiScoresSources,
        [](const std::vector<std::string>& texts) {
            return import_legacy_hiscores(first_text(texts));
        },
        [](const Table& table) { return render_hiscores(table); },
        [](std::string_view text) { return load_hiscores_text(text); },
        [] { return Table{}; },
    };
    return load_user_file(hiscores, files, report);
}

std::optional<Settings> load_settings(UserDirFiles& files, UserFileReport& report) {
    using Record = std::optional<Settings>;
    const UserFileRow<Record> settings{
        kSettingsFileName,
        kLegacySettingsSources,
        [](const std::vector<std::string>& texts) -> Record {
            // One text per candidate: the client's, then the server's.
            return vars_to_settings_tree(import_legacy_prefs(texts.at(0), texts.at(1)));
        },
        [](const Record& record) { return render_settings_file(*record, kSettingsHeader); },
        [](std::string_view text) -> kr::Result<Record> {
            KR_TRY(read, parse_settings_text(text));
            return Record(std::move(read).value());
        },
        [] { return Record(); },
    };
    return load_user_file(settings, files, report);
}

UserFiles load_user_files(UserDirFiles& files) {
    UserFiles loaded;
    auto [roster, progress] = load_players_and_progress(files, loaded.report);
    loaded.roster = std::move(roster);
    loaded.progress = std::move(progress);
    loaded.hiscores = load_hiscores(files, loaded.report);
    loaded.settings = load_settings(files, loaded.report);
    return loaded;
}

}  // namespace kr::shell
