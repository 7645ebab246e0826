#include "ui/widgets/decoration.h"

#include <QAccessibleWidget>
#include <QFrame>

namespace tintwell {
namespace {

constexpr char decorationProperty[] = "tintwellDecoration";

// Only asked when an assistive technology reads the window. QAccessible
// keeps the interface and deletes it with the frame.
QAccessibleInterface* accessibleDecoration(const QString& className, QObject* object)
{
    if (className != QLatin1String("QFrame") || !object->isWidgetType())
        return nullptr;
    const QVariant kind = object->property(decorationProperty);
    if (!kind.isValid())
        return nullptr;
    const bool rule = static_cast<Decoration>(kind.toInt()) == Decoration::Rule;
    return new QAccessibleWidget(static_cast<QWidget*>(object), rule ? QAccessible::Separator : QAccessible::Client);
}

} // namespace

void markDecoration(QFrame* frame, Decoration kind)
{
    static const bool factoryInstalled = (QAccessible::installFactory(accessibleDecoration), true);
    (void)factoryInstalled;
    frame->setProperty(decorationProperty, static_cast<int>(kind));
}

} // namespace tintwell
