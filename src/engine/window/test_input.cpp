/*
 * Turns a test input script into a list of steps and plays that list against the window's loop.
 * The parser cuts the text at newlines, picks a reader by a line's first word, and collects steps
 * until a line does not read, whose error it keeps beside them. The player keeps a position in the
 * list and at most one running wait: frames, ticks, a point in time or a file. take_due advances
 * the position and starts waits, while frame_drawn and game_stepped count two of them down, so the
 * loop has to call all three.
 */
#include "engine/window/test_input.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "platform/ascii.h"
#include "platform/result.h"
#include "ron/reader.h"

namespace kr::engine {

namespace {

// A carriage return counts as a blank, so the last word of a CRLF line does not carry it. Newline
// is left out because parse_test_input has already cut the text there.
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// Runs of blanks give no empty words: "  a   b " gives "a" and "b". The words are views into
// `text`, so they must not outlive it.
std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_blank(text[i])) {
            ++i;
        }
        std::size_t start = i;
        while (i < text.size() && !is_blank(text[i])) {
            ++i;
        }
        // Blanks at the end of the text leave start equal to i, and no word is added for them.
        if (i > start) {
            out.push_back(text.substr(start, i - start));
        }
    }
    return out;
}

// The whole word has to be the number. "12x" stops at the x and gives none, as do an empty word, a
// value out of T's range, a minus sign for an unsigned T and a leading plus, which from_chars does
// not accept.
template <typename T>
std::optional<T> number(std::string_view word) {
    T value{};
    const char* end = word.data() + word.size();
    auto [ptr, ec] = std::from_chars(word.data(), end, value);
    if (ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return value;
}

// One line's step, or the reason it does not read.
using LineResult = std::variant<std::monostate, ScriptStep, std::string>;

// A step's line cut at its verb: what follows the verb trimmed, and its
// words.
struct StepWords {
    std::string_view verb;
    std::string_view rest;
    std::vector<std::string_view> args;
};

// "wait  20 ms" gives the verb "wait", the rest "20 ms" and the args "20" and "ms". Readers of
// names use `rest`, where inner blanks survive; the others use `args`.
StepWords step_words(std::string_view trimmed) {
    const std::size_t space = trimmed.find_first_of(" \t");
    StepWords step;
    step.verb = trimmed.substr(0, space);
    // A verb alone needs its own case: substr with npos as its start would throw.
    step.rest = space == std::string_view::npos ? std::string_view{}
                                                : ron::trim_white_space(trimmed.substr(space));
    step.args = words(step.rest);
    return step;
}

Result<KeyCode> key_named(std::string_view name, const ScancodeLookup& lookup) {
    // Tested before the lookup, so a bare "key" or "down" is reported as a missing name and not as
    // an unknown key.
    if (name.empty()) {
        return err("a key name is missing");
    }
    std::optional<KeyCode> key = lookup(std::string(name));
    if (!key.has_value()) {
        return err("unknown key \"" + std::string(name) + "\"");
    }
    return *key;
}

// A file named in the script: next to it unless the name is absolute.
std::string beside_script(std::string_view name, const std::filesystem::path& script_dir) {
    const std::filesystem::path path{std::string(name)};
    return (path.is_absolute() ? path : script_dir / path).string();
}

// "key [shift+][ctrl+][alt+]KEY", the modifiers in any order.
LineResult key_press(std::string_view name, const ScancodeLookup& lookup) {
    ScriptKeyPress press;
    // Passes repeat until one strips nothing, which is what allows any order: "alt+shift+F1" loses
    // "alt+" in the first pass and "shift+" in the second, and the third ends the loop. A repeated
    // modifier just sets its flag again.
    for (bool more = true; more;) {
        more = false;
        // The pairs hold pointers into `press`, so writing through `flag` changes the step itself.
        for (auto [prefix, flag] :
             {std::pair{"shift+", &press.shift}, std::pair{"ctrl+", &press.control},
              std::pair{"alt+", &press.alt}}) {
            std::string_view p(prefix);
            // "Keypad +" and a lone "+" name keys, not modifiers.
            if (name.size() > p.size() && starts_with_ignore_ascii_case(name, p)) {
                *flag = true;
                // The size test above is strict, so at least one character is left as the key's
                // name.
                name.remove_prefix(p.size());
                more = true;
            }
        }
    }
    Result<KeyCode> key = key_named(name, lookup);
    if (!key.ok()) {
        return std::move(key).error();
    }
    press.key = *key;
    return ScriptStep{press};
}

// "down KEY" / "up KEY".
LineResult key_down_or_up(const StepWords& step, const ScancodeLookup& lookup) {
    // The name is the whole rest and not the first word, since names such as "Left Ctrl" hold a
    // blank.
    Result<KeyCode> key = key_named(step.rest, lookup);
    if (!key.ok()) {
        return std::move(key).error();
    }
    if (step.verb == "down") {
        return ScriptStep{ScriptKeyDown{*key}};
    }
    return ScriptStep{ScriptKeyUp{*key}};
}

// "text STRING": everything after "text ", blanks included (a line's CR is
// not).
LineResult typed_text(std::string_view line, std::string_view verb) {
    // Works on the untrimmed line, so blanks at both ends of the typed text survive. Only white
    // space can stand before the verb, so the first match is the verb itself. "  text  hi" leaves
    // "  hi" here, and " hi" is what gets typed.
    std::string_view typed = line.substr(line.find(verb) + verb.size());
    if (!typed.empty() && typed.back() == '\r') {
        typed.remove_suffix(1);
    }
    // The first character is the blank that ends the verb, so fewer than two characters means
    // there is nothing to type.
    if (typed.size() < 2) {
        return std::string("text needs the text to type");
    }
    return ScriptStep{ScriptText{std::string(typed.substr(1))}};
}

// "move X Y" / "motion DX DY".
LineResult pointer_step(const StepWords& step) {
    const std::vector<std::string_view>& args = step.args;
    // The count is tested before args is indexed, and a third word is an error rather than
    // ignored. Negative numbers read; "1.5" does not.
    std::optional<std::int32_t> a = args.size() == 2 ? number<std::int32_t>(args[0]) : std::nullopt;
    std::optional<std::int32_t> b = args.size() == 2 ? number<std::int32_t>(args[1]) : std::nullopt;
    if (!a.has_value() || !b.has_value()) {
        return std::string(step.verb) + " needs two whole numbers";
    }
    if (step.verb == "move") {
        return ScriptStep{ScriptMove{*a, *b}};
    }
    return ScriptStep{ScriptMotion{*a, *b}};
}

// "button left|right|middle down|up".
LineResult mouse_button(const std::vector<std::string_view>& args) {
    static const std::pair<const char*, MouseButtonKind> kButtons[] = {
        {"left", MouseButtonKind::Left},
        {"right", MouseButtonKind::Right},
        {"middle", MouseButtonKind::Middle}};
    // The second word is settled first, so the loop has only the button's name left to match. Both
    // words must be in lower case, unlike the modifiers of "key".
    if (args.size() == 2 && (args[1] == "down" || args[1] == "up")) {
        for (const auto& [name, button] : kButtons) {
            if (args[0] == name) {
                return ScriptStep{ScriptButton{button, args[1] == "down"}};
            }
        }
    }
    return std::string("button needs left, right or middle, then down or up");
}

// "wheel N".
LineResult wheel_turn(const std::vector<std::string_view>& args) {
    std::optional<float> lines = args.size() == 1 ? number<float>(args[0]) : std::nullopt;
    if (!lines.has_value()) {
        return std::string("wheel needs a number of lines");
    }
    return ScriptStep{ScriptWheel{*lines}};
}

// "wait file PATH": `rest` begins with "file".
LineResult wait_for_file(std::string_view rest, const std::filesystem::path& script_dir) {
    // Four is the length of "file", which parse_line has already found at the start of `rest`. The
    // name is cut from `rest` and not from the words, so a path may hold blanks.
    const std::string_view name = ron::trim_white_space(rest.substr(4));
    if (name.empty()) {
        return std::string("wait file needs a file name");
    }
    return ScriptStep{ScriptWaitFile{beside_script(name, script_dir)}};
}

// "focus lost" / "focus gained".
LineResult focus_change(const std::vector<std::string_view>& args) {
    if (args.size() == 1 && (args[0] == "lost" || args[0] == "gained")) {
        return ScriptStep{ScriptFocus{args[0] == "gained"}};
    }
    return std::string("focus needs lost or gained");
}

// "wait N frames" / "wait N ms" / "wait N ticks".
LineResult wait_frames_ms_or_ticks(const std::vector<std::string_view>& args) {
    std::optional<std::uint32_t> n =
        args.size() == 2 ? number<std::uint32_t>(args[0]) : std::nullopt;
    // A value in `n` also proves that there are two words, which makes args[1] valid in this test
    // and the two below.
    if (n.has_value() && (args[1] == "frames" || args[1] == "frame")) {
        return ScriptStep{ScriptWaitFrames{*n}};
    }
    if (n.has_value() && args[1] == "ms") {
        return ScriptStep{ScriptWaitMs{*n}};
    }
    if (n.has_value() && (args[1] == "ticks" || args[1] == "tick")) {
        return ScriptStep{ScriptWaitTicks{*n}};
    }
    return std::string("wait needs a whole number, then frames, ms or ticks");
}

// "mark NAME".
LineResult mark_step(std::string_view name, const std::filesystem::path& script_dir) {
    if (name.empty()) {
        return std::string("mark needs a name");
    }
    return ScriptStep{ScriptMark{beside_script(name, script_dir)}};
}

// "close", "freeze": a verb alone.
LineResult word_step(std::string_view verb, std::string_view rest, ScriptStep step) {
    // The caller passes the finished step, which is dropped when words follow the verb.
    if (!rest.empty()) {
        return std::string(verb) + " takes nothing after it";
    }
    return step;
}

// The result has three outcomes: monostate for a line to skip, a step, or the text of an error
// without its line number, which parse_test_input adds.
LineResult parse_line(std::string_view line, const std::filesystem::path& script_dir,
                      const ScancodeLookup& lookup) {
    const std::string_view trimmed = ron::trim_white_space(line);
    if (trimmed.empty() || trimmed.front() == '#') {
        return std::monostate{};
    }
    const StepWords step = step_words(trimmed);
    const std::string_view verb = step.verb;
    if (verb == "key") {
        return key_press(step.rest, lookup);
    }
    if (verb == "down" || verb == "up") {
        return key_down_or_up(step, lookup);
    }
    if (verb == "text") {
        return typed_text(line, verb);
    }
    if (verb == "move" || verb == "motion") {
        return pointer_step(step);
    }
    if (verb == "button") {
        return mouse_button(step.args);
    }
    if (verb == "wheel") {
        return wheel_turn(step.args);
    }
    // Has to come before the plain "wait" below, which would take "file" for a bad number.
    if (verb == "wait" && !step.args.empty() && step.args[0] == "file") {
        return wait_for_file(step.rest, script_dir);
    }
    if (verb == "focus") {
        return focus_change(step.args);
    }
    if (verb == "wait") {
        return wait_frames_ms_or_ticks(step.args);
    }
    if (verb == "mark") {
        return mark_step(step.rest, script_dir);
    }
    if (verb == "close") {
        return word_step(verb, step.rest, ScriptClose{});
    }
    if (verb == "freeze") {
        return word_step(verb, step.rest, ScriptFreeze{});
    }
    return "unknown step \"" + std::string(verb) + "\"";
}

}  // namespace

TestInputScript parse_test_input(std::string_view text, const std::filesystem::path& script_dir,
                                 const ScancodeLookup& lookup) {
    TestInputScript script;
    std::size_t line_number = 0;
    while (!text.empty()) {
        // Skipped lines count too, so the number in an error matches the script file.
        ++line_number;
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may have no newline. Adding 1 to npos would wrap to 0, remove nothing and
        // loop forever.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        LineResult result = parse_line(line, script_dir, lookup);
        // A skipped line matches neither branch and adds nothing.
        if (auto* step = std::get_if<ScriptStep>(&result)) {
            script.steps.push_back(std::move(*step));
        } else if (auto* error = std::get_if<std::string>(&result)) {
            script.error = "line " + std::to_string(line_number) + ": " + *error;
            break;
        }
    }
    return script;
}

TestInputPlayer::TestInputPlayer(TestInputScript script) : script_(std::move(script)) {}

// For "move 1 2", "wait 2 frames", "close", the first call returns the move and starts the wait.
// Calls return nothing until frame_drawn has run twice, and the next one returns the close.
std::vector<ScriptStep> TestInputPlayer::take_due(std::chrono::steady_clock::time_point now) {
    std::vector<ScriptStep> due;
    while (frames_to_wait_ == 0 && ticks_to_wait_ == 0 && next_ < script_.steps.size()) {
        if (file_to_wait_.has_value()) {
            // With the error code, a failed look at the path counts as "not there yet" instead of
            // throwing.
            std::error_code ec;
            if (!std::filesystem::exists(*file_to_wait_, ec)) {
                break;
            }
            file_to_wait_.reset();
        }
        if (deadline_.has_value()) {
            if (now < *deadline_) {
                break;
            }
            deadline_.reset();
        }
        // A wait is passed over as soon as it starts, so next_ can stand at the end while that
        // wait still runs. This is why take_error tests the waits as well.
        const ScriptStep& step = script_.steps[next_++];
        if (const auto* frames = std::get_if<ScriptWaitFrames>(&step)) {
            frames_to_wait_ = frames->frames;
        } else if (const auto* ticks = std::get_if<ScriptWaitTicks>(&step)) {
            ticks_to_wait_ = ticks->ticks;
        } else if (const auto* ms = std::get_if<ScriptWaitMs>(&step)) {
            // Counted from the call that reaches the step. "wait 0 ms" is over at once, since
            // `now` is not before itself.
            deadline_ = now + std::chrono::milliseconds(ms->ms);
        } else if (const auto* file = std::get_if<ScriptWaitFile>(&step)) {
            file_to_wait_ = std::filesystem::path(file->path);
        } else {
            due.push_back(step);
            // The mark is written by the next frame: the script goes on after it.
            if (std::holds_alternative<ScriptMark>(step)) {
                frames_to_wait_ = 1;
            }
        }
    }
    // The loop above does not run again once the last step is taken, so a script ending in "wait N
    // ms" has its deadline cleared here. Left set, it would hold back take_error.
    if (deadline_.has_value() && now >= *deadline_ && next_ == script_.steps.size()) {
        deadline_.reset();
    }
    return due;
}

void TestInputPlayer::frame_drawn() {
    // Frames are drawn without a wait too, and the unsigned count would wrap below zero.
    if (frames_to_wait_ > 0) {
        --frames_to_wait_;
    }
}

void TestInputPlayer::game_stepped(std::uint64_t ticks) {
    // Steps beyond the wait are dropped: 8 ticks against a wait of 5 leave 0.
    ticks_to_wait_ -= std::min(ticks, ticks_to_wait_);
}

std::optional<std::chrono::steady_clock::time_point> TestInputPlayer::deadline() const {
    return deadline_;
}

bool TestInputPlayer::waits_for_file() const {
    return file_to_wait_.has_value();
}

std::optional<std::string> TestInputPlayer::take_error() {
    // Each condition stands for something still to be played. error_given_ makes later calls
    // return none, although script_.error stays set.
    if (error_given_ || !script_.error.has_value() || next_ < script_.steps.size() ||
        frames_to_wait_ > 0 || ticks_to_wait_ > 0 || deadline_.has_value() ||
        file_to_wait_.has_value()) {
        return std::nullopt;
    }
    error_given_ = true;
    return script_.error;
}

}  // namespace kr::engine
