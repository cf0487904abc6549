// The tracking window's look at one candidate: the bytes either side of its
// offset in every snapshot, in hexadecimal with the candidate's own bytes
// marked, and the value at the offset read as each type. Its controls come
// from candidate_dialog.ui; the bytes are read from the files when it is
// filled, so it shows the snapshots as they are now.
#pragma once

#include <QColor>
#include <QDialog>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/search/track_request.h"

class QLabel;
class QPushButton;
class QTableWidget;
class QTextEdit;

namespace Ui {
class CandidateDialog;
}

class CandidateDialog : public QDialog {
    Q_OBJECT

public:
    // The bytes shown before the candidate's value and after it.
    static constexpr std::size_t kContextBytes = 32;
    // The background of the candidate's bytes in Memo1.
    static const QColor kMarkColour;

    explicit CandidateDialog(QWidget* parent = nullptr);
    ~CandidateDialog() override;

    // The form's components, in its order; all owned by the dialog.
    QLabel* Label1 = nullptr;    // the offset, the type and the byte order
    QTextEdit* Memo1 = nullptr;  // each snapshot's bytes around the offset
    QLabel* Label2 = nullptr;
    QTableWidget* StringGrid1 = nullptr;  // a row per type, a column per snapshot
    QPushButton* Button1 = nullptr;       // 閉じる

    // Fills the dialog for the candidate at `offset` of a search made with
    // `request`, whose snapshots the window lists as `names`: reads each
    // snapshot's bytes from kContextBytes before the offset to kContextBytes
    // after the value. A snapshot that cannot be opened, or read, or that
    // ends sooner, shows what could be read and says why the rest is missing.
    void Fill(const quarnel::TrackRequest& request, const QStringList& names, std::uint64_t offset);

    void Button1Click();

private:
    void BindEvents();

    std::unique_ptr<Ui::CandidateDialog> m_ui;
};
