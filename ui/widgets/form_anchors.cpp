// Anchored controls: moved or stretched with their parent's edges whenever
// the form is resized.
#include "ui/widgets/form_anchors.h"

#include <QEvent>
#include <QWidget>
#include <algorithm>

namespace {

// A control's start and length along one axis for a parent grown by `grown`
// (negative when it shrank).
void Follow(int& start, int& length, bool nearEdge, bool farEdge, int grown)
{
    if (nearEdge && farEdge) {
        length = std::max(0, length + grown);
    } else if (farEdge) {
        start += grown;
    }
}

}  // namespace

FormAnchors::FormAnchors(QWidget* form) : QObject(form), m_form(form)
{
    form->installEventFilter(this);
}

void FormAnchors::Anchor(QWidget* control, unsigned edges)
{
    m_anchored.push_back({control, edges, control->geometry(), control->parentWidget()->size()});
}

bool FormAnchors::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_form && event->type() == QEvent::Resize) Apply();
    return false;
}

// In the order anchored, so that a parent has its new size before the
// controls in it follow it.
void FormAnchors::Apply()
{
    for (const Anchored& a : m_anchored) {
        const QSize grown = a.control->parentWidget()->size() - a.parentSize;
        int x = a.designed.x(), width = a.designed.width();
        int y = a.designed.y(), height = a.designed.height();
        Follow(x, width, a.edges & Left, a.edges & Right, grown.width());
        Follow(y, height, a.edges & Top, a.edges & Bottom, grown.height());
        a.control->setGeometry(x, y, width, height);
    }
}
