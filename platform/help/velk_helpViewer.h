#pragma once
// The window that shows help pages: one HTML page at a time, with its links
// followed inside the window and the way back and forward.

#include <QDialog>

class QPushButton;
class QTextBrowser;

class velk_helpViewer : public QDialog
{
    Q_OBJECT

public:
    // A window of its own that belongs to `owner` (may be null).
    explicit velk_helpViewer(QWidget* owner);

    // Shows `page`, an HTML file, and brings the window to the front.
    void showPage(const QString& page);

private slots:
    void titleChanged();

private:
    QTextBrowser* m_text;
    QPushButton* m_back;
    QPushButton* m_forward;
    QPushButton* m_close;
};
