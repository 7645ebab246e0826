#pragma once

#include "core/undo_history.h"

#include <string>

namespace tintwell {

// What a step changed, for the Undo and Redo entries: "text color #008080 →
// #52B5B5", or a case box turned on or off.
std::string describeStep(const UndoStep& step);

} // namespace tintwell
