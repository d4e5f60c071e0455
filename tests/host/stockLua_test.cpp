// Scripts in the panel host against the stock Lua 5.1 interpreter: each
// chunk of tests/host/stockLua runs once in `lua5.1` and once as the main
// chunk of a script control in the host, under the same workstation locale,
// and what they print must agree line by line.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each name serves as file name, script name and "== name" label, so a new entry needs a file of
// that name in tests/host/stockLua.
const char* const chunks[] = {"numbers", "strings", "dates", "errors", "xpcall", "hooks", "locale", "modules"};
// German writes a decimal comma and Turkish has its own upper and lower case of i, so number
// formats and case conversion can differ from those in C.
const char* const locales[] = {"C.UTF-8", "de_DE.UTF-8", "tr_TR.UTF-8"};

// LC_ALL overrides the other locale variables of the machine, TZ makes local times equal
// everywhere, and the offscreen platform lets the host run without a display. The rest of the
// environment is passed on.
QProcessEnvironment inLocale(const char* locale)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LC_ALL", locale);
    environment.insert("TZ", "UTC");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    return environment;
}

// Standard output of `program`, or a line that says why there is none.
QByteArray outputOf(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // This is also false when the program could not be started, so that case gives the same line.
    // The second wait, after kill, lets the process end before its QProcess is destroyed.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return "(" + program.toUtf8() + " did not finish)\n";
    }
    const QByteArray errors = process.readAllStandardError();
    // Error output counts as a failure for the interpreter only; what the host writes there is
    // ignored. The line takes the place of the output, so a failed chunk shows up in the
    // comparison.
    if (program.endsWith("lua5.1") && !errors.isEmpty())
        return "(lua5.1 failed: " + errors + ")\n";
    return process.readAllStandardOutput();
}

// `output` cut at the lines "== name" into what each chunk printed.
QMap<QByteArray, QList<QByteArray>> byChunk(const QByteArray& output)
{
    QMap<QByteArray, QList<QByteArray>> lines;
    QByteArray current = "(before the first chunk)";
    for (const QByteArray& line : output.split('\n')) {
        if (line.startsWith("== ")) {
            current = line.mid(3);
            continue;
        }
        lines[current].append(line);
    }
    // split leaves an empty piece after the last newline, so empty lines at a chunk's end are
    // dropped and don't count as a difference. Those between other lines stay.
    for (QList<QByteArray>& chunk : lines) {
        while (!chunk.isEmpty() && chunk.last().isEmpty())
            chunk.removeLast();
    }
    return lines;
}

TEST(stockLua, ScriptsInTheHostPrintWhatTheStockInterpreterPrintsInEveryLocale)
{
    ASSERT_FALSE(QStringLiteral(VELK_STOCK_LUA).isEmpty()) << "lua5.1 not found: tools/setup.sh installs it";
    const QString source = qEnvironmentVariable("VELK_SOURCE_DIR") + "/tests/host/stockLua/";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray controls;
    int y = 0;
    for (const char* chunk : chunks) {
        ASSERT_TRUE(QFile::copy(source + chunk + ".lua", dir.filePath(QString(chunk) + ".lua"))) << chunk;
        // Each chunk after a control that names it, in both runs alike.
        QFile marker(dir.filePath(QString("mark_") + chunk + ".lua"));
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
        marker.write(QByteArray("print('== ") + chunk + "')\n");
        marker.close();
        // The marker comes before its chunk here and in the stock runs below. Each control lies 10
        // below the last, so the 8 chunks give 16 controls and y ends at 160, which becomes the
        // panel's height.
        for (const QByteArray& script : {QByteArray("mark_") + chunk, QByteArray(chunk)}) {
            controls += "<control type=\"scriptor\" name=\"" + script + "\" x=\"0\" y=\"" + QByteArray::number(y)
                        + "\" width=\"100\" height=\"10\"><command>path=" + dir.path().toUtf8()
                        + "</command><command>scriptname=" + script + "</command></control>\n";
            y += 10;
        }
    }
    QFile panel(dir.filePath("chunks.velk_ui"));
    ASSERT_TRUE(panel.open(QIODevice::WriteOnly));
    panel.write("<panel width=\"100\" height=\"" + QByteArray::number(y) + "\">\n" + controls + "</panel>\n");
    panel.close();

    for (const char* locale : locales) {
        SCOPED_TRACE(locale);
        const QProcessEnvironment environment = inLocale(locale);
        // The interpreter starts anew for each script, and its outputs are joined in the order of
        // the controls. The host runs them all in one process per locale.
        QByteArray stock;
        for (const char* chunk : chunks) {
            for (const QString& script : {QString("mark_") + chunk, QString(chunk)})
                stock += outputOf(QStringLiteral(VELK_STOCK_LUA), {dir.filePath(script + ".lua")}, environment);
        }
        // The host has to quit by itself, or outputOf would kill it after 60 seconds and return no
        // output.
        const QByteArray host =
            outputOf(QStringLiteral(VELK_HOST_EXE), {"--quit-after", "200", panel.fileName()}, environment);
        const auto expected = byChunk(stock);
        const auto actual = byChunk(host);
        // A host that did not finish has only the key "(before the first chunk)", so the test
        // stops here and shows its output. The keys are sorted, so this compares which chunks
        // printed, not their order.
        ASSERT_EQ(expected.keys(), actual.keys()) << host.toStdString();
        for (const char* chunk : chunks) {
            SCOPED_TRACE(chunk);
            const QList<QByteArray>& want = expected[chunk];
            // Two empty lists would compare equal, so a chunk that prints nothing must not pass.
            ASSERT_FALSE(want.isEmpty());
            // Joined into one string, a mismatch is reported as a difference by lines.
            EXPECT_EQ(actual[chunk].join('\n').toStdString(), want.join('\n').toStdString());
        }
    }
}

} // namespace
