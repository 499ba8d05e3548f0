#pragma once

#include <functional>
#include <span>
#include <string>

#include "engine/launch_options.h"
#include "platform/result.h"

// The process entry: the command line, the crash handler, the thread
// "engine" and the exit code. The main thread only waits while the engine
// thread runs.
namespace kr::engine {

using EngineBody = std::function<Status(LaunchOptions options)>;

// Runs the program over its arguments (the program path first) and gives the
// exit code: 0 after a normal end and after "--help", 1 after a fatal error
// of the engine thread (reported through report_fatal_error), 2 after a
// command-line error. `body` is the engine thread's (run_engine_thread in
// the program).
int run_process(std::span<const std::string> args, const EngineBody& body);

}  // namespace kr::engine
