/*
 * Reads the argument list once from left to right into a velk_hostOptions, then checks that
 * exactly one panel was named. Options that carry a value pass through isOption, which knows both
 * spellings, and takeValue, which may move the loop's index on by one argument. The first problem
 * ends the reading with its text in *error, and *options may then be partly filled.
 */
#include "hostOptions.h"

namespace {

// Takes the value of an option given as "--name VALUE" or "--name=VALUE".
bool takeValue(const QStringList& arguments, int* i, const QString& option, QString* value, QString* error)
{
    const QString& argument = arguments[*i];
    // isOption let the argument through, so a longer one must be the "=" form: in "--press=A,B"
    // the option takes 7 characters and mid(8) gives "A,B".
    if (argument.size() > option.size()) {
        *value = argument.mid(option.size() + 1);
    } else if (*i + 1 < arguments.size()) {
        *value = arguments[++*i];
    } else {
        *error = QStringLiteral("%1 needs a value").arg(option);
        return false;
    }
    // Reached by both spellings: "--press=" and an empty argument after "--press" fail alike.
    if (value->isEmpty()) {
        *error = QStringLiteral("%1 needs a value").arg(option);
        return false;
    }
    return true;
}

bool isOption(const QString& argument, const QString& option)
{
    // The "=" is part of the test, so "--pressed" does not pass for "--press".
    return argument == option || argument.startsWith(option + QLatin1Char('='));
}

} // namespace

bool velk_parseHostArguments(const QStringList& arguments, velk_hostOptions* options, QString* error)
{
    *options = velk_hostOptions();
    const QString quitAfter = QStringLiteral("--quit-after");
    const QString screenshot = QStringLiteral("--screenshot");
    const QString press = QStringLiteral("--press");
    bool optionsEnded = false;
    QStringList panels;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // A lone "-" counts as a panel, and so does whatever follows "--", which lets a panel name
        // begin with a dash.
        if (optionsEnded || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) {
            panels.append(argument);
        } else if (argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            options->help = true;
        } else if (argument == QLatin1String("--paths")) {
            options->paths = true;
        } else if (argument == QLatin1String("--design")) {
            options->design = true;
        } else if (argument == QLatin1String("--debug")) {
            options->debug = true;
        } else if (isOption(argument, quitAfter)) {
            QString value;
            if (!takeValue(arguments, &i, quitAfter, &value, error))
                return false;
            bool ok = false;
            options->quitAfter = value.toInt(&ok);
            // A negative number is refused because in quitAfter it means that the host runs on.
            if (!ok || options->quitAfter < 0) {
                *error = QStringLiteral("--quit-after takes milliseconds, not \"%1\"").arg(value);
                return false;
            }
        } else if (isOption(argument, screenshot)) {
            if (!takeValue(arguments, &i, screenshot, &options->screenshot, error))
                return false;
        } else if (isOption(argument, press)) {
            QString value;
            if (!takeValue(arguments, &i, press, &value, error))
                return false;
            const QStringList names = value.split(QLatin1Char(','));
            // The split keeps empty parts, so "A,,B" and "A," both hold an empty name and are
            // refused.
            if (names.contains(QString())) {
                *error = QStringLiteral("--press takes button names, not \"%1\"").arg(value);
                return false;
            }
            // A repeated --press adds its names after the earlier ones; a repeated --screenshot or
            // --quit-after replaces the value.
            options->presses += names;
        } else {
            *error = QStringLiteral("unknown option %1").arg(argument);
            return false;
        }
    }
    // Neither of these needs a panel, so the count is not checked; a bad option has already failed
    // above.
    if (options->help || options->paths)
        return true;
    if (panels.isEmpty()) {
        *error = QStringLiteral("no panel given");
        return false;
    }
    if (panels.size() > 1) {
        *error = QStringLiteral("one panel only, not %1").arg(panels.join(QLatin1Char(' ')));
        return false;
    }
    options->panel = panels.first();
    return true;
}

QString velk_hostUsage()
{
    return QStringLiteral("usage: velk-panel-host [--quit-after MS] [--screenshot FILE.png] [--design] [--press BUTTON,...] [--debug] PANEL | --paths");
}
