#pragma once
// Help for panel designers, the platform's stand-in for compiled help.
//
// The facility's help files are shipped as HTML pages. A compiled help file
// "<folder>/<name>.chm" stands for the folder "<folder>/<name>/" beside it:
// its default topic is "<name>/index.html", and the topic of a reference
// "<name>.chm::/docs/page.html" is "<name>/docs/page.html". A reference to an
// .html or .htm file is that page itself. Backslashes count as slashes.
//
// The pages shipped: velk_designerHelpFolder() + "/scriptor.chm" (the script
// control) and + "/chronicle.chm::/docs/<page>.html" with the pages
// "chronicle", "velk_data_table" and "velk_data_form" (the log, table and
// form controls); "/chronicle.chm" alone is the log library's overview.

#include <QString>

class QWidget;

// %CC_ROOT%/%CC_SYSTEM%/windows/lib/qt_plugins/designer, where the help of
// the designer's controls lies; an installed system whose facility has no such
// folder shows the pages it was installed with (/usr/share/velk/help).
QString velk_designerHelpFolder();

// The HTML page that a help reference names; it need not exist.
QString velk_helpPage(const QString& reference);

// Whether the page of a reference exists.
bool velk_helpExists(const QString& reference);

// Shows the page in the help viewer, a window of `owner` (one viewer per
// owner's window, reused), so that it stays usable while a modal dialog of
// that window runs. False, and nothing shown, when the page does not exist.
bool velk_showHelp(QWidget* owner, const QString& reference);

// A help button is enabled exactly when the page it shows exists.
void velk_enableHelpButton(QWidget* button, const QString& reference);
