/*
 * Builds a fixed-size modal tool dialog that lists the favourites. OK is enabled only while a row
 * is current. OK or a double-click stores that row's text in chosen_ and accepts; Cancel rejects
 * and leaves chosen_ empty.
 */
#include "favorites/favouritechooser.h"

#include "common/place.h"

#include <QListWidget>
#include <QPushButton>

FavouriteChooser::FavouriteChooser(const QStringList& favourites, const QString& shown, QWidget* parent)
    : QDialog(parent),
      favouriteList_(place(new QListWidget(this), 8, 8, 216, 130)),
      okButton_(place(new QPushButton(QStringLiteral("OK"), this), 24, 146, 81, 25)),
      cancelButton_(place(new QPushButton(QStringLiteral("キャンセル"), this), 128, 146, 81, 25))
{
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral("どこのお気に入りに登録しますか？"));
    setFixedSize(232, 178);
    setModal(true);
    favouriteList_->setAccessibleName(QStringLiteral("お気に入りの一覧"));
    okButton_->setEnabled(false);
    okButton_->setDefault(true);
    cancelButton_->setAutoDefault(false);

    // The shown favourite is made current here, and updateOkButton is called by hand because the
    // signals are connected only after this loop.
    for (const QString& name : favourites) {
        favouriteList_->addItem(name);
        if (name == shown) {
            favouriteList_->setCurrentRow(favouriteList_->count() - 1);
            updateOkButton();
        }
    }
    // OK follows the current item however it moves: mouse, keyboard or program.
    connect(favouriteList_, &QListWidget::currentItemChanged, this, &FavouriteChooser::updateOkButton);
    // A click also refreshes OK, which covers clicking the item that is already current.
    connect(favouriteList_, &QListWidget::itemClicked, this, &FavouriteChooser::updateOkButton);
    connect(favouriteList_, &QListWidget::itemDoubleClicked, this, &FavouriteChooser::confirm);
    connect(okButton_, &QPushButton::clicked, this, &FavouriteChooser::confirm);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
}

void FavouriteChooser::updateOkButton() { okButton_->setEnabled(favouriteList_->currentItem() != nullptr); }

void FavouriteChooser::confirm()
{
    // OK or a double-click with no current item does nothing, leaving the dialog open.
    if (!favouriteList_->currentItem())
        return;
    chosen_ = favouriteList_->currentItem()->text();
    accept();
}
