#pragma once
// Writes a control's script error lines to the debug output, folding a flood
// of one line as syslog does: a line is written as it comes, and so are its
// first few repeats; further repeats are counted, and the count is written as
// "scriptor: last message repeated N times" when a different line comes, a
// second after the line first came, or when the control goes. A repeat after
// the count was written starts afresh. Lives on the control's thread.

#include <QObject>
#include <QString>
#include <QTimer>

class errorFold : public QObject
{
    Q_OBJECT

public:
    explicit errorFold(QObject* parent = nullptr);
    // Writes the count still held.
    ~errorFold() override;

    void write(const QString& line);
    // Writes the count held, if any, and forgets the line.
    void flush();

    // Repeats written in full before they are counted.
    static constexpr int writtenRepeats = 4;
    static constexpr int windowMs = 1000;

private:
    QString m_line;
    int m_written = 0;  // times m_line was written in this window
    int m_repeats = 0;  // repeats held back
    QTimer m_window;
};
