#include "editor/song_picker.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quillbar {

namespace {

enum Column { Number, Title, Composer };

}  // namespace

SongPickerDialog::SongPickerDialog(const QString& source, const QVector<Song>& songs,
                                   const QStringList& leftOut, QWidget* parent)
    : QDialog(parent),
      list_(new QTreeWidget(this)),
      find_(new QLineEdit(this)),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel, this)) {
    setWindowTitle("Choose a song");
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(
        QString("%1 holds %2 songs. Choose the one to open.").arg(source).arg(songs.size()), this);
    label->setWordWrap(true);
    layout->addWidget(label);
    if (!leftOut.isEmpty()) {
        auto* missing = new QLabel(
            leftOut.size() == 1
                ? QString("1 song cannot be read and is not listed (point here for why).")
                : QString("%1 songs cannot be read and are not listed (point here for why).")
                      .arg(leftOut.size()),
            this);
        missing->setWordWrap(true);
        missing->setToolTip(leftOut.join('\n'));
        layout->addWidget(missing);
    }

    find_->setPlaceholderText("Find a title");
    find_->setClearButtonEnabled(true);
    layout->addWidget(find_);

    list_->setColumnCount(3);
    list_->setHeaderLabels({"#", "Title", "Composer"});
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setAllColumnsShowFocus(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    QList<QTreeWidgetItem*> items;
    items.reserve(songs.size());
    for (int i = 0; i < songs.size(); ++i) {
        auto* item = new QTreeWidgetItem(
            QStringList{QString::number(i + 1), songs[i].title, songs[i].composer});
        item->setData(Number, Qt::UserRole, i);
        item->setTextAlignment(Number, Qt::AlignRight | Qt::AlignVCenter);
        items << item;
    }
    list_->addTopLevelItems(items);
    list_->header()->setStretchLastSection(true);
    list_->resizeColumnToContents(Number);
    list_->setColumnWidth(Title, 280);
    if (!items.isEmpty()) {
        list_->setCurrentItem(items.front());
    }
    layout->addWidget(list_);
    layout->addWidget(buttons_);
    resize(560, 420);

    connect(find_, &QLineEdit::textChanged, this, &SongPickerDialog::narrow);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        list_->setCurrentItem(item);
        accept();
    });
    connect(list_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        buttons_->button(QDialogButtonBox::Open)
            ->setEnabled(current != nullptr && !current->isHidden());
    });
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Typing narrows the list; the arrows still move in it, and Return opens the song.
    buttons_->button(QDialogButtonBox::Open)->setDefault(true);
    find_->installEventFilter(this);
    find_->setFocus();
}

bool SongPickerDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == find_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
            key == Qt::Key_PageDown) {
            QApplication::sendEvent(list_, event);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void SongPickerDialog::narrow(const QString& text) {
    QTreeWidgetItem* first = nullptr;
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list_->topLevelItem(i);
        const bool shown = text.isEmpty() || item->text(Title).contains(text, Qt::CaseInsensitive);
        item->setHidden(!shown);
        if (shown && first == nullptr) {
            first = item;
        }
    }
    QTreeWidgetItem* current = list_->currentItem();
    list_->setCurrentItem(current != nullptr && !current->isHidden() ? current : first);
    buttons_->button(QDialogButtonBox::Open)->setEnabled(first != nullptr);
}

std::optional<int> SongPickerDialog::pick() {
    if (exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    const QTreeWidgetItem* item = list_->currentItem();
    if (item == nullptr || item->isHidden()) {
        return std::nullopt;
    }
    return item->data(Number, Qt::UserRole).toInt();
}

}  // namespace quillbar
