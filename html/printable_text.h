#pragma once

#include <string>
#include <string_view>

namespace tintwell {

// A text fit to show in a note: controls as blanks, broken UTF-8 as U+FFFD,
// long runs of blanks as one, and cut after about 60 characters.
std::string printable(std::string_view text);

} // namespace tintwell
