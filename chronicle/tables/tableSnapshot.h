#pragma once
// What a grid shows, as plain read-only items: its headers and the rows it
// has fetched. A table grid shows this while the connection its rows came
// from is being replaced, so it keeps its picture without keeping a model on
// a connection that is going away.

class QAbstractItemModel;
class QObject;
class QStandardItemModel;

QStandardItemModel* tableSnapshot(const QAbstractItemModel& model, QObject* parent);
