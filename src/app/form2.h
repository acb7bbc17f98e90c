#pragma once
// The settings dialog: the base directory and the device software's directory.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class Form2 : public QDialog {
    Q_OBJECT
public:
    explicit Form2(QWidget* parent = nullptr);

    void Command1_Click();  // OK
    void Command2_Click();  // browse for the base directory
    void Command3_Click();  // pick the device software's PIECE.INF
    void Command4_Click();  // cancel

    QLabel* Label1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QPushButton* Command2 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Text2 = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command4 = nullptr;
};
