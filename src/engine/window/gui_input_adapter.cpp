/*
 * Feeds window events to a Dear ImGui context one frame at a time and brings the wanted cursor
 * shape back to the window. gui_window_event gathers events in the adapter, take_gui_input moves
 * them into a frame's input, and apply_gui_input writes that input into the context before its
 * frame begins. After the menu is built, take_gui_output reads the cursor and apply_gui_output
 * hands it to the window. The adapter also carries state between frames: the zoom, the last
 * pointer position and the releases held back for the next frame.
 */
#include "engine/window/gui_input_adapter.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <utility>

namespace kr::engine {

namespace {

// The toolkit's navigation and editing keys and the SDL scancodes they sit
// on; the toolkit indexes its keys by scancode.
struct KeyPair {
    int toolkit;
    SDL_Scancode scancode;
};
// The letters are the ones the toolkit's text fields use for select all, copy, paste, cut, redo
// and undo. Keys outside this table still reach KeysDown by scancode, but have no named toolkit
// key.
constexpr KeyPair kToolkitKeys[] = {
    {ImGuiKey_Tab, SDL_SCANCODE_TAB},
    {ImGuiKey_LeftArrow, SDL_SCANCODE_LEFT},
    {ImGuiKey_RightArrow, SDL_SCANCODE_RIGHT},
    {ImGuiKey_UpArrow, SDL_SCANCODE_UP},
    {ImGuiKey_DownArrow, SDL_SCANCODE_DOWN},
    {ImGuiKey_PageUp, SDL_SCANCODE_PAGEUP},
    {ImGuiKey_PageDown, SDL_SCANCODE_PAGEDOWN},
    {ImGuiKey_Home, SDL_SCANCODE_HOME},
    {ImGuiKey_End, SDL_SCANCODE_END},
    {ImGuiKey_Insert, SDL_SCANCODE_INSERT},
    {ImGuiKey_Delete, SDL_SCANCODE_DELETE},
    {ImGuiKey_Backspace, SDL_SCANCODE_BACKSPACE},
    {ImGuiKey_Space, SDL_SCANCODE_SPACE},
    {ImGuiKey_Enter, SDL_SCANCODE_RETURN},
    {ImGuiKey_Escape, SDL_SCANCODE_ESCAPE},
    {ImGuiKey_KeyPadEnter, SDL_SCANCODE_KP_ENTER},
    {ImGuiKey_A, SDL_SCANCODE_A},
    {ImGuiKey_C, SDL_SCANCODE_C},
    {ImGuiKey_V, SDL_SCANCODE_V},
    {ImGuiKey_X, SDL_SCANCODE_X},
    {ImGuiKey_Y, SDL_SCANCODE_Y},
    {ImGuiKey_Z, SDL_SCANCODE_Z},
};

// Taken from the toolkit's own array, so the bound in set_key follows its size.
constexpr std::size_t kKeyCount = sizeof(ImGuiIO::KeysDown) / sizeof(bool);

// The toolkit's button array has a slot past the three named ones for any
// other button.
int button_index(MouseButtonKind button) {
    return static_cast<int>(gui_button_slot(button).value_or(3));
}

// The toolkit's clipboard hooks: the engine thread is the one that runs the
// window, so the system clipboard is asked there directly.
std::string system_clipboard() {
    char* text = SDL_GetClipboardText();
    // SDL may answer null, which becomes an empty string. The text is copied before SDL_free,
    // since SDL hands over memory the caller must release.
    std::string copy = text != nullptr ? text : "";
    SDL_free(text);
    return copy;
}

const char* clipboard_text(void*) {
    // The toolkit receives a bare pointer, so the text must outlive the call; it stays valid until
    // the next paste replaces it.
    static std::string pasted;
    pasted = system_clipboard();
    return pasted.c_str();
}

bool is_paste(const KeyboardEvent& key, const GuiModifiers& modifiers) {
    return key.pressed && ((modifiers.control && key.key == SDL_SCANCODE_V) ||
                           (modifiers.shift && key.key == SDL_SCANCODE_INSERT));
}

void set_clipboard_text(void*, const char* text) {
    SDL_SetClipboardText(text);
}

CursorShape cursor_shape(ImGuiMouseCursor cursor) {
    switch (cursor) {
        case ImGuiMouseCursor_None:
            return CursorShape::Hidden;
        case ImGuiMouseCursor_TextInput:
            return CursorShape::Text;
        case ImGuiMouseCursor_ResizeAll:
            return CursorShape::ResizeAll;
        case ImGuiMouseCursor_ResizeNS:
            return CursorShape::ResizeNS;
        case ImGuiMouseCursor_ResizeEW:
            return CursorShape::ResizeEW;
        case ImGuiMouseCursor_ResizeNESW:
            return CursorShape::ResizeNESW;
        case ImGuiMouseCursor_ResizeNWSE:
            return CursorShape::ResizeNWSE;
        case ImGuiMouseCursor_Hand:
            return CursorShape::Hand;
        case ImGuiMouseCursor_NotAllowed:
            return CursorShape::NotAllowed;
        default:
            return CursorShape::Arrow;
    }
}

void set_key(ImGuiIO& io, KeyCode key, bool down) {
    // A code past the end of the array is dropped instead of being written out of bounds.
    if (key < kKeyCount) {
        io.KeysDown[key] = down;
    }
}

}  // namespace

std::optional<int> toolkit_key_for(KeyCode scancode) {
    for (const KeyPair& pair : kToolkitKeys) {
        if (pair.scancode == scancode) {
            return pair.toolkit;
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> gui_button_slot(MouseButtonKind button) {
    switch (button) {
        case MouseButtonKind::Left:
            return 0;
        case MouseButtonKind::Right:
            return 1;
        case MouseButtonKind::Middle:
            return 2;
        case MouseButtonKind::Other:
            break;
    }
    return std::nullopt;
}

GuiFrameInput empty_gui_input(float width, float height, float delta_seconds) {
    GuiFrameInput input;
    input.screen_width = width;
    input.screen_height = height;
    // The toolkit needs a positive time step, so a zero or negative one becomes 0.1 ms.
    input.delta_seconds = delta_seconds > 0.0f ? delta_seconds : 1e-4f;
    return input;
}

GuiInputAdapter new_gui_input_adapter(double scale_factor, std::uint32_t max_texture_side) {
    GuiInputAdapter adapter;
    adapter.scale_factor = scale_factor;
    adapter.max_texture_side = max_texture_side;
    return adapter;
}

void gui_window_event(GuiInputAdapter& adapter, const WindowEvent& event) {
    // The zoom of the last frame taken, since its layout is what the user is pointing at.
    const float zoom = adapter.zoom > 0.0f ? adapter.zoom : 1.0f;
    if (const auto* key = std::get_if<KeyboardEvent>(&event)) {
        // The last value is the length in bytes of the text gathered before this key, which keeps
        // keys and text in order: after "ab" it is 2. It has to be read before the key's own text
        // is appended below.
        adapter.keys.push_back({key->key, key->pressed, key->repeat, adapter.modifiers.control,
                                static_cast<std::uint32_t>(adapter.text.size())});
        if (key->pressed && key->text) {
            adapter.text += *key->text;
        }
        // Control and shift come from the last ModifiersEvent, so that event must arrive before
        // the key for a paste to be seen. The adapter's clipboard hook, when set, replaces the
        // system clipboard.
        if (is_paste(*key, adapter.modifiers)) {
            adapter.pasted += adapter.clipboard ? adapter.clipboard() : system_clipboard();
        }
    } else if (const auto* text = std::get_if<TextEvent>(&event)) {
        adapter.text += text->text;
    } else if (const auto* modifiers = std::get_if<ModifiersEvent>(&event)) {
        adapter.modifiers = {modifiers->alt, modifiers->control, modifiers->shift,
                             modifiers->control};
    } else if (const auto* focus = std::get_if<FocusEvent>(&event)) {
        adapter.focused = focus->focused;
    } else if (const auto* moved = std::get_if<CursorMovedEvent>(&event)) {
        const GuiPointerMoved position{static_cast<float>(moved->x) / zoom,
                                       static_cast<float>(moved->y) / zoom};
        adapter.last_position = position;
        adapter.pointer.emplace_back(position);
    } else if (std::holds_alternative<CursorLeftEvent>(event)) {
        adapter.last_position.reset();
        adapter.pointer.emplace_back(GuiPointerGone{});
    } else if (const auto* wheel = std::get_if<WheelEvent>(&event)) {
        // Pixel scrolling is scaled like positions, so 30 pixels at zoom 2 become 15; line
        // scrolling does not depend on the zoom.
        const float unit = wheel->pixels ? 1.0f / zoom : 1.0f;
        adapter.pointer.emplace_back(GuiWheel{wheel->pixels, wheel->x * unit, wheel->y * unit});
    } else if (const auto* button = std::get_if<MouseButtonEvent>(&event)) {
        // Button events carry no position here, so the last move supplies it; before any move, or
        // after the pointer left, the default position is used.
        const GuiPointerMoved at = adapter.last_position.value_or(GuiPointerMoved{});
        adapter.pointer.emplace_back(
            GuiPointerButton{at.x, at.y, button->button, button->pressed, button->clicks});
    }
}

GuiFrameInput take_gui_input(GuiInputAdapter& adapter, double time_seconds,
                             std::uint32_t configured_width, std::uint32_t configured_height,
                             float zoom) {
    const float z = zoom > 0.0f ? zoom : 1.0f;
    // The first frame has no earlier time to measure from and is taken as a sixtieth of a second.
    double delta = 1.0 / 60.0;
    if (adapter.last_time) {
        delta = time_seconds - *adapter.last_time;
    }
    adapter.last_time = time_seconds;
    // The screen size is in points: 1920x1080 at zoom 1.5 gives 1280x720.
    GuiFrameInput input =
        empty_gui_input(static_cast<float>(configured_width) / z,
                        static_cast<float>(configured_height) / z, static_cast<float>(delta));
    input.pixels_per_point = z;
    // The queues are emptied as they are taken, so an event reaches one frame only. The modifiers
    // are copied instead, because a held key stays held without a new event.
    input.keys = std::exchange(adapter.keys, {});
    input.text = std::exchange(adapter.text, {});
    input.pasted = std::exchange(adapter.pasted, {});
    input.modifiers = adapter.modifiers;
    input.focused = std::exchange(adapter.focused, std::nullopt);
    input.adapter_pointer = std::exchange(adapter.pointer, {});
    // Set last, so pointer events that arrive from now on are converted with the zoom of this
    // frame.
    adapter.zoom = z;
    return input;
}

void apply_gui_input(GuiInputAdapter& adapter, ImGuiContext* context, const GuiFrameInput& input) {
    // The toolkit works on one global current context; the caller's is put back at the end.
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(context);
    ImGuiIO& io = ImGui::GetIO();
    for (const KeyPair& pair : kToolkitKeys) {
        io.KeyMap[pair.toolkit] = pair.scancode;
    }
    io.BackendPlatformName = "korvel window";
    io.BackendFlags |= ImGuiBackendFlags_HasMouseCursors;
    io.DisplaySize = ImVec2(input.screen_width, input.screen_height);
    io.DisplayFramebufferScale = ImVec2(input.pixels_per_point, input.pixels_per_point);
    io.DeltaTime = input.delta_seconds > 0.0f ? input.delta_seconds : 1e-4f;

    // Last frame's held-back releases.
    for (const GuiKeyEvent& key : std::exchange(adapter.deferred_keys, {})) {
        set_key(io, key.key, false);
    }
    for (const GuiPointerButton& button : std::exchange(adapter.deferred_buttons, {})) {
        io.MouseDown[button_index(button.button)] = false;
    }

    // The toolkit looks at the key state once per frame, so a press and release in the same frame
    // would cancel out unseen. The release is put off to the next call, which leaves the key down
    // for one whole frame.
    std::vector<KeyCode> pressed_keys;
    for (const GuiKeyEvent& key : input.keys) {
        if (key.pressed) {
            set_key(io, key.key, true);
            pressed_keys.push_back(key.key);
        } else if (std::find(pressed_keys.begin(), pressed_keys.end(), key.key) !=
                   pressed_keys.end()) {
            adapter.deferred_keys.push_back(key);
        } else {
            set_key(io, key.key, false);
        }
    }
    io.KeyAlt = input.modifiers.alt;
    io.KeyCtrl = input.modifiers.control;
    io.KeyShift = input.modifiers.shift;
    io.KeySuper = false;
    if (!input.text.empty()) {
        io.AddInputCharactersUTF8(input.text.c_str());
    }
    // Set only when the focus changed since the last frame; otherwise the toolkit keeps what it
    // knows.
    if (input.focused) {
        io.AddFocusEvent(*input.focused);
    }

    // The two lists are alternatives and are never merged: one event in `pointer` is enough to
    // leave out the adapter's own.
    const std::vector<GuiPointerEvent>& pointer =
        input.pointer.empty() ? input.adapter_pointer : input.pointer;
    // button_index answers 0 to 3, which fits the five slots.
    bool pressed[5] = {};
    for (const GuiPointerEvent& event : pointer) {
        if (const auto* moved = std::get_if<GuiPointerMoved>(&event)) {
            io.MousePos = ImVec2(moved->x, moved->y);
        } else if (std::holds_alternative<GuiPointerGone>(event)) {
            // This position is the toolkit's sign for no mouse, so nothing stays hovered.
            io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
        } else if (const auto* wheel = std::get_if<GuiWheel>(&event)) {
            const float lines = wheel->points ? 1.0f / kGuiPointsPerLine : 1.0f;
            // Added up, as several wheel events may fall into one frame.
            io.MouseWheel += wheel->dy * lines;
            io.MouseWheelH += wheel->dx * lines;
        } else if (const auto* button = std::get_if<GuiPointerButton>(&event)) {
            const int index = button_index(button->button);
            // The toolkit takes a click at the current mouse position, so the pointer is moved to
            // the button event's place first.
            io.MousePos = ImVec2(button->x, button->y);
            if (button->pressed) {
                io.MouseDown[index] = true;
                pressed[index] = true;
            } else if (pressed[index]) {
                // Held back as with the keys, so a quick click is still seen as pressed for a
                // frame.
                adapter.deferred_buttons.push_back(*button);
            } else {
                io.MouseDown[index] = false;
            }
        }
    }
    ImGui::SetCurrentContext(previous);
}

void attach_gui_clipboard(ImGuiContext* context) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(context);
    ImGuiIO& io = ImGui::GetIO();
    io.GetClipboardTextFn = clipboard_text;
    io.SetClipboardTextFn = set_clipboard_text;
    io.ClipboardUserData = nullptr;
    ImGui::SetCurrentContext(previous);
}

GuiFrameOutput take_gui_output(ImGuiContext* context) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(context);
    GuiFrameOutput output;
    // When the toolkit draws the cursor itself, the window's own is hidden so that two do not
    // show. The shape is chosen while the widgets are built, so this is read after them.
    output.cursor = ImGui::GetIO().MouseDrawCursor ? CursorShape::Hidden
                                                   : cursor_shape(ImGui::GetMouseCursor());
    ImGui::SetCurrentContext(previous);
    return output;
}

void apply_gui_output(GuiInputAdapter& adapter, Window& window, const GuiFrameOutput& output) {
    // The window is asked only on a change, not once per frame.
    if (adapter.cursor_shown != output.cursor) {
        window.set_cursor_shape(output.cursor);
        adapter.cursor_shown = output.cursor;
    }
}

}  // namespace kr::engine
