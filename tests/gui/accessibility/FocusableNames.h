#pragma once

// Walks a window's accessibility tree as assistive technology does and lists every
// control that takes the keyboard focus but would be announced without a name. A
// combo box counts as named only by a label (its buddy): on Linux its name is its
// current value. Item views and combo boxes are controls; their rows, cells and popup
// lists are not walked.

#include <QAccessible>
#include <QAccessibleInterface>
#include <QStringList>
#include <QWidget>

namespace FocusableNames {

inline QString Describe(QAccessibleInterface* iface)
{
    const QObject* object = iface->object();
    return QStringLiteral("%1 (role 0x%2)")
        .arg(object ? object->objectName() + u' ' + QString::fromLatin1(object->metaObject()->className())
                    : QStringLiteral("?"))
        .arg(int(iface->role()), 0, 16);
}

inline bool Named(QAccessibleInterface* iface)
{
    if (iface->role() == QAccessible::ComboBox) {
        for (const auto& [other, relation] : iface->relations(QAccessible::Label)) {
            if (other && !other->text(QAccessible::Name).remove(u'&').trimmed().isEmpty())
                return true;
        }
        return false;
    }
    return !iface->text(QAccessible::Name).trimmed().isEmpty();
}

inline void Walk(QAccessibleInterface* iface, QStringList& unnamed, int depth = 0)
{
    if (!iface || depth > 60)
        return;
    if (iface->state().focusable && !Named(iface))
        unnamed << Describe(iface);
    // A combo box's popup list is the combo box's own.
    switch (iface->role()) {
    case QAccessible::ComboBox:
    case QAccessible::Table:
    case QAccessible::Tree:
    case QAccessible::List:
    case QAccessible::MenuBar:
        return;
    default:
        break;
    }
    for (int i = 0; i < iface->childCount(); ++i)
        Walk(iface->child(i), unnamed, depth + 1);
}

// The focusable controls of window without a name, and the window itself when it has none.
inline QStringList Unnamed(QWidget* window)
{
    QStringList unnamed;
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(window);
    if (!root)
        return {QStringLiteral("no accessible interface for ") + window->objectName()};
    if (root->text(QAccessible::Name).trimmed().isEmpty())
        unnamed << QStringLiteral("the window ") + Describe(root);
    Walk(root, unnamed);
    return unnamed;
}

} // namespace FocusableNames
