#include "engine/userdata/user_data.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "assets/layout.h"
#include "gameplay/binds_file.h"
#include "gameplay/binds_import.h"
#include "platform/ascii.h"
#include "platform/file_read.h"
#include "platform/file_write.h"
#include "platform/text_replace.h"
#include "platform/utf8.h"
#include "shell/banlist.h"
#include "shell/user_dir.h"
#include "shell/user_files.h"

namespace kr::engine {

namespace {

namespace fs = std::filesystem;

struct Feed {
    std::string_view user_file;
    std::array<std::string_view, 2> sources;
};

// The files the start-up loaders make, each from the earlier game's scripts
// that held the same data.
constexpr std::array<Feed, 4> kLoaderFiles = {{
    {"players.ron", {"game/client/players.cs", {}}},
    {"hiscores.ron", {"game/client/hiscores.cs", {}}},
    {"progress.ron", {"game/client/progress.cs", {}}},
    {"settings.ron", {"game/client/prefs.cs", "game/server/prefs.cs"}},
}};

constexpr std::string_view kBindsFile = "binds.ron";
constexpr std::string_view kBindsScript = "game/client/config.cs";
constexpr std::array<std::string_view, 2> kBanListScripts = {"game/server/banlist.cs",
                                                             "common/server/banlist.cs"};

struct Superseded {
    std::string_view script;
    std::string_view user_file;
};

constexpr std::array<Superseded, 8> kSuperseded = {{
    {"game/client/players.cs", "players.ron"},
    {"game/client/hiscores.cs", "hiscores.ron"},
    {"game/client/progress.cs", "progress.ron"},
    {"game/client/prefs.cs", "settings.ron"},
    {"game/server/prefs.cs", "settings.ron"},
    {"game/client/config.cs", "binds.ron"},
    {"game/server/banlist.cs", "banlist.ron"},
    {"common/server/banlist.cs", "banlist.ron"},
}};

// Inner folders first, so that a tree emptied by the moves goes in one run.
constexpr std::array<std::string_view, 5> kLegacyFolders = {"game/client", "game/server", "game",
                                                            "common/server", "common"};

bool any_listed(const shell::UserDir& files, const Feed& feed) {
    for (const std::string_view source : feed.sources) {
        if (!source.empty() && files.is_listed(source)) {
            return true;
        }
    }
    return false;
}

void import_loader_files(shell::UserDir& files, UserDataReport& report) {
    bool needed = false;
    for (const Feed& feed : kLoaderFiles) {
        if (!files.is_listed(feed.user_file) && any_listed(files, feed)) {
            needed = true;
            break;
        }
    }
    if (!needed) {
        return;
    }
    // The loaded records are dropped: the host loads the files again itself.
    const shell::UserFiles loaded = shell::load_user_files(files);
    for (const shell::UserFileImport& import : loaded.report.imported) {
        report.notes.push_back("imported " + join_texts(import.sources, " + ") + " into " +
                               import.file);
    }
    for (const std::string& problem : loaded.report.problems) {
        report.problems.push_back(problem);
    }
}

// Lines the bindings import leaves that only make and remove the earlier
// game's action maps; they have nothing to convert.
bool is_action_map_plumbing(std::string_view line) {
    return line.starts_with("new ActionMap(") ||
           (line.starts_with("if (isObject(") && line.ends_with(".delete();"));
}

void import_binds(shell::UserDir& files, const fs::path& asset_dir, UserDataReport& report) {
    if (files.is_listed(kBindsFile) || !files.is_listed(kBindsScript)) {
        return;
    }
    const std::optional<std::string> script = files.read_text(kBindsScript);
    if (!script) {
        return;
    }
    const fs::path defaults_path = asset_dir / "data" / "binds.ron";
    const auto defaults_failed = [&](const std::string& why) {
        report.problems.push_back(assets::path_to_text(defaults_path) + ": " + why + ": " +
                                  std::string(kBindsScript) + " not imported (left in place)");
    };
    auto defaults_bytes = platform::read_whole_file(defaults_path);
    if (!defaults_bytes.ok()) {
        defaults_failed(defaults_bytes.error());
        return;
    }
    auto binds = gameplay::load_binds_text(to_valid_utf8(*defaults_bytes));
    if (!binds.ok()) {
        defaults_failed(binds.error());
        return;
    }
    for (const std::string& line :
         gameplay::import_legacy_binds(*binds, assets::latin1_to_string(*script))) {
        if (!is_action_map_plumbing(line)) {
            report.problems.push_back(std::string(kBindsScript) + ": not imported: " + line);
        }
    }
    auto text = gameplay::save_binds_text(*binds);
    if (!text.ok()) {
        report.problems.push_back(std::string(kBindsFile) + ": " + text.error());
        return;
    }
    if (auto created = files.create_file(kBindsFile, *text); !created.ok()) {
        report.problems.push_back(std::string(kBindsFile) + ": " + created.error());
        return;
    }
    report.notes.push_back("imported " + std::string(kBindsScript) + " into " +
                           std::string(kBindsFile));
}

void import_banlist(shell::UserDir& files, UserDataReport& report) {
    if (files.is_listed(shell::kBanListFileName)) {
        return;
    }
    std::vector<std::string> used;
    shell::BanList list;
    for (const std::string_view script : kBanListScripts) {
        if (!files.is_listed(script)) {
            continue;
        }
        used.emplace_back(script);
        // A script that cannot be read adds nothing, like an empty one.
        shell::import_legacy_banlist(
            list, assets::latin1_to_string(files.read_text(script).value_or(std::string())));
    }
    if (used.empty()) {
        return;
    }
    const std::string name(shell::kBanListFileName);
    auto text = shell::render_banlist(list);
    if (!text.ok()) {
        report.problems.push_back(name + ": " + text.error());
        return;
    }
    if (auto created = files.create_file(name, *text); !created.ok()) {
        report.problems.push_back(name + ": " + created.error());
        return;
    }
    report.notes.push_back("converted " + join_texts(used, " + ") + " into " + name + " (" +
                           std::to_string(list.bans.size()) + " bans)");
}

// How many numbered names are tried below "legacy". A folder whose names
// cannot be looked at counts every name as taken; without a bound that would
// be four billion lookups at every start before the move is given up.
constexpr std::uint32_t kMaxLegacyNumber = 1000;

// The first free name below "legacy": the script's own path, else that path
// with ".1", ".2" ... appended. When none is free the last one tried is
// given, and the move then fails as taken and is reported.
std::string next_free_legacy_name(const shell::UserDir& files, const std::string& first) {
    std::string candidate = first;
    for (std::uint32_t n = 1; files.is_taken(candidate) && n <= kMaxLegacyNumber; ++n) {
        candidate = first + "." + std::to_string(n);
    }
    return candidate;
}

void move_superseded_scripts(shell::UserDir& files, UserDataReport& report) {
    for (const Superseded& row : kSuperseded) {
        if (!files.is_listed(row.script) || !files.is_listed(row.user_file)) {
            continue;
        }
        const std::optional<std::string> on_disk = files.on_disk_name(row.script);
        if (!on_disk) {
            continue;
        }
        const std::string target = next_free_legacy_name(files, "legacy/" + *on_disk);
        if (auto moved = files.move_file(row.script, target); !moved.ok()) {
            report.problems.push_back(std::string(row.script) + ": " + moved.error() +
                                      " (left in place)");
            continue;
        }
        report.notes.push_back("moved " + std::string(row.script) + " to " + target + " (" +
                               std::string(row.user_file) + " supersedes it)");
    }
}

// Every folder below `root` whose components match the relative path ignoring
// ASCII case, one level at a time, in the order each level is listed: a user
// folder copied onto a system that tells case apart may hold "game" and
// "GAME" side by side, and each is the earlier game's. A level that cannot be
// listed adds nothing.
std::vector<fs::path> find_folders(const fs::path& root, std::string_view relative) {
    std::vector<fs::path> reached = {root};
    while (!relative.empty() && !reached.empty()) {
        const std::size_t slash = relative.find('/');
        const std::string_view component = relative.substr(0, slash);
        relative =
            slash == std::string_view::npos ? std::string_view() : relative.substr(slash + 1);
        std::vector<fs::path> matches;
        for (const fs::path& folder : reached) {
            std::error_code ec;
            fs::directory_iterator it(folder, ec);
            for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
                std::error_code type_ec;
                // A link is never taken for the folder: removing it would
                // remove only the link, and the walk must stay inside the
                // user folder.
                if (it->symlink_status(type_ec).type() != fs::file_type::directory) {
                    continue;
                }
                if (equals_ignore_ascii_case(assets::path_to_text(it->path().filename()),
                                             component)) {
                    matches.push_back(it->path());
                }
            }
        }
        reached = std::move(matches);
    }
    return reached;
}

// Each earlier-game folder, in every letter case it is found in, is removed
// when empty; one note tells it was and one that some spelling was kept.
void remove_empty_folders(const fs::path& user_dir, UserDataReport& report) {
    for (const std::string_view folder : kLegacyFolders) {
        bool removed = false;
        bool kept = false;
        for (const fs::path& found : find_folders(user_dir, folder)) {
            std::error_code ec;
            if (fs::remove(found, ec) && !ec) {
                removed = true;
            } else {
                kept = true;
            }
        }
        if (removed) {
            report.notes.push_back("removed the empty directory " + std::string(folder));
        }
        if (kept) {
            report.notes.push_back("kept the directory " + std::string(folder) +
                                   ": it holds files the game does not know");
        }
    }
}

}  // namespace

std::size_t remove_unfinished_saves(const fs::path& user_dir) {
    std::size_t removed = 0;
    for (const Feed& feed : kLoaderFiles) {
        removed += platform::remove_leftover_temporaries(user_dir, feed.user_file);
    }
    for (const std::string_view name : {kBindsFile, shell::kBanListFileName}) {
        removed += platform::remove_leftover_temporaries(user_dir, name);
    }
    return removed;
}

UserDataReport import_user_data(const fs::path& user_dir, const fs::path& asset_dir) {
    UserDataReport report;
    std::error_code ec;
    if (!fs::is_directory(user_dir, ec)) {
        return report;
    }
    shell::UserDir files(user_dir);
    import_loader_files(files, report);
    import_binds(files, asset_dir, report);
    import_banlist(files, report);
    move_superseded_scripts(files, report);
    remove_empty_folders(user_dir, report);
    return report;
}

}  // namespace kr::engine
