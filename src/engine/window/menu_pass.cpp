#include "engine/window/menu_pass.h"

#include <variant>

#include "engine/console/legacy_gui.h"
#include "engine/window/frame_state.h"
#include "engine/window/gui_input_adapter.h"
#include "menu/toolkit_painter.h"
#include "render/gui/toolkit_layer.h"

namespace kr::engine {

namespace {

// The host the shell runs over until the engine's own: it answers nothing,
// so the frame draws its backdrop, top bar and Garage over an empty roster.
class IdleMenuHost : public menu::MenuHost {
public:
    std::vector<menu::PlayerProfile> player_profiles() override { return {}; }
    std::optional<std::string> current_player() override { return std::nullopt; }
    std::optional<std::string> select_player(const std::string&) override { return {}; }
    std::optional<std::string> create_player(const std::string&) override { return {}; }
    std::optional<std::string> delete_player(const std::string&) override { return {}; }
    bool take_profiles_changed() override { return false; }
    bool tutorial_available() override { return false; }
    std::vector<menu::TankChoice> tank_choices() override { return {}; }
    std::uint64_t player_tank() override { return 0; }
    void set_player_tank(std::uint64_t) override {}
    menu::TextureHandle tank_preview(std::uint64_t, menu::PixelSize) override { return {}; }
    menu::SoloOverview solo_overview() override { return {}; }
    std::vector<menu::HighScoreRow> high_scores() override { return {}; }
    std::optional<std::uint64_t> latest_high_score() override { return std::nullopt; }
    std::optional<menu::ResultsView> final_scores() override { return std::nullopt; }
    std::vector<menu::VoteMap> vote_maps() override { return {}; }
    bool vote_available() override { return false; }
    std::vector<menu::MissionRow> mission_list() override { return {}; }
    std::vector<menu::GameModeRow> game_modes() override { return {}; }
    std::uint64_t bot_limit() override { return 0; }
    std::vector<std::string> bot_roster() override { return {}; }
    menu::TextureHandle mission_preview(const std::string&, menu::PixelSize) override { return {}; }
    bool replace_bots() override { return false; }
    std::uint32_t min_health_packs() override { return 0; }
    void set_min_health_packs(std::uint32_t) override {}
    std::optional<menu::LoadingStatus> loading_status() override { return std::nullopt; }
    std::optional<menu::PendingDialog> pending_dialog() override { return std::nullopt; }
    void answer_dialog(std::uint8_t) override {}
    menu::OptionsRecord load_options() override { return {}; }
    void apply_options(const menu::OptionsRecord&) override {}
    std::vector<menu::DisplayMode> display_modes() override { return {}; }
    menu::PixelSize desktop_resolution() override { return {}; }
    std::vector<menu::BindingRow> bindable_actions() override { return {}; }
    menu::GameDataInfo game_data_info() override { return {}; }
    menu::ModsView mods() override { return {}; }
    void set_enabled_mods(const std::vector<std::string>&) override {}
    void open_mods_folder() override {}
    std::optional<std::string> newer_version() override { return std::nullopt; }
    void open_release_page() override {}
    void open_link(const std::string&) override {}
    std::string credits_text() override { return {}; }
    std::string product_title() override { return "Korvel"; }
    menu::TextureHandle ui_image(menu::Painter&, const menu::UiImageKey&) override { return {}; }
    void play_ui_sound(menu::UiSound) override {}
    std::vector<menu::ServerRow> server_rows() override { return {}; }
    void refresh_servers() override {}
    void set_browser_source(std::uint8_t) override {}
    std::string master_servers() override { return {}; }
    void set_master_servers(const std::string&) override {}
    bool browser_searching() override { return false; }
    bool find_server(const std::string&) override { return false; }
    std::optional<menu::HostGame> saved_host_game() override { return std::nullopt; }
    std::vector<std::string> recent_servers() override { return {}; }
    std::optional<std::string> take_online_notice() override { return std::nullopt; }
};

// The earlier game's play or end-of-game screen is the content: the game
// is on screen, not the shell.
bool game_is_content(const HostContext& host) {
    if (host.legacy_dialogs.empty()) {
        return false;
    }
    const LegacyGui content = host.legacy_dialogs.front().kind;
    return content == LegacyGui::PlayGui || content == LegacyGui::EndGameGui;
}

// The GUI layer's hooks, the texts painted going to the frame's list of
// painted texts (what a test mark lists).
menu::MenuFrameHooks menu_hooks(render::GuiLayer& layer, FrameState& frame) {
    menu::MenuFrameHooks hooks = menu::gui_layer_hooks(layer);
    render::GuiRenderer* pipeline = frame.gui_pipeline.get();
    hooks.paint = [&layer, pipeline](menu::MenuLayer, ImDrawList* list,
                                     const std::function<void(menu::Painter&)>& draw) {
        menu::ToolkitPainter painter(layer, list);
        draw(painter);
        if (pipeline != nullptr) {
            pipeline->painted.insert(pipeline->painted.end(), painter.painted.begin(),
                                     painter.painted.end());
        }
    };
    return hooks;
}

}  // namespace

MenuContext& menu_context(FrameState& frame) {
    if (!frame.menu_context) {
        attach_gui_clipboard(frame.menu_gui->context);
        frame.menu_context = std::make_shared<MenuContext>(frame.menu_gui->context);
    }
    return *frame.menu_context;
}

menu::MenuWindow menu_window(std::uint32_t width, std::uint32_t height, float zoom) {
    return {{width, height}, zoom > 0.0f ? zoom : render::gui_zoom_for(width, height)};
}

MenuLayers::MenuLayers() : shell(menu::new_menu_state(menu::Screen::PlayerSelect)) {}

bool menu_on_screen(const Engine& engine) {
    const HostContext& host = *engine.host;
    return host.menus.has_value() && !engine.free_camera_mode && !game_is_content(host);
}

MenuShow MenuLayers::menu_show(Engine& engine) {
    if (!menu_on_screen(engine)) {
        return MenuShow::none;
    }
    return game_is_content(*engine.host) ? MenuShow::over_game : MenuShow::alone;
}

void MenuLayers::run_menu_frame(Engine& engine, render::GuiLayer& layer,
                                std::shared_ptr<GuiFrameInput> pending, std::uint32_t width,
                                std::uint32_t height, double seconds) {
    GraphicsState& graphics = *engine.graphics;
    MenuContext& menu = menu_context(*graphics.frame);
    const GuiFrameInput input =
        pending ? *pending
                : empty_gui_input(static_cast<float>(width) / layer.zoom,
                                  static_cast<float>(height) / layer.zoom, 1.0f / 60.0f);
    // The toolkit's own keys and text (its text entry) come through the
    // adapter; the menu's widgets read the menu's input.
    if (graphics.gui_input) {
        apply_gui_input(*graphics.gui_input, layer.context, input);
    }
    const menu::MenuInput frame_input = menu_input_of(menu.input, input, seconds);
    IdleMenuHost host;
    const std::optional<menu::MenuAction> action =
        menu::menu_frame(shell, menu.ui, host, frame_input, menu_window(width, height, layer.zoom),
                         menu_hooks(layer, *graphics.frame), screens);
    if (action && std::holds_alternative<menu::Quit>(*action)) {
        request_quit(*engine.host);
    }
}

void MenuLayers::render_tank_preview(Engine&, render::GuiLayer&, double) {}

void install_menu_layers(Engine& engine) {
    engine.layers = std::make_unique<MenuLayers>();
    engine.menu_takes_input = [](const Engine& e) { return menu_on_screen(e); };
}

}  // namespace kr::engine
