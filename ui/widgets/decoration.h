#pragma once

class QFrame;

namespace tintwell {

// Frames drawn for looks only. Qt reports a plain QFrame with the role
// "frame", which screen readers take for a window; these say what they are.
enum class Decoration {
    Rule,   // a line between parts: a separator
    Border, // a border around a window's contents: a filler, passed over
};

void markDecoration(QFrame* frame, Decoration kind);

} // namespace tintwell
