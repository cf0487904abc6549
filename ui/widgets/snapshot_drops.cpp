// Drops of files on the tracking window: which drags are taken and the drop
// action the source is told.
#include "ui/widgets/snapshot_drops.h"

#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

#include "ui/widgets/file_drops.h"

SnapshotDrops::SnapshotDrops(QWidget* window, std::function<void(const QStringList&)> add)
    : QObject(window), m_add(std::move(add))
{
    // Qt hands a drag to the control under it when that control takes drops,
    // else to the nearest parent that does.
    window->setAcceptDrops(true);
    window->installEventFilter(this);
    for (QWidget* control : window->findChildren<QWidget*>()) {
        // The dialogs are children too, but windows of their own.
        if (control->window() == window && control->acceptDrops()) control->installEventFilter(this);
    }
}

bool SnapshotDrops::eventFilter(QObject*, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
    // QDragEnterEvent and QDragMoveEvent are drop events too.
    auto* drop = static_cast<QDropEvent*>(event);
    const QMimeData* data = drop->mimeData();
    // Plain text goes on to the line edit under it, which inserts it.
    if (!data || !data->hasUrls()) return false;

    const QStringList files = DraggedFiles(*data);
    const Qt::DropAction action = ReadingAction(drop->possibleActions());
    if (files.isEmpty() || action == Qt::IgnoreAction) {
        // Taken here all the same, so that a line edit never inserts the
        // text a file manager puts beside its list of files.
        drop->ignore();
        return true;
    }
    drop->setDropAction(action);
    drop->accept();
    if (type == QEvent::Drop) m_add(files);
    return true;
}
