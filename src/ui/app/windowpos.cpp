#include "ui/app/windowpos.h"

#include "common/ini.h"

#include <algorithm>

#include <QGuiApplication>
#include <QMargins>
#include <QRegion>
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

constexpr const char* kNormalFrameProperty = "mokurenNormalFrame";
constexpr const char* kNormalTrackerName = "mokurenNormalTracker";

// Keeps the window's frame while it is in the normal state and framed.
class NormalFrameTracker : public QObject {
public:
    explicit NormalFrameTracker(QWidget* window) : QObject(window), window_(window)
    {
        setObjectName(QString::fromLatin1(kNormalTrackerName));
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
            remember();
        return false;
    }

private:
    void remember()
    {
        if (!window_->isVisible() || window_->windowState() != Qt::WindowNoState || frameMargins(window_).isNull())
            return;
        // A maximised frame told before the state that goes with it is not the normal one.
        const QRect frame = window_->frameGeometry();
        if (const QScreen* screen = window_->screen(); screen && frame.contains(screen->availableGeometry()))
            return;
        window_->setProperty(kNormalFrameProperty, frame);
    }

    QWidget* window_;
};

}  // namespace

void trackNormalFrame(QWidget* window)
{
    if (!window->findChild<QObject*>(QString::fromLatin1(kNormalTrackerName), Qt::FindDirectChildrenOnly))
        new NormalFrameTracker(window);
}

QRect keptNormalFrame(bool normalState, const QRect& client, const QMargins& margins,
                      const std::optional<QRect>& lastNormal)
{
    if (!normalState && lastNormal)
        return *lastNormal;
    return frameRectAround(client, margins);
}

QRect fitFrame(const QRect& frame, const QList<QRect>& areas)
{
    if (areas.isEmpty())
        return frame;
    // The screen that holds most of it, or the primary when none holds enough to take hold of.
    constexpr int kGrip = 32;  // this much of the window on a screen lets the user take hold of it
    QRect area = areas.front();
    qint64 most = 0;
    bool reachable = false;
    for (const QRect& candidate : areas) {
        const QRect shared = frame & candidate;
        const qint64 size = qint64(shared.width()) * shared.height();
        reachable |= shared.width() >= kGrip && shared.height() >= kGrip;
        if (size > most) {
            most = size;
            area = candidate;
        }
    }
    QRect fitted = frame;
    if (!reachable) {
        area = areas.front();
        fitted.moveTopLeft(area.topLeft());
    }
    // Wholly on the screens: where the user put it, across two of them as well.
    QRegion screens;
    for (const QRect& candidate : areas)
        screens += candidate;
    if (fitted.width() <= area.width() && fitted.height() <= area.height() &&
        QRegion(fitted).subtracted(screens).isEmpty())
        return fitted;
    fitted.setSize(fitted.size().boundedTo(area.size()));
    fitted.moveLeft(std::clamp(fitted.left(), area.left(), area.left() + area.width() - fitted.width()));
    fitted.moveTop(std::clamp(fitted.top(), area.top(), area.top() + area.height() - fitted.height()));
    return fitted;
}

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
    const bool normalState = !(state & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    const QRect client = normalState || state & Qt::WindowMinimized ? window->geometry() : window->normalGeometry();
    const QVariant last = window->property(kNormalFrameProperty);
    const QRect normal = keptNormalFrame(normalState, client, frameMargins(window),
                                         last.isValid() ? std::optional<QRect>(last.toRect()) : std::nullopt);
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
    // Until it is seen in the normal state, this is the frame it keeps.
    window->setProperty(kNormalFrameProperty, frame);
    trackNormalFrame(window);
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
    // On the screens as they are now.
    QList<QRect> areas;
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        areas << primary->availableGeometry();
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            areas << screen->availableGeometry();
    // At the size it will have: never below the window's least.
    QRect frame = normalFrameRect(p);
    const QSize least = frameRectAround(QRect(QPoint(), window->minimumSize()), frameMargins(window)).size();
    frame.setSize(frame.size().expandedTo(least));
    const QRect fitted = fitFrame(frame, areas);
    p.left = fitted.left();
    p.top = fitted.top();
    p.right = fitted.left() + fitted.width();
    p.bottom = fitted.top() + fitted.height();
    setWindowPlacement(window, p);
}
