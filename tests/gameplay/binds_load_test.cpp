/*
 * Tests loading the key bindings from disk into the ActionMaps in use: the defaults in
 * data/binds.ron, the player's own binds.ron merged over them, and what remains when either is
 * broken or absent. The fixture provides a temporary directory for the defaults and an in-memory
 * store for the player's file. Each load returns a report, in which problems with the defaults
 * appear as error lines and problems with the player's file as notices.
 */
#include "gameplay/binds_load.h"

#include <gtest/gtest.h>

#include "gameplay/binds_file.h"

#include "support/memory_user_files.h"
#include "support/temp_dir.h"

namespace kr::gameplay {
namespace {

Binding key(std::string text, BindAction action, When when = When::Always) {
    return Binding{Device::Keyboard, std::move(text), action, when, std::nullopt, false};
}

// The bindings files of the fixtures, in the form the bindings writer gives.
std::string binds_text(const Binds& binds) {
    Result<std::string> text = save_binds_text(binds);
    EXPECT_TRUE(text) << text.error();
    return text ? *text : std::string();
}

std::string defaults_text() {
    return binds_text(
        Binds{{BindMap{"MoveMap",
                       {key("w", BindAction::MoveForward), key("up", BindAction::MoveForward),
                        key("s", BindAction::MoveBackward),
                        key("z", BindAction::ToggleFreeLook, When::Debug)}},
               BindMap{"GlobalActionMap", {key("ctrl q", BindAction::Quit, When::NotMac)}}}});
}

// The player's file with an invalid byte in a key text, which reads as
// U+FFFD.
std::string user_text() {
    // The writer refuses invalid UTF-8, so the text is first written with a valid U+FFFD, whose
    // three bytes are then replaced by the single byte FF.
    std::string text = binds_text(Binds{{BindMap{
        "movemap",
        {key("numpad8", BindAction::MoveForward), key("foo\xEF\xBF\xBD q", BindAction::Quit)}}}});
    const std::size_t at = text.find("\xEF\xBF\xBD");
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) {
        text.replace(at, 3, "\xFF");
    }
    return text;
}

class KeyBindsLoad : public test::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        std::filesystem::create_directories(dir_ / "data");
    }
    KeyBindsSources sources() const { return {dir_, &user_files, std::nullopt}; }
    std::vector<std::string> applied(std::string_view map) const {
        std::vector<std::string> texts;
        // The map must exist, since the result of the lookup is dereferenced without a check.
        for (const ActionMapEntry& entry : find_action_map(maps, map)->entries) {
            texts.push_back(entry.binding_text);
        }
        return texts;
    }

    test::MemoryUserFiles user_files;
    // Starts with GlobalActionMap alone, so a load has to fill an existing map and also create
    // MoveMap.
    ActionMaps maps = [] {
        ActionMaps m;
        create_action_map(m, "GlobalActionMap");
        return m;
    }();
};

TEST_F(KeyBindsLoad, DefaultsAloneAreAppliedUnderTheirConditions) {
    write(dir_ / "data" / "binds.ron", defaults_text());
    const KeyBindsLoadReport report = load_key_binds(maps, sources(), {false, "windows"});
    EXPECT_TRUE(report.error_lines.empty());
    EXPECT_TRUE(report.notices.empty());
    // "z" is missing because it is bound under When::Debug, while "ctrl q" under When::NotMac
    // applies on "windows".
    EXPECT_EQ(applied("MoveMap"), (std::vector<std::string>{"w", "up", "s"}));
    EXPECT_EQ(applied("GlobalActionMap"), (std::vector<std::string>{"ctrl q"}));
}

TEST_F(KeyBindsLoad, UserFileMergesOverTheDefaults) {
    write(dir_ / "data" / "binds.ron", defaults_text());
    // The stored name differs in case from binds.ron and must still be found.
    user_files.put("BINDS.RON", user_text());
    const KeyBindsLoadReport report = load_key_binds(maps, sources(), {false, "windows"});
    EXPECT_TRUE(report.error_lines.empty());
    EXPECT_EQ(report.notices,
              (std::vector<std::string>{"ActionMap::bind: bad action \"foo\xEF\xBF\xBD q\""}));
    // The merge goes by action: the player's single MoveForward key replaces both "w" and "up",
    // while "s" stays because the player's file does not mention MoveBackward. The map names match
    // although their case differs. The unusable key text yields only a notice, and Quit keeps its
    // default in the other map.
    EXPECT_EQ(applied("MoveMap"), (std::vector<std::string>{"numpad8", "s"}));
    EXPECT_EQ(applied("GlobalActionMap"), (std::vector<std::string>{"ctrl q"}));
}

TEST_F(KeyBindsLoad, BrokenFilesFallBack) {
    // A broken user file: the defaults apply, with a notice.
    write(dir_ / "data" / "binds.ron", defaults_text());
    user_files.put("binds.ron", "(maps: [");
    KeyBindsLoadReport report = load_key_binds(maps, sources(), {false, "windows"});
    // The expected text is built from the parser's own error, so a change in its wording does not
    // break this test.
    EXPECT_EQ(report.notices,
              (std::vector<std::string>{"binds.ron: " + load_binds_text("(maps: [").error() +
                                        " (the default bindings apply)"}));
    EXPECT_EQ(applied("MoveMap"), (std::vector<std::string>{"w", "up", "s"}));

    // Broken defaults: one error line naming the file, and only the user's
    // bindings remain.
    write(dir_ / "data" / "binds.ron", "(");
    user_files.put("binds.ron", user_text());
    // A new set is needed because the load above already filled maps, which would hide whether any
    // default was applied. Of the player's two bindings only numpad8 has a usable key, hence one
    // entry.
    ActionMaps fresh;
    report = load_key_binds(fresh, sources(), {false, "windows"});
    ASSERT_EQ(report.error_lines.size(), 1u);
    EXPECT_NE(report.error_lines[0].find("binds.ron: " + load_binds_text("(").error()),
              std::string::npos);
    EXPECT_EQ(find_action_map(fresh, "movemap")->entries.size(), 1u);

    // No defaults file at all.
    std::filesystem::remove(dir_ / "data" / "binds.ron");
    // The report is passed in by reference and still holds the error of the previous load, so it
    // is cleared for the count of one to belong to this call.
    report = KeyBindsLoadReport{};
    EXPECT_EQ(load_default_binds(sources(), report), Binds{});
    ASSERT_EQ(report.error_lines.size(), 1u);
    EXPECT_NE(report.error_lines[0].find("binds.ron: "), std::string::npos);
}

}  // namespace
}  // namespace kr::gameplay
