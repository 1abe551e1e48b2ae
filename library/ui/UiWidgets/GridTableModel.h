#pragma once
// GridTableModel: a GridModel as Qt's table model. The fixed rows become the horizontal
// header (their texts one under the other) and the fixed columns the vertical header, so a
// QTableView keeps them in view while the cells scroll; the other cells are the model's
// rows and columns. A cell's object is its Qt::UserRole value (a Platform::TObject*).
//
// The table model reads the grid on demand and stores nothing itself: Refresh() after the grid
// changed is all a view needs. It does not own the grid, which must outlive it.
// GUI thread only.

#include <QAbstractTableModel>
#include <QStringList>

#include "Platform/TObject.h"
#include "UiSeam/GridModel.h"

Q_DECLARE_METATYPE(Platform::TObject*)

namespace UiWidgets {

class GridTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit GridTableModel(UiSeam::GridModel& Grid, QObject* Parent = nullptr);

  int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;
  QVariant headerData(int Section, Qt::Orientation Orientation,
                      int Role = Qt::DisplayRole) const override;

  // Tells the views that the whole grid may have changed.
  void Refresh();
  // Captions of the columns of a grid without fixed rows, shown as its horizontal header
  // (column I: Captions[I], or nothing). Empty: no captions.
  void SetCaptions(QStringList Captions) { FCaptions = std::move(Captions); }
  const QStringList& Captions() const { return FCaptions; }
  UiSeam::GridModel& Grid() const { return FGrid; }

 private:
  UiSeam::GridModel& FGrid;
  QStringList FCaptions;
};

}  // namespace UiWidgets
