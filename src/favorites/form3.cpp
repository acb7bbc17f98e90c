/*
 * A fixed-size modal chooser lists the favourite names from the store. It hands the chosen one
 * back through the global DlgResult, which the constructor clears so that cancelling or closing
 * leaves it empty.
 */
#include "favorites/form3.h"

#include "app/place.h"
#include "common/globals.h"
#include "favorites/favstore.h"

#include <QListWidget>
#include <QPushButton>

Form3::Form3(const QString& nowTree, QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral("どこのお気に入りに登録しますか？"));
    setFixedSize(232, 178);
    setModal(true);
    List1 = place(new QListWidget(this), 8, 8, 216, 130);
    Command1 = place(new QPushButton(QStringLiteral("OK"), this), 24, 146, 81, 25);
    Command2 = place(new QPushButton(QStringLiteral("キャンセル"), this), 128, 146, 81, 25);
    // OK stays off until a row is current.
    Command1->setEnabled(false);
    Command1->setDefault(true);
    Command2->setAutoDefault(false);

    DlgResult.clear();
    for (const QString& name : GetFavList()) {
        List1->addItem(name);
        // With duplicate names, the last match ends up current.
        if (name == nowTree) {
            List1->setCurrentRow(List1->count() - 1);
            // This is called by hand because the slots are connected only below, and a
            // programmatic row change does not emit itemClicked.
            List1_Click();
        }
    }
    connect(List1, &QListWidget::itemClicked, this, &Form3::List1_Click);
    connect(List1, &QListWidget::itemDoubleClicked, this, &Form3::Command1_Click);
    connect(Command1, &QPushButton::clicked, this, &Form3::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form3::Command2_Click);
}

void Form3::List1_Click() { Command1->setEnabled(List1->currentItem() != nullptr); }

void Form3::Command1_Click()
{
    if (!List1->currentItem())
        return;
    DlgResult = List1->currentItem()->text();
    accept();
}

void Form3::Command2_Click() { reject(); }
