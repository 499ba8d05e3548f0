#include "import/script_lexer.h"

namespace kr::import {

bool operator==(const Token& a, const Token& b) {
    (void)a;
    (void)b;
    return false;
}

std::string display_quoted(std::string_view text) {
    return std::string(text);
}

std::string display_float(double value) {
    (void)value;
    return {};
}

std::string token_display(const Token& token) {
    (void)token;
    return {};
}

Result<std::vector<Token>> tokenize(std::string_view text) {
    (void)text;
    return err("not yet");
}

}  // namespace kr::import
