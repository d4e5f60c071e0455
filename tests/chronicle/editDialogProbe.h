#pragma once
// What the edit dialog tests look at: a dialog's widgets by object name,
// the text each one shows, and a facility without help pages.

#include <QAbstractButton>
#include <QByteArray>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

template <class Widget>
Widget* child(const QObject* dialog, const char* name)
{
    auto* widget = dialog->findChild<Widget*>(QLatin1String(name));
    EXPECT_TRUE(widget) << name;
    return widget;
}

// The text a widget shows: a label's, a button's, a field's, a group's title.
inline QString shownText(const QWidget* widget)
{
    if (auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (auto* line = qobject_cast<const QLineEdit*>(widget))
        return line->text();
    if (auto* group = qobject_cast<const QGroupBox*>(widget))
        return group->title();
    return QString();
}

// One widget of a dialog: its object name, class and the text it shows.
struct widgetRow
{
    const char* name;
    const char* className;
    const char* text;
};

inline void expectWidgets(const QWidget* dialog, std::initializer_list<widgetRow> rows)
{
    for (const widgetRow& row : rows) {
        SCOPED_TRACE(row.name);
        const QWidget* widget = dialog->findChild<QWidget*>(QLatin1String(row.name));
        ASSERT_TRUE(widget);
        EXPECT_TRUE(widget->inherits(row.className)) << widget->metaObject()->className();
        EXPECT_EQ(shownText(widget), QString::fromUtf8(row.text));
    }
}

// Presses the list where the row's column is shown, as the mouse does.
inline void pressCell(QTreeWidget* list, int row, int column)
{
    const QRect rect = list->visualItemRect(list->topLevelItem(row));
    const int x = list->header()->sectionViewportPosition(column) + list->header()->sectionSize(column) / 2;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(x, rect.center().y()));
}

// Whether the cell is being edited in place.
inline bool editing(QTreeWidget* list, int row, int column)
{
    return list->indexWidget(list->model()->index(row, column)) != nullptr;
}

// A facility without the designer's help pages, while it lives.
class facilityWithoutHelp
{
public:
    facilityWithoutHelp()
        : oldRoot(qgetenv("CC_ROOT"))
    {
        qputenv("CC_ROOT", QFile::encodeName(dir.path()));
    }
    ~facilityWithoutHelp() { qputenv("CC_ROOT", oldRoot); }

private:
    QTemporaryDir dir;
    const QByteArray oldRoot;
};
