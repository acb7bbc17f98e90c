#include "ui/favorites/favouritechooser.h"

#include "ui/common/place.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

FavouriteChooser::FavouriteChooser(const QStringList& favourites, const QString& shown, const QString& appName,
                                   QWidget* parent)
    : QDialog(parent),
      question_(place(new QLabel(this), 8, 8, 216, 36)),
      favouriteList_(place(new QListWidget(this), 8, 48, 216, 130)),
      noFavouritesHint_(place(new QLabel(this), 8, 48, 216, 130)),
      okButton_(place(new QPushButton(QStringLiteral("OK"), this), 24, 186, 81, 25)),
      cancelButton_(place(new QPushButton(QStringLiteral("キャンセル"), this), 128, 186, 81, 25))
{
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral("どこのお気に入りに登録しますか？"));
    setFixedSize(232, 218);
    setModal(true);
    // The title bar cuts a long question: the whole of it, naming the app, stands here.
    question_->setText(QStringLiteral("「%1」をどこのお気に入りに登録しますか？").arg(appName));
    question_->setWordWrap(true);
    question_->setTextFormat(Qt::PlainText);
    question_->setBuddy(favouriteList_);
    favouriteList_->setAccessibleName(QStringLiteral("お気に入りの一覧"));
    noFavouritesHint_->setText(QStringLiteral("お気に入りがまだありません。\n"
                                              "「設定」メニューの「お気に入りの編集」で作ってから登録して下さい。"));
    noFavouritesHint_->setWordWrap(true);
    noFavouritesHint_->setAlignment(Qt::AlignCenter);
    noFavouritesHint_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    noFavouritesHint_->setVisible(favourites.isEmpty());
    favouriteList_->setVisible(!favourites.isEmpty());
    okButton_->setEnabled(false);
    okButton_->setDefault(true);
    cancelButton_->setAutoDefault(false);

    for (const QString& name : favourites) {
        favouriteList_->addItem(name);
        if (name == shown)
            favouriteList_->setCurrentRow(favouriteList_->count() - 1);  // selected, too
    }
    updateOkButton();
    // OK follows the selection however it moves: mouse, keyboard or program.
    connect(favouriteList_, &QListWidget::itemSelectionChanged, this, &FavouriteChooser::updateOkButton);
    connect(favouriteList_, &QListWidget::itemDoubleClicked, this, &FavouriteChooser::confirm);
    connect(okButton_, &QPushButton::clicked, this, &FavouriteChooser::confirm);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
}

QString FavouriteChooser::chosenName() const
{
    const QList<QListWidgetItem*> chosen = favouriteList_->selectedItems();
    return chosen.isEmpty() ? QString() : chosen.first()->text();
}

void FavouriteChooser::updateOkButton() { okButton_->setEnabled(!favouriteList_->selectedItems().isEmpty()); }

void FavouriteChooser::confirm()
{
    const QString name = chosenName();
    if (name.isEmpty())
        return;
    chosen_ = name;
    accept();
}
