// The networked facility's wire: TLS against the facility's own CA, what a
// capture between a workstation and the broker sees, clients that refuse a
// broker they cannot trust, and the login file's TLS settings.
#include "facilityFixture.h"
#include "recordingProxy.h"
#include "shimRecorder.h"
#include "velk_childProcess.h"
#include "velk_debugCapture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

QString brokerScript()
{
    return qEnvironmentVariable("VELK_FACILITY_BROKER_SCRIPT");
}

// Runs facility-broker; its output, or the test fails.
QString runBroker(const QStringList& arguments)
{
    // A failed run marks the test as failed but does not end it, because ASSERT cannot be used in
    // a function that returns a value. Callers go on with whatever was printed. The trimming lets
    // a printed port be turned into a number.
    QByteArray output, errors;
    EXPECT_EQ(velk_runProgram(brokerScript(), arguments, 60000, &output, &errors), 0) << errors.toStdString();
    return QString::fromLocal8Bit(output).trimmed();
}

// True only if the whole text was written and the permissions were set. Truncating lets a test
// write the same file again with a shorter text.
bool writeOwnerOnly(const QString& file, const QByteArray& text)
{
    QFile out(file);
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(text) == text.size()
           && out.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

TEST_F(NetworkedFacility, NoPasswordCommandOrStateCrossesTheWireInTheClear)
{
    const struct
    {
        const char* name;
        bool plain;
    } cases[] = {{"TLS, as by default", false}, {"plain TCP, as tls=off asks", true}};
    // The watcher connects before any proxy exists, so its own traffic is not in the recordings.
    auto watcher = client("ws2");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recordingProxy wire("127.0.0.1", c.plain ? plainPort() : port());
        ASSERT_GT(wire.port(), 0);
        velk_shim_broker settings = login("ws1");
        // The login stays as it is; only the port is replaced, which leads the workstation through
        // the recording proxy.
        settings.port = wire.port();
        if (c.plain) {
            settings.plain = true;
            settings.caFile.clear();
        }
        // The text differs per case, so what the first case left in slot 3 cannot pass for the
        // second one's result.
        const std::string text = std::string("TAKE-THROUGH-") + (c.plain ? "PLAIN" : "TLS");
        shimRecorder seen;
        ASSERT_TRUE(watcher->reg(&seen, 20, 3, 3, 0));
        {
            // The capture is in place before the connection is made, so it can hold the line about
            // connecting without TLS.
            velk_debugCapture capture;
            velk_shim_network workstation(settings);
            ASSERT_TRUE(workstation.waitSynchronised(20000));
            workstation.infoWrite(20, 3, text.c_str(), false);
            ASSERT_TRUE(workstation.flush());
            ASSERT_TRUE(watcher->flush());
            const QString plainLine = QStringLiteral("velk_shim_loader: connecting to the broker at 127.0.0.1:%1 without "
                                                     "TLS (tls=off): the login and every command cross the network "
                                                     "in the clear")
                                          .arg(wire.port());
            EXPECT_EQ(capture.count(plainLine), c.plain ? 1 : 0) << capture.lines().join('\n').toStdString();
            workstation.stop();
        }
        watcher->unreg(&seen, 0, 0);
        // Served either way.
        EXPECT_EQ(seen.events(), QStringList{QString::fromStdString("info 20 3 " + text)});

        const QByteArray bytes = wire.recorded();
        // An empty recording would satisfy the TLS checks below without showing anything.
        ASSERT_GT(bytes.size(), 100);
        const bool clear = c.plain;
        // Both cases run the same searches with opposite results. Finding the password and the
        // text in the plain recording shows that the search works, which gives their absence under
        // TLS its meaning.
        EXPECT_EQ(bytes.contains(QByteArray::fromStdString(settings.password)), clear) << "the login's password";
        EXPECT_EQ(bytes.contains(QByteArray::fromStdString(text)), clear) << "the command and the state it made";
        EXPECT_EQ(bytes.contains("velk/state/"), clear) << "the state's topics";
        EXPECT_EQ(bytes.contains("velk/command/ws1/"), clear) << "the command's topic";
        // TLS: the stream opens with a handshake record.
        EXPECT_EQ(bytes.startsWith(QByteArray("\x16\x03", 2)), !clear);
    }
}

TEST_F(NetworkedFacility, AClientRefusesABrokerItCannotTrust)
{
    // Another facility's CA, from a set-up of its own.
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    runBroker({"setup", other.path(), "ws1"});
    const QString otherCa = other.path() + "/tls/ca.crt";
    // The certificate holds 127.0.0.1 but no other address of loopback.
    recordingProxy elsewhere("127.0.0.2", port());
    ASSERT_GT(elsewhere.port(), 0);

    // Each row has one thing wrong. The first has the right address with another CA, the second
    // the right CA with an address that the certificate lacks, reached through the proxy on
    // 127.0.0.2.
    const struct
    {
        const char* name;
        std::string host;
        int port;
        QString caFile;
        QString line;
    } cases[] = {
        {"another CA", "127.0.0.1", port(), otherCa,
         QStringLiteral("velk_shim_loader: refusing the broker at 127.0.0.1:%1: its certificate is not signed by the "
                        "facility's CA in %2")
             .arg(port())
             .arg(otherCa)},
        {"a name the certificate does not hold", "127.0.0.2", elsewhere.port(), brokerDir() + "/tls/ca.crt",
         QStringLiteral("velk_shim_loader: refusing the broker at 127.0.0.2:%1: its certificate does not hold the "
                        "name 127.0.0.2")
             .arg(elsewhere.port())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        velk_shim_broker settings = login("ws1");
        settings.host = c.host;
        settings.port = c.port;
        settings.caFile = c.caFile.toStdString();
        velk_debugCapture capture;
        velk_shim_network refusing(settings);
        EXPECT_FALSE(refusing.waitSynchronised(20000));
        // The reason must be given exactly once, however long the client waits.
        EXPECT_EQ(capture.count(c.line), 1) << capture.lines().join('\n').toStdString();
        refusing.stop();
    }
    // Nothing of the login crossed to the broker that was not trusted.
    EXPECT_FALSE(elsewhere.recorded().contains(QByteArray::fromStdString(login("ws1").password)));

    // The service refuses the same way, and ends.
    QFile facilityLogin(brokerDir() + "/logins/facility.login");
    ASSERT_TRUE(facilityLogin.open(QIODevice::ReadOnly));
    QByteArray text = facilityLogin.readAll();
    // The text to replace must match the login file's ca line to the letter. Otherwise the copy
    // would keep the right CA, and the service would have no reason to refuse.
    text.replace("ca=" + (brokerDir() + "/tls/ca.crt").toLocal8Bit(), "ca=" + otherCa.toLocal8Bit());
    ASSERT_TRUE(writeOwnerOnly(other.path() + "/facility.login", text));
    QByteArray output, errors;
    const int exitCode = velk_runProgram(
        QStringLiteral(VELK_FACILITY_EXE),
        {"--broker", QStringLiteral("127.0.0.1:%1").arg(port()), "--login", other.path() + "/facility.login"}, 60000,
        &output, &errors);
    EXPECT_EQ(exitCode, 1);
    EXPECT_TRUE(QString::fromLocal8Bit(errors).contains(
        QStringLiteral("velk-facility: refusing the broker at 127.0.0.1:%1: its certificate is not signed by the "
                       "facility's CA in %2\n")
            .arg(port())
            .arg(otherCa)))
        << errors.toStdString();
}

TEST_F(NetworkedFacility, TheBrokerOpensNoPlainPortUnlessAsked)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    runBroker({"setup", dir.path(), "ws1"});
    // The broker is asked for a port 1000 above the fixture's, and the test then uses the port
    // that the script prints. Output that is no number becomes 0 and fails the next check.
    const int own = runBroker({"start", dir.path(), QString::number(port() + 1000)}).toInt();
    ASSERT_GT(own, 0);
    // Stops the broker however the test is left, also when an ASSERT returns early. It is declared
    // after the directory and so destroyed before it, which means the broker is stopped while its
    // files still exist.
    struct stopper
    {
        QString dir;
        ~stopper() { runBroker({"stop", dir}); }
    } stopping{dir.path()};

    QFile config(dir.path() + "/mosquitto.conf");
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(config.readAll()).split('\n');
    // The whole filtered list is compared, so a second listener or one on another address fails as
    // well.
    EXPECT_EQ(lines.filter(QRegularExpression("^listener ")), QStringList{QStringLiteral("listener %1 127.0.0.1").arg(own)});
    EXPECT_FALSE(QFile::exists(dir.path() + "/plain-port"));
    // The set-up's keys are its owner's alone.
    for (const char* key : {"/tls/ca.key", "/tls/server.key"})
        EXPECT_EQ(QFile::permissions(dir.path() + key) & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
                  QFile::Permissions())
            << key;

    velk_shim_broker tls;
    tls.host = "127.0.0.1";
    tls.port = own;
    ASSERT_EQ(velk_shim_broker::readLogin(dir.path() + "/logins/ws1.login", &tls), QString());
    EXPECT_EQ(tls.caFile, (dir.path() + "/tls/ca.crt").toStdString());
    velk_shim_network trusted(tls);
    EXPECT_TRUE(trusted.waitSynchronised(20000));
    trusted.stop();

    // A client without TLS gets nowhere on the one port there is.
    velk_shim_broker plain = tls;
    plain.plain = true;
    plain.caFile.clear();
    velk_shim_network unserved(plain);
    EXPECT_FALSE(unserved.waitSynchronised(3000));
    unserved.stop();
}

TEST(BrokerLogin, TheLoginFileNamesTheCaOrAsksForPlainTcp)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The content is no certificate. Reading a login checks that the CA file exists, not what is
    // in it.
    ASSERT_TRUE(writeOwnerOnly(dir.path() + "/ca.crt", "a CA"));
    const QString file = dir.path() + "/ws1.login";
    const struct
    {
        const char* name;
        QByteArray text;
        QString problem;
        std::string caFile;
        bool plain;
    } cases[] = {
        {"a CA beside the login", "user=ws1\npassword=p\nca=ca.crt\n", {}, (dir.path() + "/ca.crt").toStdString(), false},
        {"a CA by its full name", "user=ws1\npassword=p\nca=" + dir.path().toUtf8() + "/ca.crt\n", {},
         (dir.path() + "/ca.crt").toStdString(), false},
        {"plain TCP", "user=ws1\npassword=p\ntls=off\n", {}, "", true},
        {"no CA", "user=ws1\npassword=p\n",
         QStringLiteral("the login file %1 names no CA file (ca=FILE) to check the broker against").arg(file), "", false},
        {"a CA that is not there", "user=ws1\npassword=p\nca=gone.crt\n",
         QStringLiteral("the CA file %1/gone.crt of the login file %2 does not exist").arg(dir.path(), file), "", false},
        {"an unknown TLS setting", "user=ws1\npassword=p\nca=ca.crt\ntls=maybe\n",
         QStringLiteral("the login file %1 has tls=maybe; only tls=off is known").arg(file), "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeOwnerOnly(file, c.text));
        // A fresh object per row keeps one login's settings from showing up in the next.
        velk_shim_broker read;
        EXPECT_EQ(velk_shim_broker::readLogin(file, &read), c.problem);
        // The settings are compared only for an accepted login; in the refused rows the last two
        // columns are fillers.
        if (c.problem.isEmpty()) {
            EXPECT_EQ(read.caFile, c.caFile);
            EXPECT_EQ(read.plain, c.plain);
        }
    }
}

}  // namespace
