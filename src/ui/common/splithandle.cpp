/*
 * A draggable divider that turns mouse drags into FormLayout split offsets along one axis. The
 * press records the pointer and the current held split, each move adds the pointer's travel to
 * that split, and a left release ends the drag.
 */
#include "ui/common/splithandle.h"

#include "ui/common/formlayout.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

SplitHandle::SplitHandle(Qt::Orientation orientation, FormLayout* form, QWidget* parent)
    : QWidget(parent), orientation_(orientation), form_(form)
{
    setCursor(orientation == Qt::Horizontal ? Qt::SplitHCursor : Qt::SplitVCursor);
    setAccessibleName(orientation == Qt::Horizontal ? QStringLiteral("左右の区切り") : QStringLiteral("上下の区切り"));
}

void SplitHandle::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // Global coordinates, so the handle moving under the pointer as the form is laid out again
    // does not skew the distance.
    pressAt_ = event->globalPosition();
    // Starts from the held split, not the raw one, so a drag that begins past a limit does not
    // first have to cover the clamped-off part.
    splitAtPress_ = form_->heldSplit(parentWidget()->size());
}

void SplitHandle::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressAt_)
        return QWidget::mouseMoveEvent(event);
    const QPoint moved = (event->globalPosition() - *pressAt_).toPoint();
    QPoint split = splitAtPress_;
    if (orientation_ == Qt::Horizontal)
        split.setX(split.x() + moved.x());
    else
        split.setY(split.y() + moved.y());
    form_->setSplit(split);
    // Kept as the form can take it: a drag past the limit does not pile up.
    form_->setSplit(form_->heldSplit(parentWidget()->size()));
}

void SplitHandle::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        pressAt_.reset();
    QWidget::mouseReleaseEvent(event);
}

void SplitHandle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    if (orientation_ == Qt::Horizontal)
        option.state |= QStyle::State_Horizontal;
    style()->drawControl(QStyle::CE_Splitter, &option, &painter, this);
}
