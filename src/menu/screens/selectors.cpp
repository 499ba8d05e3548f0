#include "menu/screens/selectors.h"

namespace kr::menu {

Rgba world_colour(std::string_view) {
    return Rgba{};
}
std::vector<std::string> map_name_texts(std::span<const MissionRow>) {
    return {};
}
std::vector<std::string> map_world_texts(std::span<const MissionRow>) {
    return {};
}
std::vector<std::string> rotation_position_texts(std::span<const MissionRow>,
                                                 std::span<const std::string>) {
    return {};
}
std::vector<ListRow> map_choice_rows(std::span<const MissionRow>, float, float) {
    return {};
}
std::vector<ListRow> rotation_choice_rows(std::span<const MissionRow>, std::span<const std::string>,
                                          float, float, float) {
    return {};
}
MapClick map_choice_list(MenuCanvas&, std::string_view, const Rect&, std::span<const MissionRow>,
                         std::string_view) {
    return {};
}
void rotation_choice_list(MenuCanvas&, std::string_view, const Rect&, std::span<const MissionRow>,
                          std::vector<std::string>&) {}
void health_floor_row(MenuCanvas&, MenuHost&, std::string_view, const Rect&) {}
std::vector<TankChoice> bot_tank_choices(std::span<const TankChoice>) {
    return {};
}
std::vector<BotSetup> default_bot_setups(std::span<const std::string>,
                                         std::span<const TankChoice>) {
    return {};
}
std::string strip_bot_tag(std::string_view name) {
    return std::string(name);
}
float bot_row_height(float, std::uint64_t) {
    return 30.0f;
}
float bot_content_height(std::size_t, std::uint64_t, float) {
    return 0.0f;
}
void bot_rows_panel(MenuCanvas&, std::vector<BotSetup>&, std::span<const TankChoice>,
                    std::span<const std::string>, std::uint64_t, bool, const Rect&) {}
void bot_rows_list(MenuCanvas&, const Rect&, std::vector<BotSetup>&, const BotRowLayout&,
                   std::span<const TankChoice>, bool, bool, std::span<const std::string>) {}

}  // namespace kr::menu
