#pragma once

#include <string_view>

namespace tintwell {

// The script every served page loads from the server: it follows the event
// stream and applies each colour state to the open tab, without a reload.
std::string_view liveScript();

} // namespace tintwell
