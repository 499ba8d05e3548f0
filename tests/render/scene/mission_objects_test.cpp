// A mission file's objects flattened for a scene built without a game: the
// conditional blocks that take effect added where their `add_to` names.

#include "render/scene/mission_objects.h"

#include <gtest/gtest.h>

namespace kr::render::scene {
namespace {

assets::Group group(const char* name, std::vector<assets::MissionObject> children = {}) {
    assets::Group g;
    g.name = name;
    g.children = std::move(children);
    return g;
}

assets::Prop prop(const char* name) {
    assets::Prop p;
    p.name = name;
    return p;
}

assets::Conditional block(const char* unless, const char* add_to, const char* object) {
    assets::Conditional c;
    c.unless = {"$Game::practice", unless};
    c.add_to = add_to;
    c.objects = {prop(object)};
    return c;
}

std::vector<std::string> names(const std::vector<assets::FieldRecord>& records) {
    std::vector<std::string> out;
    for (const assets::FieldRecord& r : records) {
        out.push_back(r.name);
    }
    return out;
}

TEST(FlattenMissionObjects, ABlockJoinsTheGroupItNamesAtAnyDepthOrElseTheTopLevel) {
    assets::Mission mission;
    mission.objects = {group("MissionGroup", {prop("rock"), group("Pads", {prop("pad1")})}),
                       group("Second", {group("pads")})};
    mission.conditional = {block("1", "PADS", "pad2"), block("1", "nowhere", "loose"),
                           block("", "Pads", "skipped"), block("1", "", "unnamed")};
    const std::vector<assets::FieldRecord> out = flatten_mission_objects(mission);
    ASSERT_EQ(names(out), (std::vector<std::string>{"MissionGroup", "Second", "loose", "unnamed"}));
    // The first match, depth first in the first tree: not the later "pads".
    ASSERT_EQ(out[0].children.size(), 2u);
    EXPECT_EQ(names(out[0].children[1].children), (std::vector<std::string>{"pad1", "pad2"}));
    EXPECT_TRUE(out[1].children[0].children.empty());
    EXPECT_EQ(out[0].children[0].class_name, "Prop");
}

}  // namespace
}  // namespace kr::render::scene
