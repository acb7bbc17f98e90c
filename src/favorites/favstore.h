#pragma once
// Favourites kept in the settings file: [Favorite] lists the names, and each
// favourite's own section lists its apps' install files, keys 1..N.
#include <QString>
#include <QStringList>

QStringList GetFavList();
QStringList GetFavSoft(const QString& name);
void AddFavSoft(const QString& name, const QString& file);
void DelFavSoft(const QString& name, const QString& file);
void RenFav(const QString& oldName, const QString& newName);
void DelFav(const QString& name);
void PutFavList(const QStringList& names);

// The count under N of a section, read as the number at the start of the value.
int ReadCount(const QString& section, const QString& file);
