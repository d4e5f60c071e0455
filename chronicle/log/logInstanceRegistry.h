#pragma once
// Which log controls exist, by number: the queue worker and events that
// outlive their control ask it before they reach a control. It exists while
// any log control exists, so the numbers restart at 0 once every log control
// of the process has gone. It never owns a control.
//
// Threads. enter(), leave() and find() run on the GUI thread, postTo() on the
// worker thread; one lock serialises them. A control leaves in its destructor
// before its QObject part goes, and postTo() posts under the lock, so an event
// is either posted while the control exists (and then removed with it) or not
// at all.

class QEvent;
class QObject;

class logInstanceRegistry
{
public:
    // The control's number; creates the registry for the first control.
    static int enter(QObject* control);
    // Deletes the registry when the last control leaves.
    static void leave(int instanceId);
    static QObject* find(int instanceId);
    // Posts the event to the control registered under the number, or deletes
    // it when there is none; true when it was posted. The event is marked
    // handed over (velk_threadCheck.h): the control's customEvent() takes it.
    static bool postTo(int instanceId, QEvent* event);
    // Controls registered now (tests).
    static int count();
};
