#pragma once
// The favourite chooser: which favourite an app is filed into.
#include <QDialog>

#include <optional>

class QLabel;
class QListWidget;
class QPushButton;

class FavouriteChooser : public QDialog {
    Q_OBJECT
public:
    // shown: what the app list shows; that favourite is chosen at first.
    // appName: the app being filed, named in the question.
    FavouriteChooser(const QStringList& favourites, const QString& shown, const QString& appName,
                     QWidget* parent = nullptr);

    // The favourite chosen with OK; nullopt when the chooser was cancelled or closed.
    const std::optional<QString>& chosen() const { return chosen_; }

    QLabel* question() const { return question_; }
    QListWidget* favouriteList() const { return favouriteList_; }
    // Says how to make a favourite; shown only when there is none.
    QLabel* noFavouritesHint() const { return noFavouritesHint_; }
    QPushButton* okButton() const { return okButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }

    // OK follows whether a favourite is chosen: selected, not merely current.
    void updateOkButton();
    void confirm();

private:
    QString chosenName() const;

    QLabel* question_;
    QListWidget* favouriteList_;
    QLabel* noFavouritesHint_;
    QPushButton* okButton_;
    QPushButton* cancelButton_;
    std::optional<QString> chosen_;
};
