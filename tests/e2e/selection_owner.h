#pragma once

#include <string>

namespace tintwell::e2e {

// Whether some client owns the named selection on the display. Kept apart
// from the tests because Xlib's macros clash with GoogleTest's names.
bool selectionOwned(const std::string& display, const char* selection);

} // namespace tintwell::e2e
