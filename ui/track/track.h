// The tracking window (Form4): snapshots with a condition each, the type, byte
// order and alignment, the search, its candidates in a table, and the saves. Its
// controls come from track.ui; its handlers hand each job to a part in ui/track/.
#pragma once

#include <QMainWindow>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/checksum/checksum_finder.h"
#include "core/report/report.h"
#include "core/search/search_result.h"
#include "core/search/track_request.h"
#include "ui/track/snapshot_list.h"

class CandidateDialog;
class ChecksumDialog;
class CandidateModel;
class PatchDialog;
class ProbeDialog;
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
class TrackConditions;
class TrackSearch;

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
    QAction* N3 = nullptr;
    QAction* K4 = nullptr;  // 値を書き換え..., also in PopupMenu1
    QAction* K5 = nullptr;  // 検証用ｺﾋﾟｰを作成..., also in PopupMenu1
    QAction* K6 = nullptr;  // ﾁｪｯｸｻﾑ...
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
    QMenu* PopupMenu1 = nullptr;  // DrawGrid1's context menu: K4, K5 and KE1
    PatchDialog* PatchDialog1 = nullptr;
    ProbeDialog* ProbeDialog1 = nullptr;
    ChecksumDialog* ChecksumDialog1 = nullptr;

    // The columns of StringGrid1.
    static constexpr int kPathColumn = SnapshotList::kPathColumn;
    static constexpr int kConditionColumn = SnapshotList::kConditionColumn;

    // Appends a snapshot for each path, in order, with the condition "*".
    void AddSnapshots(const QStringList& paths);
    // The snapshots' paths as listed, in order.
    [[nodiscard]] QStringList SnapshotPaths() const;

    // The search: the listed snapshots with their conditions, for the type,
    // byte order and alignment chosen. A condition that does not read for its
    // snapshot is told, its cell selected, and nothing is searched; otherwise
    // the report is made anew on a worker thread (the windows paint and take
    // no input meanwhile; past a moment the progress dialog shows and can
    // stop it), and the table then shows its candidates. A snapshot that
    // cannot be opened or read is told by the search itself.
    void RunTrack();

    // The report of the last search, which the table shows and the saves write.
    [[nodiscard]] const quarnel::Report& TrackReport() const;
    // The window's own searcher, report and progress, apart from the main
    // window's; tests set its clock and progress hook.
    [[nodiscard]] TrackSearch& Search() { return *m_search; }

    // Asks for a file name (SaveDialog1 or SaveDialog2, each offering the name
    // chosen last) and writes the report as a results file (CP932, CR LF), or
    // its candidates as CSV, on a worker thread with the progress dialog past
    // a moment, as the results window saves. Returns 0 when the file is
    // written; 1 when the user cancelled, when there is no report (no search,
    // or one whose snapshot could not be opened), when the user stopped the
    // save ("保存を中止しました。") or when it could not be written
    // completely ("ﾌｧｲﾙが保存できません。"). A file that was there stays as
    // it was unless the save succeeds.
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
    // 値を書き換え... and 検証用ｺﾋﾟｰを作成... for the selected candidates
    // (track_edits, PatchDialog1 and ProbeDialog1); the candidate a probe
    // names is selected in DrawGrid1 afterwards.
    void K4Click();
    void K5Click();
    // ﾁｪｯｸｻﾑ...: ChecksumDialog1 over the listed snapshots; what it found
    // last is kept for K4's and K5's dialogs to offer, until the list of
    // snapshots changes.
    void K6Click();
    void DrawGrid1ContextPopup(const QPoint& at);

private:
    void BindEvents();
    [[nodiscard]] quarnel::ValueType ChosenType() const;
    // After the search: the table, its columns, the count and the commands
    // that need a report.
    void ShowCandidates(const quarnel::SearchResult& result);
    // The offsets of the selected candidates an edit works on; empty, having
    // told why, when there are none or too many.
    [[nodiscard]] std::vector<std::uint64_t> EditedCandidates();
    // The checksums the write dialogs offer: those found last, while the
    // snapshots listed are still those they were found in.
    [[nodiscard]] std::span<const quarnel::ChecksumFinding> OfferedChecksums() const;

    std::unique_ptr<Ui::TForm4> m_ui;
    std::unique_ptr<SnapshotList> m_snapshots;
    std::unique_ptr<TrackConditions> m_conditions;
    std::unique_ptr<TrackSearch> m_search;
    CandidateModel* m_candidates = nullptr;
    // What the shown report was searched with, and its snapshots as listed.
    std::optional<quarnel::TrackRequest> m_searched;
    QStringList m_searchedNames;
    // The checksums ChecksumDialog1 found last, and the snapshots they were
    // found in.
    std::vector<quarnel::ChecksumFinding> m_checksums;
    QStringList m_checksumPaths;
};

// Captions the tracking window "<application title> -追跡-", shows it and
// brings it to the front.
void ShowTrackWindow();
