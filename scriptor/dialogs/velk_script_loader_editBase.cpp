/*
 * Builds the script control editor's form: the initialiser list creates each widget with its
 * object name, and the body sets properties, arranges the rows and fixes the tab order. Only OK
 * and Cancel are connected here; velk_script_loader_editBaseImpl connects the other buttons and
 * reacts to the path field.
 */
#include "velk_script_loader_editBase.h"

#include "folder_icon.h"
#include "lua_logo.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Returns the pointer it was given, so that a widget can be created and named in one expression of
// the initialiser list. The template keeps the concrete type, which spares a cast for each member.
template <class Widget>
Widget* named(Widget* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// The script path field's tool tip and what's-this: where a script path is rooted.
QString scriptPathHelp()
{
    // The text starts with a tag, so Qt shows it as rich text, where the blank lines from the join
    // count as mere white space.
    return QStringList{
        QStringLiteral("<p>The root of \"absolute\" paths is always the panels directory "
                       "(i.e. %CC_ROOT%\\%CC_SYSTEM%\\panels)</p>e.g. all the following are valid"),
        QStringLiteral("<ul>"),
        QStringLiteral("<li>/myPanel"),
        QStringLiteral("<li>/myPanel/myPanel.dll"),
        QStringLiteral("<li>../myPanel"),
        QStringLiteral("<li>../myPanel\\myPanel.dll"),
        QStringLiteral("<li>myComponent"),
        QStringLiteral("<li>myComponent\\myComponent.dll"),
        QStringLiteral("</ul>"),
    }.join(QLatin1String("\n\n"));
}

} // namespace

velk_script_loader_editBase::velk_script_loader_editBase(QWidget* parent, const char* name, bool modal,
                                                         Qt::WindowFlags flags)
    : QDialog(parent, flags)
    , textLabel1_2(named(new QLabel(tr("ID"), this), "textLabel1_2"))
    , id(named(new QLineEdit(this), "id"))
    , textLabel1(named(new QLabel(tr("Script path"), this), "textLabel1"))
    , scriptPath(named(new QLineEdit(this), "scriptPath"))
    , velk_script_browse(named(new QPushButton(tr("Browse"), this), "velk_script_browse"))
    , open_directory(named(new QPushButton(this), "open_directory"))
    , open_visual_studio(named(new QPushButton(this), "open_visual_studio"))
    , textLabel1_3(named(new QLabel(tr("<p>Use path to directory that contains the Lua.</p>"), this), "textLabel1_3"))
    , textLabel1_4(named(new QLabel(tr("Instance"), this), "textLabel1_4"))
    , instance(named(new QLineEdit(this), "instance"))
    , velk_instance_browse(named(new QPushButton(tr("Browse"), this), "velk_instance_browse"))
    , textLabel1_4_2(named(new QLabel(tr("Group"), this), "textLabel1_4_2"))
    , group(named(new QLineEdit(this), "group"))
    , textLabel_stretch(named(new QLabel(tr("Stretch"), this), "textLabel_stretch"))
    , checkBox_scale(named(new QCheckBox(this), "checkBox_scale"))
    , textLabel_stretchFont(named(new QLabel(tr("Stretch Font"), this), "textLabel_stretchFont"))
    , checkBox_scaleFont(named(new QCheckBox(this), "checkBox_scaleFont"))
    , table1(named(new QTableWidget(0, 2, this), "table1"))
    , button_help_script(named(new QPushButton(tr("Help (script)"), this), "button_help_script"))
    , button_help(named(new QPushButton(tr("Help (host)"), this), "button_help"))
    , buttonOk(named(new QPushButton(tr("&OK"), this), "buttonOk"))
    , buttonCancel(named(new QPushButton(tr("&Cancel"), this), "buttonCancel"))
{
    setObjectName(QString::fromLatin1(name ? name : "velk_script_loader_editBase"));
    setModal(modal);
    setSizeGripEnabled(true);
    setWindowTitle(tr("VELK Lua Control"));

    scriptPath->setToolTip(scriptPathHelp());
    scriptPath->setWhatsThis(scriptPathHelp());
    // Both buttons carry an icon and no text, so a narrow fixed width is enough.
    for (QPushButton* button : {open_directory, open_visual_studio})
        button->setFixedWidth(30);
    // The XPM data is compiled in, so the icons need no files at run time.
    open_directory->setIcon(QIcon(QPixmap(folder_icon_xpm)));
    open_visual_studio->setIcon(QIcon(QPixmap(lua_logo_xpm)));
    open_visual_studio->setIconSize(QSize(20, 20));
    // Set explicitly, so that a translation without tags is still handled as rich text instead of
    // depending on Qt's detection.
    textLabel1_3->setTextFormat(Qt::RichText);
    table1->setHorizontalHeaderLabels({tr("Parameter"), tr("Value")});
    // The value column takes the width that the name column leaves, also after the dialog is
    // resized.
    table1->horizontalHeader()->setStretchLastSection(true);
    table1->setWhatsThis(tr("<p>This is a list of parameter / value pairs as supplied by the script itself.</p>\n\n\n"
                            "<p>If loading a new DLL, you may need to quit this dialog and re-open it in order to "
                            "see the settings.</p>"));
    const QString helpScriptText = tr("This is enabled if there is a CHM file in the same directory as the DLL");
    button_help_script->setToolTip(helpScriptText);
    button_help_script->setWhatsThis(helpScriptText);
    // These come after the button texts because setting a text with "&" replaces the button's
    // shortcut. The key names go through tr(), so a translation can change them.
    buttonOk->setShortcut(QKeySequence(tr("Alt+O")));
    buttonCancel->setShortcut(QKeySequence(tr("Alt+C")));
    // As default button, OK reacts to Enter unless another auto-default button has the focus.
    buttonOk->setAutoDefault(true);
    buttonOk->setDefault(true);

    // The rows have no parent at first; addLayout() below passes them to the dialog's main layout,
    // which then owns them.
    auto* idRow = new QHBoxLayout;
    idRow->addWidget(textLabel1_2);
    idRow->addWidget(id);
    idRow->addStretch();

    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(textLabel1);
    pathRow->addWidget(scriptPath);
    pathRow->addWidget(velk_script_browse);
    pathRow->addWidget(open_directory);
    pathRow->addWidget(open_visual_studio);

    // A grid instead of two rows keeps the instance and group fields aligned; the cell below the
    // browse button stays empty.
    auto* targetGrid = new QGridLayout;
    targetGrid->addWidget(textLabel1_4, 0, 0);
    targetGrid->addWidget(instance, 0, 1);
    targetGrid->addWidget(velk_instance_browse, 0, 2);
    targetGrid->addWidget(textLabel1_4_2, 1, 0);
    targetGrid->addWidget(group, 1, 1);

    auto* stretchRow = new QHBoxLayout;
    stretchRow->addWidget(textLabel_stretch);
    stretchRow->addWidget(checkBox_scale);
    stretchRow->addWidget(textLabel_stretchFont);
    stretchRow->addWidget(checkBox_scaleFont);
    stretchRow->addStretch();

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(button_help_script);
    buttonRow->addWidget(button_help);
    // The stretch separates the help buttons on the left from OK and Cancel on the right.
    buttonRow->addStretch();
    buttonRow->addWidget(buttonOk);
    buttonRow->addWidget(buttonCancel);

    // The order of the calls below is the order of the rows from top to bottom.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(idRow);
    layout->addLayout(pathRow);
    layout->addWidget(textLabel1_3);
    layout->addLayout(targetGrid);
    layout->addLayout(stretchRow);
    layout->addWidget(table1);
    layout->addLayout(buttonRow);

    // Each call places its second widget right after its first, so the calls form one chain and a
    // new widget has to be linked in at its place. The chain isn't the visual order: from the ID
    // it goes to the instance browse button and the group before the instance field. Widgets that
    // aren't named here stay reachable by Tab.
    setTabOrder(id, velk_instance_browse);
    setTabOrder(velk_instance_browse, group);
    setTabOrder(group, instance);
    setTabOrder(instance, table1);
    setTabOrder(table1, buttonOk);
    setTabOrder(buttonOk, buttonCancel);
    setTabOrder(buttonCancel, scriptPath);
    setTabOrder(scriptPath, velk_script_browse);
    setTabOrder(velk_script_browse, open_visual_studio);
    setTabOrder(open_visual_studio, open_directory);

    // Closing only hides the dialog and sets its result; the fields keep their contents and can be
    // read after exec().
    connect(buttonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Comes last because the hint depends on the finished layout. The fixed size is a lower bound:
    // longer translated texts can make the dialog larger in either direction.
    resize(QSize(518, 514).expandedTo(minimumSizeHint()));
}
