// `korvel --import` as a user runs it, over the stand-in install of the
// earlier game: while another import into the same folder runs, a second
// one is refused and touches nothing, and a killed import holds nothing;
// a sound is copied as the install has it; and the whole import keeps its
// memory bounded.

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_lock.h"
#include "support/file_tree.h"
#include "support/korvel_process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using kr::test::files_with_bytes;
using kr::test::read_text;

// Ends a process at once, as a crash or the task manager would.
#ifdef _WIN32
constexpr int kKill = SIGABRT;  // any signal but the two of Ctrl-Break
#else
constexpr int kKill = SIGKILL;
#endif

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

// The lock is what a running import holds: the test holds it as one would.
// Then an import killed in the middle leaves the lock free for the next.
TEST_F(KorvelImportRun, AnImportIntoAFolderAnotherImportHoldsIsRefusedAndTouchesNothing) {
    const fs::path install = standin();
    const fs::path assets = dir_ / "out";
    fs::create_directories(assets / "missions");
    write(assets / ".ours-version", "0.4.3");
    write(assets / "missions" / "kr1_1.ron", "(earlier import)");
    // What the running import has made so far.
    fs::create_directories(dir_ / "out.tmp" / "missions");
    write(dir_ / "out.tmp" / "missions" / "kr1_1.ron", "(being imported)");
    const std::map<std::string, std::string> before = files_with_bytes(assets);
    const std::map<std::string, std::string> work = files_with_bytes(dir_ / "out.tmp");
    {
        kr::Result<std::optional<kr::platform::FileLock>> held =
            kr::platform::try_lock_file(dir_ / "out.lock");
        ASSERT_TRUE(held.ok()) << held.error();
        ASSERT_TRUE(*held);
        EXPECT_EQ(run(import_args(install)), std::optional<int>(1)) << err();
        EXPECT_EQ(last_err_line(),
                  "error: The import failed: " + assets.string() +
                      ": another import into this folder is running; wait until it has ended. "
                      "The full report is in " +
                      (dir_ / "user" / "logs" / "import.log").string() + ".")
            << err();
        // Compared whole, not printed: a failed refusal leaves a whole import.
        EXPECT_TRUE(files_with_bytes(assets) == before);
        EXPECT_TRUE(files_with_bytes(dir_ / "out.tmp") == work);
        EXPECT_FALSE(fs::exists(dir_ / "out.old"));
    }

    {
        kr::test::KorvelProcess killed(start(import_args(install)));
        ASSERT_TRUE(
            kr::test::wait_for_text(killed, dir_ / "err.txt", "%  Copying bundled files", 300s))
            << err();
        killed.signal(kKill);
        ASSERT_TRUE(killed.wait_exit(60s));
    }
    ASSERT_EQ(run(import_args(install)), std::optional<int>(0)) << err();
    EXPECT_EQ(read_text(assets / "missions" / "kr1_1.ron").substr(0, 2), "//");
    EXPECT_FALSE(fs::exists(dir_ / "out.tmp"));
}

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
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator and shadow memory are no player's peak";
#endif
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
