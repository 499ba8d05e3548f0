/*
 * Runs the setup screen one frame at a time on recorded input and painting, and checks the action
 * a frame answers, the texts, colours and positions it draws, and the state it leaves. SetupRig
 * joins the import state to the menu's input and panel painter: a test sets the state, queues
 * input, calls frame() or click(), then reads what that last frame drew. Queued input lasts for
 * one frame, so a key or paste has to be queued again before each frame that should see it. The
 * path shortening, the typing and the default folder rows are also called directly inside a
 * MenuHarness frame, where widths, character limits and leftover room can be set exactly.
 */
#include "menu/screens/setup.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "../menu_frame_rig.h"
#include "../polygon_extent.h"
#include "gameplay/script_text.h"
#include "platform/utf8.h"
#include "render/gui/toolkit_layer.h"
#include "support/menu_harness.h"

namespace kr::menu {
namespace {

using test::MenuFrameRig;
using test::MenuHarness;
using test::RecordingPainter;
using test::TextCall;

// The colour is how these tests tell roles apart: kText for titles, help and list items, kGold for
// headings and step numbers, kSecondary for labels and hints, kError for failures.
constexpr Rgba kText = opaque(0xE3D6B0);
constexpr Rgba kGold = opaque(0xC9B648);
constexpr Rgba kSecondary = opaque(0xB4AA8A);
constexpr Rgba kError = opaque(0xF5806E);

// A note in the state is drawn in front of this with one blank between, as a single text, so a
// test with a note has to look for the joined string.
constexpr const char* kNotice =
    "This takes a minute or two. Cancel leaves the game data as it was.";
// Stands in the list's place when a report has no lines, whether the import succeeded or not.
constexpr const char* kNothingSkipped = "Nothing was skipped: every file of the game was found.";

// The setup's frames over the menu's rig: a 1280 x 720 window, whose canvas
// is the whole window; what the page drew lies on the rig's panel painter.
struct SetupRig {
    MenuFrameRig rig;
    // The fresh state is a first start with a folder dialog at hand; tests that click Browse
    // without setting anything rely on the latter.
    ImportUiState state = new_import_ui_state(false);

    MenuHarness& menu() { return rig.menu; }
    const RecordingPainter& painter() const { return rig.panel; }

    // Draws one frame and returns its action. The painter is emptied first, so drew(), text() and
    // the other readers see this frame alone and must be asked before the next one.
    std::optional<SetupAction> frame() {
        rig.panel.calls.clear();
        const std::optional<SetupAction> action =
            setup_ui(state, rig.menu.ui, rig.menu.input, rig.window, rig.hooks);
        // Whatever the frame did, the setup plays no sound.
        EXPECT_TRUE(state.menu.sound_queue.empty());
        // Input left in place would act again in the next frame. The pointer's position is not
        // touched here, which lets click() move in one frame and press in a later one.
        MenuInput& input = rig.menu.input;
        input.presses.clear();
        input.keys.clear();
        input.text.clear();
        input.pasted.clear();
        input.wheel = {};
        // The clock moves by a sixtieth of a second a frame, as on a 60 Hz display.
        input.time += 1.0 / 60.0;
        return action;
    }

    // A whole click on the label's centre; `key` goes down in the frame the
    // button is let go. The action of the release frame.
    std::optional<SetupAction> click(const std::string& label,
                                     std::optional<MenuKey> key = std::nullopt) {
        // The label's position is known only once it has been drawn. This frame also uses up input
        // queued before the call, which is why a key meant for the release comes in as a
        // parameter. A click takes four frames in all: layout, hover, press and release.
        frame();
        const Point p = MenuFrameRig::centre_of(painter(), label);
        rig.menu.pointer_at(p.x, p.y);
        frame();
        rig.menu.press();
        frame();
        rig.menu.release();
        // Queued after the release and before the frame, so that button and key compete within the
        // same frame.
        if (key) {
            rig.menu.key(*key);
        }
        return frame();
    }

    bool drew(const std::string& text) const { return !painter().texts(text).empty(); }
    // Takes the last match in drawing order. A missing text fails the test but yields an empty
    // call, so the checks after it still run without reading from an empty list.
    TextCall text(const std::string& text) const {
        const std::vector<TextCall> found = painter().texts(text);
        EXPECT_FALSE(found.empty()) << text;
        return found.empty() ? TextCall{} : found.back();
    }
    // The texts drawn that begin with `start`.
    std::vector<TextCall> texts_starting(const std::string& start) const {
        std::vector<TextCall> out;
        for (const TextCall& t : painter().calls_of<TextCall>()) {
            // Searching backwards from position 0 can match only at position 0, so this is a test
            // for a prefix and does not look through the rest of the text.
            if (t.joined().rfind(start, 0) == 0) {
                out.push_back(t);
            }
        }
        return out;
    }
};

// The lines drawn in the locate page's message area, under the path box,
// joined with blanks, and the colour of the first.
struct Message {
    std::string text;
    // Stays at its default when no line is found, which is what the case without a message
    // compares against.
    Rgba colour{};
};
// Finds the area by its distance from the folder label, so the label must be drawn in the frame
// being read. A wrapped message comes back as one string and can be compared with the whole
// sentence.
Message message_of(const SetupRig& s) {
    const TextCall label = s.text("Varnath folder");
    Message m;
    for (const TextCall& t : s.painter().calls_of<TextCall>()) {
        // Both bounds on y are exclusive: with the label at 300, lines from just below 390 to just
        // above 510 count. The bound on x leaves out whatever is drawn further right at the same
        // height.
        if (t.origin.x < 690.0f && t.origin.y > label.origin.y + 90.0f &&
            t.origin.y < label.origin.y + 210.0f) {
            // The colour is taken while the text is still empty, so that later lines cannot
            // replace the first one's.
            m.colour = m.text.empty() ? t.colour() : m.colour;
            m.text += (m.text.empty() ? "" : " ") + t.joined();
        }
    }
    return m;
}

// Every text of the colour drawn, joined with blanks: a paragraph's lines
// read back as its text.
std::string joined_of_colour(const SetupRig& s, Rgba colour) {
    std::string out;
    for (const TextCall& t : s.painter().calls_of<TextCall>()) {
        if (t.colour() == colour) {
            out += t.joined() + " ";
        }
    }
    return out;
}

// The counts go in as given, without limiting done to total; the bar's test needs 5 of 3 to get
// through.
ImportProgressView progress(std::uint64_t done, std::uint64_t total) {
    return {"Converting textures", "textures/hull.png", done, total};
}

// The flag also picks the summary, so a test can tell success from failure by text as well as by
// colour. The summary's 12 has nothing to do with the number of lines passed.
ImportReportView report(bool succeeded, std::vector<std::string> lines, std::string log) {
    return {succeeded ? "Imported 12 files." : "The import stopped.", std::move(lines),
            std::move(log), succeeded};
}

// Reads the list's scroll offset from the memory of the UI under the same id the page stores it
// with. Nothing stored yet reads as 0, the top; an id that no longer matched would therefore read
// as 0 after each key too.
float report_offset(SetupRig& s) {
    const float* stored = s.menu().ui.recall<float>(widget_id("kr-menu-scroll-px", "setup-report"));
    return stored ? *stored : 0.0f;
}

TEST(SetupUi, TheFirstFrameOfABareContextOnlyInstallsTheFonts) {
    // ImGui leaves a new context current when there was none before, so the earlier one, possibly
    // null, is put back and the bare context is reached only through the MenuUi made for it.
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGuiContext* bare = ImGui::CreateContext();
    ImGui::SetCurrentContext(previous);
    {
        // The inner block ends the rig and the MenuUi before the context they work with is
        // destroyed.
        SetupRig s;
        // On an ordinary frame a reimport answers Escape with Back. No action here therefore shows
        // that the page itself was not run.
        s.state.reimport = true;
        MenuUi ui(bare);
        s.rig.menu.key(MenuKey::Escape);
        const std::optional<SetupAction> action =
            setup_ui(s.state, ui, s.rig.menu.input, s.rig.window, s.rig.hooks);
        EXPECT_FALSE(action);
        EXPECT_TRUE(render::theme_installed(bare));
        // A delay of 0 asks for the next frame at once, since this one drew nothing.
        EXPECT_EQ(ui.repaint_after(), std::optional<double>(0.0));
        EXPECT_TRUE(s.painter().calls.empty());
    }
    ImGui::DestroyContext(bare);
}

// One key in one frame on a fresh rig for each row. The rows also fix which page shows when
// several states are set: progress comes before a report, and a report before the folder page, so
// Escape on a reimport's report continues and does not go back.
TEST(SetupUi, KeysByPage) {
    struct Case {
        const char* name;
        bool reimport;
        std::optional<ImportProgressView> progress;
        std::optional<ImportReportView> report;
        bool cancelling;
        MenuKey key;
        std::optional<SetupAction> action;
        // A text only that page shows.
        const char* title;
    };
    const ImportReportView done = report(true, {}, "/logs/import.log");
    const ImportReportView failed = report(false, {}, "");
    const Case cases[] = {
        {"first start ignores Escape", false, {}, {}, false, MenuKey::Escape, std::nullopt, "Quit"},
        {"reimport goes back", true, {}, {}, false, MenuKey::Escape, setup_action::Back{}, "Back"},
        {"progress cancels",
         false,
         progress(1, 2),
         {},
         false,
         MenuKey::Escape,
         setup_action::Cancel{},
         "Importing Varnath"},
        {"cancelling ignores Escape",
         false,
         progress(1, 2),
         {},
         true,
         MenuKey::Escape,
         std::nullopt,
         "Cancelling..."},
        {"progress before report", false, progress(1, 2), done, false, MenuKey::Escape,
         setup_action::Cancel{}, "Importing Varnath"},
        {"report: Enter",
         false,
         {},
         done,
         false,
         MenuKey::Enter,
         setup_action::Continue{},
         "Import complete"},
        {"report: Escape",
         true,
         {},
         done,
         false,
         MenuKey::Escape,
         setup_action::Continue{},
         "Import complete"},
        {"failed report: Enter",
         false,
         {},
         failed,
         false,
         MenuKey::Enter,
         setup_action::Continue{},
         "Import failed"},
        {"failed report: Escape",
         false,
         {},
         failed,
         false,
         MenuKey::Escape,
         setup_action::Continue{},
         "Import failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetupRig s;
        s.state.reimport = c.reimport;
        s.state.progress = c.progress;
        s.state.report = c.report;
        s.state.cancelling = c.cancelling;
        // Has to be queued before frame(), which hands it to the page and then empties the queue.
        s.menu().key(c.key);
        EXPECT_EQ(s.frame(), c.action);
        EXPECT_TRUE(s.drew(c.title));
    }
}

// Each key here has an action of its own on that page, so the result tells which of the two was
// preferred. With a reimport, Escape alone gives Back; let go over Import in the same frame, the
// answer is Import with the path.
TEST(SetupUi, AButtonClickedWithAKeyWins) {
    struct Case {
        const char* name;
        bool reimport;
        std::optional<ImportReportView> report;
        const char* button;
        MenuKey key;
        SetupAction action;
    };
    const Case cases[] = {
        {"Import over Escape's Back",
         true,
         {},
         "Import",
         MenuKey::Escape,
         setup_action::Import{"/games/varnath"}},
        {"Quit over Enter's Import", false, {}, "Quit", MenuKey::Enter, setup_action::Quit{}},
        {"Browse over Escape's Back",
         true,
         {},
         "Browse...",
         MenuKey::Escape,
         setup_action::Browse{}},
        {"Open log folder over Enter's Continue", false, report(true, {}, "/logs/import.log"),
         "Open log folder", MenuKey::Enter, setup_action::OpenLogFolder{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetupRig s;
        s.state.reimport = c.reimport;
        s.state.report = c.report;
        // Must not be blank, or the Import button would answer nothing and the first row could not
        // be decided.
        s.state.path = "/games/varnath";
        EXPECT_EQ(s.click(c.button, c.key), std::optional<SetupAction>(c.action));
    }
}

// The rows that expect no value matter as much as the others: Open log folder is drawn without a
// log, but a click on it answers nothing. A failed report shows Back where a good one shows
// Continue, and both give the same action.
TEST(SetupUi, ButtonsAnswerTheirActions) {
    struct Case {
        const char* name;
        bool reimport;
        std::optional<ImportProgressView> progress;
        std::optional<ImportReportView> report;
        const char* button;
        std::optional<SetupAction> action;
    };
    const Case cases[] = {
        {"Back on a reimport", true, {}, {}, "Back", setup_action::Back{}},
        {"Import with the path trimmed", false, {}, {}, "Import", setup_action::Import{"/tmp/x"}},
        {"Cancel", false, progress(3, 9), {}, "Cancel", setup_action::Cancel{}},
        {"Continue", false, {}, report(true, {}, ""), "Continue", setup_action::Continue{}},
        {"a failed report's Back continues",
         false,
         {},
         report(false, {}, ""),
         "Back",
         setup_action::Continue{}},
        {"Open log folder without a log",
         false,
         {},
         report(true, {}, ""),
         "Open log folder",
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetupRig s;
        // Blanks on both sides: Import must answer "/tmp/x", without them.
        s.state.path = "  /tmp/x ";
        s.state.reimport = c.reimport;
        s.state.progress = c.progress;
        s.state.report = c.report;
        EXPECT_EQ(s.click(c.button), c.action);
    }
}

// The button does nothing while the trimmed path is empty, but Enter still answers Import with an
// empty string. Whoever handles the action has to expect that.
TEST(SetupUi, ImportNeedsAPathButEnterDoesNot) {
    // The second path holds blanks and a tab, so a tab must count as space when the path is
    // trimmed.
    for (const char* path : {"", " \t "}) {
        SCOPED_TRACE(path);
        SetupRig s;
        s.state.path = path;
        EXPECT_EQ(s.click("Import"), std::nullopt);
        s.menu().key(MenuKey::Enter);
        EXPECT_EQ(s.frame(), std::optional<SetupAction>(setup_action::Import{""}));
    }
}

TEST(SetupUi, PastedPathAndEnterImportTheTrimmedPath) {
    SetupRig s;
    s.state.error = "No Varnath installation in /old.";
    // Paste and Enter arrive in the same frame. The paste has to be taken in first; otherwise
    // Enter would import the path as it was before, which is empty.
    s.menu().input.pasted = "  /tmp/x ";
    s.menu().key(MenuKey::Enter);
    EXPECT_EQ(s.frame(), std::optional<SetupAction>(setup_action::Import{"/tmp/x"}));
    // The path keeps its blanks; the message about the old one is gone.
    EXPECT_EQ(s.state.path, "  /tmp/x ");
    EXPECT_FALSE(s.state.error);
    // The error is gone in the very frame of the paste, so the edit has to be applied before the
    // message area is drawn.
    EXPECT_FALSE(s.drew("No Varnath installation in /old."));
}

// Backspace on an empty path changes no character and still counts as an edit. The messages go by
// that, not by comparing the path before and after.
TEST(SetupUi, EditingClearsTheMessagesEvenOnAnEmptyPath) {
    SetupRig s;
    s.state.error = "Not a folder.";
    s.state.note = "Import cancelled; nothing was changed.";
    s.menu().key(MenuKey::Backspace);
    EXPECT_EQ(s.frame(), std::nullopt);
    EXPECT_EQ(s.state.path, "");
    EXPECT_FALSE(s.state.error);
    EXPECT_FALSE(s.state.note);
}

TEST(SetupUi, WhileChoosingAFolderTypingIsIgnored) {
    SetupRig s;
    // A path that is not blank, so that Import answering nothing at the end comes from the open
    // folder dialog and not from a missing path.
    s.state.path = "/games";
    s.state.error = "Not a folder.";
    s.state.choosing_folder = true;
    // Typing, pasting, Backspace and Enter all at once: with the dialog open none of them may
    // change the path, clear the error or start an import.
    s.menu().type("/more");
    s.menu().input.pasted = "/pasted";
    s.menu().key(MenuKey::Backspace);
    s.menu().key(MenuKey::Enter);
    EXPECT_EQ(s.frame(), std::nullopt);
    EXPECT_EQ(s.state.path, "/games");
    EXPECT_TRUE(s.state.error);
    EXPECT_TRUE(s.drew("Choosing..."));
    EXPECT_FALSE(s.drew("Browse..."));
    EXPECT_EQ(s.click("Choosing..."), std::nullopt);
    EXPECT_EQ(s.click("Import"), std::nullopt);
}

// The order is error, then note, then the hint that no folder dialog exists; with a dialog and
// neither message the area stays empty. The hint is thus hidden for as long as a note or an error
// stands.
TEST(SetupUi, TheMessageAreaShowsOneMessage) {
    struct Case {
        const char* name;
        std::optional<std::string> error;
        std::optional<std::string> note;
        bool picker;
        const char* shown;
        Rgba colour;
    };
    const Case cases[] = {
        {"error over note", "Bad folder.", "A note.", false, "Bad folder.", kError},
        {"note", std::nullopt, "A note.", false, "A note.", kSecondary},
        {"no picker", std::nullopt, std::nullopt, false,
         "Type or paste the folder's path (no folder dialog is available here).", kSecondary},
        {"nothing", std::nullopt, std::nullopt, true, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetupRig s;
        s.state.error = c.error;
        s.state.note = c.note;
        s.state.folder_dialog_available = c.picker;
        s.frame();
        // Read before the clicks below, which draw four more frames and replace what the painter
        // holds.
        const Message m = message_of(s);
        EXPECT_EQ(m.text, c.shown);
        EXPECT_EQ(m.colour, c.colour);
        // Without the picker Browse is there, disabled.
        EXPECT_TRUE(s.drew("Browse..."));
        if (!c.picker) {
            EXPECT_EQ(s.click("Browse..."), std::nullopt);
        }
    }
}

TEST(SetupUi, LocatePageTexts) {
    SetupRig s;
    s.frame();
    // The banner's bar is as wide as the logo: a longer title is cut there.
    EXPECT_EQ(s.texts_starting("First start: game data").size(), 1u);
    EXPECT_EQ(s.text("Locate your Varnath installation").colour(), kText);
    EXPECT_EQ(s.text("Varnath folder").colour(), kSecondary);
    EXPECT_EQ(s.text("Which folder?").colour(), kGold);
    EXPECT_EQ(s.text("3.").colour(), kGold);
    // The help is wrapped over several lines, so its sentences are looked for in the joined text
    // and not as single texts.
    const std::string help = joined_of_colour(s, kText);
    EXPECT_NE(help.find("The game needs the models, maps, sounds and music of Varnath. They are "
                        "converted once into the game's own format."),
              std::string::npos);
    EXPECT_NE(help.find("Choose the folder that contains the \"game\" folder, not the installer."),
              std::string::npos)
        << help;
    EXPECT_NE(joined_of_colour(s, kSecondary)
                  .find("Your files stay on this computer: they are only read, and the converted "
                        "copy is kept locally. Nothing is uploaded."),
              std::string::npos);
    EXPECT_TRUE(s.drew("~/.wine/drive_c/Program Files (x86)/Stellmark/Varnath"));

    // The same rig drawn again: a reimport changes the banner, and a known data location takes the
    // place of "locally" in the sentence about the copy.
    s.state.reimport = true;
    s.state.data_location = "/home/ada/.local/share/korvel";
    s.frame();
    EXPECT_EQ(s.texts_starting("Game data: import").size(), 1u);
    EXPECT_NE(joined_of_colour(s, kSecondary)
                  .find("the converted copy is kept in /home/ada/.local/share/korvel. Nothing is "
                        "uploaded."),
              std::string::npos);
}

TEST(SetupUi, ALongPathShowsItsEnd) {
    SetupRig s;
    std::string path = "/home/player";
    // Makes a path of 1020 characters, 12 + 200 x 5 + 8, far wider than the box.
    for (int i = 0; i < 200; ++i) {
        path += "/deep";
    }
    path += "/Varnath";
    s.state.path = path;
    s.frame();
    const std::vector<TextCall> shown = s.texts_starting("...");
    ASSERT_EQ(shown.size(), 1u);
    const std::string text = shown[0].joined();
    // Past the three dots the text must be an unchanged tail of the path: the cut is made at the
    // front only, because the last folders tell paths apart.
    EXPECT_TRUE(path.ends_with(text.substr(3)));
    EXPECT_TRUE(text.ends_with("/deep/Varnath"));
    EXPECT_LE(shown[0].text.width, 414.0f);
}

// Checks the result from both sides: what is shown fits the width, and one more character in front
// would not. The cases take in a text that fits, an empty one, a width too small for one
// character, and characters of two and three bytes.
TEST(ElidePath, CutsTheFewestCharactersFromTheFront) {
    MenuHarness menu;
    struct Case {
        std::string text;
        float width;
    };
    std::string pasted;
    for (int i = 0; i < 1000; ++i) {
        // Five bytes but four characters a round, so a cut counted in bytes could land inside a
        // character and fail the UTF-8 check.
        pasted += "/d\xc3\xa9p";
    }
    const Case cases[] = {
        {"/tmp/x", 414.0f}, {"/home/ada/games/Varnath/game/data", 200.0f},
        {pasted, 414.0f},   {"W", 5.0f},
        {"", 0.0f},         {"/\xc3\xa9t\xc3\xa9/\xe6\x97\xa5\xe6\x9c\xac/Varnath", 60.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        menu.frame([&](MenuCanvas& canvas) {
            const std::string shown = elide_path(canvas, c.text, c.width);
            EXPECT_TRUE(is_valid_utf8(shown));
            // A text that fits comes back untouched, without dots. The return leaves only this
            // frame's lambda; the loop goes on with the next case.
            if (measure_text(canvas, c.text, 30.0f) <= c.width) {
                EXPECT_EQ(shown, c.text);
                return;
            }
            ASSERT_TRUE(shown.starts_with("..."));
            const std::string rest = shown.substr(3);
            EXPECT_TRUE(c.text.ends_with(rest));
            if (rest.empty()) {
                // Not even the last character fits beside "...".
                return;
            }
            EXPECT_LE(measure_text(canvas, shown, 30.0f), c.width);
            // One character more does not fit.
            const std::size_t cut = c.text.size() - rest.size();
            std::size_t back = cut - 1;
            // Continuation bytes look like 10xxxxxx, and stepping over them finds the start of the
            // character before the cut. In "/d\xc3\xa9p" with only "p" kept, cut is 4: byte 3 is a
            // continuation, byte 2 is not, so back ends at 2 and the whole character is added.
            while (back > 0 && (static_cast<unsigned char>(c.text[back]) & 0xC0u) == 0x80u) {
                --back;
            }
            EXPECT_GT(measure_text(canvas, "..." + c.text.substr(back), 30.0f), c.width);
        });
    }
    // A text too wide for its room with no character that fits comes back as the bare dots, not as
    // an empty string.
    menu.frame([&](MenuCanvas& canvas) { EXPECT_EQ(elide_path(canvas, "W", 5.0f), "..."); });
}

// Pasted text goes in first, then the typed text, with each key applied at its place in the
// typing. The number at the end of a key press says how many typed characters came before it: "ab"
// with Backspace at 1 on "/x" adds a, removes it and adds b, giving "/xb".
TEST(ApplyTypedPath, FeedsTheFrameInOrder) {
    struct Case {
        const char* name;
        std::string path;
        std::string pasted;
        std::string text;
        std::vector<MenuKeyPress> keys;
        std::string after;
        // Tells that an edit was made, not that the path differs: Backspace on an empty path sets
        // it, Enter alone does not.
        bool changed;
        // The action of an Enter, holding the path as it stood at that key. With "/ab" typed and
        // Enter at 2 it imports "/a", while the path goes on to "/ab".
        std::optional<SetupAction> typed;
    };
    const MenuKeyPress backspace{MenuKey::Backspace};
    // The third value marks Ctrl, with which Backspace empties the whole path.
    const MenuKeyPress ctrl_backspace{MenuKey::Backspace, false, true};
    const MenuKeyPress enter{MenuKey::Enter};
    const Case cases[] = {
        {"typed text appended", "/a", "", "/b c", {}, "/a/b c", true, std::nullopt},
        {"paste before the typing", "", "/p", "/t", {}, "/p/t", true, std::nullopt},
        {"blanks kept, Enter trims",
         "",
         "  /tmp/x ",
         "",
         {enter},
         "  /tmp/x ",
         true,
         setup_action::Import{"/tmp/x"}},
        {"Backspace takes a whole character",
         "/d\xc3\xa9",
         "",
         "",
         {backspace},
         "/d",
         true,
         std::nullopt},
        {"Ctrl+Backspace empties",
         "/games/varnath",
         "",
         "",
         {ctrl_backspace},
         "",
         true,
         std::nullopt},
        {"Backspace on nothing", "", "", "", {backspace}, "", true, std::nullopt},
        {"a key after the text typed before it",
         "/x",
         "",
         "ab",
         {{MenuKey::Backspace, false, false, 1}},
         "/xb",
         true,
         std::nullopt},
        {"Enter sees the text before it",
         "",
         "",
         "/ab",
         {{MenuKey::Enter, false, false, 2}},
         "/ab",
         true,
         setup_action::Import{"/a"}},
        {"Enter on an empty path", "", "", "", {enter}, "", false, setup_action::Import{""}},
        {"other keys ignored",
         "/x",
         "",
         "",
         {{MenuKey::Escape}, {MenuKey::Tab}},
         "/x",
         false,
         std::nullopt},
        {"broken bytes become U+FFFD", "/", "\xff", "", {}, "/\xef\xbf\xbd", true, std::nullopt},
        {"no filtering", "", "", "a\tb", {}, "a\tb", true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuHarness menu;
        menu.input.pasted = c.pasted;
        menu.input.text = c.text;
        menu.input.keys = c.keys;
        std::string path = c.path;
        bool changed = false;
        std::optional<SetupAction> typed;
        menu.frame([&](MenuCanvas& canvas) { apply_typed_path(canvas.ui, path, changed, typed); });
        EXPECT_EQ(path, c.after);
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(typed, c.typed);
    }
}

// The limit counts characters, not bytes, and what exceeds it is dropped without splitting a
// character.
TEST(ApplyTypedPath, StopsAtTheSystemsPathLimitOnAWholeCharacter) {
    MenuHarness menu;
    // Leaves room for exactly two characters. Two of the 5000 pasted ones fit, four bytes in all,
    // and none of the typed z's; a limit in bytes would have let in only one.
    std::string path(kTypedPathLimit - 2, 'a');
    std::string pasted;
    for (int i = 0; i < 5000; ++i) {
        pasted += "\xc3\xa9";
    }
    menu.input.pasted = pasted;
    menu.input.text = "zzz";
    bool changed = false;
    std::optional<SetupAction> typed;
    menu.frame([&](MenuCanvas& canvas) { apply_typed_path(canvas.ui, path, changed, typed); });
    EXPECT_EQ(gameplay::count_chars(path), kTypedPathLimit);
    EXPECT_TRUE(is_valid_utf8(path));
    EXPECT_TRUE(path.ends_with("a\xc3\xa9\xc3\xa9"));

    // At the limit, Backspace still makes room for one more.
    menu.input.keys = {{MenuKey::Backspace, false, false, 0}};
    menu.input.text = "z";
    menu.frame([&](MenuCanvas& canvas) { apply_typed_path(canvas.ui, path, changed, typed); });
    EXPECT_EQ(gameplay::count_chars(path), kTypedPathLimit);
    EXPECT_TRUE(path.ends_with("\xc3\xa9z"));
}

// The percentage is cut down, not rounded, so 2999 of 3000 reads 99% and 100% waits for the end.
// No files at all gives 0% without a division by zero, and 5 of 3 stops at 100% and a full bar
// while the counts show the numbers as they are.
TEST(ProgressPage, PercentageBarAndCounts) {
    struct Case {
        std::uint64_t done;
        std::uint64_t total;
        const char* percent;
        const char* counts;
        // The fill's width; 0 for none.
        float fill;
    };
    const Case cases[] = {
        {0, 0, "0%", "0 of 0 files", 0.0f},
        {5, 3, "100%", "5 of 3 files", 1198.0f},
        {425, 1000, "42%", "425 of 1000 files", 1198.0f * 0.425f},
        {1, 1000, "0%", "1 of 1000 files", 1.198f},
        // 1198 / 3000 = 0.4 px: too narrow to draw.
        {1, 3000, "0%", "1 of 3000 files", 0.0f},
        {2999, 3000, "99%", "2999 of 3000 files", 1198.0f * 2999.0f / 3000.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counts);
        SetupRig s;
        s.state.path = "/games/varnath";
        s.state.progress = progress(c.done, c.total);
        s.frame();
        const TextCall percent = s.text(c.percent);
        // The percentage is aligned by its right edge, so it stays put as it grows from one digit
        // to three.
        EXPECT_NEAR(percent.origin.x + percent.text.width, 1240.0f, 0.5f);
        EXPECT_EQ(percent.colour(), kText);
        EXPECT_TRUE(s.drew(c.counts));
        const std::vector<Rect> fills = test::bar_fills(s.painter());
        // Comparing a float exactly is fine here, since the rows without a fill are written as
        // 0.0f in the table.
        if (c.fill == 0.0f) {
            EXPECT_TRUE(fills.empty());
            continue;
        }
        ASSERT_EQ(fills.size(), 1u);
        // The fill starts at 41 and a full one ends at 41 + 1198 = 1239, a pixel inside the 1240
        // where the percentage ends.
        EXPECT_NEAR(fills[0].x0, 41.0f, 1e-3f);
        EXPECT_NEAR(fills[0].width(), c.fill, 1e-2f);
        EXPECT_NEAR(fills[0].y0, 323.0f, 1e-3f);
        EXPECT_NEAR(fills[0].y1, 351.0f, 1e-3f);
    }
}

TEST(ProgressPage, TextsWithAndWithoutPathNoteAndCancel) {
    SetupRig s;
    s.state.progress = progress(1, 4);
    s.frame();
    EXPECT_TRUE(s.drew("Importing the game data"));
    EXPECT_EQ(s.text("Converting textures").colour(), kGold);
    EXPECT_EQ(s.text("textures/hull.png").colour(), kSecondary);
    EXPECT_EQ(s.text(kNotice).colour(), kSecondary);
    // Without a path the line naming the source is left out, not drawn with an empty name.
    EXPECT_TRUE(s.texts_starting("From").empty());
    EXPECT_TRUE(s.drew("Cancel"));
    // The progress moves without input.
    EXPECT_EQ(s.menu().ui.repaint_after(), std::optional<double>(0.0));

    s.state.path = "/games/varnath";
    s.state.note = "Retrying.";
    // While cancelling, the name of the current stage gives way, and clicking again answers
    // nothing, so a cancel is not sent twice.
    s.state.cancelling = true;
    s.frame();
    EXPECT_EQ(s.text("From /games/varnath").colour(), kSecondary);
    EXPECT_TRUE(s.drew(std::string("Retrying. ") + kNotice));
    EXPECT_TRUE(s.drew("Cancelling..."));
    EXPECT_FALSE(s.drew("Converting textures"));
    EXPECT_EQ(s.click("Cancelling"), std::nullopt);
}

// A line's leading blanks decide its kind: none makes a gold heading, with or without a colon,
// while one or two make an item, drawn without them at a fixed indent.
TEST(ReportPage, RowsHeadingsAndItems) {
    SetupRig s;
    s.state.report =
        report(true, {"Missing sounds:", "  sounds/a.wav", " sounds/b.wav", "Skipped maps"},
               "/logs/import.log");
    s.frame();
    EXPECT_TRUE(s.drew("Game data imported"));
    EXPECT_EQ(s.text("Imported 12 files.").colour(), kText);
    EXPECT_EQ(s.text("Full report: /logs/import.log").colour(), kSecondary);
    const TextCall heading = s.text("Missing sounds:");
    const TextCall item = s.text("sounds/a.wav");
    EXPECT_EQ(heading.colour(), kGold);
    EXPECT_EQ(item.colour(), kText);
    EXPECT_NEAR(item.origin.x - heading.origin.x, 22.0f, 1.0f);
    // Rows are 28 apart, the same step by which an arrow key scrolls the list.
    EXPECT_NEAR(s.text("sounds/b.wav").origin.y - item.origin.y, 28.0f, 0.5f);
    EXPECT_EQ(s.text("Skipped maps").colour(), kGold);
    EXPECT_TRUE(s.drew("Continue"));
}

// Compares two reports without lines, one good with a log and one failed without, so that the
// difference in position comes from the log's line.
TEST(ReportPage, NoLinesNoLogFailure) {
    SetupRig with_log;
    with_log.state.report = report(true, {}, "/logs/import.log");
    with_log.frame();
    SetupRig bare;
    bare.state.report = report(false, {}, "");
    bare.frame();

    for (SetupRig* s : {&with_log, &bare}) {
        EXPECT_EQ(s->text(kNothingSkipped).colour(), kText);
    }
    // Without a log the line goes and the list moves up by its room.
    EXPECT_TRUE(bare.texts_starting("Full report").empty());
    EXPECT_NEAR(with_log.text(kNothingSkipped).origin.y - bare.text(kNothingSkipped).origin.y,
                34.0f, 0.5f);
    // The button is still drawn without a log, or click() could not find it; it just answers
    // nothing.
    EXPECT_EQ(bare.click("Open log folder"), std::nullopt);
    EXPECT_EQ(with_log.click("Open log folder"),
              std::optional<SetupAction>(setup_action::OpenLogFolder{}));

    EXPECT_TRUE(bare.drew("Game data: not imported"));
    EXPECT_TRUE(bare.drew("Import failed"));
    EXPECT_EQ(bare.text("The import stopped.").colour(), kError);
    EXPECT_FALSE(bare.drew("Continue"));
}

TEST(ReportPage, ScrollKeys) {
    SetupRig s;
    std::vector<std::string> lines;
    for (int i = 0; i < 60; ++i) {
        lines.push_back("Line " + std::to_string(i));
    }
    s.state.report = report(true, lines, "/logs/import.log");
    // Draws the list once before the first key is sent.
    s.frame();
    // Queues all the keys for a single frame and returns the offset after it, so keys in one list
    // act together while separate calls follow one another.
    const auto press = [&](std::initializer_list<MenuKey> keys) {
        for (const MenuKey key : keys) {
            s.menu().key(key);
        }
        s.frame();
        return report_offset(s);
    };
    // Already at the top, so the offset is held at 0 and does not go negative.
    EXPECT_EQ(press({MenuKey::PageUp}), 0.0f);
    EXPECT_EQ(press({MenuKey::ArrowDown}), 28.0f);
    EXPECT_TRUE(s.drew("Line 1"));
    // From 28, one row down and one up cancel out.
    EXPECT_EQ(press({MenuKey::ArrowDown, MenuKey::ArrowUp}), 28.0f);
    // A key counts once a frame.
    EXPECT_EQ(press({MenuKey::PageDown, MenuKey::PageDown}), 308.0f);
    // Different keys do add up within a frame: 308 - 28 - 280 = 0.
    EXPECT_EQ(press({MenuKey::ArrowUp, MenuKey::PageUp}), 0.0f);
    // The list ends on its last page: 60 rows of 28 less the list's height.
    for (int i = 0; i < 10; ++i) {
        // Ten pages would be 2800, well past the 60 x 28 = 1680 of the whole list, so the offset
        // must have been stopped at its end.
        press({MenuKey::PageDown});
    }
    const float last = report_offset(s);
    EXPECT_LT(last, 60.0f * 28.0f);
    EXPECT_EQ(press({MenuKey::PageDown}), last);
    EXPECT_TRUE(s.drew("Line 59"));
    // Rows scrolled out of view are not drawn at all, so the painter can be asked which part of
    // the list is showing.
    EXPECT_FALSE(s.drew("Line 0"));
}

// The function draws as many rows as the area has room for and returns the y below the last one,
// from where its caller can go on.
TEST(DefaultFolderRows, GiveWayToLittleRoom) {
    struct Case {
        const char* name;
        Rect area;
        // Rows start at 100. Beside its label a row takes 24, so two end at 148 and one at 124;
        // under its label a row takes 19 + 24 = 43, so two end at 186. With the area ending at 125
        // the second row is left out, and at 110 the first as well.
        float after;
        bool wine;
        // The Windows folder on a line of its own under its label.
        bool own_line;
    };
    const Case cases[] = {
        {"both beside their labels", {0, 0, 540, 200}, 148.0f, true, false},
        {"no room for Wine", {0, 0, 540, 125}, 124.0f, false, false},
        {"no room at all", {0, 0, 540, 110}, 100.0f, false, false},
        {"narrow: each under its label", {0, 0, 380, 200}, 186.0f, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuHarness menu;
        float y = 0.0f;
        menu.frame(
            [&](MenuCanvas& canvas) { y = default_folder_rows(canvas, c.area, 100.0f, 30.0f); });
        EXPECT_EQ(y, c.after);
        EXPECT_EQ(!menu.painter.texts("Wine").empty(), c.wine);
        const std::vector<TextCall> windows = menu.painter.texts("Windows");
        // The start handed back unchanged means that no row was drawn, so there is no folder text
        // to measure.
        if (c.after == 100.0f) {
            EXPECT_TRUE(windows.empty());
            continue;
        }
        std::vector<TextCall> folder =
            menu.painter.texts("C:\\Program Files (x86)\\Stellmark\\Varnath");
        ASSERT_EQ(folder.size(), 1u);
        ASSERT_EQ(windows.size(), 1u);
        EXPECT_EQ(folder[0].colour(), kSecondary);
        // Beside its label the folder starts 86 to the right on the same line; on a line of its
        // own it starts at the label's x, 19 lower.
        EXPECT_NEAR(folder[0].origin.x - windows[0].origin.x, c.own_line ? 0.0f : 86.0f, 1.0f);
        EXPECT_NEAR(folder[0].origin.y - windows[0].origin.y, c.own_line ? 19.0f : 0.0f, 1.0f);
    }
}

}  // namespace
}  // namespace kr::menu
