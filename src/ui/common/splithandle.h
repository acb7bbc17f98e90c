#pragma once
// A divider between panes of a form, dragged with the mouse: it moves the
// form's split across (between columns) or down (between rows).
#include <QWidget>

#include <optional>

class FormLayout;

class SplitHandle : public QWidget {
    Q_OBJECT
public:
    // Qt::Horizontal: the panes lie side by side and the divider moves across.
    SplitHandle(Qt::Orientation orientation, FormLayout* form, QWidget* parent);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Orientation orientation_;
    FormLayout* form_;
    // Where the drag began, and the split then; no drag while pressAt_ is null.
    std::optional<QPointF> pressAt_;
    QPoint splitAtPress_;
};
