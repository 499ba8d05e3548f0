#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Writes mission scripts (.mis) of the earlier game from plain records, laid
// out as that game's editor saved them: the datablocks first, the mission's
// object tree between the "OBJECT WRITE" marker comments, then the
// conditional blocks, the functions and the package blocks. Values are
// script text: mis_text() quotes a text, mis_bare() writes an expression as
// it stands (a number, a bare word, a "$" variable).
namespace kr::test {

struct MisField {
    std::string name;
    // The value as the script writes it: "\"0 0 0\"", "1.5", "$SimAudioType".
    std::string value;
    // Written in brackets after the name when not empty: "0", "1, 2".
    std::string index;
};

// A double-quoted script string: backslash, quote, line feed, carriage
// return and tab escaped, other control characters as \x escapes; every
// other byte as it is.
inline std::string mis_quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char hex[5];
                    std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
                    out += hex;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

// name = "text";
inline MisField mis_text(std::string name, std::string_view text, std::string index = {}) {
    return MisField{std::move(name), mis_quoted(text), std::move(index)};
}
// name = expression;
inline MisField mis_bare(std::string name, std::string expression, std::string index = {}) {
    return MisField{std::move(name), std::move(expression), std::move(index)};
}

// One new or datablock declaration; `children` are declared inside its body.
struct MisObject {
    std::string class_name;
    std::string name;
    std::optional<std::string> parent;
    std::vector<MisField> fields;
    std::vector<MisObject> children;
};

// if (variable !$= "value") { group.add(new ...); ... }
struct MisConditional {
    std::string variable;
    std::string value;
    std::string group;
    std::vector<MisObject> objects;
};

// function ns::name(params) { body }; the body is script text, one
// statement a line.
struct MisFunction {
    std::optional<std::string> ns;
    std::string name;
    std::vector<std::string> params;
    std::vector<std::string> body;
};

// package name { functions };
struct MisPackage {
    std::string name;
    std::vector<MisFunction> functions;
};

struct MisScript {
    // Comment lines at the top, each written after "// ".
    std::vector<std::string> header;
    std::vector<MisObject> datablocks;
    // The object tree, usually one SimGroup named MissionGroup.
    std::vector<MisObject> objects;
    // The "//--- OBJECT WRITE BEGIN ---" and "... END ---" lines around the
    // objects.
    bool write_markers = true;
    std::vector<MisConditional> conditionals;
    std::vector<MisFunction> functions;
    std::vector<MisPackage> packages;
    // Script text written as it is at the very end.
    std::string trailer;
    // The editor wrote CR LF.
    std::string line_end = "\r\n";
};

inline constexpr std::string_view kMisWriteBegin = "//--- OBJECT WRITE BEGIN ---";
inline constexpr std::string_view kMisWriteEnd = "//--- OBJECT WRITE END ---";

namespace mis_detail {

inline std::string indent(int depth) {
    return std::string(static_cast<std::size_t>(depth) * 3, ' ');
}

inline std::string declaration_head(const MisObject& object, bool datablock) {
    std::string out = datablock ? "datablock " : "new ";
    out += object.class_name + "(" + object.name;
    if (object.parent) {
        out += " : " + *object.parent;
    }
    return out + ")";
}

// The declaration from its keyword to its closing brace, without the ";".
inline void append_declaration(std::string& out, const MisObject& object, bool datablock, int depth,
                               std::string_view eol) {
    out += declaration_head(object, datablock) + " {";
    out += eol;
    for (const MisField& field : object.fields) {
        out += indent(depth + 1) + field.name;
        if (!field.index.empty()) {
            out += "[" + field.index + "]";
        }
        out += " = " + field.value + ";";
        out += eol;
    }
    for (const MisObject& child : object.children) {
        out += eol;
        out += indent(depth + 1);
        append_declaration(out, child, false, depth + 1, eol);
        out += ";";
        out += eol;
    }
    out += indent(depth) + "}";
}

inline void append_function(std::string& out, const MisFunction& function, int depth,
                            std::string_view eol) {
    out += indent(depth) + "function ";
    if (function.ns) {
        out += *function.ns + "::";
    }
    out += function.name + "(";
    for (std::size_t i = 0; i < function.params.size(); ++i) {
        out += (i == 0 ? "" : ", ") + function.params[i];
    }
    out += ")";
    out += eol;
    out += indent(depth) + "{";
    out += eol;
    for (const std::string& line : function.body) {
        out += indent(depth + 1) + line;
        out += eol;
    }
    out += indent(depth) + "}";
    out += eol;
}

}  // namespace mis_detail

// One declaration as it stands in a script, "new ...;" or "datablock ...;",
// without a line end after the ";".
inline std::string write_mis_declaration(const MisObject& object, bool datablock = false,
                                         std::string_view line_end = "\r\n") {
    std::string out;
    mis_detail::append_declaration(out, object, datablock, 0, line_end);
    return out + ";";
}

inline std::string write_mis_script(const MisScript& script) {
    using namespace mis_detail;
    const std::string_view eol = script.line_end;
    std::string out;
    for (const std::string& line : script.header) {
        out += "// " + line;
        out += eol;
    }
    for (const MisObject& def : script.datablocks) {
        out += eol;
        append_declaration(out, def, true, 0, eol);
        out += ";";
        out += eol;
    }
    if (script.write_markers) {
        out += eol;
        out += kMisWriteBegin;
        out += eol;
    }
    for (const MisObject& object : script.objects) {
        append_declaration(out, object, false, 0, eol);
        out += ";";
        out += eol;
    }
    if (script.write_markers) {
        out += kMisWriteEnd;
        out += eol;
    }
    for (const MisConditional& block : script.conditionals) {
        out += eol;
        out += "if (" + block.variable + " !$= " + mis_quoted(block.value) + ") {";
        out += eol;
        for (const MisObject& object : block.objects) {
            out += indent(1) + block.group + ".add(";
            append_declaration(out, object, false, 1, eol);
            out += ");";
            out += eol;
        }
        out += "}";
        out += eol;
    }
    for (const MisFunction& function : script.functions) {
        out += eol;
        append_function(out, function, 0, eol);
    }
    for (const MisPackage& package : script.packages) {
        out += eol;
        out += "package " + package.name + " {";
        out += eol;
        for (const MisFunction& function : package.functions) {
            append_function(out, function, 1, eol);
        }
        out += "};";
        out += eol;
    }
    return out + script.trailer;
}

// --- A realistic mission ------------------------------------------------------

// A placed object's position, rotation and scale fields.
inline std::vector<MisField> mis_placement(std::string_view position,
                                           std::string_view rotation = "1 0 0 0",
                                           std::string_view scale = "1 1 1") {
    return {mis_text("position", position), mis_text("rotation", rotation),
            mis_text("scale", scale)};
}

// A mission as the earlier game shipped one: sound, power-up and flag
// datablocks and one the game does not model (MusicData); the MissionGroup
// holding an object of every class that becomes a typed mission object
// (ScriptObject, MissionArea, Sky, Sun, TerrainBlock, SpawnSphere, TSStatic,
// PowerUp, Boost, Volcano, Flag, nested SimGroups) and one it keeps as it is
// (WaterBlock); a conditional block of flags; two functions and a package.
inline MisScript realistic_mis_script() {
    MisScript s;
    s.header = {"Driftwood Bend: a lake, two bridges and a volcano"};

    s.datablocks.push_back({"AudioDescription",
                            "AudioClose3d",
                            std::nullopt,
                            {mis_bare("volume", "1.0"), mis_bare("isLooping", "false"),
                             mis_bare("is3D", "true"), mis_bare("referenceDistance", "5.0"),
                             mis_bare("maxDistance", "60.0"), mis_bare("type", "$SimAudioType")},
                            {}});
    s.datablocks.push_back({"AudioProfile",
                            "PupPickupSound",
                            std::nullopt,
                            {mis_text("fileName", "~/data/sound/pup_pickup.wav"),
                             mis_bare("description", "AudioClose3d"), mis_bare("preload", "true")},
                            {}});
    s.datablocks.push_back(
        {"PowerUpData",
         "PupHeal",
         std::nullopt,
         {mis_text("category", "PowerUps"), mis_text("shape", "~/data/shapes/pups/heal.dts"),
          mis_text("type", "Heal"), mis_bare("minOff", "20000"), mis_bare("maxOff", "30000"),
          mis_bare("sound", "PupPickupSound"), mis_text("spinRate", "0.547000")},
         {}});
    s.datablocks.push_back(
        {"PowerUpData", "PupHealBig", std::string("PupHeal"), {mis_bare("maxOff", "45000")}, {}});
    s.datablocks.push_back(
        {"FlagData",
         "FlagMarker",
         std::nullopt,
         {mis_text("category", "Flags"), mis_text("shapeFile", "~/data/shapes/flag/flag.dts"),
          mis_bare("collISI", "250")},
         {}});
    s.datablocks.push_back({"MusicData",
                            "LakeMusic",
                            std::nullopt,
                            {mis_bare("numMoods", "2"), mis_text("mood1", "calm", "0"),
                             mis_text("mood1", "tense", "1")},
                            {}});

    MisObject mission{
        "SimGroup", "MissionGroup", std::nullopt, {mis_text("musicTrack", "lake")}, {}};
    mission.children.push_back(
        {"ScriptObject",
         "MissionInfo",
         std::nullopt,
         {mis_text("name", "Driftwood Bend"), mis_text("desc0", "Hold the \"bridges\"."),
          mis_text("desc1", "Mind the volcano.")},
         {}});
    mission.children.push_back(
        {"MissionArea",
         "MissionArea",
         std::nullopt,
         {mis_text("area", "-360 -648 720 1296"), mis_bare("flightCeiling", "300"),
          mis_bare("flightCeilingRange", "20"), mis_text("locked", "true")},
         {}});
    {
        MisObject sky{"Sky", "Sky", std::nullopt, mis_placement("-128 -1024 0", "1 0 0 0"), {}};
        sky.fields.push_back(mis_text("materialList", "~/data/skies/lake.dml"));
        sky.fields.push_back(mis_bare("visibleDistance", "500"));
        sky.fields.push_back(mis_text("fogColor", "0.6 0.6 0.7 1"));
        sky.fields.push_back(mis_text("fogVolume1", "120 0 60"));
        sky.fields.push_back(mis_text("windVelocity", "1 0 0"));
        mission.children.push_back(std::move(sky));
    }
    mission.children.push_back(
        {"Sun",
         "Sun",
         std::nullopt,
         {mis_text("direction", "0.57735 0.57735 -0.57735"), mis_text("color", "0.7 0.7 0.7 1"),
          mis_text("ambient", "0.4 0.4 0.4 1")},
         {}});
    {
        MisObject terrain{
            "TerrainBlock", "Terrain", std::nullopt, mis_placement("-1024 -1024 0"), {}};
        terrain.fields.push_back(mis_text("terrainFile", "./driftwood.ter"));
        terrain.fields.push_back(mis_bare("squareSize", "8"));
        terrain.fields.push_back(mis_text("emptySquares", "250 506"));
        mission.children.push_back(std::move(terrain));
    }

    MisObject spawns{"SimGroup", "Spawns", std::nullopt, {}, {}};
    for (const char* position : {"12.5 -40 101.25", "-30 55.75 99"}) {
        MisObject spawn{"SpawnSphere", "", std::nullopt, mis_placement(position), {}};
        spawn.fields.push_back(mis_bare("dataBlock", "SpawnSphereMarker"));
        spawn.fields.push_back(mis_bare("radius", "10"));
        spawn.fields.push_back(mis_bare("sphereWeight", "100"));
        spawns.children.push_back(std::move(spawn));
    }
    mission.children.push_back(std::move(spawns));

    MisObject scenery{"SimGroup", "Scenery", std::nullopt, {}, {}};
    {
        MisObject tree{
            "TSStatic", "", std::nullopt, mis_placement("40 12 102.5", "0 0 -1 37.2422"), {}};
        tree.fields.push_back(mis_text("shapeName", "~/data/shapes/trees/pine.dts"));
        tree.fields.push_back(mis_bare("treeLighting", "1"));
        scenery.children.push_back(std::move(tree));
        MisObject water{"WaterBlock", "Lake", std::nullopt, mis_placement("-200 -200 90"), {}};
        water.fields.push_back(mis_text("surfaceTexture", "~/data/water/lake.png"));
        scenery.children.push_back(std::move(water));
    }
    mission.children.push_back(std::move(scenery));

    MisObject pickups{"SimGroup", "Pickups", std::nullopt, {}, {}};
    struct Placed {
        const char* class_name;
        const char* def;
        const char* position;
    };
    for (const auto& [cls, data, position] :
         {Placed{"PowerUp", "PupHeal", "5 5 100"}, Placed{"Boost", "BoostPad", "0 20 100"},
          Placed{"Volcano", "VolcanoBig", "150 -300 120"}}) {
        MisObject object{cls, std::string(cls) + "1", std::nullopt, mis_placement(position), {}};
        object.fields.push_back(mis_bare("dataBlock", data));
        pickups.children.push_back(std::move(object));
    }
    mission.children.push_back(std::move(pickups));

    {
        MisObject flag{"Flag", "Flag1", std::nullopt, mis_placement("0 0 100.5"), {}};
        flag.fields.push_back(mis_bare("dataBlock", "FlagMarker"));
        mission.children.push_back(std::move(flag));
    }
    s.objects.push_back(std::move(mission));

    MisConditional ctf{"$Game::missionType", "CTF", "MissionGroup", {}};
    for (const char* position : {"-100 0 100", "100 0 100"}) {
        MisObject flag{"Flag", "", std::nullopt, mis_placement(position), {}};
        flag.fields.push_back(mis_bare("dataBlock", "FlagMarker"));
        ctf.objects.push_back(std::move(flag));
    }
    s.conditionals.push_back(std::move(ctf));

    s.functions.push_back({std::string("Volcano"),
                           "onErupt",
                           {"%this", "%rocks"},
                           {"%this.rocks = %rocks;", "schedule(1000, 0, \"quake\", %this);"}});
    s.functions.push_back({std::nullopt, "quake", {"%obj"}, {"echo(\"quake\" SPC %obj);"}});
    s.packages.push_back(
        {"LakeMode",
         {{std::nullopt, "onMissionLoaded", {}, {"$Lake::loaded = 1;"}},
          {std::string("Flag"), "onPickup", {"%this", "%tank"}, {"return %tank;"}}}});
    return s;
}

}  // namespace kr::test
