// Painting of entries, checked on the rendered list.
#include "deviceLocations.h"
#include "logLbi.h"
#include "logLbiColour.h"
#include "logLbiDelegate.h"
#include "qstringPrinter.h"
#include "velk_modalDriver.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QToolTip>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {
// Puts log entries into a real list, has them painted and compares single pixels of the grabbed
// image with the expected colours. In the fixture, add() builds entries in the list with one
// shared set of colours, render() settles the layout and grabs the viewport, and count() searches
// a rectangle of that image. Two tests skip the grab and call paintCell() on an image of their
// own, to see what one call draws. The tool tip test stands outside the fixture, with its own list
// and entries without colours.
class logLbiPaintTest : public ::testing::Test
{
protected:
    // The device locations and the minimum height outlive a test, so both are put into a known
    // state before entries are made.
    void SetUp() override
    {
        deviceLocations.clear();
        deviceLocations.insert("RTR_MAIN", "MCR");
        logLbi::minimumHeight = 0;
        view.setHeaderLabels({"Text", "Level"});
        view.setRootIsDecorated(false);
        // With no decoration and no indentation the first column starts at x 0, so with its width
        // of 200 it covers x 0 to 199. The column test at the end depends on these numbers.
        view.setIndentation(0);
        view.setItemDelegate(new logLbiDelegate(&view));
        view.setColumnWidth(0, 200);
        view.resize(400, 300);
        view.show();
    }
    // The minimum height is static; without the reset a test that raises it to 40 would change the
    // row heights of later tests.
    void TearDown() override { logLbi::minimumHeight = 0; }

    logLbi* add(int level, int state, const QString& text)
    {
        // The list owns the entry. Its row number becomes the seconds, so the first entry is at
        // 10:00:00 and the third at 10:00:02; this gives valid times for up to 60 entries.
        return new logLbi(&view, QDate(2024, 3, 7), QTime(10, 0, view.topLevelItemCount()), 0, level, state,
                          "RTR_MAIN", "p", "g", text, &colours);
    }

    QImage render()
    {
        QApplication::processEvents();
        view.viewport()->grab(); // lets entries settle their heights
        QApplication::processEvents();
        // RGB32 has no transparency, so each pixel reads as opaque and can equal a named colour;
        // comparing QColor values includes alpha.
        return view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // Counts exact matches only, so blended pixels at the edges of letters are not found. Both
    // edges of the area are included, since right() and bottom() of a QRect are its last pixels.
    static int count(const QImage& image, const QRect& area, const QColor& colour)
    {
        int found = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (image.pixelColor(x, y) == colour)
                    ++found;
        return found;
    }

    QTreeWidget view;
    logLbiColour colours;
};

TEST_F(logLbiPaintTest, EntriesPaintTheirPairAndTheSelectedOneHasBars)
{
    logLbi* info = add(1, 0, "information entry");
    logLbi* alarm = add(5, 1, "major alarm failed");
    logLbi* warning = add(2, 0, "minor warning ok");
    view.setCurrentItem(alarm);
    alarm->setSelected(true);

    const QImage image = render();
    // Read after render(), because the heights settle there. The rectangle spans the row's
    // columns, so right() - 2 lies in the last column, away from the text.
    const QRect infoCell = view.visualItemRect(info);
    const QRect alarmCell = view.visualItemRect(alarm);
    const QRect warningCell = view.visualItemRect(warning);

    // Unselected entries: the background of their pair edge to edge, text in
    // the pair's text colour, no bars.
    EXPECT_EQ(image.pixelColor(infoCell.left() + 1, infoCell.top()), QColor("white"));
    EXPECT_GT(count(image, infoCell, QColor("black")), 0);
    EXPECT_EQ(image.pixelColor(warningCell.right() - 2, warningCell.center().y()), QColor("white"));
    EXPECT_GT(count(image, warningCell, QColor("darkGreen")), 0);
    // This row lies directly below the selected one, so finding no black also shows that the lower
    // bar stays inside its own row.
    EXPECT_EQ(count(image, warningCell, QColor("black")), 0);

    // The selected alarm: red band, white text, black bars of two pixels.
    const int x = alarmCell.right() - 2;
    // For a row 20 pixels high with its top at 100, rows 100 and 101 are black, 102 to 117 red,
    // and 118 and 119 black.
    EXPECT_EQ(image.pixelColor(x, alarmCell.top()), QColor("black"));
    EXPECT_EQ(image.pixelColor(x, alarmCell.top() + 1), QColor("black"));
    EXPECT_EQ(image.pixelColor(x, alarmCell.top() + 2), QColor("red"));
    EXPECT_EQ(image.pixelColor(x, alarmCell.bottom() - 2), QColor("red"));
    EXPECT_EQ(image.pixelColor(x, alarmCell.bottom() - 1), QColor("black"));
    EXPECT_EQ(image.pixelColor(x, alarmCell.bottom()), QColor("black"));
    EXPECT_GT(count(image, alarmCell.adjusted(0, 2, 0, -2), QColor("white")), 0);
    // Never the style's highlight colour.
    const QColor highlight = view.palette().color(QPalette::Highlight);
    EXPECT_EQ(count(image, alarmCell, highlight), 0);

    // The selected entry is two pixels taller than its neighbours.
    QFont bold = view.font();
    bold.setWeight(QFont::Bold);
    // Measured with the bold font, whose height may differ from the normal one; a bold height of
    // 16 gives a row of 18.
    EXPECT_EQ(alarmCell.height(), QFontMetrics(bold).height() + 2);
    EXPECT_EQ(infoCell.height(), QFontMetrics(view.font()).height());
    EXPECT_EQ(warningCell.height(), infoCell.height());
}

TEST_F(logLbiPaintTest, OwnColoursAndMinimumHeight)
{
    ASSERT_TRUE(colours.setFromCaption("colour.ok.minor.warning.background=yellow"));
    ASSERT_TRUE(colours.setFromCaption("colour.ok.minor.warning.text=blue"));
    logLbi::minimumHeight = 40;
    // State 5 has no colours set here under its own name: the yellow and blue expected below show
    // that it takes the pair set for ok. State 1 keeps its darkRed on white.
    logLbi* warning = add(2, 5, "ignored warning");
    logLbi* other = add(2, 1, "failed warning");
    warning->setup();
    other->setup();
    // Selected only after setup(), and the row must still come out 40 high, with the bars at its
    // edges.
    other->setSelected(true);

    const QImage image = render();
    const QRect warningCell = view.visualItemRect(warning);
    const QRect otherCell = view.visualItemRect(other);
    EXPECT_EQ(warningCell.height(), 40);
    EXPECT_EQ(otherCell.height(), 40); // larger than the selected text height too
    EXPECT_EQ(image.pixelColor(warningCell.right() - 2, warningCell.top()), QColor("yellow"));
    EXPECT_GT(count(image, warningCell, QColor("blue")), 0);
    EXPECT_EQ(image.pixelColor(otherCell.right() - 2, otherCell.center().y()), QColor("white"));
    EXPECT_GT(count(image, otherCell, QColor("darkRed")), 0);
    EXPECT_EQ(image.pixelColor(otherCell.right() - 2, otherCell.top()), QColor("black"));
}

TEST_F(logLbiPaintTest, NothingIsPaintedWhileUpdatesAreOff)
{
    logLbi* entry = add(4, 1, "alarm");
    QImage image(200, 40, QImage::Format_RGB32);
    // Cyan marks untouched pixels: all 200 * 40 = 8000 must remain after the first call.
    image.fill(Qt::cyan);
    view.setUpdatesEnabled(false);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // pixels are read.
        QPainter painter(&image);
        entry->paintCell(&painter, view.palette(), 0, 200, Qt::AlignLeft);
    }
    EXPECT_EQ(count(image, image.rect(), QColor(Qt::cyan)), 200 * 40);
    view.setUpdatesEnabled(true);
    {
        QPainter painter(&image);
        entry->paintCell(&painter, view.palette(), 0, 200, Qt::AlignLeft);
    }
    // x 150 is to the right of the short text, so this pixel shows the background.
    EXPECT_EQ(image.pixelColor(150, 2), QColor("darkRed"));
}

TEST_F(logLbiPaintTest, WithoutColoursBlackOnWhite)
{
    // Level 5 with state 1 would be white on red with colours; the null pointer gives black on
    // white instead. The entry is a local, so it leaves the list before the list is destroyed.
    logLbi entry(&view, QDate(2024, 3, 7), QTime(1, 0, 0), 0, 5, 1, "RTR_MAIN", "", "", "plain", nullptr);
    QImage image(200, 40, QImage::Format_RGB32);
    image.fill(Qt::cyan);
    {
        QPainter painter(&image);
        painter.setFont(view.font());
        entry.paintCell(&painter, view.palette(), 0, 200, Qt::AlignLeft);
    }
    EXPECT_EQ(image.pixelColor(150, 1), QColor("white"));
    EXPECT_GT(count(image, QRect(0, 0, 200, entry.height()), QColor("black")), 0);
}

// A selected entry's bold text that is wider than its cell stops short of
// the next column.
TEST_F(logLbiPaintTest, BoldTextOfTheSelectedEntryStaysInItsColumn)
{
    logLbi* entry = add(1, 0, "a text much wider than the two hundred pixels of its column, and more");
    entry->setSelected(true);
    const QImage image = render();
    const QRect cell = view.visualItemRect(entry);
    const QColor text = colours.textColour(0, 1);
    // The last pixels of the column hold no text.
    EXPECT_EQ(count(image, QRect(196, cell.top() + 3, 4, cell.height() - 6), text), 0);
    // Guards the check above: an entry without any text would pass it too.
    EXPECT_GT(count(image, QRect(0, cell.top() + 3, 190, cell.height() - 6), text), 50);
}

// The tool tip shows the whole entry, its text wrapped; the location comes
// from the demo facility.
TEST(logLbiToolTip, ShowsTheWholeEntry)
{
    QTreeWidget view;
    view.setHeaderLabels({"Date & Time", "Text"});
    // Long enough to need wrapping, and with <, > and &, which must appear escaped in the rich
    // text.
    const QString text = "Tape transport fault on VTR 1: <capstan> servo lost lock & the machine stopped; "
                         "the operator was told to re-thread the tape before the next recording";
    auto* alarm = new logLbi(&view, QDate(2024, 3, 7), QTime(10, 0, 5), 42, 5, 1, "VTR_1", "transport", "MCR", text,
                             nullptr);
    // Empty process and group leave no label in the tip, and an information entry in state 0 gets
    // no state word.
    auto* info = new logLbi(&view, QDate(2024, 3, 7), QTime(10, 0, 6), 0, 1, 0, "CLOCK_MCR", "", "", "Sync", nullptr);
    EXPECT_EQ(alarm->data(1, Qt::ToolTipRole).toString().toStdString(),
              ("<qt><b>Thu Mar 7 2024  10:00:05.042</b> - Major Alarm, Fail<br>"
              "Device VTR_1, Location Tape Room, Process transport, Group MCR<p>" + text.toHtmlEscaped() + "</p></qt>").toStdString());
    EXPECT_EQ(info->data(0, Qt::ToolTipRole).toString().toStdString(),
              "<qt><b>Thu Mar 7 2024  10:00:06.000</b> - Information<br>Device CLOCK_MCR, Location MCR<p>Sync</p></qt>");
    // Other roles still give the base class's value.
    EXPECT_EQ(alarm->data(1, Qt::DisplayRole), alarm->QTreeWidgetItem::data(1, Qt::DisplayRole));

    // Shown as the list shows it, the long text wraps.
    view.resize(500, 200);
    view.show();
    QToolTip::showText(view.mapToGlobal(QPoint(20, 20)), alarm->data(1, Qt::ToolTipRole).toString(), &view);
    QWidget* tip = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // Qt's tool tip window has no public class, so it is found by its class name among the
        // visible top-level windows.
        if (widget->inherits("QTipLabel") && widget->isVisible())
            tip = widget;
    }
    ASSERT_TRUE(tip);
    EXPECT_LT(tip->width(), 700) << "wrapped, not one long line";
    // The heading and device lines alone would not be this high, so the text must take several
    // lines.
    EXPECT_GT(tip->height(), 4 * QFontMetrics(tip->font()).height());
    velk_keepScreenshot(tip, "logEntryToolTip");
    QToolTip::hideText();
}
}
