/*
 * Builds a flat list with two buttons and connects these to accept and reject. The deriving
 * constructors run afterwards and add what differs, such as headings, OK text, title and size.
 */
#include "listPickerDialog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

listPickerDialog::listPickerDialog(QWidget* parent, const char* name, const char* defaultName, bool modal,
                                   Qt::WindowFlags flags)
    : QDialog(parent, flags)
    , listView1(new QTreeWidget(this))
    , buttonOk(new QPushButton(this))
    , buttonCancel(new QPushButton(tr("&Cancel"), this))
{
    // `defaultName` is the deriving class's name and serves when the caller passes none.
    setObjectName(QString::fromLatin1(name ? name : defaultName));
    setModal(modal);
    setSizeGripEnabled(true);

    listView1->setObjectName(QStringLiteral("listView1"));
    listView1->setRootIsDecorated(false);
    listView1->setAllColumnsShowFocus(true);
    buttonOk->setObjectName(QStringLiteral("buttonOk"));
    buttonCancel->setObjectName(QStringLiteral("buttonCancel"));
    buttonCancel->setAutoDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(buttonOk);
    buttons->addWidget(buttonCancel);
    // Constructed with the dialog as parent, this becomes its main layout; addLayout() then hands
    // it the button row, so neither is deleted by hand.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(listView1);
    layout->addLayout(buttons);

    connect(buttonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);
}
