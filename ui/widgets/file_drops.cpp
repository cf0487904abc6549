// Drops of files on the main window: which drags are taken, where each file
// goes, and the drop action the source is told.
#include "ui/widgets/file_drops.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <vector>

QStringList DraggedFiles(const QMimeData& data)
{
    QStringList files;
    for (const QUrl& url : data.urls()) {
        const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
        if (path.isEmpty() || QFileInfo(path).isDir()) return {};
        files << path;
    }
    return files;
}

Qt::DropAction ReadingAction(Qt::DropActions offered)
{
    if (offered & Qt::CopyAction) return Qt::CopyAction;
    if (offered & Qt::LinkAction) return Qt::LinkAction;
    return Qt::IgnoreAction;
}

FileDrops::FileDrops(QWidget* window, QLineEdit* fileA, QLineEdit* fileB)
    : QObject(window), m_fileA(fileA), m_fileB(fileB)
{
    // Qt hands a drag to the control under it when that control takes drops,
    // else to the nearest parent that does: the window and the line edits
    // between them see every drag over the window.
    window->setAcceptDrops(true);
    window->installEventFilter(this);
    for (QWidget* control : window->findChildren<QWidget*>()) {
        // The file dialogs are children too, but windows of their own.
        if (control->window() == window && control->acceptDrops()) control->installEventFilter(this);
    }
}

bool FileDrops::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
    // QDragEnterEvent and QDragMoveEvent are drop events too.
    auto* drop = static_cast<QDropEvent*>(event);
    const QMimeData* data = drop->mimeData();
    // Plain text goes on to the line edit under it, which inserts it.
    if (!data || !data->hasUrls()) return false;

    const QStringList files = DraggedFiles(*data);
    std::vector<QLineEdit*> fields;
    if (files.size() == 2) {
        fields = {m_fileA, m_fileB};
    } else if (files.size() == 1 && (watched == m_fileA || watched == m_fileB)) {
        fields = {static_cast<QLineEdit*>(watched)};
    }
    const Qt::DropAction action = ReadingAction(drop->possibleActions());
    if (fields.empty() || action == Qt::IgnoreAction) {
        // Taken here all the same, so that a line edit never inserts the
        // text a file manager puts beside its list of files.
        drop->ignore();
        return true;
    }
    drop->setDropAction(action);
    drop->accept();
    if (type == QEvent::Drop) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            // As a paste over the whole text: Ctrl+Z brings the old path back.
            fields[i]->selectAll();
            fields[i]->insert(files[static_cast<qsizetype>(i)]);
        }
    }
    return true;
}
