#pragma once

// LeakSanitizer's suppressions for a test program that starts SDL's video:
// SDL opens libdbus (screensaver, input methods), whose allocations are lost
// to the leak check once SDL's video, started once a process, is never shut.
// Include in one source file of the program; without the sanitizer nothing
// calls it.

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
