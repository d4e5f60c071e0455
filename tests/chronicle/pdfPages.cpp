/*
 * Runs the poppler command-line tools on a PDF and turns their output into a page count, an image
 * or text. The three readers share one process runner, whose empty result on failure becomes 0, a
 * null image or an empty string.
 */
#include "pdfPages.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {
// Standard output of a poppler tool, empty when it fails.
QByteArray run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A tool that cannot be started also ends up here, since waiting for it returns false.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QByteArray();
    return process.readAllStandardOutput();
}

QStringList pageRange(int page)
{
    // No range arguments means the whole document, which is how text() covers page 0.
    if (page <= 0)
        return {};
    return {"-f", QString::number(page), "-l", QString::number(page)};
}
}

int pdfPages::count(const QString& file)
{
    const QString info = QString::fromUtf8(run("pdfinfo", {file}));
    // Multiline mode lets ^ match at the "Pages:" line inside the output.
    const QRegularExpressionMatch match = QRegularExpression("^Pages:\\s+(\\d+)", QRegularExpression::MultilineOption)
                                              .match(info);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

QImage pdfPages::render(const QString& file, int page, int dpi)
{
    QTemporaryDir folder;
    const QString prefix = folder.filePath("page");
    // With -singlefile the tool writes prefix.png without a page number, so the name is known in
    // advance.
    run("pdftoppm", pageRange(page) + QStringList{"-r", QString::number(dpi), "-png", "-singlefile", file, prefix});
    QImage image(prefix + ".png");
    return image.isNull() ? image : image.convertToFormat(QImage::Format_RGB32);
}

QString pdfPages::text(const QString& file, int page)
{
    // The final "-" sends the text to standard output.
    return QString::fromUtf8(run("pdftotext", pageRange(page) + QStringList{"-layout", file, "-"}));
}

QStringList pdfPages::entryNames(const QString& text)
{
    QStringList names;
    QRegularExpressionMatchIterator it = QRegularExpression("entry \\d+").globalMatch(text);
    while (it.hasNext())
        names.append(it.next().captured(0));
    return names;
}

QStringList pdfPages::entryNames(int first, int last)
{
    QStringList names;
    for (int n = first; n <= last; ++n)
        names.append(QStringLiteral("entry %1").arg(n));
    return names;
}
