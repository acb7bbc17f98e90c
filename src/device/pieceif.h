#pragma once
// The device link as the program uses it: each operation opens the link, does
// its work and closes it again. Also owns the device error texts.
#include <QString>
#include <QStringList>

extern QStringList PceErrMsg;  // indices 0..7; a result above 1000 shows PceErrMsg[result - 1000]

// Sets PieceIniPath and fills PceErrMsg; touches no device.
void pceInit();
