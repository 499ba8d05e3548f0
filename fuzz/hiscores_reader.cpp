// Any bytes through the hiscores.ron reader and the table loader. They agree
// on what reads; a failure is one line that begins with its position; a file
// that reads writes back and reads again as the same record; and a table
// that loads saves to a text that loads as the same table and the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_require.h"
#include "platform/ascii.h"
#include "platform/utf8.h"
#include "shell/hiscores.h"
#include "shell/user_file_text.h"

namespace {

using kr::fuzz::require;
using namespace kr::shell;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto file = read_hiscores_file(text);
    const auto table = load_hiscores_text(text);
    require(file.ok() == table.ok());
    if (!file.ok()) {
        const std::string& error = table.error();
        require(error == file.error().to_string());
        require(!error.empty() && kr::is_ascii_digit(error.front()));
        require(error.find_first_of("\r\n") == std::string::npos);
        return 0;
    }
    require(table->empty() || table->size() == kHiScoreTableSize);
    require(table->empty() == (file->entries.size() != kHiScoreTableSize));
    // The writer replaces bytes that are not UTF-8, so only UTF-8 input has
    // to come back exactly.
    if (!kr::is_valid_utf8(text)) {
        return 0;
    }

    const auto written =
        render_user_file([&](kr::ron::Writer& w) { return write_hiscores_file(*file, w); }, "h");
    require(written.ok());
    const auto back = read_hiscores_file(*written);
    require(back.ok() && *back == *file);

    const std::string saved = save_hiscores(*table);
    const auto reloaded = load_hiscores_text(saved);
    require(reloaded.ok() && *reloaded == *table);
    require(save_hiscores(*reloaded) == saved);
    return 0;
}
