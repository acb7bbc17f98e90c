#pragma once
// The favourite chooser: which favourite an app is filed into.
#include <QDialog>

#include <optional>

class QListWidget;
class QPushButton;

class FavouriteChooser : public QDialog {
    Q_OBJECT
public:
    // shown: what the app list shows; that favourite is chosen at first.
    FavouriteChooser(const QStringList& favourites, const QString& shown, QWidget* parent = nullptr);

    // The favourite chosen with OK; nullopt when the chooser was cancelled or closed.
    const std::optional<QString>& chosen() const { return chosen_; }

    QListWidget* favouriteList() const { return favouriteList_; }
    QPushButton* okButton() const { return okButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }

    // OK follows whether a favourite is chosen.
    void updateOkButton();
    void confirm();

private:
    QListWidget* favouriteList_;
    QPushButton* okButton_;
    QPushButton* cancelButton_;
    std::optional<QString> chosen_;
};
