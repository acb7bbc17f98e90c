#pragma once
#include <QStyle>
#include <QWidget>

// Puts a control at a fixed place of its form (left, top, width, height).
template <typename W>
W* place(W* widget, int left, int top, int width, int height)
{
    widget->setGeometry(left, top, width, height);
    return widget;
}

// What a window's title bar keeps beside its title: the icon and the buttons,
// each about as wide as the bar is high.
inline int titleBarReserve(const QWidget* window)
{
    return 3 * window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
}
