#pragma once
// The records of a database form: one table, narrowed by a condition whose
// values are bound, never written into the statement (see formFilter.h), in
// the order of the table's primary key (every field of it).
//
// The form only shows records, so the model is never edited and select()
// has no edit cache to drop. GUI thread, like the connection it reads.

#include <QSqlTableModel>
#include <QVariantList>

class formTableModel : public QSqlTableModel
{
    Q_OBJECT
public:
    formTableModel(QObject* parent, const QSqlDatabase& database);

    // `condition` holds one "?" for each of `values`, in order; an empty
    // condition selects every record.
    void setBoundFilter(const QString& condition, const QVariantList& values);

    bool select() override;

protected:
    QString orderByClause() const override;

private:
    QVariantList m_values;
};
