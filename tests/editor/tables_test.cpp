#include "editor/tables.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QSignalSpy>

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

TEST(Tables, PopulateFillsTheCells) {
    ChordTableView chords;
    EXPECT_EQ(chords.model->headerData(0, Qt::Horizontal).toString(), "Chord");
    EXPECT_EQ(chords.model->headerData(1, Qt::Horizontal).toString(), "Guitar voicing");
    EXPECT_EQ(chords.model->headerData(2, Qt::Horizontal).toString(), "Piano voicing");
    const std::vector<ChordPtr> list = {
        std::make_shared<Chord>("N"),
        std::make_shared<Chord>("C", VoicingMap{{"piano", {"C", "E", "G"}}}),
        std::make_shared<Chord>(
            "G", VoicingMap{{"guitar", {"3", "2", "0", "0", "0", "3"}}, {"banjo", {"x"}}}),
        std::make_shared<Chord>("X", VoicingMap{{"guitar", {"x", "", "", "", "", ""}}}),
    };
    chords.populate(list);
    chords.populate(list);  // twice: the same rows, not twice as many
    ASSERT_EQ(chords.rowCount(), 4);
    EXPECT_EQ(row(chords, 0), (QStringList{"N", "", ""}));
    EXPECT_EQ(row(chords, 1), (QStringList{"C", "", "C,E,G"}));
    EXPECT_EQ(row(chords, 2), (QStringList{"G", "3,2,0,0,0,3", ""}));
    // One mark and five empty ones: a text that reads back as the same six marks.
    EXPECT_EQ(row(chords, 3), (QStringList{"X", "x,,,,, ", ""}));

    const QStandardItem* item = chords.model->item(0, 0);
    EXPECT_EQ(item->flags(), Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);

    BlockTableView blocks;
    EXPECT_EQ(blocks.model->headerData(1, Qt::Horizontal).toString(), "Length");
    blocks.populate({Block(4), Block(2.5, list[1], "soft"), Block(1, nullptr, "")});
    EXPECT_EQ(row(blocks, 0), (QStringList{"", "4.0", ""}));
    EXPECT_EQ(row(blocks, 1), (QStringList{"C", "2.5", "soft"}));
    blocks.populate({});
    EXPECT_EQ(blocks.rowCount(), 0);
    EXPECT_EQ(blocks.model->columnCount(), 3);

    SectionTableView sections;
    sections.populate({Section({}, "Verse"), Section({}, std::nullopt)});
    EXPECT_EQ(row(sections, 0), QStringList{"Verse"});
    EXPECT_EQ(row(sections, 1), QStringList{""});
    EXPECT_EQ(sections.model->headerData(0, Qt::Horizontal).toString(), "Name");

    EXPECT_TRUE(sections.verticalHeader()->isHidden());
    EXPECT_FALSE(sections.showGrid());
    EXPECT_TRUE(sections.horizontalHeader()->stretchLastSection());
    EXPECT_EQ(sections.horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
}

// Drops row `from` of the table with the pointer at `at` in the viewport, as a drag would, and
// removes the dragged row afterwards as the view does after a move.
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
    const int insertedAbove = table.rowAt(at.y()) <= from ? 1 : 0;
    table.model->removeRow(from + insertedAbove);
}

TEST(Tables, DraggingMovesWholeRows) {
    const auto chord = std::make_shared<Chord>("C");
    const std::vector<Block> list = {Block(1, chord, "a"), Block(2, chord, "b"),
                                     Block(3, chord, "c"), Block(4, chord, "d")};
    // The main form makes the move internal; here the drop comes without a drag, so the view
    // accepts drops from anywhere and moves by default.
    for (bool upperHalf : {true, false}) {
        BlockTableView table;
        table.setDragDropMode(QAbstractItemView::DragDrop);
        table.setDefaultDropAction(Qt::MoveAction);
        table.setDragDropOverwriteMode(false);
        table.resize(400, 300);
        table.populate(list);
        table.show();
        QApplication::processEvents();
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
        } else {
            EXPECT_EQ(row(table, 2), moved);  // below it
            EXPECT_EQ(row(table, 1), (QStringList{"C", "3.0", "c"}));
        }
        EXPECT_EQ(row(table, 0), (QStringList{"C", "2.0", "b"}));
    }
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
