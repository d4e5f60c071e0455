// The caption commands and queries of the script control.
#include "scriptor.h"
#include "scriptor_p.h"

#include "debugTooltips.h"
#include "decodeCaptionString.h"
#include "velk_text.h"

#include <QDebug>
#include <cmath>

namespace {
// Takes the host's "key=value" text, parses it and either stores a setting in the control's state,
// answers a query by rewriting the text, or hands the caption to the script's ParentCallback. Keys
// the control does not know end up at the script. A scriptname command loads the script, and the
// two force commands go through ForcePanelReload, which feeds the settings back into setCaption,
// so command handling re-enters itself there.
const char* boolText(bool value)
{
    return value ? "true" : "false";
}

bool isTrue(const QString& value)
{
    return value.toLower() == QLatin1String("true");
}

// The two pieces of "a;b", empty pieces dropped; none unless there are exactly two.
QStringList twoFactors(const QString& value)
{
    // "1.5;2" gives both pieces; "2;" leaves only one and so counts as none.
    const QStringList pieces = value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    return pieces.size() == 2 ? pieces : QStringList();
}

// Sets `factor` from `piece` (or multiplies it, for forceScaling) when the
// piece is a number. Panels built with a factor that is not finite and above
// 0 get broken geometry, so such a factor is refused with a debug line.
void applyFactor(const char* key, const QString& piece, bool multiply, double* factor)
{
    bool ok = false;
    const double number = piece.toDouble(&ok);
    if (!ok)
        return;
    const double result = multiply ? *factor * number : number;
    if (!std::isfinite(number) || number <= 0 || !std::isfinite(result) || result <= 0) {
        qDebug().noquote() << QStringLiteral("scriptor: %1 factor \"%2\" refused: not a finite number above 0")
                                  .arg(QLatin1String(key), piece);
        return;
    }
    *factor = result;
}
}

// The script's answer when it is a string; nil, numbers and tables are no answer.
QString scriptor::scriptAnswer(const decodeCaptionString& caption)
{
    const luaRef answer = CallbackParent(caption);
    if (!answer.isString())
        return QString();
    return velk_fromBytes(answer.toString());
}

void scriptor::setCaption(QString& command)
{
    // Handling comes first, so the tooltip records a query by its answer: "return=group" with
    // group A is listed as group=A.
    handleCommand(command);
    if (velk_debugTooltips())
        recordForTooltip(command);
}

void scriptor::handleCommand(QString& command)
{
    const QByteArray text = velk_toBytes(command);
    const decodeCaptionString caption(text.isNull() ? "" : text.constData());
    // Text without "=" becomes the window title and still runs through the chain below, so "hello"
    // also reaches the script.
    if (!caption.valid)
        setWindowTitle(command);

    // The key ends at the first dot: "Filter.Set=x.y" has the key "Filter".
    const QByteArray key = caption.command;
    const QString value = velk_fromBytes(caption.value);

    if (key == "instance") {
        d->instance = value;
        for (QWidget* panel : std::as_const(d->panels)) {
            // A fresh copy for each panel, as a caption setter may rewrite its text.
            QString forwarded = command;
            velk_sendCaption(panel, forwarded);
        }
        CallbackParent(caption);
    } else if (key == "path") {
        d->path = value == QLatin1String(".") ? QString() : value;
    } else if (key == "return") {
        if (value == QLatin1String("group")) {
            command = QStringLiteral("group=") + d->group;
        } else if (value == QLatin1String("scaleWithCanvas")) {
            command = QStringLiteral("scaleWithCanvas=") + QLatin1String(boolText(d->scaleWithCanvas));
        } else if (value == QLatin1String("scaleFontWithCanvas")) {
            command = QStringLiteral("scaleFontWithCanvas=") + QLatin1String(boolText(d->scaleFontWithCanvas));
        } else if (value == QLatin1String("all")) {
            // Flags that are off and empty settings are left out, and the script's own lines come
            // last. With scaling on, group A and the script answering "x=1", the reply is
            // scaleWithCanvas=true, group=A and x=1 on separate lines.
            QString reply;
            if (d->scaleWithCanvas)
                reply += QStringLiteral("scaleWithCanvas=true\n");
            if (d->scaleFontWithCanvas)
                reply += QStringLiteral("scaleFontWithCanvas=true\n");
            if (!d->scriptName.isEmpty())
                reply += QStringLiteral("scriptname=") + d->scriptName + QLatin1Char('\n');
            if (!d->instance.isEmpty())
                reply += QStringLiteral("instance=") + d->instance + QLatin1Char('\n');
            if (!d->group.isEmpty())
                reply += QStringLiteral("group=") + d->group + QLatin1Char('\n');
            reply += scriptAnswer(caption);
            command = reply;
        } else {
            // Without a string answer from the script the query text is replaced by an empty one.
            command = scriptAnswer(caption);
        }
    } else if (key == "scriptname") {
        d->scriptName = QString(value).replace(QLatin1Char('\\'), QLatin1Char('/'));
        // load() returns true on failure, hence the negation; the repaint lets lastError show when
        // no script runs.
        d->scriptRunning = !load();
        update();
    } else if (key == "group") {
        d->group = value;
    } else if (key == "scaling") {
        const QStringList pieces = twoFactors(value);
        if (!pieces.isEmpty()) {
            // Each axis is judged alone: "2;abc" sets scaleX and leaves scaleY.
            applyFactor("scaling", pieces[0], false, &d->scaleX);
            applyFactor("scaling", pieces[1], false, &d->scaleY);
        }
    } else if (key == "scaleWithCanvas") {
        d->scaleWithCanvas = isTrue(value);
    } else if (key == "scaleFontWithCanvas") {
        d->scaleFontWithCanvas = isTrue(value);
    } else if (key == "forceScaleWithCanvas") {
        d->scaleWithCanvas = isTrue(value);
        ForcePanelReload();
    } else if (key == "forceScaling") {
        const QStringList pieces = twoFactors(value);
        if (!pieces.isEmpty()) {
            // Multiplies the factor in force, so "2;2" on 1.5 gives 3, and sent again 6. The
            // reload below follows even when no factor was accepted.
            applyFactor("forceScaling", pieces[0], true, &d->scaleX);
            applyFactor("forceScaling", pieces[1], true, &d->scaleY);
        }
        ForcePanelReload();
    } else if (key == "_events" || key == "_commands") {
        command = scriptAnswer(caption);
    } else if (key == "panelcore") {
        // Meant for the panel runtime, not for this control.
    } else {
        CallbackParent(caption);
    }
}

void scriptor::ForcePanelReload()
{
    qDebug().noquote() << QStringLiteral("scriptor::ForcePanelReload");
    const decodeCaptionString query("return=all");
    // Asked before the reload, while the running script still holds its values; the scriptname
    // sent below loads it anew.
    const QString settings = scriptAnswer(query);

    // Each setting is read just before it is sent: the reloaded script's Main
    // may have had the host change the ones that follow.
    const auto sendOwn = [this](QString command) { setCaption(command); };
    // The scale flags go ahead of scriptname so they are set when the script loads; instance
    // follows it so that the reloaded script and its panels hear it.
    sendOwn(QStringLiteral("scaleWithCanvas=") + QLatin1String(boolText(d->scaleWithCanvas)));
    sendOwn(QStringLiteral("scaleFontWithCanvas=") + QLatin1String(boolText(d->scaleFontWithCanvas)));
    sendOwn(QStringLiteral("scriptname=") + d->scriptName);
    sendOwn(QStringLiteral("instance=") + d->instance);
    sendOwn(QStringLiteral("group=") + d->group);

    const QStringList lines = settings.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        // value(1) is empty for a missing piece, so a line "x" is sent as "x=".
        const QStringList pieces = line.split(QLatin1Char('='));
        QString command = pieces.value(0) + QLatin1Char('=') + pieces.value(1);
        setCaption(command);
    }
}

void scriptor::recordForTooltip(const QString& command)
{
    const QStringList pieces = command.split(QLatin1Char('='));
    // A later command with the same text before "=" replaces the earlier value.
    d->params.insert(pieces.value(0), pieces.value(1));

    QString tip = QStringLiteral("velk_script:Params:\n");
    for (auto it = d->params.cbegin(); it != d->params.cend(); ++it)
        tip += it.key() + QLatin1Char('=') + it.value() + QLatin1Char('\n');
    tip += QStringLiteral("Handle:%1").arg(handle(), 0, 16);
    setToolTip(tip);
}
