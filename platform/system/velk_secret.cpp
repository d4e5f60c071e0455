/*
 * Resolves a password setting of the form secret:name to the value kept under that name in the
 * secrets file, and writes such values into it. The file is plain text with one name=value per
 * line; a line starting with # names nothing. Resolving and storing read it through the same
 * helpers, so a file open to group or others stops both. Nothing is cached, so a changed file
 * counts from the next call.
 */
#include "velk_secret.h"

#include "velk_system.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>

namespace {
const QLatin1String prefix("secret:");

bool isSecretName(const QString& name)
{
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9_.-]+$"));
    return valid.match(name).hasMatch();
}

// The lines of the secrets file, or false with *problem.
bool readLines(const QString& file, QStringList* lines, QString* problem)
{
    const QFileInfo info(file);
    if (!info.isFile()) {
        *problem = QStringLiteral("there is no secrets file %1").arg(file);
        return false;
    }
    // A secret others can read is no secret.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    if (info.permissions() & others) {
        *problem = QStringLiteral("the secrets file %1 may be read by others; it must be readable by its owner only").arg(file);
        return false;
    }
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        *problem = QStringLiteral("cannot read the secrets file %1").arg(file);
        return false;
    }
    *lines = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'));
    return true;
}

QString nameOf(const QString& line)
{
    const int equals = line.indexOf(QLatin1Char('='));
    // Above 0 turns away both a line without = (-1) and one with an empty name (0). The empty
    // result matches no secret, since a valid name has at least one character.
    return equals > 0 && !line.startsWith(QLatin1Char('#')) ? line.left(equals).trimmed() : QString();
}
}  // namespace

bool velk_isSecretReference(const QString& password)
{
    // A malformed name makes the whole text an ordinary password: secret:a b is no reference,
    // because of the space.
    return password.startsWith(prefix) && isSecretName(password.mid(prefix.size()));
}

bool velk_isClearPassword(const QString& password)
{
    return !password.isEmpty() && !velk_isSecretReference(password);
}

QString velk_secretReference(const QString& name)
{
    return prefix + name;
}

QString velk_secretsFile()
{
    return velk_systemRoot() + QLatin1String("/config/secrets");
}

bool velk_resolvePassword(const QString& password, QString* resolved, QString* problem)
{
    if (!velk_isSecretReference(password)) {
        *resolved = password;
        return true;
    }
    const QString name = password.mid(prefix.size());
    const QString file = velk_secretsFile();
    QStringList lines;
    if (!readLines(file, &lines, problem)) {
        *problem = QStringLiteral("Password=%1: %2").arg(password, *problem);
        return false;
    }
    for (const QString& line : std::as_const(lines)) {
        if (nameOf(line) == name) {
            // Only the first = separates, and the value is not trimmed: db=a=b gives a=b.
            QString value = line.mid(line.indexOf(QLatin1Char('=')) + 1);
            // Lines are split at \n alone, so a file with CRLF line ends leaves a \r here.
            if (value.endsWith(QLatin1Char('\r')))
                value.chop(1);
            *resolved = value;
            return true;
        }
    }
    *problem = QStringLiteral("Password=%1: the secrets file %2 holds no secret \"%3\"").arg(password, file, name);
    return false;
}

bool velk_storeSecret(const QString& name, const QString& value, QString* problem)
{
    if (!isSecretName(name) || value.contains(QLatin1Char('\n'))) {
        *problem = QStringLiteral("\"%1\" cannot be kept as a secret: a name holds letters, digits, _, - and . only").arg(name);
        return false;
    }
    const QString file = velk_secretsFile();
    QStringList lines;
    // A missing file is fine for the first secret, but one that cannot be read ends the store, or
    // its other secrets would be lost in the rewrite.
    if (QFileInfo::exists(file) && !readLines(file, &lines, problem))
        return false;
    // The newline that ends the file splits off an empty last line; kept, it would leave a gap
    // before an appended secret.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    bool replaced = false;
    for (QString& line : lines) {
        if (nameOf(line) == name) {
            line = name + QLatin1Char('=') + value;
            replaced = true;
        }
    }
    if (!replaced)
        lines.append(name + QLatin1Char('=') + value);
    if (!QDir().mkpath(QFileInfo(file).path())) {
        *problem = QStringLiteral("cannot make the folder of the secrets file %1").arg(file);
        return false;
    }
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || !out.setPermissions(QFile::ReadOwner | QFile::WriteOwner)) {
        *problem = QStringLiteral("cannot write the secrets file %1").arg(file);
        return false;
    }
    out.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    // The new text takes the file's place only here, and an earlier failed write makes this fail
    // too; the old file then stays as it was.
    if (!out.commit()) {
        *problem = QStringLiteral("cannot write the secrets file %1").arg(file);
        return false;
    }
    return true;
}
