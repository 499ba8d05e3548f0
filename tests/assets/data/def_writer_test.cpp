// The definition writer: the data-file layout it produces, what it leaves
// out, the per-element layout, and that reading its text gives the records
// it was handed.
#include "assets/data/def_writer.h"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "assets/data/def_files.h"
#include "assets/data/def_reader.h"
#include "assets/data/defs.h"
#include "assets/number_text.h"
#include "support/number_texts.h"

namespace kr::assets {
namespace {

using kr::test::num;

// A failed write is recorded as a test failure and gives an empty string, so the caller's
// comparison then runs against "" and never touches a result that holds no text. The default
// layout adds no header and no element comments.
std::string write_ok(const std::vector<Def>& defs, const DefListLayout& layout = {}) {
    auto text = write_def_list(defs, layout);
    EXPECT_TRUE(text.ok()) << (text.ok() ? "" : text.error());
    return text.ok() ? *text : std::string();
}

// The refused text is printed with the error, so that a position in the message can be looked up.
// A failed read gives an empty list, which equals the result of a good read of `[]`; the EXPECT
// here is what tells the two apart.
std::vector<Def> read_ok(std::string_view text) {
    auto defs = read_def_list(text);
    EXPECT_TRUE(defs.ok()) << (defs.ok() ? "" : defs.error().to_string()) << "\n" << text;
    return defs.ok() ? *defs : std::vector<Def>();
}

// Compares the whole text, so it pins the line ends (CR LF), two blanks of indentation per level,
// a comma after each field and record, and the header lines standing above the extension lines.
TEST(DefWriter, WritesTheDataFileLayout) {
    TankMiscDef misc;
    misc.name = "Misc";
    misc.boost_ticks = num("5");
    misc.bounce_tank = num("0.75");
    TankDef tank;
    tank.name = "T";
    tank.parent = "Misc";
    // Set to an empty text, not left unset: it has to come out as `ai: ""`, where an unset
    // optional would give no line.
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
    // The class name goes out as the value of the `class` key, while the tag in front of the
    // parentheses stays `Other`.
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

// Each record below carries a value that a careless writer could change: quotes, number spellings,
// empty texts, repeated keys. Writing, reading and writing again must give both the same records
// and the same text.
TEST(DefWriter, ReadingTheTextGivesTheRecordsBack) {
    ParticleDef particle;
    particle.name = "Spark";
    // The inner quotes must be escaped on writing and unescaped on reading, or the string would
    // end early.
    particle.texture = "fx/spark \"hot\".png";
    particle.colors = {{num("1"), num("0.5"), num("0"), num("1")},
                       {num("0"), num("0"), num("0"), num("0")}};
    // Numbers are held as their text, so `1e3` has to come back as `1e3` and not as `1000`.
    particle.sizes = {num("0.25"), num("1e3")};
    particle.times = {num("0"), num("2.5E-2"), num("1")};
    // A key with a capital letter and a pair with an empty value: both halves of a pair are plain
    // text and are kept as they are.
    particle.extra = {{"glow", "1 2 3"}, {"Note", ""}};

    ProjectileDef shell;
    shell.name = "Shell";
    shell.exhaust_glow_size = num("2.0");
    shell.velocity = num("-0.5");
    shell.resource = "";

    Generic other;
    // A catch-all record whose class name equals a real tag. It must come back as a Generic and
    // not turn into a TankDef, which works because the class is written as a value and not as the
    // tag.
    other.class_name = "TankDef";
    other.name = "Odd";
    other.parent = "Base";
    other.def = true;
    // The same key twice: the pairs form a list, not a map, so both must survive in this order.
    other.fields = {{"a", "1"}, {"a", "2"}};

    EmitterDef emitter;
    emitter.name = "E";
    emitter.particles = "Spark";

    const std::vector<Def> defs = {particle, shell, other, emitter, TankFxDef{}};
    const std::string text = write_ok(defs);
    EXPECT_EQ(read_ok(text), defs);
    // Equal records alone would not show a change in layout, so the text written from the records
    // read back is compared too.
    EXPECT_EQ(write_ok(read_ok(text)), text);
    // Looks at the text itself: 2.0 must not be shortened to 2.
    EXPECT_NE(text.find("exhaust_glow_size: 2.0,"), std::string::npos);
}

TEST(DefWriter, AnEmptyListReadsBackEmpty) {
    const std::string text = write_ok({}, DefListLayout{{"Nothing here."}, {}});
    // rfind with position 0 can match only at index 0, so this is a starts-with test. The header
    // stands before the extension lines even when the list holds no records.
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
    // Layout elements go with records by index. Element 0 belongs to the TankDef and stays empty;
    // element 1 belongs to `p`.
    layout.elements.resize(2);
    layout.elements[1].comments = {"About P."};
    // The order names two of the four fields that are set. Those come first, and the rest follow:
    // name, spread_inner, then spread_ring and spread_jitter.
    layout.elements[1].field_order = {"name", "spread_inner"};
    // Comments are looked up by field name and written above that field, one comment line for each
    // text. `velocity` is a field of this kind but has no value here, so its comment is left out
    // together with the field.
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
    // Order and comments belong to the layout alone, so reading gives the same records as an
    // unadorned text would.
    EXPECT_EQ(read_ok(text), (std::vector<Def>{TankDef{}, p}));
}

TEST(DefWriter, RefusesALayoutFieldTheKindLacks) {
    struct Case {
        const char* what;
        DefElementLayout element;
    };
    // The members are comments, field order and field comments. One case misspells a name in the
    // order, the other gets the letter case of a commented field wrong; unlike a known field
    // without a value, a name the kind does not have is an error.
    const Case cases[] = {
        {"order", {{}, {"name", "spred_inner"}, {}}},
        {"comment", {{}, {}, {{"Velocity", {"letter case counts"}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DefListLayout layout;
        layout.elements = {c.element};
        // Neither `spread_inner` nor `velocity` is set here, so the refusal comes from the names
        // in the layout and not from the record's values.
        ProjectileDef p;
        p.name = "P";
        auto text = write_def_list(std::vector<Def>{p}, layout);
        ASSERT_FALSE(text.ok());
        EXPECT_NE(text.error().find("ProjectileDef"), std::string::npos) << text.error();
    }
}

TEST(FileRecordWriter, WritesThePickupsFileBare) {
    PowerUpDef heal;
    heal.name = "Heal";
    heal.min_off_ms = num("90000");
    PickupsFile file;
    file.pickups = {heal};
    // The second weapon has an empty sound and no weight: the sound is still written as `""`, and
    // the weight gets no line.
    file.weapons = {{"Speedy", "ActivateSpeedy", 2}, {"Mortar", "", std::nullopt}};
    PickupsFileLayout layout;
    layout.header = {"Pick-ups."};
    layout.pickups.resize(1);
    layout.pickups[0].comments = {"Health."};

    auto text = write_pickups_file(file, layout);
    ASSERT_TRUE(text.ok()) << text.error();
    // The outer record has no name before its parenthesis. The pick-ups keep their tag, as they
    // can be of several kinds, while the weapons are bare parentheses; both stand one level deeper
    // than in a plain definition list.
    EXPECT_EQ(*text,
              "// Pick-ups.\r\n"
              "#![enable(implicit_some)]\r\n"
              "#![enable(unwrap_variant_newtypes)]\r\n"
              "(\r\n"
              "  pickups: [\r\n"
              "    // Health.\r\n"
              "    PowerUpDef(\r\n"
              "      name: \"Heal\",\r\n"
              "      min_off_ms: 90000,\r\n"
              "    ),\r\n"
              "  ],\r\n"
              "  weapons: [\r\n"
              "    (\r\n"
              "      projectile: \"Speedy\",\r\n"
              "      sound: \"ActivateSpeedy\",\r\n"
              "      weight: 2,\r\n"
              "    ),\r\n"
              "    (\r\n"
              "      projectile: \"Mortar\",\r\n"
              "      sound: \"\",\r\n"
              "    ),\r\n"
              "  ],\r\n"
              ")\r\n");
    auto back = read_pickups_file(*text);
    ASSERT_TRUE(back.ok()) << back.error().to_string();
    EXPECT_EQ(back->pickups, file.pickups);
    EXPECT_EQ(back->weapons, file.weapons);
}

TEST(FileRecordWriter, WritesEveryListOfTheSoundsFileEvenWhenEmpty) {
    // All three lists are required, so an empty one must still be written.
    auto text = write_sounds_file(SoundsFile{});
    ASSERT_TRUE(text.ok()) << text.error();
    EXPECT_EQ(*text,
              "#![enable(implicit_some)]\r\n"
              "#![enable(unwrap_variant_newtypes)]\r\n"
              "(\r\n"
              "  game: [],\r\n"
              "  interface: [],\r\n"
              "  music: [],\r\n"
              ")\r\n");
    // The pick-ups file is held to the same rule, but through its reader: an empty file record
    // must give text that reads without an error.
    auto pickups = write_pickups_file(PickupsFile{});
    ASSERT_TRUE(pickups.ok()) << pickups.error();
    EXPECT_TRUE(read_pickups_file(*pickups).ok());
    EXPECT_TRUE(read_sounds_file(*text).ok());
}

TEST(FileRecordWriter, SoundsFileReadsBackWithEveryClientKind) {
    SoundDescDef desc;
    desc.name = "AudioDefault3d";
    desc.volume = num("1.0");
    SoundDef boom;
    boom.name = "Boom";
    boom.file = "sound/boom.wav";
    ClientSoundDesc gui;
    gui.name = "AudioGui";
    gui.channel = "gui";
    ClientSound over;
    over.name = "AudioButtonOver";
    over.description = "AudioGui";
    over.preload = num("1");
    MusicDef lush;
    lush.name = "Lush";
    lush.k1 = num("0.33");
    lush.mood1 = {"sound/music/g1.ogg", "sound/music/g2.ogg"};
    lush.sequences1 = {"1 1 2", "1 2"};
    // `mood20` has no typed field in this test's record, so it travels as a text pair in `extra`.
    lush.extra = {{"mood20", "sound/music/x.ogg"}};
    Generic odd;
    odd.class_name = "Jukebox";
    odd.name = "J";
    odd.fields = {{"k", "v"}};

    SoundsFile file;
    file.game = {desc, boom};
    // The same MusicDef stands in both `interface` and `music`, as both lists hold client objects,
    // while `game` holds definitions.
    file.interface = {gui, over, lush};
    file.music = {lush, odd};
    SoundsFileLayout layout;
    layout.header = {"Sounds."};
    // Element 1 is the catch-all record. The layout lists of `game` and `interface` stay empty,
    // and those records are written without comments.
    layout.music.resize(2);
    layout.music[1].comments = {"Not a track."};

    auto text = write_sounds_file(file, layout);
    ASSERT_TRUE(text.ok()) << text.error();
    EXPECT_NE(text->find("  interface: [\r\n"
                         "    ClientSoundDesc(\r\n"
                         "      name: \"AudioGui\",\r\n"
                         "      channel: \"gui\",\r\n"
                         "    ),\r\n"
                         "    ClientSound(\r\n"),
              std::string::npos)
        << *text;
    EXPECT_NE(text->find("    // Not a track.\r\n    Other(\r\n      class: \"Jukebox\",\r\n"),
              std::string::npos)
        << *text;
    auto back = read_sounds_file(*text);
    ASSERT_TRUE(back.ok()) << back.error().to_string();
    EXPECT_EQ(back->game, file.game);
    EXPECT_EQ(back->interface, file.interface);
    EXPECT_EQ(back->music, file.music);
    // The records do not hold comments or headers, so the same layout must be handed in again to
    // get the same text.
    EXPECT_EQ(write_sounds_file(*back, layout).value(), *text);
}

TEST(FileRecordWriter, RefusesALayoutFieldTheClientKindLacks) {
    SoundsFile file;
    // `channel` is a field of ClientSoundDesc and not of ClientSound, so the check has to use the
    // kind of the record at that index.
    file.interface = {ClientSound{}};
    SoundsFileLayout layout;
    layout.interface.resize(1);
    layout.interface[0].field_order = {"channel"};
    auto text = write_sounds_file(file, layout);
    ASSERT_FALSE(text.ok());
    EXPECT_NE(text.error().find("ClientSound"), std::string::npos) << text.error();
}

}  // namespace
}  // namespace kr::assets
