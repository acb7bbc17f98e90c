/*
 * Saves and restores a top-level window's position, size and state as ten integer keys in one INI
 * section. windowPlacement reads the widget into a WindowPlacement: the outer frame rectangle of
 * its normal geometry, a state number, and five values kept on the widget as dynamic properties.
 * setWindowPlacement applies such a struct back. saveWindowPlacement writes it through IniEdit.
 * restoreWindowPlacement overlays the stored keys on the current placement, applies the result,
 * and moves the window to the primary screen's corner when too little of it lands on any screen.
 */
#include "app/windowpos.h"

#include "common/ini.h"

#include <algorithm>

#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QVariant>
#include <QWidget>

namespace {

// Written in this order.
struct Field {
    const char* key;
    int WindowPlacement::*member;
};
constexpr Field kFields[] = {
    {"FLAGS", &WindowPlacement::flags}, {"MAXPX", &WindowPlacement::maxX}, {"MAXPY", &WindowPlacement::maxY},
    {"MINPX", &WindowPlacement::minX},  {"MINPY", &WindowPlacement::minY}, {"NPB", &WindowPlacement::bottom},
    {"NPL", &WindowPlacement::left},    {"NPR", &WindowPlacement::right},  {"NPT", &WindowPlacement::top},
    {"SHOWCMD", &WindowPlacement::showCmd},
};

// Values the platform has no use for here are kept on the window, to be written back as read.
constexpr const char* kKeptProperty[] = {"mokurenPlacementFlags", "mokurenMinX", "mokurenMinY", "mokurenMaxX",
                                         "mokurenMaxY"};

// Returns a value setWindowPlacement stored on the widget; until then the property is unset and
// the fallback is used (0 for flags, -1 for each point).
int keptValue(const QWidget* w, int index, int fallback)
{
    QVariant v = w->property(kKeptProperty[index]);
    return v.isValid() ? v.toInt() : fallback;
}

QMargins frameMargins(const QWidget* w)
{
    QRect frame = w->frameGeometry();
    QRect inner = w->geometry();
    return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom()};
}

}  // namespace

WindowPlacement windowPlacement(const QWidget* window)
{
    WindowPlacement p;
    p.flags = keptValue(window, 0, 0);
    p.minX = keptValue(window, 1, -1);
    p.minY = keptValue(window, 2, -1);
    p.maxX = keptValue(window, 3, -1);
    p.maxY = keptValue(window, 4, -1);
    Qt::WindowStates state = window->windowState();
    // Minimized wins over maximized; setWindowPlacement maps these same numbers back, 2 to
    // minimized and 3 to maximized.
    p.showCmd = state & Qt::WindowMinimized ? 2 : state & (Qt::WindowMaximized | Qt::WindowFullScreen) ? 3 : 1;
    // A maximized window's geometry() is the maximized rectangle, so the normal one is taken
    // instead; the frame margins then make it the outer rectangle.
    QRect normal = state & (Qt::WindowMaximized | Qt::WindowFullScreen) ? window->normalGeometry() : window->geometry();
    normal = normal.marginsAdded(frameMargins(window));
    p.left = normal.left();
    p.top = normal.top();
    // Right and bottom are exclusive: left 100 with width 800 stores right 900.
    p.right = normal.left() + normal.width();
    p.bottom = normal.top() + normal.height();
    return p;
}

void setWindowPlacement(QWidget* window, const WindowPlacement& p)
{
    const int kept[] = {p.flags, p.minX, p.minY, p.maxX, p.maxY};
    for (int i = 0; i < 5; ++i)
        window->setProperty(kKeptProperty[i], kept[i]);

    QMargins m = frameMargins(window);
    // Wide arithmetic: the values come from a file and may be anything.
    const qint64 innerWidth = qint64(p.right) - p.left - m.left() - m.right();
    const qint64 innerHeight = qint64(p.bottom) - p.top - m.top() - m.bottom();
    // Resizes only to a positive size within Qt's limit, and never a fixed-size window. For
    // example, left 100 and right 50 gives a negative width, so the current size stays.
    if (innerWidth > 0 && innerHeight > 0 && innerWidth <= QWIDGETSIZE_MAX && innerHeight <= QWIDGETSIZE_MAX &&
        window->minimumSize() != window->maximumSize())
        window->resize(int(innerWidth), int(innerHeight));
    window->move(p.left, p.top);

    // Only the minimized and maximized bits are replaced. Full screen and other bits stay, and
    // showCmd 1 or any unknown number leaves the window normal.
    Qt::WindowStates state = window->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    switch (p.showCmd) {
    case 2:
    case 6:
    case 7: state |= Qt::WindowMinimized; break;
    case 3: state |= Qt::WindowMaximized; break;
    default: break;
    }
    window->setWindowState(state);
    if (window->isVisible())
        window->setVisible(true);
}

bool saveWindowPlacement(QWidget* window, const QString& file, const QString& section)
{
    WindowPlacement p = windowPlacement(window);
    IniEdit edit(file);
    for (const Field& f : kFields)
        edit.set(section, QString::fromLatin1(f.key), QString::number(p.*f.member));
    return edit.commit();
}

void restoreWindowPlacement(QWidget* window, const QString& file, const QString& section)
{
    // Beyond any desktop; also keeps Qt's rectangle arithmetic far from the integer limits.
    constexpr int kFar = 1'000'000;
    // Starting from the current placement lets a key that is missing or not a number keep the
    // window's own value.
    WindowPlacement p = windowPlacement(window);
    bool saved = false;
    for (const Field& f : kFields) {
        QString text = readIni(section, QString::fromLatin1(f.key), QString(), file);
        bool ok = false;
        int value = text.trimmed().toInt(&ok, 10);
        if (ok) {
            p.*f.member = std::clamp(value, -kFar, kFar);
            saved = true;
        }
    }
    // Nothing saved yet: the window manager places the window.
    if (!saved)
        return;
    setWindowPlacement(window, p);
    if (!isReachable(windowPlacement(window))) {
        const QScreen* primary = QGuiApplication::primaryScreen();
        if (primary)
            window->move(primary->availableGeometry().topLeft());
    }
}

bool isReachable(const WindowPlacement& p)
{
    constexpr int kGrip = 32;  // this much of the window on a screen lets the user take hold of it
    // QRect's two-corner form takes inclusive corners, hence the -1 on the exclusive right and
    // bottom.
    const QRect frame(QPoint(p.left, p.top), QPoint(p.right - 1, p.bottom - 1));
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect shared = frame & screen->availableGeometry();
        // The 32-pixel grip must fit on one screen alone: a window showing 20 pixels on each of
        // two screens counts as unreachable.
        if (shared.width() >= kGrip && shared.height() >= kGrip)
            return true;
    }
    return false;
}
