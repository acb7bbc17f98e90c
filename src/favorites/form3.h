#pragma once
// The favourite chooser: which favourite an app is filed into.
#include <QDialog>

class QListWidget;
class QPushButton;

class Form3 : public QDialog {
    Q_OBJECT
public:
    // nowTree: what the app list shows; that favourite is chosen at first.
    explicit Form3(const QString& nowTree, QWidget* parent = nullptr);

    void List1_Click();
    void Command1_Click();  // OK
    void Command2_Click();  // cancel

    QListWidget* List1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
};
