#pragma once
// The log control edit dialog's widgets, texts and layout, on its three
// tabs. The check boxes and radio buttons enable the widgets that belong to
// them while they are checked; everything else the dialog does is
// chronicle_edit's.

#include "databaseFields.h"
#include "editDialogFrame.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

class chronicle_editBase : public editDialogFrame
{
    Q_OBJECT

public:
    explicit chronicle_editBase(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                                Qt::WindowFlags flags = {});

    QTabWidget* tabWidget;
    QWidget* tabGeneral;
    QWidget* tabDisplay;
    QWidget* tabFilter;

    // General (and the ID group)
    QGroupBox* groupSlaves; // "Slave Buttons"
    QLabel* labelNavigate;
    QLineEdit* navigate;
    QLabel* labelDevForm;
    QLineEdit* devForm;
    QGroupBox* groupMainDb; // "Database Connection - Main"
    QCheckBox* m_pqCheckEnableMainDb;
    QWidget* m_pqGroupMainDb; // the main database's fields
    databaseFields mainDb;
    QGroupBox* groupReserveDb; // "Database Connection - Reserve"
    QCheckBox* m_pqCheckEnableReserveDb;
    QWidget* m_pqGroupReserveDb;
    databaseFields reserveDb;
    QGroupBox* groupVelkDriver; // "VELK Driver"
    QLabel* labelVelkDriver;
    QLineEdit* velkDriver;

    // Display
    QGroupBox* groupFields; // "Fields", columns "Show" and "Width"
    QCheckBox* showDateTime;
    QCheckBox* showMsec;
    QCheckBox* showGroup;
    QCheckBox* showDevice;
    QCheckBox* showLocation;
    QCheckBox* showProcess;
    QCheckBox* showState;
    QCheckBox* showLevel;
    QCheckBox* showText;
    QSpinBox* widthDateTime;
    QSpinBox* widthGroup;
    QSpinBox* widthDevice;
    QSpinBox* widthLocation;
    QSpinBox* widthProcs;
    QSpinBox* widthState;
    QSpinBox* widthLevel;
    QGroupBox* groupEntries; // "Entries"
    QSpinBox* maxEntries;
    QCheckBox* showActive;
    QGroupBox* groupOrder; // "Order By"
    QComboBox* comboOrder;
    QCheckBox* orderAscending;
    QGroupBox* groupNotify; // "Notify"
    QCheckBox* notifyPress;
    QCheckBox* notifyChange;
    QGroupBox* groupShowGroup; // "Show Group"
    QCheckBox* checkShowIfNoGroup;
    QGroupBox* groupStylesheet; // "Stylesheet"
    QLineEdit* stylesheet;
    QGroupBox* groupStates; // "States"
    QLineEdit* statesheet;
    QGroupBox* groupLineHeight; // "Line Height"
    QLabel* labelMinHeight;
    QSpinBox* minHeight;
    QGroupBox* groupScroll; // "Scroll Display"
    QButtonGroup* scrollButtons; // ids 0 Auto, 1 Never, 2 Always
    QRadioButton* scrollAuto;
    QRadioButton* scrollNever;
    QRadioButton* scrollAlways;
    QGroupBox* groupScrollBar; // "Scroll Bar"
    QButtonGroup* scrollBarButtons; // ids 0 Auto, 1 Always Off, 2 Always On
    QRadioButton* m_pRadioScrollBarAuto;
    QRadioButton* m_pRadioScrollBarAlwaysOff;
    QRadioButton* m_pRadioScrollBarAlwaysOn;

    // Filter
    QGroupBox* groupTextFilter; // "Text Filtering"
    QLineEdit* filterDevice;
    QLineEdit* filterGroup;
    QLineEdit* filterProcess;
    QLineEdit* filterText;
    QGroupBox* groupState; // "State"
    QCheckBox* filterStateAll;
    QCheckBox* filterStateOn;
    QCheckBox* filterStateFon;
    QCheckBox* filterStateOff;
    QCheckBox* filterStateFoff;
    QCheckBox* filterStateAck;
    QCheckBox* filterStateIgnore;
    QCheckBox* filterStateLatched;
    QCheckBox* filterStateUnknown;
    QGroupBox* groupLevel; // "Level"
    QCheckBox* filterLevelAll;
    QCheckBox* filterLevelInfo;
    QCheckBox* filterLevelMinWarn;
    QCheckBox* filterLevelMajWarn;
    QCheckBox* filterLevelMinAl;
    QCheckBox* filterLevelMajAl;
    // "Date/Time": the group box and the ids of its radio buttons, both
    // under the name m_pqGroupDateTime.
    QGroupBox* m_pqGroupDateTime;
    QButtonGroup* dateTimeButtons;
    QRadioButton* m_pqRadioDateAll;          // 0
    QRadioButton* m_pqRadioDateDaysBack;     // 1
    QRadioButton* m_pqRadioDateTimeBefore;   // 2
    QRadioButton* m_pqRadioDateTimeAfter;    // 3
    QRadioButton* m_pqRadioDateTimeBetween;  // 4
    QRadioButton* m_pqRadioDateBetween;      // 5
    QRadioButton* m_pqRadioDateAfter;        // 6
    QRadioButton* m_pqRadioDateBefore;       // 7
    QSpinBox* m_pqSpinDaysBack;
    QDateTimeEdit* m_pqDateTimeBefore;
    QDateTimeEdit* m_pqDateTimeAfter;
    QDateTimeEdit* m_pqDateTimeBetweenStart;
    QDateTimeEdit* m_pqDateTimeBetweenEnd;
    QDateEdit* m_pqDateBetweenStart;
    QDateEdit* m_pqDateBetweenEnd;
    QDateEdit* m_pqDateAfter;
    QDateEdit* m_pqDateBefore;
    // "Comparison Mode", the same way.
    QGroupBox* m_pqGroupDateTimeCompareMode;
    QButtonGroup* compareButtons;
    QRadioButton* m_pqRadioDateTimeInclusive; // 0
    QRadioButton* m_pqRadioDateTimeExclusive; // 1


private:
    QWidget* makeGeneralTab();
    QWidget* makeDisplayTab();
    QWidget* makeFilterTab();
};
