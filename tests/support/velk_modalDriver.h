#pragma once
// Acts on the dialogs, message boxes and popup menus that the code under
// test opens and runs in an event loop of its own (exec), and keeps
// pictures of them for a person to look at.

#include <QString>
#include <functional>

class QWidget;

// Once a modal widget or popup menu that `matches` accepts is shown, calls
// `action` with it from inside its event loop (checked every 10 ms). Set it
// up before the call that opens the widget. After `timeoutMs` without such a
// widget the test fails and whatever modal widget is open is closed, so that
// no test waits for ever.
void velk_whenShown(const std::function<bool(QWidget*)>& matches, const std::function<void(QWidget*)>& action,
                    int timeoutMs = 10000);

// The same for the first modal widget or popup whose class is or derives from `className`.
void velk_whenShown(const char* className, const std::function<void(QWidget*)>& action, int timeoutMs = 10000);

// Stops the handlers that are still waiting, so that none acts on the
// next test's dialogs; run after every test.
void velk_dropUnusedHandlers();

// Saves a picture of `widget` as <build folder>/screenshots/<name>.png.
void velk_keepScreenshot(QWidget* widget, const QString& name);
