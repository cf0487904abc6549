// Files dropped on the tracking window: each becomes a snapshot, in the
// order the drag lists them, wherever on the window they land.
#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

class QWidget;

// Takes the drags of files over `window` and over every control in it that
// takes drops of its own (line edits, item views' viewports) and hands the
// paths to `add`. A drag is refused, and nothing changes, when anything in
// it is not a local file or is a folder. Plain text dragged onto a line edit
// still goes in as before. The files are only ever copied from, never moved.
// Owned by `window`; controls added to the window later are not watched.
class SnapshotDrops final : public QObject {
public:
    SnapshotDrops(QWidget* window, std::function<void(const QStringList&)> add);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(const QStringList&)> m_add;
};
