#pragma once
// The device link as the program uses it: each operation opens the link, does
// its work and closes it again. Also owns the device error texts and the
// device state as last read.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct PceVersion {
    quint8 BiosMajor = 0;
    quint8 BiosMinor = 0;
    qint16 BiosNo = 0;  // BiosMajor x 100 + BiosMinor
};

struct PceDirInfo {
    qint16 Count = 0;
    qint16 FreeSectors = 0;
    qint32 FreeBytes = 0;
};

struct PceFile {
    QString PfName;
    qint32 PfSize = 0;
};

extern QStringList PceErrMsg;  // indices 0..7; a result above 1000 shows PceErrMsg[result - 1000]
extern PceVersion PceVer;
extern PceDirInfo DirInfo;
extern QList<PceFile> PceFiles;

// Sets PieceIniPath and fills PceErrMsg; touches no device.
void pceInit();
int pceGetVer(PceVersion& version);
int pceDir(PceDirInfo& info);
// Copies a device file into the folder under the same name. A name that would
// leave the folder ("..", a separator) is refused with a failure.
int pceRead(const QString& deviceName, const QString& folder);
// Sends a PC file under its file name in lower case.
int pceWrite(const QString& pcPath);
int pceDelete(const QString& deviceName);
// Loads a device program image and starts it.
int pceExec(const QString& pcPath);

// The text shown for a device result above 1000 (empty for unknown ones).
QString PceErrorText(int result);

// The listing text read into info and files.
void ParseListing(const QByteArray& text, PceDirInfo& info, QList<PceFile>& files);
// Blanks skipped, then the leading decimal digits; 0 when there are none.
qint64 NumericValue(QByteArrayView text);
