#include "import/sound_convert.h"

namespace kr::import {

Result<AudioClip> decode_audio_file(std::string_view) { return err("not built yet"); }
std::string write_wav(const AudioClip&) { return {}; }
Result<std::string> mix_and_level(std::span<const std::string>, std::string_view,
                                  const how::Level&) {
    return err("not built yet");
}
Result<std::vector<std::string>> read_source_files(const ImportRun&,
                                                   std::span<const std::string>) {
    return err("not built yet");
}
Status convert_sound_entry(ImportRun&, std::string_view, const how::Sound&) {
    return err("not built yet");
}

}  // namespace kr::import
