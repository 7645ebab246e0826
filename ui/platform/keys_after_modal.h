#pragma once

class QWidget;

namespace tintwell {

// Gives the keys back to `window` once a modal window over it is gone; call
// it right after the modal window has been hidden.
//
// On X11, a click on `window` while the modal window was up can leave X's
// input focus on `window` while Qt, which passed the focus on to the modal
// window, still sends the keys to the modal one; X sends no new FocusIn for a
// window that has the focus already, so no key would reach `window` again.
// When X has the focus on `window`, this sends `window` a FocusIn of its own,
// which Qt takes only if by then it has not given `window` the focus itself.
// X's focus is never moved: a window manager that sees it pass through None
// (xfwm4) takes it for itself. Elsewhere there is nothing to do.
void giveKeysBackAfterModal(QWidget* window);

} // namespace tintwell
