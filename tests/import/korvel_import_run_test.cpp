// `korvel --import` as a user runs it, over the stand-in install of the
// earlier game: a sound is copied as the install has it, and the whole
// import keeps its memory bounded.

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/file_tree.h"
#include "support/korvel_process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using kr::test::files_with_bytes;
using kr::test::read_text;

class KorvelImportRun : public kr::test::TempDirTest {
protected:
    kr::test::KorvelProcess::Start start(const std::vector<std::string>& args,
                                         const std::string& program = {}) const {
        kr::test::KorvelProcess::Start s;
        s.args = args;
        s.env = {"XDG_DATA_HOME=" + (dir_ / "xdg").string(), "HOME=" + (dir_ / "home").string()};
        s.out = dir_ / "out.txt";
        s.err = dir_ / "err.txt";
        s.program = program;
        return s;
    }
    // Runs `korvel --import` (or the stand-in writer) to its end within a
    // generous guard; its exit code.
    std::optional<int> run(const std::vector<std::string>& args, const std::string& program = {}) {
        kr::test::KorvelProcess process(start(args, program));
        return process.wait_exit(600s);
    }
    fs::path standin() {
        const fs::path install = dir_ / "standin";
        EXPECT_EQ(run({install.string()}, KR_STANDIN_EXE), std::optional<int>(0)) << err();
        return install;
    }
    std::vector<std::string> import_args(const fs::path& install) const {
        return {"--import", install.string(),         "--assets",  (dir_ / "out").string(),
                "--data",   (dir_ / "user").string(), "--no-sound"};
    }
    std::string err() const { return kr::test::read_output(dir_ / "err.txt"); }
    std::string last_err_line() const {
        std::string text = err();
        if (text.ends_with('\n')) {
            text.pop_back();
        }
        return text.substr(text.rfind('\n') + 1);
    }
};

// The earlier game ships sounds whose WAV file has no "fmt " chunk; such a
// file is copied byte for byte and reads as one channel at 44100 Hz.
TEST_F(KorvelImportRun, AWavWithoutFormatIsCopiedAsItIs) {
    const fs::path install = standin();
    const std::string samples("\x00\x40\x00\xc0\x01\x00\xff\xff", 8);
    const std::string wav = std::string("RIFF\x10\0\0\0WAVEdata\x08\0\0\0", 20) + samples;
    write(install / "game" / "data" / "sound" / "dryfire.wav", wav);
    ASSERT_EQ(run(import_args(install)), std::optional<int>(0)) << err();
    EXPECT_EQ(read_text(dir_ / "out" / "sound" / "sfx" / "dryfire.wav"), wav);
}

#ifndef _WIN32
// A software rasteriser draws the mission pictures: each drawer holds a
// device, its pipelines and the textures it drew. The import of the
// stand-in stays under 600 MB at its peak, on any number of cores.
TEST_F(KorvelImportRun, TheStandinImportsInUnder600MB) {
    const fs::path install = standin();
    ASSERT_EQ(run(import_args(install)), std::optional<int>(0)) << err();
    // The largest of the processes this test waited for: the import.
    rusage children{};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &children), 0);
    const long peak_kib = children.ru_maxrss;
    EXPECT_LT(peak_kib, 600L * 1024) << peak_kib << " KiB";
}
#endif

}  // namespace
