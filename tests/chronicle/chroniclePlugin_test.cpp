// The library's two exports and its factory, directly and through the panel
// runtime's plug-in loader.
#include "chronicle.h"
#include "velk_data_Table.h"
#include "velk_data_form.h"
#include "qstringPrinter.h"
#include "velk_component.h"
#include "velk_debugCapture.h"
#include "velk_plugin_loader.h"

#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>
#include <memory>

// Checks the plug-in library from two sides: through its C exports, called directly, and through
// the loader, which opens the shared library from its path. One export gives a verification text,
// the other a new factory, which the caller owns and which describes its controls by key and
// creates them under a parent widget. Keys must match exactly, in case and spacing; an unknown key
// yields null answers and no control. The icon is compared pixel by pixel with a picture written
// as text.
extern "C" const char* qt_ucm_query_verification_data();
extern "C" velk_component* ucm_instantiate();

namespace {

TEST(chroniclePluginTest, VerificationText)
{
    // Compared as a whole, so a change to the version, the flags or the build key, or to the line
    // breaks between them, fails here.
    EXPECT_STREQ(qt_ucm_query_verification_data(),
                 "pattern=QT_UCM_VERIFICATION_DATA\nversion=3.2.3\nflags=11\nbuildkey=unspecified");
}

TEST(chroniclePluginTest, FactoryAnswersForItsThreeKeys)
{
    struct Row
    {
        const char* key;
        const char* includeFile;
        const char* toolTip;
        const char* whatsThis;
    };
    const Row rows[] = {
        {"chronicle", "chronicle.h", "VELK Log Widget", "A widget to display VELK logs"},
        {"velk_data_Table", "velk_data_Table.h", "VELK database table", "A widget to show a Database table"},
        {"velk_data_form", "velk_data_form.h", "VELK database form", "A widget to show a Database form"},
    };
    // Two calls must give two separate objects, each deleted by its own unique_ptr. Both are then
    // put through the same questions.
    std::unique_ptr<velk_component> factory(ucm_instantiate());
    std::unique_ptr<velk_component> second(ucm_instantiate());
    EXPECT_NE(factory.get(), second.get());
    for (velk_component* f : {factory.get(), second.get()}) {
        EXPECT_EQ(f->keys(), QStringList({"chronicle", "velk_data_Table", "velk_data_form"}));
        for (const Row& row : rows) {
            SCOPED_TRACE(row.key);
            EXPECT_EQ(f->group(row.key), "VELK");
            EXPECT_EQ(f->includeFile(row.key), row.includeFile);
            EXPECT_EQ(f->toolTip(row.key), row.toolTip);
            EXPECT_EQ(f->whatsThis(row.key), row.whatsThis);
            EXPECT_FALSE(f->isContainer(row.key));
            EXPECT_FALSE(f->iconSet(row.key).isNull());
        }
        // Near misses of the real keys: other case, a trailing space, an empty key, and a name
        // that is none of the three.
        for (const char* other : {"Chronicle", "CHRONICLE", "velk_data_table", "velk_data_Form", "", "chronicle ",
                                  "scriptor"}) {
            SCOPED_TRACE(other);
            velk_debugCapture debug;
            EXPECT_EQ(f->create(other, nullptr, "x"), nullptr);
            EXPECT_TRUE(debug.lines().isEmpty()) << "constructed nothing";
            // isNull() is stricter than isEmpty(): an unknown key must give a null string, and an
            // empty but non-null one would fail.
            EXPECT_TRUE(f->group(other).isNull());
            EXPECT_TRUE(f->includeFile(other).isNull());
            EXPECT_TRUE(f->toolTip(other).isNull());
            EXPECT_TRUE(f->whatsThis(other).isNull());
            EXPECT_FALSE(f->isContainer(other));
            EXPECT_FALSE(f->iconSet(other).isNull()) << "the icon does not depend on the key";
        }
    }
}

TEST(chroniclePluginTest, CreateMakesEachControlOwnedByItsParent)
{
    const struct
    {
        const char* key;
        const char* name;
    } rows[] = {{"chronicle", "log"}, {"velk_data_Table", "table"}, {"velk_data_form", "form"}};
    std::unique_ptr<velk_component> factory(ucm_instantiate());
    // Declared after the factory and so destroyed before it: the controls, being children of the
    // panel, are deleted while the factory still exists.
    QWidget panel;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        QWidget* control = factory->create(row.key, &panel, row.name);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->parentWidget(), &panel);
        EXPECT_EQ(control->objectName(), row.name);
        // The key doubles as the class name in the meta-object, which ties each key to the type it
        // must produce.
        EXPECT_STREQ(control->metaObject()->className(), row.key);
        // The cast goes through Qt's interface lookup, so it succeeds only if the class lists
        // velk_captionTarget in Q_INTERFACES.
        EXPECT_TRUE(qobject_cast<velk_captionTarget*>(control));
    }
    EXPECT_NE(qobject_cast<chronicle*>(panel.findChild<QWidget*>("log")), nullptr);
    EXPECT_NE(qobject_cast<velk_data_Table*>(panel.findChild<QWidget*>("table")), nullptr);
    EXPECT_NE(qobject_cast<velk_data_form*>(panel.findChild<QWidget*>("form")), nullptr);
}

// Every pixel of the icon against the picture it shows.
TEST(chroniclePluginTest, IconIsTheFramedTextField)
{
    // One character per pixel, top row first: '+' is transparent, the other five characters stand
    // for the opaque colours in the switch below.
    const char* const rows[22] = {
        "++++++++++++++++++++++", "++++++++++++++++++++++", "++++++++++++++++++++++", "++++++++++++++++++++++",
        "+OOOOOOOOOOOOOOOOOOOO+", "OOXXXXXXXXXXXXXXXXXXOO", "OXX.          OO OO  O", "OX.      oo     O    O",
        "OX.      oo     O   .O", "OX  ooo  oooo   O    O", "OX    oo oo oo  O    O", "OX  oooo oo oo  O    O",
        "OX oo oo oo oo  O    O", "OX oo oo oo oo  O    O", "OX  oooo oooo   O    O", "OX            OO OO  O",
        "OO..................OO", "+OOOOOOOOOOOOOOOOOOOO+", "++++++++++++++++++++++", "++++++++++++++++++++++",
        "++++++++++++++++++++++", "++++++++++++++++++++++",
    };
    std::unique_ptr<velk_component> factory(ucm_instantiate());
    // ARGB32 holds plain, not premultiplied, colours, so pixels can be compared directly with
    // qRgb() values.
    const QImage image = factory->iconSet("anything").pixmap(QSize(22, 22)).toImage().convertToFormat(
        QImage::Format_ARGB32);
    // An icon may return a pixmap of another size than the one asked for; the loops below rely on
    // 22 by 22.
    ASSERT_EQ(image.size(), QSize(22, 22));
    for (int y = 0; y < 22; ++y) {
        for (int x = 0; x < 22; ++x) {
            SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
            const QRgb pixel = image.pixel(x, y);
            switch (rows[y][x]) {
            // Only the alpha counts here, since the colour of a fully transparent pixel is not
            // visible. The other cases compare with qRgb(), whose alpha is 255, and so demand full
            // opacity as well.
            case '+': EXPECT_EQ(qAlpha(pixel), 0); break;
            case ' ': EXPECT_EQ(pixel, qRgb(0xff, 0xff, 0xff)); break;
            case '.': EXPECT_EQ(pixel, qRgb(0xf7, 0xf7, 0xf7)); break;
            case 'X': EXPECT_EQ(pixel, qRgb(0x4f, 0x50, 0x4f)); break;
            case 'o': EXPECT_EQ(pixel, qRgb(0x00, 0x00, 0x7f)); break;
            case 'O': EXPECT_EQ(pixel, qRgb(0, 0, 0)); break;
            // Catches a mistyped character in the picture, which would otherwise leave its pixel
            // unchecked.
            default: FAIL();
            }
        }
    }
}

TEST(chroniclePluginTest, LoaderCreatesTheControlsByKey)
{
    // The directory comes from the environment of the test run; without the variable the path
    // would be "/libchronicle.so".
    const QString library = qEnvironmentVariable("VELK_PLUGIN_PATH") + "/libchronicle.so";
    ASSERT_TRUE(velk_plugin_loader::load(library));
    QWidget panel;
    for (const char* key : {"chronicle", "velk_data_Table", "velk_data_form"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(velk_plugin_loader::keys().contains(key));
        QWidget* control = velk_plugin_loader::create(key, &panel, QString(key) + "1");
        // Must stop the test on failure, because the next lines dereference the control.
        ASSERT_NE(control, nullptr);
        EXPECT_STREQ(control->metaObject()->className(), key);
        EXPECT_EQ(control->objectName(), QString(key) + "1");
    }
    // Key lookup through the loader minds the case too.
    EXPECT_EQ(velk_plugin_loader::create("velk_data_TABLE", &panel, "x"), nullptr);
}

} // namespace
