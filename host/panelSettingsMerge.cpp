/*
 * Merges an edit into a control's file commands, setting by setting. Both replies are grouped by
 * the text before "=", the groups that differ are marked changed, and the file's commands are then
 * walked in order, with changed groups swapped in.
 */
#include "panelSettingsMerge.h"

#include <QMap>
#include <QSet>

namespace {

QString settingOf(const QString& command)
{
    const qsizetype equals = command.indexOf(QLatin1Char('='));
    return equals < 0 ? command : command.left(equals);
}

// The lines of each setting, and the settings in the order they first come.
struct settingLines
{
    explicit settingLines(const QStringList& commands)
    {
        for (const QString& command : commands) {
            const QString setting = settingOf(command);
            if (!lines.contains(setting))
                order.append(setting);
            lines[setting].append(command);
        }
    }
    QMap<QString, QStringList> lines;
    QStringList order;
};

bool allEmpty(const QStringList& commands)
{
    for (const QString& command : commands) {
        // The 1 stands for the "=": "Font=" has 5 characters, not more than 4 + 1, so it counts as
        // empty, as does a command without "=".
        if (command.size() > settingOf(command).size() + 1)
            return false;
    }
    return true;
}

} // namespace

QStringList velk_mergeEditedSettings(const QStringList& fileCommands, const QStringList& before,
                                     const QStringList& after)
{
    const settingLines was(before);
    const settingLines now(after);
    QSet<QString> changed;
    for (const QString& setting : was.order + now.order) {
        // A setting missing on one side yields an empty list, so added and removed settings differ
        // too.
        if (was.lines.value(setting) != now.lines.value(setting))
            changed.insert(setting);
    }

    QStringList merged;
    QSet<QString> placed;
    for (const QString& command : fileCommands) {
        const QString setting = settingOf(command);
        if (!changed.contains(setting)) {
            merged.append(command);
        } else if (!placed.contains(setting)) {
            placed.insert(setting);
            // All new lines go in at the first old one, and later old ones are dropped; a setting
            // gone from the new reply adds nothing.
            merged += now.lines.value(setting);
        }
    }
    for (const QString& setting : now.order) {
        if (changed.contains(setting) && !placed.contains(setting) && !allEmpty(now.lines.value(setting)))
            merged += now.lines.value(setting);
    }
    return merged;
}
