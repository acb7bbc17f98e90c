#pragma once
// The favourite chooser: which favourite an app is filed into.
#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class FavouriteChooser : public QDialog {
    Q_OBJECT
public:
    // shown: what the app list shows; that favourite is chosen at first.
    // appName: the app being filed, named in the question.
    FavouriteChooser(const QStringList& favourites, const QString& shown, const QString& appName,
                     QWidget* parent = nullptr);

    // The favourite chosen with OK, or the new one named; nullopt when the
    // chooser was cancelled or closed, or the app is left uncategorised.
    const std::optional<QString>& chosen() const { return chosen_; }
    // The favourite chosen is a new one, named here, for the caller to make.
    bool isNewFavourite() const { return newFavourite_; }
    // 未分類のまま was chosen: the app stays, in no favourite.
    bool leftUncategorised() const { return leftUncategorised_; }

    QLabel* question() const { return question_; }
    QListWidget* favouriteList() const { return favouriteList_; }
    // Shown only when there is no favourite: what can be done instead.
    QLabel* noFavouritesHint() const { return noFavouritesHint_; }
    // 新しいお気に入り...: always offered.
    QPushButton* newFavouriteButton() const { return newFavouriteButton_; }
    // 未分類のまま: offered only when there is no favourite.
    QPushButton* uncategorisedButton() const { return uncategorisedButton_; }
    QPushButton* okButton() const { return okButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }

    // OK follows whether a favourite is chosen: selected, not merely current.
    void updateOkButton();
    void confirm();
    // Asks for a new favourite's name; a name the settings file takes chooses it.
    void nameNewFavourite();
    void leaveUncategorised();

private:
    QString chosenName() const;
    void widenForTitle();
    QStringList favourites_;

    QLabel* question_;
    QListWidget* favouriteList_;
    QLabel* noFavouritesHint_;
    QPushButton* newFavouriteButton_;
    QPushButton* uncategorisedButton_;
    QPushButton* okButton_;
    QPushButton* cancelButton_;
    std::optional<QString> chosen_;
    bool newFavourite_ = false;
    bool leftUncategorised_ = false;
};

// A new favourite's name: お気に入りの名前, OK and キャンセル. OK takes only a
// name the settings file can hold beside the favourites given.
class FavouriteNameDialog : public QDialog {
    Q_OBJECT
public:
    explicit FavouriteNameDialog(const QStringList& favourites, QWidget* parent = nullptr);

    QString name() const;
    QLineEdit* nameEdit() const { return nameEdit_; }
    QPushButton* okButton() const { return okButton_; }
    void confirm();

private:
    QStringList favourites_;
    QLineEdit* nameEdit_;
    QPushButton* okButton_;
};
