/*
 * Collects the broker's address and login from two environment variables and a login file.
 * fromEnvironment runs readAddress first and readLogin second, both writing into the same
 * velk_shim_broker and returning a text that says what is wrong, or an empty one. Both readers
 * finish their checks before they write, so a refused address or login leaves its own fields as
 * they were, though a refused login leaves the new host and port in place.
 */
#include "velk_shim_broker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool velk_shim_broker::named()
{
    return !qEnvironmentVariableIsEmpty("VELK_BROKER");
}

QString velk_shim_broker::fromEnvironment(velk_shim_broker* broker)
{
    // The address comes first because the message about a missing login file quotes it through
    // broker->address().
    QString problem = readAddress(qEnvironmentVariable("VELK_BROKER"), broker);
    if (!problem.isEmpty())
        return problem;
    if (qEnvironmentVariableIsEmpty("VELK_BROKER_LOGIN"))
        return QStringLiteral("VELK_BROKER_LOGIN names no login file for the broker %1").arg(broker->address());
    return readLogin(qEnvironmentVariable("VELK_BROKER_LOGIN"), broker);
}

QString velk_shim_broker::readAddress(const QString& text, velk_shim_broker* broker)
{
    const QString address = text.trimmed();
    // The last colon splits off the port: "host:8883" gives 8883, while "host:" is refused because
    // an empty text is no number.
    const int colon = address.lastIndexOf(QLatin1Char(':'));
    QString host = address;
    int port = 1883;
    if (colon >= 0) {
        bool number = false;
        port = address.mid(colon + 1).toInt(&number);
        if (!number || port < 1 || port > 65535)
            return QStringLiteral("VELK_BROKER \"%1\" has no valid port").arg(text);
        host = address.left(colon);
    }
    if (host.isEmpty())
        return QStringLiteral("VELK_BROKER \"%1\" names no host").arg(text);
    broker->host = host.toStdString();
    broker->port = port;
    return {};
}

QString velk_shim_broker::readLogin(const QString& file, velk_shim_broker* broker)
{
    const QFileInfo info(file);
    if (!info.isFile())
        return QStringLiteral("the login file %1 does not exist").arg(file);
    // A password others can read is no password.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    if (info.permissions() & others)
        return QStringLiteral("the login file %1 may be read by others; it must be readable by its owner only").arg(file);
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read the login file %1").arg(file);
    std::string user;
    std::string password;
    QString caFile;
    QString tls;
    QString workstations;
    const auto besideLogin = [&](const QByteArray& name) {
        const QString text = QString::fromLocal8Bit(name);
        // An empty name stays empty; resolved against the folder it would become the folder's path
        // and pass for a named file.
        return text.isEmpty() ? text : QFileInfo(info.absoluteDir(), text).absoluteFilePath();
    };
    while (!in.atEnd()) {
        QByteArray line = in.readLine();
        // Only line ends are removed, so blanks in a password count. When a key is repeated, the
        // last line wins.
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        if (line.startsWith("user="))
            user = line.mid(5).toStdString();
        else if (line.startsWith("password="))
            password = line.mid(9).toStdString();
        else if (line.startsWith("ca="))
            caFile = besideLogin(line.mid(3));
        else if (line.startsWith("tls="))
            tls = QString::fromLatin1(line.mid(4));
        else if (line.startsWith("workstations="))
            workstations = besideLogin(line.mid(13));
    }
    if (user.empty() || password.empty())
        return QStringLiteral("the login file %1 needs a line user= and a line password=").arg(file);
    // Any other value is refused, so a misspelt "of" is not taken for either mode.
    if (!tls.isEmpty() && tls != QLatin1String("off"))
        return QStringLiteral("the login file %1 has tls=%2; only tls=off is known").arg(file, tls);
    const bool plain = tls == QLatin1String("off");
    if (!plain && caFile.isEmpty())
        return QStringLiteral("the login file %1 names no CA file (ca=FILE) to check the broker against").arg(file);
    if (!plain && !QFileInfo(caFile).isFile())
        return QStringLiteral("the CA file %1 of the login file %2 does not exist").arg(caFile, file);
    broker->user = user;
    broker->password = password;
    // With tls=off a ca= line is accepted, but its file is neither checked nor kept.
    broker->caFile = plain ? std::string() : caFile.toStdString();
    broker->plain = plain;
    broker->workstations = workstations.toStdString();
    return {};
}
