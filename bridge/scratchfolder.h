#pragma once
// The bridge's own folder for the files the device library reads and writes:
// made private (mode 0700) under the system's temporary folder (TMPDIR), its
// files readable by this user alone, emptied after every request and removed
// when the bridge ends. The library is handed paths in it, never the user's.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <optional>

class ScratchFolder {
public:
    ScratchFolder();
    // Whether the folder could be made; the reason when not.
    bool isValid() const { return dir_.isValid(); }
    QString errorString() const { return dir_.errorString(); }
    QString path() const { return dir_.path(); }

    // A new file of the folder (mode 0600) holding content; its path, or
    // nullopt when it cannot be written (a full disk).
    std::optional<QString> put(const QString& name, const QByteArray& content);
    // Takes everything out of the folder, whatever the library left in it.
    void clear();
    // Removes the folder itself; what the bridge does last.
    void remove();

private:
    QTemporaryDir dir_;
};

// The bytes of a file the library wrote, when it is a plain file of at most
// limit bytes; nullopt for anything else (a link, a folder, a file too large).
std::optional<QByteArray> takeLibraryFile(const QString& path, qint64 limit);
