/*
 * Reads the list of enabled mod names, shows the mods folder and compares this client's gameplay
 * mods with a server's. The comparison sets three lists against each other: the mods active in the
 * host's data, the mods found on disk and the server's entries, so a mod that is only switched off
 * can be told from one that is absent. Fingerprints decide whether two mods are the same; names
 * only choose the wording of the advice. Without a user data directory the disk list is empty and
 * no folder is made.
 */
#include "engine/host/host_mods.h"

#include <algorithm>
#include <system_error>

#include "assets/layout.h"
#include "engine/console/console_log.h"
#include "platform/ascii.h"
#include "shell/vars.h"

namespace kr::engine {

namespace fs = std::filesystem;

namespace {

std::string in_quotes(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

}  // namespace

std::vector<std::string> enabled_mods(const shell::Vars& vars) {
    const std::string text = shell::get_setting_string(vars, "mods.enabled");
    std::vector<std::string> names;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = text.find('\t', start);
        // The last piece has no TAB after it, and npos as a length then means the rest of the
        // text.
        names.push_back(text.substr(start, tab == std::string::npos ? tab : tab - start));
        if (tab == std::string::npos) {
            return names;
        }
        // After a trailing TAB this equals the text's length, which substr accepts: "a" and a TAB
        // give "a" and an empty name.
        start = tab + 1;
    }
}

std::vector<assets::ModRecord> list_mods(const UserDataPart& user) {
    if (!user.dir) {
        return {};
    }
    return assets::load_mods(assets::mods_directories(*user.dir));
}

void open_mods_folder(const UserDataPart& user, ConsoleLog& log, const FolderOpener& open) {
    if (!user.dir) {
        return;
    }
    const fs::path folder = *user.dir / "mods";
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The error code decides, because create_directories also returns false for a folder that
    // already exists.
    if (ec || !fs::is_directory(folder)) {
        const std::string why = ec ? ec.message() : std::string("not a folder");
        console_log(log, LogLevel::warning, "mods: " + folder.string() + ": " + why);
        return;
    }
    if (auto shown = open(folder); !shown) {
        console_log(log, LogLevel::warning, "mods: " + shown.error());
        return;
    }
    console_log(log, LogLevel::normal, "mods: opened " + folder.string());
}

std::vector<net::ModEntry> collect_gameplay_mods(std::span<const assets::ModRecord> mods) {
    std::vector<net::ModEntry> out;
    collect_gameplay_mods_into(mods, out);
    return out;
}

void collect_gameplay_mods_into(std::span<const assets::ModRecord> mods,
                                std::vector<net::ModEntry>& out) {
    std::size_t n = 0;
    for (const assets::ModRecord& mod : mods) {
        if (!mod.affects_gameplay) {
            continue;
        }
        // n never exceeds the size of `out`, so an entry is either overwritten in place or
        // appended exactly at n.
        if (n < out.size()) {
            out[n].name.assign(mod.name);
            out[n].version.assign(mod.version);
            out[n].fingerprint = mod.fingerprint;
        } else {
            out.push_back({mod.name, mod.version, mod.fingerprint});
        }
        ++n;
    }
    // Only ever shrinks: with three old entries and two matching mods, the third is cut off here.
    out.resize(n);
}

std::optional<std::string> check_server_mods(const UserDataPart& user, const DataPart& data,
                                             std::span<const net::ModEntry> server_mods) {
    const std::vector<net::ModEntry> local = collect_gameplay_mods(data.assets.mods);
    const std::vector<assets::ModRecord> installed = list_mods(user);
    std::vector<std::string> lines;
    for (const net::ModEntry& wanted : server_mods) {
        const auto same = [&](std::uint64_t fingerprint) {
            return fingerprint == wanted.fingerprint;
        };
        // The tests run from the best case to the worst: active, installed but not active,
        // installed under the same name with other content, absent. The first that holds decides.
        if (std::any_of(local.begin(), local.end(),
                        [&](const net::ModEntry& m) { return same(m.fingerprint); })) {
            continue;
        }
        const std::string label = in_quotes(net::format_mod_label(wanted));
        if (std::any_of(installed.begin(), installed.end(),
                        [&](const assets::ModRecord& m) { return same(m.fingerprint); })) {
            lines.push_back("enable the mod " + label);
            continue;
        }
        // The server sends one name, which is tried against both the id and the name of each
        // installed mod; the first match in list order is reported.
        const auto named = std::find_if(installed.begin(), installed.end(), [&](const auto& m) {
            return equals_ignore_ascii_case(m.id, wanted.name) ||
                   equals_ignore_ascii_case(m.name, wanted.name);
        });
        if (named != installed.end()) {
            lines.push_back("your mod " + in_quotes(assets::mod_display_name(*named)) +
                            " differs from the server's " + label);
        } else {
            lines.push_back("the mod " + label + " is missing");
        }
    }
    // The other direction. An active mod with the server's name but another fingerprint can get
    // two lines, "differs" above and "disable" here.
    for (const net::ModEntry& mod : local) {
        const bool used = std::any_of(server_mods.begin(), server_mods.end(), [&](const auto& m) {
            return m.fingerprint == mod.fingerprint;
        });
        if (!used) {
            lines.push_back("disable the mod " + in_quotes(net::format_mod_label(mod)) +
                            " (the server does not use it)");
        }
    }
    if (lines.empty()) {
        return std::nullopt;
    }
    std::string joined;
    for (const std::string& line : lines) {
        if (!joined.empty()) {
            joined += "; ";
        }
        joined += line;
    }
    return "This server's game is modded differently: " + joined +
           ". Change your mods in Options > Mods and restart.";
}

}  // namespace kr::engine
