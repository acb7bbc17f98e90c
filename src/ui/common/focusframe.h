#pragma once
// A list's keyboard focus made plain: while the list has it, a frame in the
// selection colour just inside its edge, and a dashed one around the item
// the focus rests on.
#include <QAbstractItemView>

// Paints the frames on the view's viewport; from the view's paint event, last.
void paintFocusFrame(QAbstractItemView* view);

// A view that paints its focus frames.
template <typename View>
class FocusFramed : public View {
public:
    using View::View;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        View::paintEvent(event);
        paintFocusFrame(this);
    }
    void focusInEvent(QFocusEvent* event) override
    {
        View::focusInEvent(event);
        this->viewport()->update();
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        View::focusOutEvent(event);
        this->viewport()->update();
    }
};
