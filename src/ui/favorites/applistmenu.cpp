/*
 * Builds the app list menu, with 転送 last after a separator, and enables its actions on each call
 * to prepare.
 */
#include "ui/favorites/applistmenu.h"

AppListMenu::AppListMenu(QWidget* parent)
    : QMenu(parent),
      openFolder_(addAction(QStringLiteral("保存ディレクトリを開く"))),
      fileIntoFavourite_(addAction(QStringLiteral("お気に入りへ"))),
      removeFromFavourite_(addAction(QStringLiteral("お気に入りから削除"))),
      send_(nullptr)
{
    addSeparator();
    send_ = addAction(QStringLiteral("転送"));
}

void AppListMenu::prepare(bool uncategorisedShown, bool listHasApps, bool canSend)
{
    send_->setEnabled(canSend);
    fileIntoFavourite_->setEnabled(uncategorisedShown);
    // Taking an app out needs a favourite shown, not the uncategorised list, and an app in it.
    removeFromFavourite_->setEnabled(!uncategorisedShown && listHasApps);
}
