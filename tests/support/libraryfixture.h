#pragma once
// A base directory, a program directory and a device software directory of the
// test's own, with an empty app library and settings pointing at them.
#include "common/ini.h"
#include "common/paths.h"
#include "favorites/favouritesstore.h"
#include "library/applibrary.h"
#include "library/appreader.h"
#include "pexwriter.h"
#include "support/programstate.h"
#include "support/testhooks.h"
#include "support/testfiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class LibraryFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(base.isValid() && program.isValid() && piece.isValid());
        settings = librarySettings(resetProgramState(program), base, piece);
    }

    // A path below the base directory, written with slashes.
    QString at(const QString& rel) const { return settings.baseDir + nativeSeparators(rel); }
    void pex(const QString& rel, const QString& title, int shade = 3, qint64 body = 0)
    {
        writeFile(at(rel), makePex(title, makeIconBlock([=](int, int) { return shade; }), body));
    }
    void text(const QString& rel, const QByteArray& bytes) { writeFile(at(rel), bytes); }

    AppReader reader() const { return AppReader(settings.defaultIconPath); }
    FavouritesStore favourites() const { return FavouritesStore(settings.iniPath); }
    // Keeps what a reader returned in the library; whether it described an app.
    bool keep(std::optional<AppRecord> record)
    {
        last = record;
        return record && library.add(*record);
    }

    QTemporaryDir base;
    QTemporaryDir program;
    ProgramFolder programFolder{program};
    QTemporaryDir piece;
    Settings settings;
    AppLibrary library;
    std::optional<AppRecord> last;  // what the reader last returned
};
