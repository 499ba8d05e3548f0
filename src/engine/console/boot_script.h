#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

// The earlier game's start-up on top of the settings store and the host:
// its arguments, its defaults in a fixed order under settings.ron and the
// preference files, its start-up lines, then the dedicated server's first
// mission or the client's video, audio, bindings and user files.
namespace kr::audio {
struct AudioBackend;
}

namespace kr::engine {

struct ConsoleLog;
struct DataPart;
struct HostContext;
struct MenuPart;
struct RulesPart;

// Runs the start-up once, right after the host is created. False exactly
// when the arguments asked for -help: the help is logged and the boot ends as
// failed, with neither server nor client started.
bool legacy_boot_script(HostContext& host);

// The client's half of the start-up; the dedicated role never runs it.
void start_client(HostContext& host);

// Registers the "interface" or "music" list of data/sounds.ron with the audio
// interface; a list that does not read is the line "data file: {}" at level 2.
void register_boot_sounds(const DataPart& data, ConsoleLog& console, audio::AudioBackend* audio,
                          std::string_view list);

// The menu states as the boot leaves them (engine/menu/menu_states.h), with
// the round length the server state holds now, replacing any earlier ones.
// Stops the engine thread when the server state is lent.
void create_menu_states(MenuPart& menu, const RulesPart& rules);

// The gameplay random seed of a wall-clock reading: milliseconds since 1970
// in 32-bit unsigned arithmetic (the seconds' product wraps); 0 before 1970.
std::uint32_t boot_random_seed(std::chrono::system_clock::time_point now);

}  // namespace kr::engine
