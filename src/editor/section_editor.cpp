#include "editor/section_editor.h"

#include <QItemSelectionModel>
#include <QScopedValueRollback>

#include "ui_mainwindow.h"

namespace quillbar {

namespace {

// Stepping the spin box merges; the key follows those of the other fields.
constexpr int sectionBeatsKey = 103;

}  // namespace

SectionEditor::Widgets SectionEditor::of(Ui::MainWindow& form) {
    return {form.sectionTableView, form.sectionNameLineEdit, form.sectionTimeSignatureSpinBox,
            form.addSectionButton, form.updateSectionButton, form.removeSectionButton};
}

SectionEditor::SectionEditor(const Widgets& widgets, EditingModel& model, QStatusBar& status,
                             QObject* parent)
    : Room(model, status, widgets.table, parent),
      ui_(widgets),
      rows_(new SectionTableModel(model, this)) {
    ui_.table->setItemModel(rows_);
    connect(ui_.add, &QPushButton::clicked, this, &SectionEditor::addSection);
    connect(ui_.remove, &QPushButton::clicked, this, &SectionEditor::removeSection);
    connect(ui_.update, &QPushButton::clicked, this, &SectionEditor::renameSection);
    connect(ui_.table, &QTableView::clicked, this, &SectionEditor::rowClicked);
    connect(rows_, &MItemModel::rowMoved, this, &SectionEditor::sectionMoved);
    connect(
        ui_.timeSignature, QOverload<int>::of(&QSpinBox::valueChanged), this, [this](int beats) {
            const std::optional<int> row = ui_.table->selectedRow();
            if (!row) {
                return;
            }
            fieldEdit("Set Section Time Signature", sectionBeatsKey, [&](Document& doc, Style&) {
                edits::setSectionTimeSignature(
                    doc, static_cast<std::size_t>(*row),
                    beats == 0 ? std::nullopt : std::optional<int>(beats));
            });
        });
    connect(ui_.table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &SectionEditor::showTimeSignature);
    showTimeSignature();
}

void SectionEditor::show() {
    const std::optional<int> selected = ui_.table->selectedRow();
    rows_->reload();
    if (selected && *selected < ui_.table->rowCount()) {
        ui_.table->selectRow(*selected);
    }
    showTimeSignature();
}

void SectionEditor::showTimeSignature() {
    const QScopedValueRollback<bool> hold(filling_, true);
    const std::optional<int> row = ui_.table->selectedRow();
    const Document& doc = document();
    const bool shown = row && static_cast<std::size_t>(*row) < doc.sectionList.size();
    ui_.timeSignature->setEnabled(shown);
    ui_.timeSignature->setValue(
        shown ? doc.sectionList[static_cast<std::size_t>(*row)].timeSignature.value_or(0) : 0);
}

void SectionEditor::rowClicked(const QModelIndex& index) {
    const QString name = ui_.table->cell(index.row(), 0);
    ui_.name->setText(name);
    if (!name.isEmpty()) {
        emit sectionPicked(name);
    }
}

void SectionEditor::listChanged() {
    rows_->reload();
    ui_.name->clear();
    ui_.name->repaint();
    emit sectionsChanged();
}

void SectionEditor::addSection() {
    const std::string name = text(ui_.name->text());
    if (editStep("Add Section " + qt(name),
                 [&](Document& doc, Style&) { edits::addSection(doc, name); })) {
        listChanged();
    }
}

void SectionEditor::renameSection() {
    const std::optional<int> row = ui_.table->selectedRow();
    if (!row) {
        return;
    }
    const std::string name = text(ui_.name->text());
    if (editStep("Rename Section", [&](Document& doc, Style&) {
            edits::renameSection(doc, static_cast<std::size_t>(*row), name);
        })) {
        listChanged();
    }
}

void SectionEditor::removeSection() {
    const std::optional<int> row = ui_.table->selectedRow();
    if (!row) {
        return;
    }
    const auto removed = static_cast<std::size_t>(*row);
    const QString name = ui_.table->cell(*row, 0);
    if (editStep("Remove Section " + name,
                 [&](Document& doc, Style&) { edits::removeSection(doc, removed); })) {
        listChanged();
    }
}

}  // namespace quillbar
