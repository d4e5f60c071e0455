#pragma once
// The narrowing of a history load filtered by text through the log's trigram
// index, for a load of the newest (or oldest) rows by date and time.
//
// The index hands its candidates over in the order of their row ids. Where
// the log's row ids follow its dates and times (the index's order table
// says so, and its triggers keep saying so only while every row written is
// the newest), the newest candidates by row id that pass the whole filter
// are the rows the load shows, so the lookup takes just those and stops.
// Where they do not, every candidate is handed over, as before, and the
// query's own order and limit choose. Either way the rows are those of the
// plain query.

#include <QString>
#include <QStringList>

// The name of the order table beside the index `index`.
QString textIndexOrderTable(const QString& index);

// "<idColumn> IN (...)" for the text entries, with `conditions` the whole
// filter on the history under the alias "c" (without "WHERE"); `newest` rows
// by date and time when positive, the oldest -newest when negative. Empty
// when an entry holds nothing the index can look up, or `newest` is 0.
QString textIndexNewestCondition(const QString& idColumn, const QString& index, const QStringList& entries,
                                 const QString& conditions, int newest);
