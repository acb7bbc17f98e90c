#pragma once
// The 10,000-app library of the scan and start-up benchmarks, made once per
// run, and the floor they are measured against.
#include "common/settings.h"

#include <QTemporaryDir>

#include <filesystem>

struct GeneratedLibrary {
    QTemporaryDir dir;
    int apps = 0;
    Settings settings;  // settings file with ten favourites of twenty apps, base directory
};

// 10,000 apps in 2,000 folders, a third each with an info file, a file-set
// list and an image alone; made on first use.
GeneratedLibrary& generatedLibrary();

// A bare walk: lists the folders and reads the header, title and icon bytes of
// every image; with withAppFiles, also every info file and list whole.
int floorWalk(const std::filesystem::path& dir, bool withAppFiles = false);

// This process's peak resident memory so far.
double peakRssMiB();
