#pragma once

#include <Qt>

namespace tintwell {

// The mouse buttons held now, as the window system knows them. Qt's own
// record can keep a button down whose release it never saw; on X11 this asks
// the server. Elsewhere it is Qt's record.
Qt::MouseButtons pointerButtonsNow();

} // namespace tintwell
