#pragma once

class QWidget;

namespace tintwell {

// For use right after a modal window over `window` has been hidden. A click on
// `window` while the modal window was up can leave X's input focus on `window`
// while Qt, which passed the focus on to the modal window, still sends the
// keys to the modal one; X sends no new FocusIn for a window that has the
// focus already, so no key would reach `window` again. When X has the focus
// on `window`, this sends `window` a FocusIn of its own, which Qt takes only
// if by then it has not given `window` the focus itself. X's focus is never
// moved: a window manager that sees it pass through None (xfwm4) takes it
// for itself. Does nothing but on X11.
void renewX11FocusOn(QWidget* window);

} // namespace tintwell
