#pragma once
// Remembering where a window was: ten keys of an INI section.
#include <QMargins>
#include <QRect>
#include <QList>
#include <QString>

#include <optional>

#include <utility>

class QWidget;

// The window's placement in the terms the settings file keeps.
struct WindowPlacement {
    int flags = 0;
    int showCmd = 1;  // 1 normal, 2 minimised, 3 maximised
    int minX = -1, minY = -1;
    int maxX = -1, maxY = -1;
    // Outer rectangle in the normal state; right and bottom are exclusive.
    int left = 0, top = 0, right = 0, bottom = 0;
};

WindowPlacement windowPlacement(const QWidget* window);
// Moves the window and sets its state; a visible window is shown in that state.
void setWindowPlacement(QWidget* window, const WindowPlacement& placement);

// Whether the settings file took the placement; the caller tells the user.
// The other keys given are written with it, in the same write.
bool saveWindowPlacement(QWidget* window, const QString& file, const QString& section,
                         const QList<std::pair<QString, QString>>& others = {});
// Keys that are missing or not a 32-bit whole number leave their field as it is;
// with none saved the window stays where the window manager puts it. A window
// that would not lie wholly on the screens there are now is moved onto one;
// what the file keeps changes only when the window is next saved.
void restoreWindowPlacement(QWidget* window, const QString& file, const QString& section);

// A kept frame on the screens as they are now (available areas, the primary
// first): one off every screen comes to the primary's top left; one partly off
// the screens (kept on a larger or another monitor) moves the least it must to
// lie wholly on the screen that holds most of it; one larger than that screen
// (another scale, a smaller monitor) shrinks to it as well. One lying wholly
// on the screens, across two of them too, stays as kept.
QRect fitFrame(const QRect& frame, const QList<QRect>& areas);

// The window's frame in the normal state follows it from now on, for a save
// while it is maximised or minimised: the frame around it then differs.
void trackNormalFrame(QWidget* window);
// The normal frame a placement keeps: the one around the client area in the
// normal state; while maximised or minimised, the last one seen in the normal
// state (or as restored), else the client area with the frame it has now.
QRect keptNormalFrame(bool normalState, const QRect& client, const QMargins& margins,
                      const std::optional<QRect>& lastNormal);

// The frame and client arithmetic: the client area inside a frame with these
// margins, the frame around a client area, and the normal frame a placement keeps.
QRect clientRectWithin(const QRect& frame, const QMargins& margins);
QRect frameRectAround(const QRect& client, const QMargins& margins);
QRect normalFrameRect(const WindowPlacement& placement);
// Gives the window this frame, its size kept within the window's least and most.
void applyFrame(QWidget* window, const QRect& frame, const QMargins& margins);
