#pragma once

class QWidget;

namespace tintwell {

// For use right after a modal window over `window` has been hidden. A click on
// `window` while the modal window was up can leave X's input focus on `window`
// while Qt, which passed the focus on to the modal window, still sends the
// keys to the modal one; X sends no new FocusIn for a window that has the
// focus already, so no key would reach `window` again. Moving the focus off
// and back makes X tell Qt. Does nothing but on X11, and when the focus is
// anywhere else.
void renewX11FocusOn(QWidget* window);

} // namespace tintwell
