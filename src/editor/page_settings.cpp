#include "editor/page_settings.h"

#include <QMessageBox>
#include <QScopedValueRollback>
#include <array>
#include <utility>

#include "chart/style.h"
#include "common/text.h"
#include "ui_mainwindow.h"

namespace quillbar {

namespace {

// Steps of typing in one field merge; each field has its own key (after the Song tab's).
enum FieldKey : int {
    BeatWidthKey = 7,
    LeftMarginKey,
    RightMarginKey,
    TopMarginKey,
    BottomMarginKey,
    LineSpacingKey,
};

// The guitar chart's styles as the picker lists them.
const std::array<std::pair<GuitarChartStyle, const char*>, 2> guitarChartLabels = {{
    {GuitarChartStyle::Boxes, "Chord boxes"},
    {GuitarChartStyle::Lines, "Tablature lines"},
}};

int guitarChartIndex(GuitarChartStyle chart) {
    for (std::size_t i = 0; i < guitarChartLabels.size(); ++i) {
        if (guitarChartLabels[i].first == chart) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

}  // namespace

PageSettings::Widgets PageSettings::of(Ui::MainWindow& form) {
    return {form.pageSizeComboBox,         form.documentUnitsComboBox, form.leftMarginLineEdit,
            form.rightMarginLineEdit,      form.topMarginLineEdit,     form.bottomMarginLineEdit,
            form.lineSpacingDoubleSpinBox, form.beatWidthLineEdit,     form.fontComboBox,
            form.includedFontCheckBox,     form.guitarChartComboBox};
}

PageSettings::PageSettings(const Widgets& widgets, EditingModel& model, QStatusBar& status,
                           FieldMarks& marks, QObject* parent)
    : Room(model, status, widgets.beatWidth, parent), ui_(widgets), marks_(marks) {
    const auto indexChanged = QOverload<int>::of(&QComboBox::currentIndexChanged);
    // Connected first: filling the pickers records their first entries.
    connect(ui_.pageSize, indexChanged, this, &PageSettings::pickPageSize);
    connect(ui_.unit, indexChanged, this, &PageSettings::pickUnit);
    connect(ui_.includedFont, &QCheckBox::stateChanged, this, [this] {
        fieldEdit("Change Font", 0, [this](Document&, Style& style) {
            style.useIncludedFont = ui_.includedFont->isChecked();
            style.font = style.useIncludedFont ? "FreeSans" : "HelveticaNeue";
        });
    });
    connect(ui_.guitarChart, indexChanged, this, [this](int index) {
        if (index < 0 || static_cast<std::size_t>(index) >= guitarChartLabels.size()) {
            return;
        }
        const GuitarChartStyle chosen = guitarChartLabels[static_cast<std::size_t>(index)].first;
        fieldEdit("Change Guitar Chart", 0,
                  [chosen](Document&, Style& style) { style.guitarChart = chosen; });
    });
    {
        const QScopedValueRollback<bool> hold(filling_, true);
        const Style& style = model.style();
        for (const auto& [value, label] : guitarChartLabels) {
            ui_.guitarChart->addItem(label);
        }
        ui_.guitarChart->setCurrentIndex(guitarChartIndex(style.guitarChart));
        for (const auto& [name, size] : pageSizeDict) {
            ui_.pageSize->addItem(qt(name));
        }
        ui_.pageSize->setCurrentIndex(0);
        for (const auto& [name, points] : unitDict) {
            ui_.unit->addItem(qt(name));
        }
        ui_.unit->setCurrentIndex(0);
        ui_.lineSpacing->setValue(style.lineSpacing);
        ui_.leftMargin->setText(qt(formatPlainNumber(style.leftMargin)));
        ui_.rightMargin->setText(qt(formatPlainNumber(style.rightMargin)));
        ui_.topMargin->setText(qt(formatPlainNumber(style.topMargin)));
        ui_.bottomMargin->setText(qt(formatPlainNumber(style.bottomMargin)));
        ui_.font->setEnabled(false);
        ui_.includedFont->setChecked(true);
        ui_.beatWidth->setText(qt(formatPlainNumber(style.unitWidth)));
    }
    connect(ui_.lineSpacing, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            [this](double spacing) {
                if (spacing != 0) {
                    fieldEdit("Edit Line Spacing", LineSpacingKey,
                              [&](Document&, Style& style) { style.lineSpacing = spacing; });
                }
            });
    bindMargin(ui_.leftMargin, "Left margin", LeftMarginKey, &Style::leftMargin);
    bindMargin(ui_.rightMargin, "Right margin", RightMarginKey, &Style::rightMargin);
    bindMargin(ui_.topMargin, "Top margin", TopMarginKey, &Style::topMargin);
    bindMargin(ui_.bottomMargin, "Bottom margin", BottomMarginKey, &Style::bottomMargin);
    connect(ui_.beatWidth, &QLineEdit::textChanged, this, &PageSettings::checkBeatWidth);
}

void PageSettings::pickPageSize(int index) {
    pageSizeSelected_ = ui_.pageSize->itemText(index);
    if (const PageSize* size = lookup(pageSizeDict, text(pageSizeSelected_))) {
        fieldEdit("Change Page Size", 0, [&](Document&, Style& style) { style.pageSize = *size; });
    }
    checkBeatWidth();
}

void PageSettings::pickUnit(int index) {
    unitSelected_ = ui_.unit->itemText(index);
    if (const double* unit = lookup(unitDict, text(unitSelected_))) {
        fieldEdit("Change Unit", 0, [&](Document&, Style& style) { style.unit = *unit; });
    }
    checkBeatWidth();
}

void PageSettings::bindMargin(QLineEdit* field, const QString& label, int key,
                              double Style::*member) {
    connect(field, &QLineEdit::textChanged, this, [this, field, label, key, member] {
        if (filling_) {
            return;
        }
        const QString entered = field->text();
        const std::optional<double> number = parseFiniteNumber(text(entered));
        if (!entered.isEmpty() && !number) {
            marks_.mark(field, QString("%1: \u201C%2\u201D is not a number.").arg(label, entered));
            revert("Edit " + label, key, member);
            return;
        }
        marks_.mark(field, {});
        if (number) {
            fieldEdit("Edit " + label, key,
                      [&](Document&, Style& style) { style.*member = *number; });
        }
        checkBeatWidth();
    });
}

void PageSettings::checkBeatWidth() {
    if (filling_) {
        return;
    }
    QLineEdit* field = ui_.beatWidth;
    const QString entered = field->text();
    if (entered.isEmpty()) {
        marks_.mark(field, {});
        return;
    }
    const std::optional<double> beat = parseFiniteNumber(text(entered));
    if (!beat || *beat <= 0) {
        marks_.mark(field,
                    QString("Beat width: \u201C%1\u201D is not a number above zero.").arg(entered));
        revert("Edit Beat Width", BeatWidthKey, &Style::unitWidth);
        return;
    }
    // The beat width must leave room for two bars across the frame the renderer draws in.
    if (const QString tooWide =
            qt(beatWidthOutOfRange(model().style(), widestBar(document()), *beat));
        !tooWide.isEmpty()) {
        marks_.mark(field, tooWide);
        revert("Edit Beat Width", BeatWidthKey, &Style::unitWidth);
        return;
    }
    marks_.mark(field, {});
    // Margins, time signature, page size and unit come here on each change to check the width
    // again: only a new width is an edit (each edit copies the document).
    if (*beat != model().style().unitWidth) {
        fieldEdit("Edit Beat Width", BeatWidthKey,
                  [&](Document&, Style& style) { style.unitWidth = *beat; });
    }
}

void PageSettings::revert(const QString& name, int mergeKey, double Style::*member) {
    // A refused value leaves the setting as it was before the field was typed in, not at
    // whatever prefix of the text happened to be a number.
    if (const EditState* before = model().openStepBefore(mergeKey)) {
        const double value = before->style.*member;
        fieldEdit(name, mergeKey, [&](Document&, Style& style) { style.*member = value; });
    }
}

void PageSettings::show() {
    const QScopedValueRollback<bool> hold(filling_, true);
    const Style& style = model().style();
    for (std::size_t i = 0; i < pageSizeDict.size(); ++i) {
        if (pageSizeDict[i].second == style.pageSize) {
            ui_.pageSize->setCurrentIndex(static_cast<int>(i));
        }
    }
    for (std::size_t i = 0; i < unitDict.size(); ++i) {
        if (unitDict[i].second == style.unit) {
            ui_.unit->setCurrentIndex(static_cast<int>(i));
        }
    }
    ui_.lineSpacing->setValue(style.lineSpacing);
    ui_.leftMargin->setText(qt(formatPlainNumber(style.leftMargin)));
    ui_.rightMargin->setText(qt(formatPlainNumber(style.rightMargin)));
    ui_.topMargin->setText(qt(formatPlainNumber(style.topMargin)));
    ui_.bottomMargin->setText(qt(formatPlainNumber(style.bottomMargin)));
    ui_.beatWidth->setText(qt(formatPlainNumber(style.unitWidth)));
    ui_.includedFont->setChecked(style.useIncludedFont);
    ui_.guitarChart->setCurrentIndex(guitarChartIndex(style.guitarChart));
}

void PageSettings::read(const Document& doc, Style& style) const {
    if (const PageSize* size = lookup(pageSizeDict, text(pageSizeSelected_))) {
        style.pageSize = *size;
    }
    if (const double* unit = lookup(unitDict, text(unitSelected_))) {
        style.unit = *unit;
    }
    QStringList refused;
    const auto readNumber = [&refused](const QLineEdit* field, const QString& what, double& value) {
        const QString entered = field->text();
        if (entered.isEmpty()) {
            return;
        }
        if (const std::optional<double> number = parseFiniteNumber(text(entered))) {
            value = *number;
        } else {
            refused << QString("%1: \u201C%2\u201D").arg(what, entered);
        }
    };
    readNumber(ui_.leftMargin, "Left margin", style.leftMargin);
    readNumber(ui_.rightMargin, "Right margin", style.rightMargin);
    readNumber(ui_.topMargin, "Top margin", style.topMargin);
    readNumber(ui_.bottomMargin, "Bottom margin", style.bottomMargin);
    if (const double spacing = ui_.lineSpacing->value(); spacing != 0) {
        style.lineSpacing = spacing;
    }
    const QString beatText = ui_.beatWidth->text();
    if (!beatText.isEmpty()) {
        const std::optional<double> beat = parseFiniteNumber(text(beatText));
        if (!beat || *beat <= 0) {
            refused << QString("Beat width: \u201C%1\u201D (a number above zero)").arg(beatText);
        } else if (const QString tooWide = qt(beatWidthOutOfRange(style, widestBar(doc), *beat));
                   !tooWide.isEmpty()) {
            QMessageBox::warning(over(), "Out of range", tooWide);
        } else {
            style.unitWidth = *beat;
        }
    }
    if (!refused.isEmpty()) {
        warn(over(), "Not a number",
             "These page settings are not numbers and keep their values:", refused.join("\n"));
    }
    style.font = style.useIncludedFont ? "FreeSans" : "HelveticaNeue";
    if (const int index = ui_.guitarChart->currentIndex();
        index >= 0 && static_cast<std::size_t>(index) < guitarChartLabels.size()) {
        style.guitarChart = guitarChartLabels[static_cast<std::size_t>(index)].first;
    }
}

}  // namespace quillbar
