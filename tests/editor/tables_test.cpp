#include "editor/tables.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QSignalSpy>

#include "document/edits.h"
#include "editor/combo_box.h"

namespace quillbar {
namespace {

QStringList row(const MTableView& table, int r) {
    QStringList cells;
    for (int c = 0; c < table.model->columnCount(); ++c) {
        cells << table.cell(r, c);
    }
    return cells;
}

TEST(Tables, TheCellsShowTheModel) {
    const std::vector<ChordPtr> list = {
        std::make_shared<Chord>("N"),
        std::make_shared<Chord>("C", VoicingMap{{"piano", {"C", "E", "G"}}}),
        std::make_shared<Chord>(
            "G", VoicingMap{{"guitar", {"3", "2", "0", "0", "0", "3"}}, {"banjo", {"x"}}}),
        std::make_shared<Chord>("X", VoicingMap{{"guitar", {"x", "", "", "", "", ""}}}),
    };
    EditingModel model(
        Document(list,
                 {Section({Block(4), Block(2.5, list[1], "soft"), Block(1, nullptr, "")}, "Verse"),
                  Section({}, std::nullopt)}),
        Style{});

    ChordTableView chords;
    chords.setItemModel(new ChordTableModel(model, &chords));
    EXPECT_EQ(chords.model->headerData(0, Qt::Horizontal).toString(), "Chord");
    EXPECT_EQ(chords.model->headerData(1, Qt::Horizontal).toString(), "Guitar voicing");
    EXPECT_EQ(chords.model->headerData(2, Qt::Horizontal).toString(), "Piano voicing");
    chords.model->reload();
    chords.model->reload();  // twice: the same rows, not twice as many
    ASSERT_EQ(chords.rowCount(), 4);
    EXPECT_EQ(row(chords, 0), (QStringList{"N", "", ""}));
    EXPECT_EQ(row(chords, 1), (QStringList{"C", "", "C,E,G"}));
    EXPECT_EQ(row(chords, 2), (QStringList{"G", "3,2,0,0,0,3", ""}));
    // One mark and five empty ones: a text that reads back as the same six marks.
    EXPECT_EQ(row(chords, 3), (QStringList{"X", "x,,,,, ", ""}));
    EXPECT_EQ(chords.model->flags(chords.model->index(0, 0)),
              Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);

    BlockTableView blocks;
    auto* blockRows = new BlockTableModel(model, &blocks);
    blocks.setItemModel(blockRows);
    EXPECT_EQ(blocks.model->headerData(1, Qt::Horizontal).toString(), "Length");
    EXPECT_EQ(blocks.rowCount(), 0);  // no section shown yet
    blockRows->setSection(0);
    EXPECT_EQ(row(blocks, 0), (QStringList{"", "4.0", ""}));
    EXPECT_EQ(row(blocks, 1), (QStringList{"C", "2.5", "soft"}));
    blockRows->setSection(1);
    EXPECT_EQ(blocks.rowCount(), 0);
    EXPECT_EQ(blocks.model->columnCount(), 3);

    SectionTableView sections;
    sections.setItemModel(new SectionTableModel(model, &sections));
    EXPECT_EQ(row(sections, 0), QStringList{"Verse"});
    EXPECT_EQ(row(sections, 1), QStringList{""});
    EXPECT_EQ(sections.model->headerData(0, Qt::Horizontal).toString(), "Name");

    EXPECT_TRUE(sections.verticalHeader()->isHidden());
    EXPECT_FALSE(sections.showGrid());
    EXPECT_TRUE(sections.horizontalHeader()->stretchLastSection());
    EXPECT_EQ(sections.horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
}

TEST(Tables, FollowEveryStepOfTheModelKeepingTheSelectedRow) {
    EditingModel model(Document({std::make_shared<Chord>("C"), std::make_shared<Chord>("G")}, {}),
                       Style{});
    ChordTableView chords;
    chords.setItemModel(new ChordTableModel(model, &chords));
    chords.selectRow(1);
    // A step that keeps the rows changes their text where they are.
    model.apply("Update Chord", [](Document& doc, Style&) {
        edits::updateChord(doc, 1, Chord("G7", VoicingMap{{"piano", {"G", "B", "D", "F"}}}));
    });
    EXPECT_EQ(row(chords, 1), (QStringList{"G7", "", "G,B,D,F"}));
    EXPECT_EQ(chords.selectedRow(), 1);
    // A step that adds a row, and its undo.
    model.apply("Add Chord", [](Document& doc, Style&) { edits::addChord(doc, Chord("F")); });
    ASSERT_EQ(chords.rowCount(), 3);
    EXPECT_EQ(chords.cell(2, 0), "F");
    model.undoStack().undo();
    EXPECT_EQ(chords.rowCount(), 2);
    model.undoStack().undo();
    EXPECT_EQ(chords.cell(1, 0), "G");
}

// Four blocks of one section, shown in a block table on screen.
// The last block carries a segno.
Document fourBlocks() {
    const auto chord = std::make_shared<Chord>("C");
    Block last(4, chord, "d");
    last.marks.segno = true;
    return Document({chord}, {Section({Block(1, chord, "a"), Block(2, chord, "b"),
                                       Block(3, chord, "c"), std::move(last)},
                                      "V")});
}

struct BlockRows {
    EditingModel model{fourBlocks(), Style{}};
    BlockTableView table;
    BlockTableModel* rows = new BlockTableModel(model, &table);

    BlockRows() {
        table.setItemModel(rows);
        rows->setSection(0);
        // The main form makes the move internal; here the drop comes without a drag, so the view
        // accepts drops from anywhere.
        table.setDragDropMode(QAbstractItemView::DragDrop);
        table.setDefaultDropAction(Qt::MoveAction);
        table.setDragDropOverwriteMode(false);
        table.resize(400, 300);
        table.show();
        QApplication::processEvents();
    }
    std::vector<std::string> notes() const {
        std::vector<std::string> all;
        for (const Block& block : model.document().sectionList[0].blockList) {
            all.push_back(block.notes.value_or(""));
        }
        return all;
    }
};

// Drops row `from` of the table with the pointer at `at` in the viewport, as a drag would. The
// model moves the row on the drop: nothing is left for the view to take away.
void dragRow(BlockTableView& table, int from, QPoint at) {
    QModelIndexList cells;
    for (int c = 0; c < table.model->columnCount(); ++c) {
        cells << table.model->index(from, c);
    }
    std::unique_ptr<QMimeData> data(table.model->mimeData(cells));
    QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(table.viewport(), &enter);
    QDragMoveEvent move(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(table.viewport(), &move);
    QDropEvent drop(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(table.viewport(), &drop);
    ASSERT_TRUE(drop.isAccepted());
}

TEST(Tables, DraggingMovesWholeRows) {
    for (bool upperHalf : {true, false}) {
        BlockRows blocks;
        BlockTableView& table = blocks.table;
        // Over the last column of row 2, in its upper or lower half.
        const QRect target = table.visualRect(table.model->index(2, 2));
        const QPoint at(target.center().x(), upperHalf ? target.top() + target.height() / 2 - 2
                                                       : target.top() + target.height() / 2 + 2);
        dragRow(table, 0, at);
        ASSERT_EQ(table.rowCount(), 4);
        EXPECT_EQ(table.model->columnCount(), 3);
        const QStringList moved{"C", "1.0", "a"};
        if (upperHalf) {
            EXPECT_EQ(row(table, 1), moved);  // above the target row
            EXPECT_EQ(row(table, 2), (QStringList{"C", "3.0", "c"}));
            EXPECT_EQ(blocks.notes(), (std::vector<std::string>{"b", "a", "c", "d"}));
        } else {
            EXPECT_EQ(row(table, 2), moved);  // below it
            EXPECT_EQ(row(table, 1), (QStringList{"C", "3.0", "c"}));
            EXPECT_EQ(blocks.notes(), (std::vector<std::string>{"b", "c", "a", "d"}));
        }
        EXPECT_EQ(row(table, 0), (QStringList{"C", "2.0", "b"}));
    }
}

TEST(Tables, ADragIsOneStepOfTheHistoryThatUndoTakesBack) {
    BlockRows blocks;
    const std::vector<std::string> before = blocks.notes();
    dragRow(blocks.table, 3,
            blocks.table.visualRect(blocks.table.model->index(0, 1)).topLeft() + QPoint(4, 2));
    EXPECT_EQ(blocks.notes(), (std::vector<std::string>{"d", "a", "b", "c"}));
    EXPECT_EQ(blocks.table.cell(0, 2), "d");
    ASSERT_EQ(blocks.model.undoStack().count(), 1);
    EXPECT_EQ(blocks.model.undoStack().undoText(), "Move Block");
    EXPECT_TRUE(blocks.model.isModified());
    // Its marks go with the block.
    EXPECT_TRUE(blocks.model.document().sectionList[0].blockList[0].marks.segno);

    blocks.model.undoStack().undo();
    EXPECT_EQ(blocks.notes(), before);
    EXPECT_EQ(blocks.table.cell(0, 2), "a");
    EXPECT_EQ(blocks.table.cell(3, 2), "d");
    EXPECT_FALSE(blocks.model.isModified());
    blocks.model.undoStack().redo();
    EXPECT_EQ(blocks.notes(), (std::vector<std::string>{"d", "a", "b", "c"}));

    // Dropped where it was, or from another table, a row moves nothing and makes no step.
    auto* rows = blocks.table.model.data();
    std::unique_ptr<QMimeData> same(rows->mimeData({rows->index(1, 0)}));
    EXPECT_TRUE(rows->dropMimeData(same.get(), Qt::MoveAction, 2, 0, {}));
    ChordTableModel chords(blocks.model);
    std::unique_ptr<QMimeData> chord(chords.mimeData({chords.index(0, 0)}));
    EXPECT_FALSE(rows->dropMimeData(chord.get(), Qt::MoveAction, 0, 0, {}));
    EXPECT_EQ(blocks.model.undoStack().count(), 1);
    EXPECT_EQ(blocks.notes(), (std::vector<std::string>{"d", "a", "b", "c"}));
}

TEST(MComboBox, AnnouncesItsTextBeforeItsListOpens) {
    MComboBox box;
    QSignalSpy spy(&box, &MComboBox::clicked);
    QString textWhenAnnounced;
    int countWhenAnnounced = -1;
    QObject::connect(&box, &MComboBox::clicked, [&](const QString& text) {
        textWhenAnnounced = text;
        countWhenAnnounced = spy.count();
    });
    box.showPopup();
    box.hidePopup();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), "");

    box.addItems({"Verse", "Chorus"});
    box.setCurrentIndex(1);
    box.show();
    box.showPopup();
    EXPECT_EQ(textWhenAnnounced, "Chorus");
    box.hidePopup();  // closed without choosing
    box.showPopup();
    box.hidePopup();
    EXPECT_EQ(spy.count(), 3);
}

}  // namespace
}  // namespace quillbar
