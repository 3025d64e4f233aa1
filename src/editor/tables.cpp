#include "editor/tables.h"

#include <QHeaderView>

#include "common/text.h"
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

bool MItemModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                              const QModelIndex& parent) {
    const bool dropped = QStandardItemModel::dropMimeData(data, action, row, 0, parent);
    if (dropped) {
        QMetaObject::invokeMethod(this, &MItemModel::rowsDropped, Qt::QueuedConnection);
    }
    return dropped;
}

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

MTableView::MTableView(QWidget* parent)
    : QTableView(parent), model(new MItemModel(this)), proxyStyle_(new MProxyStyle) {
    setModel(model);
    proxyStyle_->setParent(this);
    setStyle(proxyStyle_);
    verticalHeader()->hide();
    horizontalHeader()->show();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setStretchLastSection(true);
    setShowGrid(false);
}

QString MTableView::cell(int row, int column) const {
    const QStandardItem* item = model->item(row, column);
    return item ? item->text() : QString();
}

std::optional<int> MTableView::selectedRow() const {
    if (selectionModel() == nullptr || !selectionModel()->hasSelection()) {
        return std::nullopt;
    }
    const int row = currentIndex().row();
    if (row < 0 || row >= model->rowCount()) {
        return std::nullopt;
    }
    return row;
}

void MTableView::appendRow(const QStringList& cells) {
    QList<QStandardItem*> items;
    for (const QString& text : cells) {
        auto* item = new QStandardItem(text);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        items.append(item);
    }
    model->appendRow(items);
}

ChordTableView::ChordTableView(QWidget* parent) : MTableView(parent) {
    model->setHorizontalHeaderLabels({"Chord", "Guitar voicing", "Piano voicing"});
}

void ChordTableView::populate(const std::vector<ChordPtr>& chords) {
    model->removeRows(0, model->rowCount());
    for (const ChordPtr& chord : chords) {
        appendRow({qt(chord->name), voicingText(*chord, Instrument::Guitar),
                   voicingText(*chord, Instrument::Piano)});
    }
}

SectionTableView::SectionTableView(QWidget* parent) : MTableView(parent) {
    model->setHorizontalHeaderLabels({"Name"});
}

void SectionTableView::populate(const std::vector<Section>& sections) {
    model->removeRows(0, model->rowCount());
    for (const Section& section : sections) {
        appendRow({qt(section.name.value_or(""))});
    }
}

BlockTableView::BlockTableView(QWidget* parent) : MTableView(parent) {
    model->setHorizontalHeaderLabels({"Chord", "Length", "Notes"});
}

void BlockTableView::populate(const std::vector<Block>& blocks) {
    model->removeRows(0, model->rowCount());
    for (const Block& block : blocks) {
        const int row = model->rowCount();
        appendRow({block.chord ? qt(block.chord->name) : QString(), qt(formatNumber(block.length)),
                   qt(block.notes.value_or(""))});
        model->item(row, 0)->setData(row, Qt::UserRole);
    }
}

std::optional<std::size_t> BlockTableView::sourceRow(int row) const {
    const QStandardItem* item = model->item(row, 0);
    const QVariant place = item ? item->data(Qt::UserRole) : QVariant();
    if (!place.isValid()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(place.toInt());
}

}  // namespace quillbar
