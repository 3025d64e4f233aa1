#pragma once

// The read-only tables of chords, sections and blocks. They hold text only; the window fills
// them from the model (populate), reads their cells back, and the user reorders whole rows by
// dragging (switched on by the main form).

#include <QProxyStyle>
#include <QStandardItemModel>
#include <QTableView>
#include <optional>
#include <vector>

#include "document/document.h"

namespace quillbar {

// Every drop lands in column 0, so a dragged row always arrives whole.
class MItemModel : public QStandardItemModel {
    Q_OBJECT
  public:
    using QStandardItemModel::QStandardItemModel;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

  signals:
    // Rows were dropped into a new place. Queued: it arrives once the drag has also taken the
    // rows away from where they were.
    void rowsDropped();
};

// Draws the drop indicator across the whole row rather than the one cell under the pointer.
class MProxyStyle : public QProxyStyle {
    Q_OBJECT
  public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

class MTableView : public QTableView {
    Q_OBJECT
  public:
    explicit MTableView(QWidget* parent = nullptr);

    MItemModel* model;
    // The text of the cell at (row, column).
    QString cell(int row, int column) const;
    int rowCount() const { return model->rowCount(); }
    // The row of the current index while the table has a selection.
    std::optional<int> selectedRow() const;

  protected:
    void appendRow(const QStringList& cells);

  private:
    MProxyStyle* proxyStyle_;
};

class ChordTableView : public MTableView {
    Q_OBJECT
  public:
    explicit ChordTableView(QWidget* parent = nullptr);
    void populate(const std::vector<ChordPtr>& chords);
};

class SectionTableView : public MTableView {
    Q_OBJECT
  public:
    explicit SectionTableView(QWidget* parent = nullptr);
    void populate(const std::vector<Section>& sections);
};

class BlockTableView : public MTableView {
    Q_OBJECT
  public:
    explicit BlockTableView(QWidget* parent = nullptr);
    void populate(const std::vector<Block>& blocks);
    // The place in the section, when the table was filled, of the block a row now shows (rows
    // keep it through a drag), so that what the rows do not show comes back with them.
    std::optional<std::size_t> sourceRow(int row) const;
};

}  // namespace quillbar
