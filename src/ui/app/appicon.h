#pragma once
// The program's own icon, painted rather than shipped as a picture so the
// window and the installed theme icons are the same drawing at every size.
#include <QIcon>
#include <QImage>

// A small handheld with a magnolia bud on its screen, size x size, transparent around.
QImage paintAppIcon(int size);
// The drawing at the sizes a desktop asks for.
QIcon appIcon();
