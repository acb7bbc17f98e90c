/*
 * A modal editor for the favourites' names, kept in a list widget against a FavouritesStore.
 * Renaming (置換) and removing write to the store at once and are recorded in renamed_ and
 * sectionsChanged_; adding and reordering stay in the widget until OK. OK merges the widget's
 * names into the store against namesAtOpen_, the names read on opening, and reports names changed
 * elsewhere meanwhile. キャンセル asks before losing unsaved order or additions, and if sections
 * already changed it writes only the names kept.
 */
#include "ui/favorites/favouriteseditor.h"

#include "ui/common/place.h"
#include "ui/common/uiservices.h"
#include "favorites/favouritenames.h"
#include "favorites/favouritesstore.h"

#include <QKeyEvent>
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
      okButton_(place(new QPushButton(QStringLiteral("OK"), this), 96, 208, 65, 25)),
      removeButton_(place(new QPushButton(QStringLiteral("削除"), this), 192, 112, 57, 25)),
      cancelButton_(place(new QPushButton(QStringLiteral("キャンセル"), this), 168, 208, 81, 25))
{
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral("お気に入り編集"));
    setFixedSize(257, 241);
    setModal(true);
    nameList_->setAccessibleName(QStringLiteral("お気に入りの一覧"));
    nameEdit_->setAccessibleName(QStringLiteral("お気に入り名"));
    upButton_->setAccessibleName(QStringLiteral("△ 上へ移動"));
    downButton_->setAccessibleName(QStringLiteral("▽ 下へ移動"));
    // Only OK stays a default button, and the filter below keeps Enter in the name box from
    // reaching it.
    for (QPushButton* b : {upButton_, downButton_, replaceButton_, addButton_, removeButton_, cancelButton_})
        b->setAutoDefault(false);
    removeButton_->setAccessibleName(QStringLiteral("削除 選んだお気に入りを削除"));
    // Tab goes down the list's column, then the buttons top to bottom, OK and キャンセル last.
    const QList<QWidget*> order{nameList_,      nameEdit_,   upButton_, downButton_, removeButton_,
                                replaceButton_, addButton_,  okButton_, cancelButton_};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    okButton_->setDefault(true);
    // Off until a name is chosen: each of them acts on a chosen row.
    setMovesEnabled(false);

    // Kept as the base for keptNames and for the merge in writeNames.
    namesAtOpen_ = store_.names();
    nameList_->addItems(namesAtOpen_);

    // Choosing a name by mouse or keyboard counts as a click on the list;
    // focus coming to the list chooses none.
    connect(nameList_, &QListWidget::itemClicked, this, &FavouritesEditor::nameChosen);
    // A click can fire this and itemClicked both; nameChosen only refills the box, so the second
    // call changes nothing. A selection going to none, as after a removal, calls nothing.
    connect(nameList_, &QListWidget::itemSelectionChanged, this, [this] {
        if (chosenRow() >= 0)
            nameChosen();
    });
    // Enter in the name box adds the name, or renames the chosen favourite;
    // it does not close the editor.
    nameEdit_->installEventFilter(this);
    connect(upButton_, &QPushButton::clicked, this, [this] { moveName(-1); });
    connect(downButton_, &QPushButton::clicked, this, [this] { moveName(+1); });
    connect(replaceButton_, &QPushButton::clicked, this, &FavouritesEditor::replaceName);
    connect(addButton_, &QPushButton::clicked, this, &FavouritesEditor::addName);
    connect(okButton_, &QPushButton::clicked, this, &FavouritesEditor::confirm);
    connect(removeButton_, &QPushButton::clicked, this, &FavouritesEditor::removeName);
    connect(cancelButton_, &QPushButton::clicked, this, &FavouritesEditor::reject);
}

void FavouritesEditor::setMovesEnabled(bool enabled)
{
    for (QPushButton* b : {upButton_, downButton_, replaceButton_, removeButton_})
        b->setEnabled(enabled);
}

void FavouritesEditor::nameChosen()
{
    // Once enabled they stay so until "置換" empties the list.
    if (!upButton_->isEnabled())
        setMovesEnabled(true);
    // Filling the box from the chosen name makes Enter there a rename of it.
    if (const int row = chosenRow(); row >= 0)
        nameEdit_->setText(nameList_->item(row)->text());
}

int FavouritesEditor::chosenRow() const
{
    const QList<QListWidgetItem*> chosen = nameList_->selectedItems();
    return chosen.isEmpty() ? -1 : nameList_->row(chosen.first());
}

bool FavouritesEditor::eventFilter(QObject* watched, QEvent* event)
{
    // Only Enter keys in the name box are handled; all other events go on to QDialog's filter.
    if (watched == nameEdit_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (nameEdit_->text().isEmpty())
                return true;  // never a removal by Enter
            if (chosenRow() >= 0)
                replaceName();
            else
                addName();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QStringList FavouritesEditor::names() const
{
    QStringList out;
    for (int i = 0; i < nameList_->count(); ++i)
        out << nameList_->item(i)->text();
    return out;
}

// The row being renamed is left out of the comparison, so keeping a name, e.g. renaming row 2 from
// A to A, is not a clash with itself. A problem is shown and false returned.
bool FavouritesEditor::acceptable(const QString& name, int exceptRow)
{
    QStringList others = names();
    if (exceptRow >= 0)
        others.removeAt(exceptRow);
    QString problem = favouriteNameProblem(name, others);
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
    if (name.isEmpty() || !acceptable(name, -1))
        return;
    // Added to the widget only; the store sees it when OK writes the names.
    nameList_->addItem(name);
    nameEdit_->clear();
}

void FavouritesEditor::replaceName()
{
    const QString name = nameEdit_->text();
    const int row = chosenRow();
    // An emptied box makes 置換 a removal, with the removal's question.
    if (name.isEmpty()) {
        removeName();
        return;
    }
    if (row >= 0 && acceptable(name, row)) {
        const QString old = nameList_->item(row)->text();
        if (old != name) {
            // The store is renamed first; if that fails the list keeps the old name.
            if (!store_.rename(old, name)) {
                showWriteFailure(store_.iniPath(), this);
                return;
            }
            nameList_->item(row)->setText(name);
            // A favourite renamed twice is known under its first name.
            const QString first = renamed_.key(old, old);
            // E.g. A to B gives first A and stores A→B; then B to C finds key A for B, so A→C
            // replaces it, and the opened name still leads to the latest one.
            renamed_.remove(first);
            renamed_.insert(first, name);
            sectionsChanged_ = true;
        }
    }
    if (nameList_->count() == 0)
        setMovesEnabled(false);
}

void FavouritesEditor::removeName()
{
    const int row = chosenRow();
    if (row < 0)
        return;
    if (!confirmRemoval(nameList_->item(row)->text()))
        return;
    // Store first, then the widget, so a failed write leaves the name in both.
    if (!store_.remove(nameList_->item(row)->text())) {
        showWriteFailure(store_.iniPath(), this);
        return;
    }
    delete nameList_->takeItem(row);
    sectionsChanged_ = true;
    nameEdit_->clear();
    if (nameList_->count() == 0)
        setMovesEnabled(false);
}

QStringList FavouritesEditor::keptNames() const
{
    // The names as opened, renamed and removed as the store already has them.
    const QStringList now = names();
    QStringList kept;
    // E.g. opened [A, B, C], B renamed to D, C removed, E added: now is [A, D, E] and kept is [A,
    // D], so reject sees a difference and asks. The contains test stops a name counted twice, as
    // when X is removed and A renamed to X.
    for (const QString& name : namesAtOpen_)
        if (const QString current = renamed_.value(name, name); now.contains(current) && !kept.contains(current))
            kept << current;
    return kept;
}

bool FavouritesEditor::confirmRemoval(const QString& favourite)
{
    // An empty favourite goes without a question; one holding apps is named.
    const int apps = int(store_.installFiles(favourite).size());
    if (apps == 0)
        return true;
    // Only Yes removes; any other answer keeps the favourite.
    return showMessage(QStringLiteral("お気に入り「%1」には %2 個のアプリが登録されています\r\n"
                                      "このお気に入りを削除しますか？（アプリのファイルは削除されません）")
                           .arg(favourite)
                           .arg(apps),
                       MsgIcon::Question, MsgButtons::YesNo, 2, this) == MsgAnswer::Yes;
}

void FavouritesEditor::moveName(int step)
{
    const int row = chosenRow();
    const int to = row + step;
    // Up from the first row or down from the last does nothing.
    if (row < 0 || to < 0 || to >= nameList_->count())
        return;
    QListWidgetItem* item = nameList_->takeItem(row);
    nameList_->insertItem(to, item);
    // Reselecting the moved row lets repeated clicks keep moving it.
    nameList_->setCurrentRow(to);
}

void FavouritesEditor::writeNames(const QStringList& names)
{
    // The merge goes from namesAtOpen_ and renamed_ to the list given; on a failed write only the
    // message shows.
    const FavouritesStore::NamesMerge merge = store_.mergeNames(namesAtOpen_, names, renamed_);
    if (!merge.written) {
        showWriteFailure(store_.iniPath(), this);
        return;
    }
    if (!merge.conflicts.isEmpty())
        showMessage(QStringLiteral("次のお気に入りは、この画面を開いている間に他のウィンドウかプログラムでも変更されました: %1\r\n"
                                   "設定ファイルの今の内容を表示します")
                        .arg(merge.conflicts.join(QStringLiteral("、"))),
                    MsgIcon::Exclamation, MsgButtons::Ok, 1, this);
}

void FavouritesEditor::confirm()
{
    writeNames(names());
    // Cleared since the written list already carries the renames and removals.
    sectionsChanged_ = false;
    accept();
}

// QDialog sends Escape and the close button here too, so each of them asks the same question.
void FavouritesEditor::reject()
{
    // A new order or new names not yet kept with OK: asked before they go.
    const QStringList kept = keptNames();
    // The test covers order too: a reorder alone, with no added name, still asks.
    if (names() != kept &&
        showMessage(QStringLiteral("並べ替えや追加したお気に入りは、まだ保存されていません\r\n保存せずに閉じますか？"),
                    MsgIcon::Question, MsgButtons::YesNo, 2, this) != MsgAnswer::Yes)
        return;
    // The sections already moved: the list of names follows them, without what was dropped.
    if (sectionsChanged_)
        writeNames(kept);
    sectionsChanged_ = false;
    QDialog::reject();
}
