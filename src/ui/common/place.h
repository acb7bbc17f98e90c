#pragma once
#include <QWidget>

// Puts a control at a fixed place of its form (left, top, width, height).
template <typename W>
W* place(W* widget, int left, int top, int width, int height)
{
    widget->setGeometry(left, top, width, height);
    return widget;
}
