#pragma once

#include <Qt>

class QDrag;
class QWidget;

namespace tintwell {

// Runs `drag` out of `window` as QDrag::exec does, with one difference: the
// release that ends it chooses no entry of a menu opened meanwhile. Qt holds
// that release back until the input queued behind it has been handled; should
// that input have opened a menu, the release would reach the menu and choose
// the entry under the drop point, such as Exit.
Qt::DropAction dragWithoutLateRelease(QDrag* drag, QWidget* window, Qt::DropActions actions);

} // namespace tintwell
