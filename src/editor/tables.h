#pragma once

// The tables of chords, sections and blocks: views of the editing model. A table's cells are read
// from the model's document as they are drawn, never copied into the widget; dragging a row to
// another place moves the item in the document, as one named step of the model's history
// ("Move Chord", "Move Section", "Move Block"). The block table shows the blocks of one section.

#include <QAbstractTableModel>
#include <QPointer>
#include <QProxyStyle>
#include <QStringList>
#include <QTableView>
#include <optional>

#include "editor/editing_model.h"

namespace quillbar {

// The rows of one of the document's lists. Cells are enabled, selectable and draggable; no cell is
// editable or a drop target, so a drop always lands between rows and moves a whole one.
class MItemModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    // `kind` names the items ("chord") in the drag's data, so that a row dragged from one table
    // cannot be dropped on another.
    MItemModel(EditingModel& model, const QString& kind, QStringList headers,
               QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    QStringList mimeTypes() const override;
    // The dragged row's place.
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    // A row dropped before `row` (at the end for -1) is moved there: moveRows.
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    // Moves one item to the place before `destinationChild`, as one step of the history.
    bool moveRows(const QModelIndex& sourceParent, int sourceRow, int count,
                  const QModelIndex& destinationParent, int destinationChild) override;

    // Shows the list anew, as for another document: the views lose their selection. Any other
    // change of the model is followed by itself, the selection staying where the rows do.
    void reload();

  signals:
    // The item at `from` was moved to the place `to` by a drag.
    void rowMoved(int from, int to);

  protected:
    EditingModel& editing() const { return model_; }
    virtual int itemCount() const = 0;
    virtual QString cellText(int row, int column) const = 0;
    // The edit that moves the item at `from` to the place `to`, and the name of its step.
    virtual void moveItem(Document& doc, std::size_t from, std::size_t to) const = 0;
    virtual QString moveName() const = 0;
    // Resets the views around a change of what the rows stand for.
    template <typename Change>
    void resetAround(Change&& change) {
        beginResetModel();
        change();
        rows_ = itemCount();
        endResetModel();
    }

  private:
    void follow();
    QString mimeType() const;

    EditingModel& model_;
    QString kind_;
    QStringList headers_;
    int rows_ = 0;  // the rows the views were told of
    bool moving_ = false;
};

// "Chord", "Guitar voicing", "Piano voicing": the chord's name and its voicings' marks joined with
// commas.
class ChordTableModel : public MItemModel {
    Q_OBJECT
  public:
    explicit ChordTableModel(EditingModel& model, QObject* parent = nullptr);

  protected:
    int itemCount() const override;
    QString cellText(int row, int column) const override;
    void moveItem(Document& doc, std::size_t from, std::size_t to) const override;
    QString moveName() const override { return "Move Chord"; }
};

// "Name": the section's name.
class SectionTableModel : public MItemModel {
    Q_OBJECT
  public:
    explicit SectionTableModel(EditingModel& model, QObject* parent = nullptr);

  protected:
    int itemCount() const override;
    QString cellText(int row, int column) const override;
    void moveItem(Document& doc, std::size_t from, std::size_t to) const override;
    QString moveName() const override { return "Move Section"; }
};

// "Chord", "Length", "Notes" of the blocks of one section (none while no section is shown): the
// chord's name, the length as decimal text (4.0, 2.5) and the notes.
class BlockTableModel : public MItemModel {
    Q_OBJECT
  public:
    explicit BlockTableModel(EditingModel& model, QObject* parent = nullptr);

    // The section whose blocks the rows are, as its place in the section list.
    std::optional<std::size_t> section() const { return section_; }
    void setSection(std::optional<std::size_t> section);

  protected:
    int itemCount() const override;
    QString cellText(int row, int column) const override;
    void moveItem(Document& doc, std::size_t from, std::size_t to) const override;
    QString moveName() const override { return "Move Block"; }

  private:
    const Section* shown() const;
    std::optional<std::size_t> section_;
};

// Draws the drop indicator across the whole row rather than the one cell under the pointer.
class MProxyStyle : public QProxyStyle {
    Q_OBJECT
  public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

// A table of whole rows: no row header, no grid, interactive columns, the last stretched. The
// main form switches dragging on; the room that owns the table gives it its rows (setItemModel).
class MTableView : public QTableView {
    Q_OBJECT
  public:
    explicit MTableView(QWidget* parent = nullptr);

    // The rows shown, null until the table is given them.
    QPointer<MItemModel> model;
    void setItemModel(MItemModel* rows);
    // The text of the cell at (row, column).
    QString cell(int row, int column) const;
    int rowCount() const { return model != nullptr ? model->rowCount() : 0; }
    // The row of the current index while the table has a selection.
    std::optional<int> selectedRow() const;

  protected:
    // Drags the selected row; the model moves it on the drop, so nothing is taken away after.
    void startDrag(Qt::DropActions supportedActions) override;

  private:
    MProxyStyle* proxyStyle_;
};

// The three tables of the main form, each shown with its own model.
class ChordTableView : public MTableView {
    Q_OBJECT
  public:
    using MTableView::MTableView;
};

class SectionTableView : public MTableView {
    Q_OBJECT
  public:
    using MTableView::MTableView;
};

class BlockTableView : public MTableView {
    Q_OBJECT
  public:
    using MTableView::MTableView;
};

}  // namespace quillbar
