/*
 * Answers whether a login may act for a workstation, from a parsed list first and from the login's
 * own name otherwise. read() loads a file and passes its text to parse(), which replaces the list
 * only when every line is good; both return an empty string on success. mayActFor() then consults
 * the result.
 */
#include "velk_workstation_logins.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

QString velk_workstation_logins::read(const QString& file)
{
    if (file.isEmpty())
        return {};
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read the workstation list %1").arg(file);
    const QString problem = parse(QString::fromUtf8(in.readAll()));
    return problem.isEmpty() ? problem : QStringLiteral("the workstation list %1: %2").arg(file, problem);
}

QString velk_workstation_logins::parse(const QString& text)
{
    // Filled aside and moved into m_listed at the end, so a bad line leaves the previous list in
    // force.
    std::map<std::string, std::set<int>> listed;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int n = 0; n < lines.size(); ++n) {
        // The comment is cut off first, then simplified() trims the ends and turns tabs and runs
        // of blanks into single spaces, so the split below yields no empty fields.
        const QString line = lines[n].section(QLatin1Char('#'), 0, 0).simplified();
        if (line.isEmpty())
            continue;
        const QStringList fields = line.split(QLatin1Char(' '));
        if (fields.size() < 2)
            return QStringLiteral("line %1 names no workstation for %2").arg(n + 1).arg(fields[0]);
        // A login named on several lines collects them all: "ws1 2" and "ws1 3" give it 2 and 3.
        std::set<int>& indices = listed[fields[0].toStdString()];
        for (int f = 1; f < fields.size(); ++f) {
            bool number = false;
            const int index = fields[f].toInt(&number);
            if (!number || index < 1)
                return QStringLiteral("line %1: \"%2\" is no workstation index").arg(n + 1).arg(fields[f]);
            indices.insert(index);
        }
    }
    m_listed = std::move(listed);
    return {};
}

bool velk_workstation_logins::mayActFor(const std::string& login, int workstation) const
{
    const auto found = m_listed.find(login);
    // A listed login never falls through to the name rule: ws1 listed with only 2 may not act for
    // 1.
    if (found != m_listed.end())
        return found->second.count(workstation) > 0;
    static const QRegularExpression byName(QStringLiteral("^ws([1-9][0-9]*)$"));
    const QRegularExpressionMatch match = byName.match(QString::fromStdString(login));
    return match.hasMatch() && match.captured(1).toInt() == workstation;
}
