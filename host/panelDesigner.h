#pragma once
// The host's design mode. Every control that has a designer edit slot,
// edit(bool* changed, bool* suppressInsertEventFilter), offers "Edit NAME..."
// on its context menu; the window offers "Save" (context menu and Ctrl+S),
// which writes every control's "return=all" reply back into the panel file
// as its commands, so that a panel is built without editing its file.
//
// Everything here runs on the user-interface thread.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidgetList>

class QAction;
class QMenu;
class QWidget;

class panelDesigner : public QObject
{
    Q_OBJECT

public:
    // `controls` are the ones PanelCore built for `panel` from the panel file `file`.
    panelDesigner(QWidget* panel, const QString& file, const QWidgetList& controls, QObject* parent = nullptr);
    ~panelDesigner() override;

    static bool canEdit(const QObject* control);

    // The panel's control that `widget` is or lies in; null for the panel
    // itself and for widgets of other windows.
    QWidget* controlOf(QWidget* widget) const;

    // The context menu for `widget`: "Edit NAME..." for its control NAME
    // (disabled when the control has no edit slot), then "Save". The caller
    // owns the menu.
    QMenu* contextMenu(QWidget* widget, QWidget* parent = nullptr);

    // Runs the control's designer edit; true when the control reports a change.
    bool edit(QWidget* control);

    // Writes what the edits since the last save changed into the panel file,
    // which is replaced whole or not at all: an edited control's changed
    // settings (panelSettingsMerge.h) and new name; everything else stays as
    // the file has it, and without an edit the file is not written. A control
    // that does not answer "return=all" keeps its commands. False, with
    // *error saying why, when nothing was written.
    bool save(QString* error);

    bool isModified() const { return modified; }
    QAction* saveAction() const { return saveNow; }

public slots:
    // Save, with a message box when the file could not be written. Before
    // it, when the controls hold database passwords in the clear, it offers
    // to move them into the facility's secrets file (panelPasswords.h).
    bool saveWithMessage();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct placedControl
    {
        QPointer<QWidget> widget;
        int index;            // its <control> element in the panel file
        QString writtenName;  // its name as the file has it
        bool edited = false;  // since the last save
        QStringList before;   // its "return=all" reply before its first edit since then
    };

    void offerToMovePasswords();
    void setModified(bool value);
    bool closeRequested();

    QPointer<QWidget> panel;
    const QString file;
    QList<placedControl> controls;
    QAction* saveNow;
    bool modified = false;
};
