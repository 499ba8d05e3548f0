/*
 * Builds the three lists of data/sounds.ron, for the game world, the interface and the music, and
 * writes them as one text file at the end. Small helpers make the records from text values, and
 * make_sounds runs them mostly over constant tables, so a new sound is usually just a new row. In
 * the first two lists the descriptions go in ahead of the sounds, which refer to them by name. The
 * layout attaches comments by record index, so it has to keep step with the game list.
 */
#include "builtin_data.h"

namespace kr::assets::builtin {

// --- data/sounds.ron --------------------------------------------------------

namespace {

// Makes a description on the sim channel, with numbers and flags handed over as text. All six
// parameters have the same type, so swapped arguments would compile without complaint.
SoundDescDef world_desc(std::string_view name, std::string_view volume, std::string_view looping,
                        std::string_view is_3d, std::string_view reference, std::string_view max) {
    auto desc = make<SoundDescDef>({
        {"name", name},
        {"channel", "sim"},
        {"volume", volume},
        {"is_looping", looping},
        {"is_3d", is_3d},
    });
    // The reference distance decides for both fields: when it is empty neither is set, and a max
    // passed along with it is ignored. AudioClose3d passes 10 and 60 and gets both.
    if (!reference.empty()) {
        set(desc, "reference_distance", reference);
        set(desc, "max_distance", max);
    }
    return desc;
}

// R stands only in the return type, so the compiler can't deduce it and callers must name it, as
// in sound<SoundDef>. It suits any record type for which set accepts these four fields. preload is
// fixed at 1 for game and interface sounds alike.
template <typename R>
R sound(std::string_view name, std::string_view file, std::string_view description) {
    R record;
    set(record, "name", name);
    set(record, "file", file);
    set(record, "description", description);
    set(record, "preload", "1");
    return record;
}

// Makes a track with a single mood: num_moods is 1, and only mood1 and sequences1 are filled. A
// second mood would need the count raised and lists of its own.
MusicDef music(std::string_view name, std::vector<std::string> files,
               std::vector<std::string> sequences) {
    auto set_ = make<MusicDef>({
        {"name", name},
        {"num_moods", "1"},
        {"k1", "0.33"},
        {"k2", "0.33"},
        {"k3", "0.33"},
        {"smooth1", "0.5"},
        {"smooth2", "0.5"},
        {"smooth3", "0.5"},
        {"mood_smooth", "0.5"},
        {"mood_scale", "1"},
    });
    // Lists of strings, unlike the single text values given to make, so they are assigned
    // directly. The parameters are the function's own copies and can be moved from.
    set_.mood1 = std::move(files);
    set_.sequences1 = std::move(sequences);
    return set_;
}

}  // namespace

void make_sounds(const std::filesystem::path& dir) {
    SoundsFile file;
    SoundsFileLayout layout;
    layout.header = {
        "The game's sounds: descriptions (volume, looping, 3D range) and the",
        "sounds of the game world (`game`), the interface sounds (`interface`)",
        "and the music tracks with their sequencing (`music`).",
        "See kr_assets::data::defs for the fields.",
    };

    // The field order is the column order of the table below and matches the parameters of
    // world_desc.
    struct Desc {
        std::string_view name, volume, looping, is_3d, reference, max;
    };
    static constexpr Desc kDescs[] = {
        {"AudioDefault3d", "1", "0", "1", "50", "100"},
        {"AudioDefault3dMed", "0.6", "0", "1", "50", "100"},
        {"AudioDefault3dLo", "0.4", "0", "1", "50", "100"},
        {"AudioClose3d", "1", "0", "1", "10", "60"},
        {"AudioClosest3d", "1", "0", "1", "5", "30"},
        {"AudioDefaultLooping3d", "1", "1", "1", "50", "100"},
        {"AudioDefaultLooping3dMed", "0.6", "1", "1", "50", "100"},
        {"AudioDefaultLooping3dLo", "0.4", "1", "1", "50", "100"},
        {"AudioCloseLooping3d", "1", "1", "1", "10", "50"},
        {"AudioClosestLooping3d", "1", "1", "1", "5", "30"},
        {"Audio2D", "1", "0", "0", "", ""},
        {"AudioLooping2D", "1", "1", "0", "", ""},
    };
    // Adds 12 records, so the sounds that follow start at index 12 of the game list.
    for (const Desc& d : kDescs) {
        file.game.push_back(world_desc(d.name, d.volume, d.looping, d.is_3d, d.reference, d.max));
    }

    struct Sound {
        std::string_view name, file, description;
    };
    // Records in the other data files use these names, such as ZoomSound for the boost pad or
    // EruptSound for the volcano, so renaming a row means changing them there too.
    static constexpr Sound kSounds[] = {
        {"DefaultBoom", "sound/sfx/explode.ogg", "AudioDefault3DMed"},
        {"TankBoom", "sound/sfx/explodehit.ogg", "AudioDefault3DMed"},
        {"OwnTankBoom", "sound/sfx/explodehityou.ogg", "AudioDefault3DMed"},
        {"SplashBoom", "sound/sfx/explodearea.ogg", "AudioDefault3D"},
        {"BounceBounce", "sound/sfx/bouncebounce.ogg", "AudioDefault3D"},
        {"RockBoom", "sound/sfx/explodevolcano.ogg", "AudioDefault3DMed"},
        {"RockBounce", "sound/sfx/bouncevolcano.ogg", "AudioDefault3D"},
        {"ActivateSpeedy", "sound/voice/vocspeedy.ogg", "Audio2D"},
        {"ActivateBounce", "sound/voice/vocbounce.ogg", "Audio2D"},
        {"ActivateSplash", "sound/voice/vocarea.ogg", "Audio2D"},
        {"ActivateMortar", "sound/voice/vocmortar.ogg", "Audio2D"},
        {"ActivateScatter", "sound/voice/vocscatter.ogg", "Audio2D"},
        {"MortarFire", "sound/sfx/mortarfire.ogg", "AudioDefault3DMed"},
        {"MortarBoom", "sound/sfx/explodemortar.ogg", "AudioDefault3D"},
        {"ScatterFire", "sound/sfx/scatterfire.ogg", "AudioDefault3DMed"},
        {"ScatterBoom", "sound/sfx/explodescatter.ogg", "AudioDefault3DMed"},
        {"ActivateHeal", "sound/voice/vochealth.ogg", "Audio2D"},
        {"ActivateReload", "sound/voice/vocreload.ogg", "Audio2D"},
        {"PupOnSound", "sound/sfx/activatepup.ogg", "AudioDefault3DMed"},
        {"PupOffSound", "sound/sfx/pickuppup.ogg", "AudioDefault3DMed"},
        {"ReloadSound", "sound/sfx/zap.ogg", "AudioDefault3DMed"},
        {"EruptSound", "sound/sfx/erupt.ogg", "Audio2D"},
        {"ZoomSound", "sound/voice/voczoom.ogg", "AudioDefault3DMed"},
        {"BlowSound", "sound/sfx/vent.ogg", "AudioDefault3D"},
        {"softCollSound", "sound/sfx/softcoll.ogg", "AudioDefault3DMed"},
        {"fireSound", "sound/sfx/fireproj.ogg", "AudioDefault3DMed"},
        {"dryFireSound", "sound/sfx/dryfire.wav", "AudioDefault3DMed"},
        {"engineKnockSound", "sound/sfx/tankdamage.ogg", "AudioDefault3DMed"},
        {"StaticCollSound", "sound/sfx/staticcoll.ogg", "AudioDefault3DMed"},
        {"TankCollSound", "sound/sfx/tankcoll.ogg", "AudioDefault3DMed"},
        {"EjectSound", "sound/sfx/eject.ogg", "AudioDefault3DMed"},
        {"TankIdleSound", "sound/sfx/tankidle.ogg", "AudioDefaultLooping3DMed"},
        {"TankEngineSound", "sound/sfx/tankengine.ogg", "AudioDefaultLooping3D"},
        {"SaucerEngineSound", "sound/sfx/ufo.ogg", "AudioDefaultLooping3D"},
    };
    for (const Sound& s : kSounds) {
        // Matched by name rather than position, so rows can be added above without the comment
        // moving to another record. Renaming this row would drop the comment.
        if (s.name == "ActivateMortar") {
            // Runs before the push below, when file.game.size() is still the index this record is
            // about to get. With 12 descriptions and 10 sounds stored that is 22, so the layout
            // grows to 23 entries, the first 22 of them without comments.
            layout.game.resize(file.game.size() + 1);
            layout.game[file.game.size()].comments = {
                "The Mortar and Scatter shot power-ups: their sounds (the importer makes",
                "the files from the game's sounds).",
            };
        }
        // Has to follow the layout step: once the record is stored the size is one higher, and the
        // comment would land on ActivateScatter.
        file.game.push_back(sound<SoundDef>(s.name, s.file, s.description));
    }

    file.interface.push_back(make<ClientSoundDesc>({
        {"name", "AudioGui"},
        {"volume", "1"},
        {"is_looping", "0"},
        {"is_3d", "0"},
        {"channel", "gui"},
    }));
    file.interface.push_back(make<ClientSoundDesc>({
        {"name", "AudioMessage"},
        {"volume", "1"},
        {"is_looping", "0"},
        {"is_3d", "0"},
        {"channel", "message"},
    }));
    // Unlike the two descriptions above it loops, and it sets is_streaming, which they leave out.
    file.interface.push_back(make<ClientSoundDesc>({
        {"name", "AudioMusic"},
        {"volume", "1"},
        {"is_looping", "1"},
        {"is_streaming", "1"},
        {"is_3d", "0"},
        {"channel", "music"},
    }));
    static constexpr std::pair<std::string_view, std::string_view> kInterface[] = {
        {"AudioButtonOver", "sound/ui/mouseover.wav"},
        {"AudioButtonDown", "sound/ui/mousedown.wav"},
        {"AudioTickToc", "sound/ui/ticktoc.wav"},
        {"SPSurvival", "sound/ui/spsurvival.ogg"},
        {"SPExtra", "sound/ui/spextra.ogg"},
        {"SPQuick", "sound/ui/spquick.ogg"},
        {"SPCount1", "sound/ui/spcount1.ogg"},
        {"SPCount2", "sound/ui/spcount2.wav"},
        {"SPBonus", "sound/ui/spbonus.ogg"},
    };
    // Each sound of this table uses the AudioGui description, so that name must match the record
    // added above.
    for (const auto& [name, path] : kInterface) {
        file.interface.push_back(sound<ClientSound>(name, path, "AudioGui"));
    }

    // A sequence is a string of numbers separated by spaces, and in these tracks no number exceeds
    // the count of files: Lush has three files and uses 1 to 3, Spooky has two and uses 1 and 2.
    // Shortening a file list means checking its sequences as well.
    file.music.push_back(music("Lush",
                               {"sound/music/g1.ogg", "sound/music/g2.ogg", "sound/music/g3.ogg"},
                               {"1 1 2 3 1 1 2 3", "1 2 2 3 1 2 2 3"}));
    file.music.push_back(music("Spooky", {"sound/music/b1.ogg", "sound/music/b3.ogg"},
                               {"1 1 2 1 1 2", "1 2 2 1 2 2"}));
    file.music.push_back(
        music("Frantic", {"sound/music/r1.ogg", "sound/music/r3.ogg"}, {"1 1 2", "1 1 1"}));
    // The program's own track: the only music file it carries.
    file.music.push_back(music("Lunar", {"sound/music/nightdrive.ogg"}, {"1", "1 1"}));

    write_text_file(dir / "data" / "sounds.ron", write_sounds_file(file, layout));
}

}  // namespace kr::assets::builtin
