#pragma once
// A form drawn at one size: at that size every control sits at its drawn place;
// room the form gains beyond it goes to the controls in the shares given, so a
// window opens as drawn and its lists grow with it. Never smaller than drawn.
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

class FormLayout : public QLayout {
public:
    FormLayout(QWidget* form, QSize drawn);
    ~FormLayout() override;

    template <typename W>
    W* place(W* widget, const QRect& drawn, Growth growth = {})
    {
        addPlaced(widget, drawn, growth);
        return widget;
    }
    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return int(entries_.size()); }
    QSize sizeHint() const override { return drawn_; }
    QSize minimumSize() const override { return drawn_; }
    void setGeometry(const QRect& rect) override;

private:
    struct Entry {
        QLayoutItem* item;
        QRect drawn;
        Growth growth;
    };
    void addPlaced(QWidget* widget, const QRect& drawn, Growth growth);
    // Where the control goes in a form of this size.
    QRect placeFor(const QRect& drawn, Growth growth, QSize formSize) const;

    QSize drawn_;
    QList<Entry> entries_;
};
