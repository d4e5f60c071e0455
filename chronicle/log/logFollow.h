#pragma once
// Whether the log control follows its newest entries, as the operator reads.
// Reading back (the wheel, the scroll bar, the keys, a press) away from the
// newest end holds the view where the operator put it, until the view is at
// the newest end again or End is pressed; a press or a key while the view is
// at the newest end pauses following for 30 s, as it always did. While
// following is paused the list says so, with the number of entries that
// arrived meanwhile, in a notice over its lower edge.
//
// The control keeps the mechanics (its autoFollow flag, its 30 s timer, its
// StartScroll); this decides when, through the three calls it is given.

#include <QObject>
#include <QString>
#include <functional>

class QLabel;
class QTreeWidget;

class logFollow : public QObject
{
    Q_OBJECT
public:
    struct calls
    {
        std::function<void()> pauseTimed; // stop following, follow again in 30 s
        std::function<void()> hold;       // stop following until resume
        std::function<void()> resume;     // follow again now: the newest entry is selected
        std::function<bool()> following;  // whether the control follows now
        std::function<bool()> autoMode;   // whether the control follows at all ("scrollMode=Auto")
        std::function<bool()> newestLast; // whether the newest entries are at the bottom
    };
    logFollow(QTreeWidget* view, calls calls);

    // The operator pressed the list (an entry or the space below them).
    void pressed();
    // The list has handled a navigation key (Qt::Key).
    void keyHandled(int key);
    // A new entry arrived and was not followed.
    void arrived();
    // Following is on again (the control's StartScroll, whoever called it).
    void resumed();

    int waiting() const { return m_waiting; }
    // The notice while following is paused; empty while it follows.
    QString notice() const;

    static bool isNavigationKey(int key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scrolled(int action);
    void pauseOrHold(bool timed);
    bool atNewestEnd() const;
    bool atNewestEnd(int position) const;
    void show();
    void place();

    QTreeWidget* const m_view;
    const calls m_calls;
    QLabel* m_notice;
    int m_waiting = 0;
    bool m_held = false; // paused until the operator comes back, not for 30 s
};
