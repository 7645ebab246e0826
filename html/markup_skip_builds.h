#pragma once

// The block reader's builds, one per instruction set, each compiled for its
// own set in its own source file; markup_skip.cpp calls only the one the
// processor runs.

#include "html/markup_skip.h"

#include <cstddef>
#include <string_view>

namespace tintwell {

MarkupSkip skipPlainMarkupSsse3(std::string_view html, std::size_t from);
MarkupSkip skipPlainMarkupAvx2(std::string_view html, std::size_t from);
MarkupSkip skipPlainMarkupAvx512(std::string_view html, std::size_t from);
std::size_t findBodyOrStyleTagSsse3(std::string_view html, std::size_t from);
std::size_t findBodyOrStyleTagAvx2(std::string_view html, std::size_t from);
std::size_t findBodyOrStyleTagAvx512(std::string_view html, std::size_t from);

} // namespace tintwell
