#pragma once

// The list a playlist's songs are picked from, when a file or a pasted link holds several: each
// song's number, title and composer, a field that narrows the list as a title is typed, and OK
// (or a double click) to open the selected song.

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

class QLineEdit;
class QTreeWidget;
class QDialogButtonBox;

namespace quillbar {

class SongPickerDialog : public QDialog {
    Q_OBJECT
  public:
    struct Song {
        QString title;
        QString composer;
    };

    // `source` names where the songs come from: a file's name, or the clipboard. `leftOut` are the
    // reasons songs that could not be read are not listed, one a song.
    SongPickerDialog(const QString& source, const QVector<Song>& songs,
                     const QStringList& leftOut = {}, QWidget* parent = nullptr);

    // Runs the dialog: the place (from 0) of the song chosen, or nothing when cancelled.
    std::optional<int> pick();

    QTreeWidget* songList() const { return list_; }
    QLineEdit* findField() const { return find_; }
    QDialogButtonBox* buttons() const { return buttons_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void narrow(const QString& text);

    QTreeWidget* list_;
    QLineEdit* find_;
    QDialogButtonBox* buttons_;
};

}  // namespace quillbar
