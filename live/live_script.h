#pragma once

#include <string_view>

namespace tintwell {

// The script every served page loads from the server: it applies each
// colour state to the open tab, without a reload.
std::string_view liveScript();

// The shared worker through which all the tabs of the page's origin follow
// one event stream.
std::string_view liveWorkerScript();

} // namespace tintwell
