/*
 * Paints two focus cues onto an item view's viewport after its own painting: a 2-pixel highlight
 * frame just inside the edge, then a dashed box around the current row.
 */
#include "ui/common/focusframe.h"

#include <QPainter>

void paintFocusFrame(QAbstractItemView* view)
{
    if (!view->hasFocus())
        return;
    QWidget* viewport = view->viewport();
    QPainter painter(viewport);
    const QColor colour = view->palette().color(QPalette::Active, QPalette::Highlight);
    painter.setPen(QPen(colour, 2));
    painter.setBrush(Qt::NoBrush);
    // Inset by 1 so the 2-pixel pen, centred on the edge, stays inside the viewport.
    painter.drawRect(QRectF(viewport->rect()).adjusted(1, 1, -1, -1));
    const QModelIndex current = view->currentIndex();
    if (!current.isValid())
        return;
    // The whole row in a list of columns.
    QRect item = view->visualRect(current);
    const int columns = view->model()->columnCount(current.parent());
    for (int column = 0; column < columns; ++column)
        item |= view->visualRect(current.siblingAtColumn(column));
    painter.setPen(QPen(colour, 1, Qt::DashLine));
    painter.drawRect(item.adjusted(1, 1, -2, -2));
}
