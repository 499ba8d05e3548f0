#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace kr::content {

// A text of the data notation made line by line, as our generated files are
// written: two spaces of indentation a level, CR LF line ends.
class TextLines {
public:
    void line(int indent, std::string_view s) {
        out_.append(std::size_t(indent) * 2, ' ');
        out_ += s;
        out_ += "\r\n";
    }
    // A run of fixed lines at one indent.
    void lines(int indent, std::initializer_list<const char*> texts) {
        for (const char* s : texts) {
            line(indent, s);
        }
    }
    const std::string& str() const { return out_; }

private:
    std::string out_;
};

}  // namespace kr::content
