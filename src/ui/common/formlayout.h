#pragma once
// A form drawn at one size: at that size every control sits at its drawn place;
// room the form gains beyond it goes to the controls in the shares given, so a
// window opens as drawn and its lists grow with it. A window is never smaller
// than drawn; a panel inside one may be, and its controls give up room in the
// same shares. Dividers the user drags move the controls that follow them.
#include <QLayout>
#include <QList>
#include <QRect>

// Shares of the room gained (0 to 1): how far a control moves right and down,
// and how much wider and taller it grows.
struct Growth {
    qreal x = 0;
    qreal y = 0;
    qreal width = 0;
    qreal height = 0;
};

// How a control follows the dividers the user drags: how many times (-1, 0 or
// 1) the dividers' offset across and down it moves and grows.
struct Follow {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class FormLayout : public QLayout {
public:
    FormLayout(QWidget* form, QSize drawn);
    ~FormLayout() override;

    template <typename W>
    W* place(W* widget, const QRect& drawn, Growth growth = {}, Follow follow = {})
    {
        addPlaced(widget, drawn, growth, follow);
        return widget;
    }
    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return int(entries_.size()); }
    QSize sizeHint() const override { return drawn_; }
    QSize minimumSize() const override { return drawn_; }
    void setGeometry(const QRect& rect) override;

    // How far the user has moved the dividers from where the grown form puts
    // them, in pixels. Held, as the form is laid out, within what leaves every
    // control that follows them at its least size.
    void setSplit(QPoint offset);
    QPoint split() const { return split_; }
    // The offset as the form at this size can take it.
    QPoint heldSplit(QSize formSize) const;

private:
    struct Entry {
        QLayoutItem* item;
        QRect drawn;
        Growth growth;
        Follow follow;
    };
    void addPlaced(QWidget* widget, const QRect& drawn, Growth growth, Follow follow);
    // Where the control goes in a form of this size.
    QRect placeFor(const QRect& drawn, Growth growth, QSize formSize) const;

    QSize drawn_;
    QList<Entry> entries_;
    QPoint split_;
};
