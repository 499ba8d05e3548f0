/*
 * Looks up the name of a scancode in an array built at compile time. The pairs in kKeys are spread
 * by make_table over one slot per scancode, and key_name reads the slot of the key it is asked
 * about, an empty slot meaning no name. Nothing here changes at run time, so a lookup needs no
 * set-up and no order of calls.
 */
#include "engine/window/key_names.h"

#include <SDL2/SDL_scancode.h>

#include <array>
#include <utility>

namespace kr::engine {
namespace {

// One line of the list make_table reads. The code decides the slot, not the place in the list, so
// a new entry may stand anywhere in kKeys.
struct NamedKey {
    SDL_Scancode code;
    // Views a string literal, so the copies key_name hands out stay valid for the whole run.
    std::string_view name;
};

// By place on the keyboard, so a layout that moves the letters keeps the
// bindings where the player's fingers are.
constexpr NamedKey kKeys[] = {
    {SDL_SCANCODE_GRAVE, "tilde"},
    {SDL_SCANCODE_BACKSLASH, "backslash"},
    {SDL_SCANCODE_LEFTBRACKET, "lbracket"},
    {SDL_SCANCODE_RIGHTBRACKET, "rbracket"},
    {SDL_SCANCODE_COMMA, "comma"},
    {SDL_SCANCODE_0, "0"},
    {SDL_SCANCODE_1, "1"},
    {SDL_SCANCODE_2, "2"},
    {SDL_SCANCODE_3, "3"},
    {SDL_SCANCODE_4, "4"},
    {SDL_SCANCODE_5, "5"},
    {SDL_SCANCODE_6, "6"},
    {SDL_SCANCODE_7, "7"},
    {SDL_SCANCODE_8, "8"},
    {SDL_SCANCODE_9, "9"},
    {SDL_SCANCODE_EQUALS, "equals"},
    {SDL_SCANCODE_MINUS, "minus"},
    {SDL_SCANCODE_PERIOD, "period"},
    {SDL_SCANCODE_APOSTROPHE, "apostrophe"},
    {SDL_SCANCODE_SEMICOLON, "semicolon"},
    {SDL_SCANCODE_SLASH, "slash"},
    {SDL_SCANCODE_A, "a"},
    {SDL_SCANCODE_B, "b"},
    {SDL_SCANCODE_C, "c"},
    {SDL_SCANCODE_D, "d"},
    {SDL_SCANCODE_E, "e"},
    {SDL_SCANCODE_F, "f"},
    {SDL_SCANCODE_G, "g"},
    {SDL_SCANCODE_H, "h"},
    {SDL_SCANCODE_I, "i"},
    {SDL_SCANCODE_J, "j"},
    {SDL_SCANCODE_K, "k"},
    {SDL_SCANCODE_L, "l"},
    {SDL_SCANCODE_M, "m"},
    {SDL_SCANCODE_N, "n"},
    {SDL_SCANCODE_O, "o"},
    {SDL_SCANCODE_P, "p"},
    {SDL_SCANCODE_Q, "q"},
    {SDL_SCANCODE_R, "r"},
    {SDL_SCANCODE_S, "s"},
    {SDL_SCANCODE_T, "t"},
    {SDL_SCANCODE_U, "u"},
    {SDL_SCANCODE_V, "v"},
    {SDL_SCANCODE_W, "w"},
    {SDL_SCANCODE_X, "x"},
    {SDL_SCANCODE_Y, "y"},
    {SDL_SCANCODE_Z, "z"},
    {SDL_SCANCODE_LALT, "lalt"},
    {SDL_SCANCODE_RALT, "ralt"},
    {SDL_SCANCODE_LCTRL, "lcontrol"},
    {SDL_SCANCODE_RCTRL, "rcontrol"},
    {SDL_SCANCODE_LSHIFT, "lshift"},
    {SDL_SCANCODE_RSHIFT, "rshift"},
    {SDL_SCANCODE_BACKSPACE, "backspace"},
    {SDL_SCANCODE_CAPSLOCK, "capslock"},
    {SDL_SCANCODE_RETURN, "return"},
    {SDL_SCANCODE_SPACE, "space"},
    {SDL_SCANCODE_TAB, "tab"},
    {SDL_SCANCODE_ESCAPE, "escape"},
    {SDL_SCANCODE_DELETE, "delete"},
    {SDL_SCANCODE_END, "end"},
    {SDL_SCANCODE_HOME, "home"},
    {SDL_SCANCODE_INSERT, "insert"},
    {SDL_SCANCODE_PAGEDOWN, "pagedown"},
    {SDL_SCANCODE_PAGEUP, "pageup"},
    {SDL_SCANCODE_DOWN, "down"},
    {SDL_SCANCODE_LEFT, "left"},
    {SDL_SCANCODE_RIGHT, "right"},
    {SDL_SCANCODE_UP, "up"},
    {SDL_SCANCODE_KP_0, "numpad0"},
    {SDL_SCANCODE_KP_1, "numpad1"},
    {SDL_SCANCODE_KP_2, "numpad2"},
    {SDL_SCANCODE_KP_3, "numpad3"},
    {SDL_SCANCODE_KP_4, "numpad4"},
    {SDL_SCANCODE_KP_5, "numpad5"},
    {SDL_SCANCODE_KP_6, "numpad6"},
    {SDL_SCANCODE_KP_7, "numpad7"},
    {SDL_SCANCODE_KP_8, "numpad8"},
    {SDL_SCANCODE_KP_9, "numpad9"},
    {SDL_SCANCODE_KP_PLUS, "add"},
    {SDL_SCANCODE_KP_PERIOD, "decimal"},
    {SDL_SCANCODE_KP_DIVIDE, "divide"},
    {SDL_SCANCODE_KP_ENTER, "numpadenter"},
    {SDL_SCANCODE_KP_MULTIPLY, "multiply"},
    {SDL_SCANCODE_KP_MINUS, "subtract"},
    {SDL_SCANCODE_PRINTSCREEN, "print"},
    {SDL_SCANCODE_PAUSE, "pause"},
    {SDL_SCANCODE_F1, "f1"},
    {SDL_SCANCODE_F2, "f2"},
    {SDL_SCANCODE_F3, "f3"},
    {SDL_SCANCODE_F4, "f4"},
    {SDL_SCANCODE_F5, "f5"},
    {SDL_SCANCODE_F6, "f6"},
    {SDL_SCANCODE_F7, "f7"},
    {SDL_SCANCODE_F8, "f8"},
    {SDL_SCANCODE_F9, "f9"},
    {SDL_SCANCODE_F10, "f10"},
    {SDL_SCANCODE_F11, "f11"},
    {SDL_SCANCODE_F12, "f12"},
};

// Indexed by scancode: every code below SDL's count has a slot.
constexpr std::array<std::string_view, SDL_NUM_SCANCODES> make_table() {
    // The braces start every slot as an empty view. Codes that kKeys does not list keep it, and
    // key_name takes that as its sign for a key without a name.
    std::array<std::string_view, SDL_NUM_SCANCODES> table{};
    for (const NamedKey& key : kKeys) {
        // SDL_SCANCODE_A is 4, so "a" lands in slot 4. Were a code listed twice, the later name
        // would win.
        table[static_cast<std::size_t>(key.code)] = key.name;
    }
    return table;
}

// Being constexpr, the table is filled by the compiler, so a code beyond the array would stop the
// build instead of writing out of bounds.
constexpr std::array<std::string_view, SDL_NUM_SCANCODES> kTable = make_table();

}  // namespace

std::optional<std::string_view> key_name(KeyCode key) {
    // The range test has to come first: it keeps a code past the end from being used as an index.
    // A name that is returned is therefore never empty. Scancode 4 gives "a", while 0, SDL's
    // unknown key, has no entry and gives none.
    if (key >= kTable.size() || kTable[key].empty()) {
        return std::nullopt;
    }
    return kTable[key];
}

}  // namespace kr::engine
