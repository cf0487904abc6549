// The tracking window (Form4): the snapshots in order with a condition each,
// the value's type, byte order and alignment, the search, and its candidates
// in a table with a look at each one; the report saved as a results file or
// as CSV. Its controls come from track.ui; this class holds the behaviour.
#pragma once

#include <QMainWindow>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>

#include "core/report/report.h"
#include "core/search/search_result.h"
#include "core/search/track_request.h"

class CandidateDialog;
class CandidateModel;
class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QRadioButton;
class QTableView;
class QTableWidget;
class QTableWidgetItem;
class SaveDialog;
class TOpenDialog;

namespace Ui {
class TForm4;
}

class TForm4 : public QMainWindow {
    Q_OBJECT

public:
    // Builds the window, hidden, from its form, with no snapshots and no
    // candidates.
    explicit TForm4(QWidget* parent = nullptr);
    ~TForm4() override;

    // The form's components, in its order; all owned by the window.
    QMenuBar* MainMenu1 = nullptr;
    QMenu* F1 = nullptr;
    QAction* K1 = nullptr;  // ﾌｧｲﾙを追加
    QAction* N1 = nullptr;
    QAction* K2 = nullptr;  // 結果を保存, Ctrl+S
    QAction* K3 = nullptr;  // CSVで保存
    QAction* N2 = nullptr;
    QAction* KC1 = nullptr;  // 閉じる
    QMenu* E1 = nullptr;
    QAction* KE1 = nullptr;  // 候補をｺﾋﾟｰ, Ctrl+C
    QGroupBox* GroupBox1 = nullptr;
    QTableWidget* StringGrid1 = nullptr;  // a row per snapshot: its path, its condition
    QPushButton* Button1 = nullptr;       // 参照...
    QPushButton* Button2 = nullptr;       // 削除
    QPushButton* Button3 = nullptr;       // 上へ
    QPushButton* Button4 = nullptr;       // 下へ
    QLineEdit* Edit1 = nullptr;           // a path to add
    QPushButton* Button5 = nullptr;       // 追加
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QLabel* Label3 = nullptr;
    QComboBox* ComboBox1 = nullptr;        // the type, in kValueTypes' order
    QRadioButton* RadioButton1 = nullptr;  // little-endian
    QRadioButton* RadioButton2 = nullptr;  // big-endian
    QCheckBox* CheckBox1 = nullptr;        // aligned offsets only
    QLabel* Label4 = nullptr;              // the count of candidates
    QPushButton* Button6 = nullptr;        // 検索
    QTableView* DrawGrid1 = nullptr;       // the candidates
    TOpenDialog* OpenDialog1 = nullptr;    // for Button1 and K1, several files at once
    SaveDialog* SaveDialog1 = nullptr;     // the report
    SaveDialog* SaveDialog2 = nullptr;     // the CSV
    CandidateDialog* CandidateDialog1 = nullptr;

    // The columns of StringGrid1.
    static constexpr int kPathColumn = 0;
    static constexpr int kConditionColumn = 1;

    // Appends a snapshot for each path, in order, with the condition "*".
    void AddSnapshots(const QStringList& paths);
    // The snapshots' paths as listed, in order.
    [[nodiscard]] QStringList SnapshotPaths() const;

    // The search: the listed snapshots with their conditions, for the type,
    // byte order and alignment chosen. A condition that does not read for its
    // snapshot is told, its cell selected, and nothing is searched; otherwise
    // the report is made anew, synchronously, and the table shows its
    // candidates. A snapshot that cannot be opened or read is told by the
    // search itself.
    void RunTrack();

    // The report of the last search, which the table shows and the saves write.
    [[nodiscard]] const quarnel::Report& TrackReport() const { return m_report; }

    // Asks for a file name (SaveDialog1 or SaveDialog2, each offering the name
    // chosen last) and writes the report as a results file (CP932, CR LF), or
    // its candidates as CSV. Returns 0 when the file is written; 1 when the
    // user cancelled, when there is no report (no search, or one whose
    // snapshot could not be opened), or when it could not be written
    // completely, after "ﾌｧｲﾙが保存できません。" in that case. A file that
    // was there stays as it was unless the save succeeds.
    [[nodiscard]] int SaveTrackReport();
    [[nodiscard]] int SaveTrackCsv();

    // Handlers, bound to their controls by BindEvents.
    void Button1Click();
    void K1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void StringGrid1ItemChanged(QTableWidgetItem* item);
    void ComboBox1Change();
    void Button6Click();
    void DrawGrid1DblClick(const QModelIndex& index);
    void K2Click();
    void K3Click();
    void KC1Click();
    void KE1Click();

private:
    void BindEvents();
    [[nodiscard]] quarnel::ValueType ChosenType() const;
    void MoveSnapshot(int from, int to);
    // Marks the conditions that do not read for their snapshot (after a move
    // or a change of type) and gives each its reason as a tip.
    void CheckConditions();
    // Tells why `typed` cannot be the condition of snapshot `row`, after an edit.
    void RefuseCondition(int row, const QString& typed, const QString& reason);
    void ShowCount(const quarnel::SearchResult& result);
    // Writes the candidates as CSV to `path`; false when it could not be
    // written completely.
    [[nodiscard]] bool WriteCsvFile(const QString& path) const;
    void SizeColumns();

    std::unique_ptr<Ui::TForm4> m_ui;
    quarnel::Report m_report;
    CandidateModel* m_candidates = nullptr;
    // What the shown report was searched with, and its snapshots as listed.
    std::optional<quarnel::TrackRequest> m_searched;
    QStringList m_searchedNames;
    bool m_filling = false;         // the window itself is changing StringGrid1
    bool m_refusalPending = false;  // an edit's refusal is still to be told
};

// Captions the tracking window "<application title> -追跡-", shows it and
// brings it to the front.
void ShowTrackWindow();
