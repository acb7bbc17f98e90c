#pragma once
// The app list's pop-up menu: open the app's folder, file it into a
// favourite, take it out of the favourite shown, and send it (転送).
#include <QMenu>

class AppListMenu : public QMenu {
    Q_OBJECT
public:
    explicit AppListMenu(QWidget* parent = nullptr);

    // Enables the favourite commands for what the list shows, and 転送 when
    // the selected app can be sent.
    void prepare(bool uncategorisedShown, bool listHasApps, bool canSend = false);

    QAction* openFolderAction() const { return openFolder_; }
    QAction* fileIntoFavouriteAction() const { return fileIntoFavourite_; }
    QAction* removeFromFavouriteAction() const { return removeFromFavourite_; }
    QAction* sendAction() const { return send_; }

private:
    QAction* openFolder_;
    QAction* fileIntoFavourite_;
    QAction* removeFromFavourite_;
    QAction* send_;
};
