#pragma once
// The favourites editor: favourites created, renamed, removed and put in order.
// Renames and removals change the store at once; the order and new names are
// written with "OK" (and on closing after a rename or removal, so the list of
// names never disagrees with the sections).
#include <QDialog>
#include <QHash>

class FavouritesStore;
class QLineEdit;
class QListWidget;
class QPushButton;

class FavouritesEditor : public QDialog {
    Q_OBJECT
public:
    explicit FavouritesEditor(FavouritesStore& store, QWidget* parent = nullptr);

    // Old names to new ones, for every favourite renamed while the editor was open.
    const QHash<QString, QString>& renamed() const { return renamed_; }

    void addName();
    // Renames the selected favourite, or removes it when the text box is empty
    // (asking first when it holds apps).
    void replaceName();
    // "削除": removes the selected favourite (asking first when it holds apps).
    void removeName();
    // Moves the selected name up (-1) or down (+1).
    void moveName(int step);
    // "OK": writes the list of names and closes.
    void confirm();

    QListWidget* nameList() const { return nameList_; }
    QLineEdit* nameEdit() const { return nameEdit_; }
    QPushButton* upButton() const { return upButton_; }
    QPushButton* downButton() const { return downButton_; }
    QPushButton* replaceButton() const { return replaceButton_; }
    QPushButton* addButton() const { return addButton_; }
    QPushButton* okButton() const { return okButton_; }
    QPushButton* removeButton() const { return removeButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }

    // キャンセル, the close button or Escape: closes without "OK", asking first
    // when a new order or new names would be dropped.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void nameChosen();
    // The selected name's row; -1 when none is chosen (a current row alone is not).
    int chosenRow() const;
    bool confirmRemoval(const QString& favourite);
    QStringList names() const;
    // The text box's name may stand beside the other names; says why when not.
    bool acceptable(const QString& name, int exceptRow);
    void setMovesEnabled(bool enabled);

    // Writes these names onto the file's list as it is now; tells of clashes.
    void writeNames(const QStringList& names);
    // The names as opened with the renames and removals (which the store already has).
    QStringList keptNames() const;

    FavouritesStore& store_;
    QStringList namesAtOpen_;
    QHash<QString, QString> renamed_;
    bool sectionsChanged_ = false;  // a rename or removal went to the store
    QListWidget* nameList_;
    QLineEdit* nameEdit_;
    QPushButton* upButton_;
    QPushButton* downButton_;
    QPushButton* replaceButton_;
    QPushButton* addButton_;
    QPushButton* okButton_;
    QPushButton* removeButton_;
    QPushButton* cancelButton_;
};
