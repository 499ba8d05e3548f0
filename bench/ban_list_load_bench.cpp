// The host's first read of banlist.ron (what a server does when its port
// opens): 5,000, 50,000 and 100,000 bans of distinct players, each entry
// written by the list's own writer, loaded into a fresh host from a user
// folder on disk. The figure is the whole load: file read, parse, address
// keys and the merge that collapses repeats; it should grow with the list,
// not with its square (100,000 bans well under a second).

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/host/host.h"
#include "engine/host/host_user_files.h"
#include "shell/banlist.h"

namespace {

namespace fs = std::filesystem;
using namespace kr;

// A user folder with a banlist.ron of `count` bans from as many addresses.
fs::path user_folder_with_bans(std::int64_t count) {
    const fs::path dir =
        fs::temp_directory_path() /
        ("kr_ban_list_bench." + std::to_string(::getpid()) + "." + std::to_string(count));
    fs::create_directories(dir);
    shell::BanList list;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::string address = "IP:10." + std::to_string(i / 65536 % 256) + "." +
                                    std::to_string(i / 256 % 256) + "." + std::to_string(i % 256) +
                                    ":28000";
        list.bans.push_back(shell::Ban{"guid" + std::to_string(i), address, 1'900'000'000 + i});
    }
    std::ofstream(dir / shell::kBanListFileName, std::ios::binary)
        << shell::save_banlist_text(list);
    return dir;
}

void BM_LoadBanList(benchmark::State& state) {
    const fs::path dir = user_folder_with_bans(state.range(0));
    std::size_t loaded = 0;
    for (auto _ : state) {
        engine::HostContext host;
        host.user.dir = dir;
        engine::load_ban_list(host.user, host.console.log);
        loaded = host.user.files.bans.bans.size();
        benchmark::DoNotOptimize(loaded);
    }
    state.counters["bans"] = static_cast<double>(loaded);
    fs::remove_all(dir);
}
BENCHMARK(BM_LoadBanList)->Arg(5'000)->Arg(50'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
