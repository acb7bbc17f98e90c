/*
 * Builds a modal dialog for editing the favourites' names. Adding only changes the list, while
 * replacing (renaming, or removing when the edit is empty) writes to the store at once. OK writes
 * the list's order through setNames; closing the dialog any other way also writes it, but only
 * once sections were renamed or removed. renamed_ maps each favourite's first name to its latest.
 */
#include "favorites/favouriteseditor.h"

#include "common/place.h"
#include "common/uiservices.h"
#include "favorites/favouritenames.h"
#include "favorites/favouritesstore.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

FavouritesEditor::FavouritesEditor(FavouritesStore& store, QWidget* parent)
    : QDialog(parent),
      store_(store),
      nameList_(place(new QListWidget(this), 8, 8, 177, 161)),
      nameEdit_(place(new QLineEdit(this), 8, 176, 177, 21)),
      upButton_(place(new QPushButton(QStringLiteral("△"), this), 192, 8, 57, 25)),
      downButton_(place(new QPushButton(QStringLiteral("▽"), this), 192, 40, 57, 25)),
      replaceButton_(place(new QPushButton(QStringLiteral("置換"), this), 192, 144, 57, 25)),
      addButton_(place(new QPushButton(QStringLiteral("追加"), this), 192, 174, 57, 23)),
      okButton_(place(new QPushButton(QStringLiteral("OK"), this), 96, 208, 65, 25))
{
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral("お気に入り編集"));
    setFixedSize(257, 241);
    setModal(true);
    nameList_->setAccessibleName(QStringLiteral("お気に入りの一覧"));
    nameEdit_->setAccessibleName(QStringLiteral("お気に入り名"));
    upButton_->setAccessibleName(QStringLiteral("上へ移動"));
    downButton_->setAccessibleName(QStringLiteral("下へ移動"));
    for (QPushButton* b : {upButton_, downButton_, replaceButton_, addButton_})
        b->setAutoDefault(false);
    okButton_->setDefault(true);
    // Up, down and replace stay off until a name is chosen.
    setMovesEnabled(false);

    nameList_->addItems(store_.names());

    // Choosing a name by mouse or keyboard counts as a click on the list.
    connect(nameList_, &QListWidget::itemClicked, this, &FavouritesEditor::nameChosen);
    // An emptied list reports row -1, which is ignored.
    connect(nameList_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            nameChosen();
    });
    connect(upButton_, &QPushButton::clicked, this, [this] { moveName(-1); });
    connect(downButton_, &QPushButton::clicked, this, [this] { moveName(+1); });
    connect(replaceButton_, &QPushButton::clicked, this, &FavouritesEditor::replaceName);
    connect(addButton_, &QPushButton::clicked, this, &FavouritesEditor::addName);
    connect(okButton_, &QPushButton::clicked, this, &FavouritesEditor::confirm);
}

void FavouritesEditor::setMovesEnabled(bool enabled)
{
    for (QPushButton* b : {upButton_, downButton_, replaceButton_})
        b->setEnabled(enabled);
}

void FavouritesEditor::nameChosen()
{
    // Once enabled they stay so until "置換" empties the list.
    if (!upButton_->isEnabled())
        setMovesEnabled(true);
    // The chosen name goes into the edit so replace can start from it.
    if (QListWidgetItem* item = nameList_->currentItem())
        nameEdit_->setText(item->text());
}

QStringList FavouritesEditor::names() const
{
    QStringList out;
    for (int i = 0; i < nameList_->count(); ++i)
        out << nameList_->item(i)->text();
    return out;
}

bool FavouritesEditor::acceptable(const QString& name, int exceptRow)
{
    QStringList others = names();
    // Dropping the edited row lets a row be renamed to a case variant of its own name without
    // clashing with itself.
    if (exceptRow >= 0)
        others.removeAt(exceptRow);
    QString problem = favouriteNameProblem(name, others);
    // An exact duplicate is reported only when no other rule failed.
    if (problem.isEmpty() && others.contains(name))
        problem = kDuplicateNameText;
    if (problem.isEmpty())
        return true;
    showMessage(problem, MsgIcon::Critical, MsgButtons::Ok, 1, this);
    return false;
}

void FavouritesEditor::addName()
{
    const QString name = nameEdit_->text();
    // An empty edit adds nothing; the store sees the new name only through setNames.
    if (name.isEmpty() || !acceptable(name, -1))
        return;
    nameList_->addItem(name);
    nameEdit_->clear();
}

void FavouritesEditor::replaceName()
{
    const QString name = nameEdit_->text();
    const int row = nameList_->currentRow();
    if (name.isEmpty()) {
        if (row >= 0) {
            // If the store refuses the removal, the row stays in the list.
            if (!store_.remove(nameList_->item(row)->text())) {
                showWriteFailure(store_.iniPath(), this);
                return;
            }
            delete nameList_->takeItem(row);
            sectionsChanged_ = true;
        }
    } else if (row >= 0 && acceptable(name, row)) {
        const QString old = nameList_->item(row)->text();
        if (old != name) {
            if (!store_.rename(old, name)) {
                showWriteFailure(store_.iniPath(), this);
                return;
            }
            nameList_->item(row)->setText(name);
            // A favourite renamed twice is known under its first name.
            const QString first = renamed_.key(old, old);
            renamed_.remove(first);
            renamed_.insert(first, name);
            sectionsChanged_ = true;
        }
    }
    if (nameList_->count() == 0)
        setMovesEnabled(false);
}

void FavouritesEditor::moveName(int step)
{
    const int row = nameList_->currentRow();
    const int to = row + step;
    // A move past either end, or with no current row, is ignored.
    if (row < 0 || to < 0 || to >= nameList_->count())
        return;
    // Taking and reinserting keeps the same item, and the current row follows it.
    QListWidgetItem* item = nameList_->takeItem(row);
    nameList_->insertItem(to, item);
    nameList_->setCurrentRow(to);
}

void FavouritesEditor::confirm()
{
    if (!store_.setNames(names()))
        showWriteFailure(store_.iniPath(), this);
    // Cleared here so the pending-change flag never outlives the dialog.
    sectionsChanged_ = false;
    accept();
}

// Escape and the close button also come here, not only an explicit reject.
void FavouritesEditor::reject()
{
    // The sections already moved: the list of names follows them.
    if (sectionsChanged_ && !store_.setNames(names()))
        showWriteFailure(store_.iniPath(), this);
    sectionsChanged_ = false;
    QDialog::reject();
}
