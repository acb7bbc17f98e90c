/*
 * Replaces the accessible interface Qt would build for a MainWindow widget with one whose children
 * are its own accessible children followed by each visible direct QMenu child, so shown pop-ups
 * appear in the window's subtree.
 */
#include "ui/app/windowaccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMenu>

namespace {

class WindowWithPopups : public QAccessibleWidget {
public:
    explicit WindowWithPopups(QWidget* window) : QAccessibleWidget(window, QAccessible::Window) {}

    int childCount() const override { return QAccessibleWidget::childCount() + int(popups().size()); }

    // Indices past the widget's own children count into the visible pop-ups: with 3 own children
    // and one menu shown, index 3 is the menu and index 4 gives null.
    QAccessibleInterface* child(int index) const override
    {
        const int own = QAccessibleWidget::childCount();
        if (index < own)
            return QAccessibleWidget::child(index);
        const QList<QMenu*> shown = popups();
        index -= own;
        return index < shown.size() ? QAccessible::queryAccessibleInterface(shown[index]) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (child) {
            const int at = int(popups().indexOf(qobject_cast<QMenu*>(child->object())));
            if (at >= 0)
                return QAccessibleWidget::childCount() + at;
        }
        return QAccessibleWidget::indexOfChild(child);
    }

private:
    QList<QMenu*> popups() const
    {
        QList<QMenu*> shown;
        for (QMenu* menu : widget()->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
            if (menu->isVisible())
                shown << menu;
        return shown;
    }
};

QAccessibleInterface* windowWithPopups(const QString& className, QObject* object)
{
    if (className == QLatin1String("MainWindow") && object && object->isWidgetType())
        return new WindowWithPopups(static_cast<QWidget*>(object));
    return nullptr;
}

}  // namespace

void exposeWindowPopups()
{
    // The static initializer runs once, so repeated calls install the factory only once.
    static const bool installed = [] {
        QAccessible::installFactory(windowWithPopups);
        return true;
    }();
    (void)installed;
}
