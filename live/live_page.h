#pragma once

#include <string>
#include <string_view>

namespace tintwell {

// The page as served: `html` with `tag` (the live script's element) put
// before "</head>", else just after the "<head ...>" tag, else just after a
// leading "<!DOCTYPE ...>" (so that the page keeps its standards mode), else
// at the very start (after a byte order mark). Tag names are matched in any
// case. Nothing else of the page changes.
std::string withLiveScript(std::string_view html, std::string_view tag);

} // namespace tintwell
