// A panel file as the panel runtime reads it, and the same text as a form
// drawn in Qt Designer. What either gives must be usable as it stands: a
// failure says why, and every control's rectangle lies within what a widget
// holds, also scaled by any factor a caller passes.
#include "panelFile.h"
#include "panelUiFile.h"

#include <QWidget>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// The toolkit's warnings about odd inputs (an unknown encoding, say) are
// expected here and would only slow the run.
void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

void require(bool condition, const char* what)
{
    if (condition)
        return;
    std::fprintf(stderr, "panel file: %s\n", what);
    std::abort();
}

void checkRect(const QRect& r)
{
    const qint64 most = QWIDGETSIZE_MAX;
    require(r.width() >= 0 && r.width() <= most && r.height() >= 0 && r.height() <= most, "a size out of range");
    require(r.x() >= -most && r.x() <= most && r.y() >= -most && r.y() <= most, "a corner out of range");
    require(qint64(r.right()) == qint64(r.x()) + r.width() - 1, "the right edge does not follow from x and width");
    require(qint64(r.bottom()) == qint64(r.y()) + r.height() - 1, "the bottom edge does not follow from y and height");
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(quiet);
    return 0;
}

static void checkPanel(bool parsed, const velk_panelDescription& panel, const QString& error, double scale)
{
    if (!parsed) {
        require(!error.isEmpty(), "a failure without a reason");
        require(panel.controls.isEmpty(), "controls left after a failure");
        return;
    }
    require(panel.size.width() >= 0 && panel.size.height() >= 0, "a negative panel size");
    checkRect(velk_panelRect(0, 0, panel.size.width() * scale, panel.size.height() * scale));
    for (const velk_panelControl& control : panel.controls) {
        require(!control.type.isEmpty(), "a control without a type");
        checkRect(control.geometry);
        const QRect& g = control.geometry;
        checkRect(velk_panelRect(g.x() * scale, g.y() * scale, g.width() * scale, g.height() * scale));
        for (const QString& command : control.commands)
            require(!command.isEmpty(), "an empty command kept");
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The last 8 bytes, when there are enough, are also a scale factor.
    double scale = 1.0;
    if (size >= 8)
        std::memcpy(&scale, data + size - 8, sizeof scale);
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    velk_panelDescription panel;
    QString error;
    const bool parsed = velk_parsePanel(text, &panel, &error);
    checkPanel(parsed, panel, error, scale);
    velk_panelDescription form;
    QString formError;
    const bool formParsed = velk_parseDesignerForm(text, &form, &formError);
    checkPanel(formParsed, form, formError, scale);
    return 0;
}
