/*
 * Checks the menus' starting state and the keys of their image cache. The first test creates the
 * states once and reads the initial screens, flags and cache; the second fills an image map to
 * show which keys count as different. Neither needs a window or real textures.
 */
#include "engine/menu/menu_states.h"

#include <gtest/gtest.h>

namespace kr::engine {
namespace {

using menu::Screen;
using menu::UiImageKey;
namespace key = menu::image_key;

TEST(MenuStates, CreatedWithTheThreeMenusAndAnEmptyCache) {
    const MenuStates states = create_menu_states(600.0f);
    EXPECT_EQ(states.shell.screen_stack, std::vector<Screen>{Screen::PlayerSelect});
    EXPECT_EQ(states.in_game.screen_stack, std::vector<Screen>{Screen::Pause});
    EXPECT_EQ(states.results.screen_stack, std::vector<Screen>{Screen::Results});
    EXPECT_FALSE(states.overlay);
    EXPECT_EQ(states.mode, menu::MenuMode::Shell);
    EXPECT_EQ(states.saved_round_length, 600.0f);
    EXPECT_EQ(states.last_gui, 255);
    EXPECT_FALSE(states.solo_game_over_pending);
    EXPECT_FALSE(states.new_player_prompt_opened);
    const MenuHostCache& cache = states.host_cache;
    EXPECT_FALSE(cache.preview_texture);
    EXPECT_FALSE(cache.preview_request);
    EXPECT_EQ(cache.results_up, 0u);
    EXPECT_TRUE(cache.images.empty());
    EXPECT_FALSE(cache.credits);
    EXPECT_FALSE(cache.profiles_changed);
    EXPECT_FALSE(cache.tutorial_available);
}

TEST(MenuStates, ImageKeysAreOneEntryPerVariantAndPayload) {
    UiImageMap images;
    // Mission names differ by case, and an empty name is a key too. SlideBackdrop and Life carry
    // no payload, so their type alone tells them apart.
    const UiImageKey keys[] = {
        key::Mission{"Crater"},
        key::Mission{"crater"},
        key::Mission{""},
        key::Slide{1},
        key::Slide{8},
        key::SlideBackdrop{},
        key::TallyIcon{menu::TallyKind::Bronze},
        key::TallyIcon{menu::TallyKind::Brain},
        key::Life{},
    };
    for (const UiImageKey& k : keys) {
        images[k] = nullptr;
    }
    // Writing the same keys again must find the existing entries: operator[] inserts whatever it
    // fails to find, so an unstable comparison would push the size past nine.
    for (const UiImageKey& k : keys) {
        images[k] = nullptr;
    }
    EXPECT_EQ(images.size(), std::size(keys));
    // The stored pointers are null, so presence is tested with contains, not by value.
    EXPECT_TRUE(images.contains(key::Mission{"Crater"}));
    EXPECT_FALSE(images.contains(key::Mission{"CRATER"}));
    EXPECT_FALSE(images.contains(key::Slide{2}));
}

}  // namespace
}  // namespace kr::engine
