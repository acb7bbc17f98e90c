#include "ui/app/windowpos.h"

#include "common/ini.h"

#include <algorithm>

#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QVariant>
#include <QWidget>
#include <QEvent>
#include <QTimer>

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

// Some window managers put the client area where the frame was asked for when
// the window is shown (the frame is not known before); once the frame is
// known the window is put where its frame belongs, at the frame's size. A
// window that comes back maximised or minimised gets its frame when it is
// first restored to its normal state.
constexpr const char* kFrameKeeperName = "mokurenFrameKeeper";
class FrameKeeper : public QObject {
public:
    FrameKeeper(QWidget* window, const QRect& frame) : QObject(window), window_(window), wanted_(frame)
    {
        setObjectName(QString::fromLatin1(kFrameKeeperName));
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            QTimer::singleShot(kGiveUpMs, this, [this] {
                if (window_->windowState() == Qt::WindowNoState)
                    deleteLater();  // a window without a frame
            });
        if (event->type() == QEvent::Show || event->type() == QEvent::Move)
            QTimer::singleShot(0, this, [this] { check(); });
        // Leaving a maximised state, the window manager gives back the frame a moment later.
        if (event->type() == QEvent::WindowStateChange)
            QTimer::singleShot(kReframeMs, this, [this] { check(); });
        return false;
    }

private:
    static constexpr int kGiveUpMs = 3000;
    static constexpr int kReframeMs = 250;
    void check()
    {
        if (!window_->isVisible() || window_->windowState() != Qt::WindowNoState)
            return;
        const QMargins margins = frameMargins(window_);
        if (margins.isNull())
            return;  // not framed yet
        window_->removeEventFilter(this);
        applyFrame(window_, wanted_, margins);
        deleteLater();
    }

    QWidget* window_;
    QRect wanted_;
};

}  // namespace

QRect clientRectWithin(const QRect& frame, const QMargins& margins) { return frame.marginsRemoved(margins); }

QRect frameRectAround(const QRect& client, const QMargins& margins) { return client.marginsAdded(margins); }

QRect normalFrameRect(const WindowPlacement& p)
{
    return QRect(QPoint(p.left, p.top), QSize(p.right - p.left, p.bottom - p.top));
}

void applyFrame(QWidget* window, const QRect& frame, const QMargins& margins)
{
    // Never smaller or larger than the window may be, whatever the file says.
    const QSize client = clientRectWithin(frame, margins).size().expandedTo(window->minimumSize()).boundedTo(
        window->maximumSize());
    window->resize(client);
    window->move(frame.topLeft());
}

WindowPlacement windowPlacement(const QWidget* window)
{
    WindowPlacement p;
    p.flags = keptValue(window, 0, 0);
    p.minX = keptValue(window, 1, -1);
    p.minY = keptValue(window, 2, -1);
    p.maxX = keptValue(window, 3, -1);
    p.maxY = keptValue(window, 4, -1);
    Qt::WindowStates state = window->windowState();
    p.showCmd = state & Qt::WindowMinimized ? 2 : state & (Qt::WindowMaximized | Qt::WindowFullScreen) ? 3 : 1;
    const QRect client =
        state & (Qt::WindowMaximized | Qt::WindowFullScreen) ? window->normalGeometry() : window->geometry();
    const QRect normal = frameRectAround(client, frameMargins(window));
    p.left = normal.left();
    p.top = normal.top();
    p.right = normal.left() + normal.width();
    p.bottom = normal.top() + normal.height();
    return p;
}

void setWindowPlacement(QWidget* window, const WindowPlacement& p)
{
    const int kept[] = {p.flags, p.minX, p.minY, p.maxX, p.maxY};
    for (int i = 0; i < 5; ++i)
        window->setProperty(kKeptProperty[i], kept[i]);

    // The values come from a file and may be anything: they were clamped far
    // from the integer limits when read.
    const QRect frame = normalFrameRect(p);
    applyFrame(window, frame, frameMargins(window));
    if (!window->isVisible() && window->isWindow()) {
        delete window->findChild<QObject*>(QString::fromLatin1(kFrameKeeperName), Qt::FindDirectChildrenOnly);
        new FrameKeeper(window, frame);
    }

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

bool saveWindowPlacement(QWidget* window, const QString& file, const QString& section,
                         const QList<std::pair<QString, QString>>& others)
{
    WindowPlacement p = windowPlacement(window);
    IniEdit edit(file);
    for (const Field& f : kFields)
        edit.set(section, QString::fromLatin1(f.key), QString::number(p.*f.member));
    for (const auto& [key, value] : others)
        edit.set(section, key, value);
    return edit.commit();
}

void restoreWindowPlacement(QWidget* window, const QString& file, const QString& section)
{
    // Beyond any desktop; also keeps Qt's rectangle arithmetic far from the integer limits.
    constexpr int kFar = 1'000'000;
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
    const QRect frame(QPoint(p.left, p.top), QPoint(p.right - 1, p.bottom - 1));
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect shared = frame & screen->availableGeometry();
        if (shared.width() >= kGrip && shared.height() >= kGrip)
            return true;
    }
    return false;
}
