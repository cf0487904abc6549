// Files dropped on the main window: one on a path field fills that field, two
// anywhere fill file A and file B in the order the drag lists them.
#pragma once

#include <QObject>
#include <QStringList>

class QLineEdit;
class QMimeData;
class QWidget;

// The local paths a drag holds, in its order; empty when any of its items is
// not a local file or is a folder, since no window can take any of it.
QStringList DraggedFiles(const QMimeData& data);
// A file is copied from, never moved: a source that offers only a move (it
// would delete the file once the drop is done) is refused.
Qt::DropAction ReadingAction(Qt::DropActions offered);

// Takes the drags of files over `window` and over every control in it that
// takes drops of its own (its line edits), and puts the paths into `fileA`
// and `fileB`. A drag is refused, and nothing changes, when it holds no file
// or more than two, anything that is not a local file, or a folder, and when
// one file is over anything but a path field. Plain text dragged onto a line
// edit still goes in as before. A drop never starts a search, and the files
// are only ever copied from, never moved. Owned by `window`; controls added
// to the window later are not watched.
class FileDrops final : public QObject {
public:
    FileDrops(QWidget* window, QLineEdit* fileA, QLineEdit* fileB);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_fileA;
    QLineEdit* m_fileB;
};
