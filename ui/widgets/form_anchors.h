// Controls that keep their distances from the edges of their parent as the
// window is resized, as the form library's anchors do: Qt's absolute
// geometry has no such thing, and a layout would replace the form's geometry
// altogether.
#pragma once

#include <QObject>
#include <QRect>
#include <QSize>
#include <vector>

class QWidget;

class FormAnchors final : public QObject {
public:
    // The edges of its parent a control keeps its distance from. Left and
    // Right together stretch it with its parent's width; Right alone moves
    // it; Left alone keeps it in place. The same goes for Top and Bottom.
    enum Edge : unsigned { Left = 1, Top = 2, Right = 4, Bottom = 8 };

    // Watches `form`, the widget whose size the window's size sets (a main
    // window's central widget). Owned by `form`.
    explicit FormAnchors(QWidget* form);

    // Anchors `control`, whose parent is `form` or a control anchored before
    // it. Call while the form has its designed size and `control` its
    // designed geometry: the distances are taken then.
    void Anchor(QWidget* control, unsigned edges);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Anchored {
        QWidget* control;
        unsigned edges;
        QRect designed;    // the control's geometry in the designed form
        QSize parentSize;  // its parent's size then
    };

    void Apply();

    QWidget* m_form;
    std::vector<Anchored> m_anchored;
};
