#include "editor/tables.h"

#include <QDrag>
#include <QHeaderView>
#include <QMimeData>
#include <exception>

#include "common/text.h"
#include "document/edits.h"
#include "document/parsers.h"

namespace quillbar {

namespace {

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

QString voicingText(const Chord& chord, Instrument instrument) {
    const VoicingList* list = chord.voicings.find(instrument);
    return list ? qt(joinVoicing(*list)) : QString();
}

}  // namespace

// ---- The rows of a list ------------------------------------------------------------------------

MItemModel::MItemModel(EditingModel& model, const QString& kind, QStringList headers,
                       QObject* parent)
    : QAbstractTableModel(parent), model_(model), kind_(kind), headers_(std::move(headers)) {
    connect(&model_, &EditingModel::changed, this, &MItemModel::follow);
}

int MItemModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int MItemModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(headers_.size());
}

QVariant MItemModel::data(const QModelIndex& index, int role) const {
    // The rows the views know of may outnumber the items for a moment, while a change of the
    // model is on its way to follow().
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= itemCount()) {
        return {};
    }
    return cellText(index.row(), index.column());
}

QVariant MItemModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < headers_.size()) {
        return headers_[section];
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags MItemModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        // Between the rows is where a row is dropped.
        return Qt::ItemIsDropEnabled;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QString MItemModel::mimeType() const {
    return "application/x-quillbar-" + kind_ + "-row";
}

QStringList MItemModel::mimeTypes() const {
    return {mimeType()};
}

QMimeData* MItemModel::mimeData(const QModelIndexList& indexes) const {
    if (indexes.isEmpty() || !indexes.front().isValid()) {
        return nullptr;
    }
    auto* data = new QMimeData;
    data->setData(mimeType(), QByteArray::number(indexes.front().row()));
    return data;
}

bool MItemModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                              const QModelIndex& parent) {
    if (action == Qt::IgnoreAction) {
        return true;
    }
    if (action != Qt::MoveAction || data == nullptr || !data->hasFormat(mimeType()) ||
        parent.isValid()) {
        return false;
    }
    bool read = false;
    const int from = data->data(mimeType()).toInt(&read);
    if (!read || from < 0 || from >= rowCount()) {
        return false;
    }
    // Dropped where it is, the row stays: that is a drop too.
    moveRows({}, from, 1, {}, row < 0 ? rowCount() : row);
    return true;
}

bool MItemModel::moveRows(const QModelIndex& sourceParent, int sourceRow, int count,
                          const QModelIndex& destinationParent, int destinationChild) {
    if (sourceParent.isValid() || destinationParent.isValid() || count != 1 || sourceRow < 0 ||
        sourceRow >= rowCount() || destinationChild < 0 || destinationChild > rowCount() ||
        rowCount() != itemCount()) {
        return false;
    }
    // The place the item ends up at, counted once it has left its own.
    const int to = destinationChild > sourceRow ? destinationChild - 1 : destinationChild;
    if (to == sourceRow) {
        return false;
    }
    beginMoveRows({}, sourceRow, sourceRow, {}, destinationChild);
    moving_ = true;
    bool moved = false;
    try {
        model_.apply(moveName(), [&](Document& doc, Style&) {
            moveItem(doc, static_cast<std::size_t>(sourceRow), static_cast<std::size_t>(to));
        });
        moved = true;
    } catch (const std::exception&) {
        // Nothing moved in the document: the views are told so below.
    }
    moving_ = false;
    endMoveRows();
    if (!moved) {
        reload();
        return false;
    }
    emit rowMoved(sourceRow, to);
    return true;
}

void MItemModel::reload() {
    resetAround([] {});
}

void MItemModel::follow() {
    if (moving_) {
        return;
    }
    if (itemCount() != rows_) {
        reload();
    } else if (rows_ > 0) {
        emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1), {Qt::DisplayRole});
    }
}

// ---- The three lists ---------------------------------------------------------------------------

ChordTableModel::ChordTableModel(EditingModel& model, QObject* parent)
    : MItemModel(model, "chord", {"Chord", "Guitar voicing", "Piano voicing"}, parent) {
    reload();
}

int ChordTableModel::itemCount() const {
    return static_cast<int>(editing().document().chordList.size());
}

QString ChordTableModel::cellText(int row, int column) const {
    const Chord& chord = *editing().document().chordList[static_cast<std::size_t>(row)];
    switch (column) {
        case 0:
            return qt(chord.name);
        case 1:
            return voicingText(chord, Instrument::Guitar);
        default:
            return voicingText(chord, Instrument::Piano);
    }
}

void ChordTableModel::moveItem(Document& doc, std::size_t from, std::size_t to) const {
    edits::moveChord(doc, from, to);
}

SectionTableModel::SectionTableModel(EditingModel& model, QObject* parent)
    : MItemModel(model, "section", {"Name"}, parent) {
    reload();
}

int SectionTableModel::itemCount() const {
    return static_cast<int>(editing().document().sectionList.size());
}

QString SectionTableModel::cellText(int row, int) const {
    return qt(editing().document().sectionList[static_cast<std::size_t>(row)].name.value_or(""));
}

void SectionTableModel::moveItem(Document& doc, std::size_t from, std::size_t to) const {
    edits::moveSection(doc, from, to);
}

BlockTableModel::BlockTableModel(EditingModel& model, QObject* parent)
    : MItemModel(model, "block", {"Chord", "Length", "Notes"}, parent) {
    reload();
}

void BlockTableModel::setSection(std::optional<std::size_t> section) {
    resetAround([&] { section_ = section; });
}

const Section* BlockTableModel::shown() const {
    const std::vector<Section>& sections = editing().document().sectionList;
    return section_ && *section_ < sections.size() ? &sections[*section_] : nullptr;
}

int BlockTableModel::itemCount() const {
    const Section* section = shown();
    return section != nullptr ? static_cast<int>(section->blockList.size()) : 0;
}

QString BlockTableModel::cellText(int row, int column) const {
    const Block& block = shown()->blockList[static_cast<std::size_t>(row)];
    switch (column) {
        case 0:
            return block.chord ? qt(block.chord->name) : QString();
        case 1:
            return qt(formatNumber(block.length));
        default:
            return qt(block.notes.value_or(""));
    }
}

void BlockTableModel::moveItem(Document& doc, std::size_t from, std::size_t to) const {
    edits::moveBlock(doc, *section_, from, to);
}

// ---- The views ---------------------------------------------------------------------------------

void MProxyStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                QPainter* painter, const QWidget* widget) const {
    if (element == PE_IndicatorItemViewItemDrop && !option->rect.isNull()) {
        QStyleOption wholeRow(*option);
        wholeRow.rect.setLeft(0);
        if (widget != nullptr) {
            wholeRow.rect.setRight(widget->width());
        }
        QProxyStyle::drawPrimitive(element, &wholeRow, painter, widget);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

MTableView::MTableView(QWidget* parent) : QTableView(parent), proxyStyle_(new MProxyStyle) {
    proxyStyle_->setParent(this);
    setStyle(proxyStyle_);
    verticalHeader()->hide();
    horizontalHeader()->show();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setStretchLastSection(true);
    setShowGrid(false);
}

void MTableView::setItemModel(MItemModel* rows) {
    model = rows;
    setModel(rows);
}

QString MTableView::cell(int row, int column) const {
    return model != nullptr ? model->data(model->index(row, column)).toString() : QString();
}

std::optional<int> MTableView::selectedRow() const {
    if (selectionModel() == nullptr || !selectionModel()->hasSelection()) {
        return std::nullopt;
    }
    const int row = currentIndex().row();
    if (row < 0 || row >= rowCount()) {
        return std::nullopt;
    }
    return row;
}

void MTableView::startDrag(Qt::DropActions) {
    const std::optional<int> row = selectedRow();
    if (model == nullptr || !row) {
        return;
    }
    QMimeData* data = model->mimeData({model->index(*row, 0)});
    if (data == nullptr) {
        return;
    }
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // The row itself follows the pointer.
    const QRect first = visualRect(model->index(*row, 0));
    const QRect rowRect(0, first.top(), viewport()->width(), first.height());
    drag->setPixmap(viewport()->grab(rowRect));
    drag->setHotSpot(viewport()->mapFromGlobal(QCursor::pos()) - rowRect.topLeft());
    drag->exec(Qt::MoveAction, Qt::MoveAction);
}

}  // namespace quillbar
