#pragma once
// The app list's pop-up menu: open the app's folder, file it into a
// favourite, take it out of the favourite shown.
#include <QMenu>

class AppListMenu : public QMenu {
    Q_OBJECT
public:
    explicit AppListMenu(QWidget* parent = nullptr);

    // Enables the favourite commands for what the list shows.
    void prepare(bool uncategorisedShown, bool listHasApps);

    QAction* openFolderAction() const { return openFolder_; }
    QAction* fileIntoFavouriteAction() const { return fileIntoFavourite_; }
    QAction* removeFromFavouriteAction() const { return removeFromFavourite_; }

private:
    QAction* openFolder_;
    QAction* fileIntoFavourite_;
    QAction* removeFromFavourite_;
};
