/*
 * Two modal dialogs for filing an app. FavouriteChooser offers the existing favourites, a new one,
 * or, with none yet, leaving the app uncategorised. Each way sets chosen_ and the two flags before
 * accept, for the caller to read after the dialog closes. FavouriteNameDialog asks the new name
 * and holds the chooser's list so it can refuse a clash. Both check a name with
 * favouriteNameProblem, then test for an exact duplicate themselves.
 */
#include "ui/favorites/favouritechooser.h"

#include "favorites/favouritenames.h"
#include "ui/common/place.h"
#include "ui/common/uiservices.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

FavouriteChooser::FavouriteChooser(const QStringList& favourites, const QString& shown, const QString& appName,
                                   QWidget* parent)
    : QDialog(parent),
      favourites_(favourites),
      question_(place(new QLabel(this), 8, 8, 216, 36)),
      favouriteList_(place(new QListWidget(this), 8, 48, 216, 94)),
      noFavouritesHint_(place(new QLabel(this), 8, 48, 216, 62)),
      newFavouriteButton_(place(new QPushButton(QStringLiteral("新しいお気に入り..."), this), 8, 118, 216, 25)),
      uncategorisedButton_(place(new QPushButton(QStringLiteral("未分類のまま"), this), 8, 150, 216, 25)),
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
    // No favourite yet: the app is not held up; one is made here, or it stays uncategorised.
    noFavouritesHint_->setText(QStringLiteral("お気に入りがまだありません。\n"
                                              "新しいお気に入りを作って登録するか、未分類のままにできます。"));
    noFavouritesHint_->setWordWrap(true);
    noFavouritesHint_->setAlignment(Qt::AlignCenter);
    noFavouritesHint_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    const bool none = favourites.isEmpty();
    // A new favourite can always be made here; with none yet, the app may also stay uncategorised.
    for (QWidget* w : {static_cast<QWidget*>(noFavouritesHint_), static_cast<QWidget*>(uncategorisedButton_)})
        w->setVisible(none);
    favouriteList_->setVisible(!none);
    // With favourites the list runs to y 142 (48 + 94) and would cover the button at 118, so it
    // drops to 150; with none the hint ends at 110 and 118 stays clear.
    if (!none)
        newFavouriteButton_->setGeometry(8, 150, 216, 25);  // under the list, where 未分類のまま is not
    // Widening comes after the button's setGeometry, which would otherwise put its width back to
    // 216.
    widenForTitle();
    okButton_->setEnabled(false);
    // Enter presses OK when there is a list to choose from, and the new-favourite button when
    // there is not.
    okButton_->setDefault(!none);
    newFavouriteButton_->setDefault(none);
    uncategorisedButton_->setAutoDefault(false);
    cancelButton_->setAutoDefault(false);
    if (none)
        newFavouriteButton_->setFocus();
    connect(newFavouriteButton_, &QPushButton::clicked, this, &FavouriteChooser::nameNewFavourite);
    connect(uncategorisedButton_, &QPushButton::clicked, this, &FavouriteChooser::leaveUncategorised);

    for (const QString& name : favourites) {
        favouriteList_->addItem(name);
        if (name == shown)
            favouriteList_->setCurrentRow(favouriteList_->count() - 1);  // selected, too
    }
    // Needed here because the selection signal is connected only below, after the list has been
    // filled and the shown favourite selected.
    updateOkButton();
    // OK follows the selection however it moves: mouse, keyboard or program.
    connect(favouriteList_, &QListWidget::itemSelectionChanged, this, &FavouriteChooser::updateOkButton);
    connect(favouriteList_, &QListWidget::itemDoubleClicked, this, &FavouriteChooser::confirm);
    connect(okButton_, &QPushButton::clicked, this, &FavouriteChooser::confirm);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
}

void FavouriteChooser::widenForTitle()
{
    // The question in the title bar is read whole: the dialog grows to it,
    // its lists and buttons with it.
    const int wanted = fontMetrics().horizontalAdvance(windowTitle()) + titleBarReserve(this);
    // E.g. wanting 300 in a 232-wide dialog gives extra 68: the wide widgets grow by 68, OK and
    // キャンセル move 34 right and stay centred, and the dialog becomes 300 wide.
    const int extra = std::max(0, wanted - width());
    if (extra == 0)
        return;
    for (QWidget* w : std::initializer_list<QWidget*>{question_, favouriteList_, noFavouritesHint_, newFavouriteButton_,
                                                      uncategorisedButton_})
        w->resize(w->width() + extra, w->height());
    for (QWidget* w : std::initializer_list<QWidget*>{okButton_, cancelButton_})
        w->move(w->x() + extra / 2, w->y());
    setFixedSize(width() + extra, height());
}

QString FavouriteChooser::chosenName() const
{
    const QList<QListWidgetItem*> chosen = favouriteList_->selectedItems();
    // Empty when nothing is selected, which confirm reads as no choice.
    return chosen.isEmpty() ? QString() : chosen.first()->text();
}

void FavouriteChooser::updateOkButton() { okButton_->setEnabled(!favouriteList_->selectedItems().isEmpty()); }

void FavouriteChooser::confirm()
{
    const QString name = chosenName();
    // With nothing selected the chooser stays open.
    if (name.isEmpty())
        return;
    chosen_ = name;
    accept();
}

void FavouriteChooser::nameNewFavourite()
{
    FavouriteNameDialog naming(favourites_, this);
    // Cancelling the name dialog leaves the chooser open with nothing set.
    if (uiServices().execDialog(naming) != QDialog::Accepted)
        return;
    chosen_ = naming.name();
    newFavourite_ = true;
    accept();
}

void FavouriteChooser::leaveUncategorised()
{
    // Cleared so chosen() is nullopt; the flag tells this apart from a cancel, which also leaves
    // it empty.
    chosen_.reset();
    leftUncategorised_ = true;
    accept();
}

FavouriteNameDialog::FavouriteNameDialog(const QStringList& favourites, QWidget* parent)
    : QDialog(parent), favourites_(favourites)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("新しいお気に入り"));
    setFixedSize(232, 100);
    setModal(true);
    auto* label = place(new QLabel(QStringLiteral("お気に入りの名前"), this), 8, 8, 216, 17);
    nameEdit_ = place(new QLineEdit(this), 8, 28, 216, 21);
    label->setBuddy(nameEdit_);
    nameEdit_->setAccessibleName(QStringLiteral("お気に入りの名前"));
    okButton_ = place(new QPushButton(QStringLiteral("OK"), this), 24, 64, 81, 25);
    auto* cancel = place(new QPushButton(QStringLiteral("キャンセル"), this), 128, 64, 81, 25);
    okButton_->setDefault(true);
    okButton_->setEnabled(false);
    cancel->setAutoDefault(false);
    // OK is live only while the box has text; confirm checks again, as it can also be called
    // directly.
    connect(nameEdit_, &QLineEdit::textChanged, this,
            [this](const QString& text) { okButton_->setEnabled(!text.isEmpty()); });
    connect(okButton_, &QPushButton::clicked, this, &FavouriteNameDialog::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString FavouriteNameDialog::name() const { return nameEdit_->text(); }

void FavouriteNameDialog::confirm()
{
    const QString name = nameEdit_->text();
    if (name.isEmpty())
        return;
    QString problem = favouriteNameProblem(name, favourites_);
    // A name equal to one in favourites_ is refused here with kDuplicateNameText whenever
    // favouriteNameProblem found nothing.
    if (problem.isEmpty() && favourites_.contains(name))
        problem = kDuplicateNameText;
    // On a problem the dialog stays open with the name selected, so typing replaces it.
    if (!problem.isEmpty()) {
        showMessage(problem, MsgIcon::Critical, MsgButtons::Ok, 1, this);
        nameEdit_->setFocus();
        nameEdit_->selectAll();
        return;
    }
    accept();
}
