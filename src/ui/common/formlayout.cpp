/*
 * Lays out child controls by arithmetic, not by size hints. Each control's drawn rectangle is
 * shifted and grown by fixed shares of the room the form has gained over its drawn size. It is
 * then moved by the user's divider offset times its Follow counts. The offset is clamped on every
 * layout so that no following control shrinks below its minimum size, and setSplit lays the form
 * out again at once.
 */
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
    // The layout owns every item still in its list, including those added through addItem.
    for (const Entry& e : entries_)
        delete e.item;
}

void FormLayout::addPlaced(QWidget* widget, const QRect& drawn, Growth growth, Follow follow)
{
    addChildWidget(widget);
    widget->setGeometry(drawn);  // as drawn until the form is laid out
    entries_.append({new QWidgetItem(widget), drawn, growth, follow});
    invalidate();
}

void FormLayout::addItem(QLayoutItem* item)
{
    // Something added without a place sits at the form's top left, as drawn.
    entries_.append({item, QRect(QPoint(0, 0), item->sizeHint()), {}, {}});
}

QLayoutItem* FormLayout::itemAt(int index) const
{
    return index >= 0 && index < entries_.size() ? entries_[index].item : nullptr;
}

QLayoutItem* FormLayout::takeAt(int index)
{
    if (index < 0 || index >= entries_.size())
        return nullptr;
    // The item leaves the list, so this layout no longer deletes it.
    return entries_.takeAt(index).item;
}

QRect FormLayout::placeFor(const QRect& drawn, Growth g, QSize formSize) const
{
    // Room gained, negative for a panel smaller than drawn: a form drawn 400 wide and shown 500
    // wide, with a width share of 0.5, grows a control by 50.
    const int dx = formSize.width() - drawn_.width();
    const int dy = formSize.height() - drawn_.height();
    auto share = [](qreal part, int room) { return int(std::lround(part * room)); };
    return QRect(drawn.x() + share(g.x, dx), drawn.y() + share(g.y, dy), drawn.width() + share(g.width, dx),
                 drawn.height() + share(g.height, dy));
}

void FormLayout::setSplit(QPoint offset)
{
    split_ = offset;
    invalidate();
    if (QWidget* form = parentWidget())
        setGeometry(form->rect());
}

QPoint FormLayout::heldSplit(QSize formSize) const
{
    // Each following control bounds the offset by the room it has above its least size.
    constexpr int kFar = 1'000'000;
    int loX = -kFar, hiX = kFar, loY = -kFar, hiY = kFar;
    auto bound = [](int size, int least, int times, int& lo, int& hi) {
        // Room a control can give up. At 120 wide with a least width of 80, that is 40, so a
        // control that grows with the offset bounds it below at -40, and one that shrinks with it
        // bounds it above at 40.
        const int spare = std::max(0, size - least);
        if (times > 0)
            lo = std::max(lo, -spare);
        else if (times < 0)
            hi = std::min(hi, spare);
    };
    for (const Entry& e : entries_) {
        const QRect at = placeFor(e.drawn, e.growth, formSize);
        const QWidget* w = e.item->widget();
        const QSize least = w ? w->minimumSize() : QSize();
        bound(at.width(), least.width(), e.follow.width, loX, hiX);
        bound(at.height(), least.height(), e.follow.height, loY, hiY);
    }
    return {std::clamp(split_.x(), loX, hiX), std::clamp(split_.y(), loY, hiY)};
}

void FormLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const QPoint s = heldSplit(rect.size());
    for (const Entry& e : entries_) {
        const Follow& f = e.follow;
        const QRect at = placeFor(e.drawn, e.growth, rect.size())
                             .adjusted(f.x * s.x(), f.y * s.y(), (f.x + f.width) * s.x(), (f.y + f.height) * s.y())
                             .translated(rect.topLeft());
        // Exactly where drawn: a control's own size hints do not move it.
        if (QWidget* w = e.item->widget())
            w->setGeometry(at);
        else
            e.item->setGeometry(at);
    }
}
