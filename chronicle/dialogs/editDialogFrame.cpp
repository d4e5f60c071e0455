#include "editDialogFrame.h"

#include "dialogParts.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

editDialogFrame::editDialogFrame(QWidget* parent, const char* name, const char* className, bool modal,
                                 Qt::WindowFlags flags, const QString& title)
    : QDialog(parent, flags)
{
    setObjectName(QString::fromLatin1(name ? name : className));
    setModal(modal);
    setSizeGripEnabled(true);
    setWindowTitle(title);
}

void editDialogFrame::addIdGroup(QWidget* parent)
{
    groupId = named(new QGroupBox(tr("ID"), parent), "groupId");
    nameEdit = named(new QLineEdit(groupId), "nameEdit");
    (new QHBoxLayout(groupId))->addWidget(nameEdit);
}

void editDialogFrame::layOut(std::initializer_list<QWidget*> content, QSize size, bool stretch)
{
    const dialogButtons buttons = addDialogButtons(this);
    button_help = buttons.help;
    buttonOk = buttons.ok;
    buttonCancel = buttons.cancel;
    auto* column = new QVBoxLayout(this);
    for (QWidget* widget : content)
        column->addWidget(widget);
    if (stretch)
        column->addStretch();
    column->addLayout(buttons.row);
    resize(size.expandedTo(minimumSizeHint()));
}
