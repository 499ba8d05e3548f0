#pragma once

// LeakSanitizer's suppressions for a program that starts SDL: SDL opens
// libdbus (screensaver, input methods) and keeps allocations of its video and
// audio start (device lists, hint callbacks) for the life of the process,
// which the leak check at exit would report. Include in one source file of
// the program; without the sanitizer nothing calls it.

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n"
           "leak:libSDL2-2.0.so\n";
}

// The list of suppressions used would follow the program's last line on
// standard error, where its users (and its tests) read the fatal report.
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}
