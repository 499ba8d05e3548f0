#pragma once

// What every menu and HUD target promises of the texts it drew: each run of
// each text on the recording painter is valid UTF-8, whatever bytes came in.

#include "fuzz_require.h"
#include "platform/utf8.h"
#include "support/recording_painter.h"

namespace kr::fuzz {

inline void require_valid_texts(const test::RecordingPainter& painter) {
    for (const test::TextCall& call : painter.calls_of<test::TextCall>()) {
        for (const menu::TextRun& run : call.text.runs) {
            require(is_valid_utf8(run.text));
        }
    }
}

}  // namespace kr::fuzz
