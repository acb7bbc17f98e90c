#include "ui/common/formlayout.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

FormLayout::FormLayout(QWidget* form, QSize drawn) : QLayout(form), drawn_(drawn)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

FormLayout::~FormLayout()
{
    for (const Entry& e : entries_)
        delete e.item;
}

void FormLayout::addPlaced(QWidget* widget, const QRect& drawn, Growth growth)
{
    addChildWidget(widget);
    widget->setGeometry(drawn);  // as drawn until the form is laid out
    entries_.append({new QWidgetItem(widget), drawn, growth});
    invalidate();
}

void FormLayout::addItem(QLayoutItem* item)
{
    // Something added without a place sits at the form's top left, as drawn.
    entries_.append({item, QRect(QPoint(0, 0), item->sizeHint()), {}});
}

QLayoutItem* FormLayout::itemAt(int index) const
{
    return index >= 0 && index < entries_.size() ? entries_[index].item : nullptr;
}

QLayoutItem* FormLayout::takeAt(int index)
{
    if (index < 0 || index >= entries_.size())
        return nullptr;
    return entries_.takeAt(index).item;
}

QRect FormLayout::placeFor(const QRect& drawn, Growth g, QSize formSize) const
{
    const int dx = std::max(0, formSize.width() - drawn_.width());
    const int dy = std::max(0, formSize.height() - drawn_.height());
    auto share = [](qreal part, int room) { return int(std::lround(part * room)); };
    return QRect(drawn.x() + share(g.x, dx), drawn.y() + share(g.y, dy), drawn.width() + share(g.width, dx),
                 drawn.height() + share(g.height, dy));
}

void FormLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    for (const Entry& e : entries_) {
        const QRect at = placeFor(e.drawn, e.growth, rect.size()).translated(rect.topLeft());
        // Exactly where drawn: a control's own size hints do not move it.
        if (QWidget* w = e.item->widget())
            w->setGeometry(at);
        else
            e.item->setGeometry(at);
    }
}
