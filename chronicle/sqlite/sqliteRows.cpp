#include "sqliteRows.h"

#include <QByteArray>
#include <QHash>
#include <sqlite3.h>

#include <vector>

sqlite3* sqliteHandle(const QVariant& driverHandle)
{
    if (!driverHandle.isValid() || qstrcmp(driverHandle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(driverHandle.constData());
}

namespace {
// The texts of one column that repeat down a read: devices, processes,
// groups and the texts of alarms that come and go are decoded once and
// shared after. A column whose texts hardly repeat (the times) stops being
// looked up after a few rows, so it pays for no more than those.
class columnTexts
{
public:
    bool worthLooking() const { return m_looking; }

    const QString* find(const char* bytes, int size)
    {
        const auto found = m_texts.constFind(QByteArray::fromRawData(bytes, size));
        ++m_looks;
        if (found != m_texts.cend())
            ++m_found;
        if (m_looks == trialLooks && m_found * 4 < m_looks)
            m_looking = false;
        return found != m_texts.cend() ? &found.value() : nullptr;
    }

    void keep(const char* bytes, int size, const QString& text)
    {
        if (m_texts.size() < mostTexts)
            m_texts.insert(QByteArray(bytes, size), text);
    }

private:
    enum { trialLooks = 32, mostTexts = 512 };
    QHash<QByteArray, QString> m_texts;
    int m_looks = 0;
    int m_found = 0;
    bool m_looking = true;
};

bool isAscii(const char* bytes, int size)
{
    unsigned char any = 0;
    for (int i = 0; i < size; ++i)
        any |= static_cast<unsigned char>(bytes[i]);
    return any < 0x80;
}

// The value's own string, made one when it holds something else.
QString* textIn(QVariant& value)
{
    if (value.typeId() != QMetaType::QString)
        value = QVariant(QString());
    return static_cast<QString*>(value.data());
}

// Decodes into the string the value holds when nobody else holds it and it
// has room (the times, which the list turns into dates and never keeps);
// otherwise into a new string, so a text the list kept stays as it was.
void decodeText(QVariant& value, const char* bytes, int size)
{
    QString* text = textIn(value);
    if (text->isDetached() && text->capacity() >= size && isAscii(bytes, size)) {
        text->resize(size);
        char16_t* out = reinterpret_cast<char16_t*>(text->data());
        for (int i = 0; i < size; ++i)
            out[i] = static_cast<unsigned char>(bytes[i]);
        return;
    }
    *text = QString::fromUtf8(bytes, size);
}

template <typename T>
void setNumber(QVariant& value, T number)
{
    if (value.typeId() == QMetaType::fromType<T>().id())
        *static_cast<T*>(value.data()) = number;
    else
        value = QVariant(number);
}

// The caller holds the connection's mutex, which makes the column's value a
// protected one for the value functions.
void copyValue(sqlite3_stmt* statement, int column, QVariant& value, columnTexts& texts)
{
    sqlite3_value* cell = sqlite3_column_value(statement, column);
    switch (sqlite3_value_type(cell)) {
    case SQLITE_INTEGER:
        setNumber<qint64>(value, qint64(sqlite3_value_int64(cell)));
        return;
    case SQLITE_FLOAT:
        setNumber<double>(value, sqlite3_value_double(cell));
        return;
    case SQLITE_NULL:
        if (value.isValid())
            value = QVariant();
        return;
    default: {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(cell));
        const int size = sqlite3_value_bytes(cell);
        if (!texts.worthLooking()) {
            decodeText(value, bytes, size);
            return;
        }
        if (const QString* known = texts.find(bytes, size)) {
            *textIn(value) = *known;
            return;
        }
        QString* text = textIn(value);
        *text = QString::fromUtf8(bytes, size);
        texts.keep(bytes, size, *text);
        return;
    }
    }
}

void fail(sqlite3* database, sqliteRead* read)
{
    read->ok = false;
    read->nativeText = QString::fromUtf8(sqlite3_errmsg(database));
    read->nativeCode = sqlite3_errcode(database);
    // As the toolkit's driver words it: the library's text, then its own.
    read->error = read->nativeText + QLatin1String(" Unable to execute statement");
}
}

sqliteRead readSqliteRows(sqlite3* database, const QString& sql, int columns, int maxRows, int textColumn,
                          bool acceptRowsWithoutText, const std::atomic<bool>& abort, QVariant* rows)
{
    sqliteRead read;
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(database, text.constData(), int(text.size()), &statement, nullptr) != SQLITE_OK) {
        fail(database, &read);
        sqlite3_finalize(statement);
        return read;
    }
    std::vector<columnTexts> texts(size_t(qMax(columns, 0)));
    // Held for the whole read: each call below would take it again, and the
    // rows' values may be read through the value functions. Nobody else uses
    // the connection meanwhile (the caller holds it).
    sqlite3_mutex* const mutex = sqlite3_db_mutex(database);
    sqlite3_mutex_enter(mutex);
    while (read.rows < maxRows && !abort.load(std::memory_order_relaxed)) {
        const int step = sqlite3_step(statement);
        if (step == SQLITE_DONE)
            break;
        if (step != SQLITE_ROW) {
            // The rows so far are not the log: the statement failed.
            fail(database, &read);
            break;
        }
        if (!acceptRowsWithoutText && sqlite3_column_bytes(statement, textColumn) == 0) {
            read.stoppedAtEmptyText = true;
            break;
        }
        QVariant* row = rows + size_t(read.rows) * size_t(columns);
        for (int column = 0; column < columns; ++column)
            copyValue(statement, column, row[column], texts[size_t(column)]);
        ++read.rows;
    }
    sqlite3_finalize(statement);
    sqlite3_mutex_leave(mutex);
    return read;
}
