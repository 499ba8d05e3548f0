// The definition writer: the data-file layout it produces, what it leaves
// out, the per-element layout, and that reading its text gives the records
// it was handed.
#include "assets/data/def_writer.h"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "assets/data/def_reader.h"
#include "assets/data/defs.h"
#include "assets/number_text.h"

namespace kr::assets {
namespace {

NumberText num(std::string_view text) {
    auto n = check_number_text(text);
    EXPECT_TRUE(n.has_value()) << text;
    return n.value_or(*check_number_text("0"));
}

std::string write_ok(const std::vector<Def>& defs, const DefListLayout& layout = {}) {
    auto text = write_def_list(defs, layout);
    EXPECT_TRUE(text.ok()) << (text.ok() ? "" : text.error());
    return text.ok() ? *text : std::string();
}

std::vector<Def> read_ok(std::string_view text) {
    auto defs = read_def_list(text);
    EXPECT_TRUE(defs.ok()) << (defs.ok() ? "" : defs.error().to_string()) << "\n" << text;
    return defs.ok() ? *defs : std::vector<Def>();
}

TEST(DefWriter, WritesTheDataFileLayout) {
    TankMiscDef misc;
    misc.name = "Misc";
    misc.boost_ticks = num("5");
    misc.bounce_tank = num("0.75");
    TankDef tank;
    tank.name = "T";
    tank.parent = "Misc";
    tank.ai = "";
    DefListLayout layout;
    layout.header = {"First line.", "Second line."};

    EXPECT_EQ(write_ok({misc, tank}, layout),
              "// First line.\r\n"
              "// Second line.\r\n"
              "#![enable(implicit_some)]\r\n"
              "#![enable(unwrap_variant_newtypes)]\r\n"
              "[\r\n"
              "  TankMiscDef(\r\n"
              "    name: \"Misc\",\r\n"
              "    boost_ticks: 5,\r\n"
              "    bounce_tank: 0.75,\r\n"
              "  ),\r\n"
              "  TankDef(\r\n"
              "    name: \"T\",\r\n"
              "    parent: \"Misc\",\r\n"
              "    ai: \"\",\r\n"
              "  ),\r\n"
              "]\r\n");
}

TEST(DefWriter, WritesNameEvenWhenEmptyAndNothingThatHoldsNothing) {
    // An absent optional, an empty list and a false flag read back the same
    // when left out; `name` and `class` are always written.
    Generic other;
    other.class_name = "Thing";
    EXPECT_EQ(write_ok({TankDef{}, other}),
              "#![enable(implicit_some)]\r\n"
              "#![enable(unwrap_variant_newtypes)]\r\n"
              "[\r\n"
              "  TankDef(\r\n"
              "    name: \"\",\r\n"
              "  ),\r\n"
              "  Other(\r\n"
              "    class: \"Thing\",\r\n"
              "    name: \"\",\r\n"
              "  ),\r\n"
              "]\r\n");
}

TEST(DefWriter, ReadingTheTextGivesTheRecordsBack) {
    ParticleDef particle;
    particle.name = "Spark";
    particle.texture = "fx/spark \"hot\".png";
    particle.colors = {{num("1"), num("0.5"), num("0"), num("1")},
                       {num("0"), num("0"), num("0"), num("0")}};
    particle.sizes = {num("0.25"), num("1e3")};
    particle.times = {num("0"), num("2.5E-2"), num("1")};
    particle.extra = {{"glow", "1 2 3"}, {"Note", ""}};

    ProjectileDef shell;
    shell.name = "Shell";
    shell.exhaust_glow_size = num("2.0");
    shell.velocity = num("-0.5");
    shell.resource = "";

    Generic other;
    other.class_name = "TankDef";
    other.name = "Odd";
    other.parent = "Base";
    other.def = true;
    other.fields = {{"a", "1"}, {"a", "2"}};

    EmitterDef emitter;
    emitter.name = "E";
    emitter.particles = "Spark";

    const std::vector<Def> defs = {particle, shell, other, emitter, TankFxDef{}};
    const std::string text = write_ok(defs);
    EXPECT_EQ(read_ok(text), defs);
    EXPECT_EQ(write_ok(read_ok(text)), text);
    EXPECT_NE(text.find("exhaust_glow_size: 2.0,"), std::string::npos);
}

TEST(DefWriter, AnEmptyListReadsBackEmpty) {
    const std::string text = write_ok({}, DefListLayout{{"Nothing here."}, {}});
    EXPECT_EQ(text.rfind("// Nothing here.\r\n#![enable(implicit_some)]\r\n", 0), 0u);
    EXPECT_TRUE(read_ok(text).empty());
}

TEST(DefWriter, FollowsTheElementLayout) {
    ProjectileDef p;
    p.name = "P";
    p.spread_ring = num("1");
    p.spread_jitter = num("0.2");
    p.spread_inner = num("1");
    DefListLayout layout;
    layout.elements.resize(2);
    layout.elements[1].comments = {"About P."};
    layout.elements[1].field_order = {"name", "spread_inner"};
    layout.elements[1].field_comments = {{"spread_jitter", {"Jitter:", "turns the ring."}},
                                         {"velocity", {"Not written: no velocity."}}};

    const std::string text = write_ok({TankDef{}, p}, layout);
    EXPECT_NE(text.find("  ),\r\n"
                        "  // About P.\r\n"
                        "  ProjectileDef(\r\n"
                        "    name: \"P\",\r\n"
                        "    spread_inner: 1,\r\n"
                        "    spread_ring: 1,\r\n"
                        "    // Jitter:\r\n"
                        "    // turns the ring.\r\n"
                        "    spread_jitter: 0.2,\r\n"
                        "  ),\r\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("Not written"), std::string::npos);
    EXPECT_EQ(read_ok(text), (std::vector<Def>{TankDef{}, p}));
}

TEST(DefWriter, RefusesALayoutFieldTheKindLacks) {
    struct Case {
        const char* what;
        DefElementLayout element;
    };
    const Case cases[] = {
        {"order", {{}, {"name", "spred_inner"}, {}}},
        {"comment", {{}, {}, {{"Velocity", {"letter case counts"}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DefListLayout layout;
        layout.elements = {c.element};
        ProjectileDef p;
        p.name = "P";
        auto text = write_def_list(std::vector<Def>{p}, layout);
        ASSERT_FALSE(text.ok());
        EXPECT_NE(text.error().find("ProjectileDef"), std::string::npos) << text.error();
    }
}

}  // namespace
}  // namespace kr::assets
