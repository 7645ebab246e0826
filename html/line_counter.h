#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace tintwell {

// Lines of a text from 1. Offsets asked in order are counted once; one
// behind the last is counted again from the start.
class LineCounter {
public:
    explicit LineCounter(std::string_view text) : text_(text) {}
    std::size_t lineOf(std::size_t offset)
    {
        offset = std::min(offset, text_.size());
        if (offset < at_) {
            at_ = 0;
            line_ = 1;
        }
        for (; at_ < offset; ++at_) {
            const char c = text_[at_];
            if (c == '\n' || (c == '\r' && !(at_ + 1 < text_.size() && text_[at_ + 1] == '\n')))
                ++line_;
        }
        return line_;
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
    std::size_t line_ = 1;
};

} // namespace tintwell
