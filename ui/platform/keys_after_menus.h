#pragma once

class QApplication;

namespace tintwell {

// Keeps the keys reaching the window that has the keyboard focus after a
// menu. Qt ignores a focus change that arrives while a menu is open. Under a
// burst of queued input a closed menu's activation can come late and the main
// window's return while the next menu is open; Qt's active window then stays
// the closed menu. Shortcuts and the focus widget go by the active window, so
// no key would do anything until the focus left the window and came back.
// Installed once, for every window of `app`; a second call does nothing.
void keepKeysReachingWindowsAfterMenus(QApplication& app);

} // namespace tintwell
