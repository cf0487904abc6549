// The tracking window (Form4): snapshots with a condition each and the
// narrowing the last search saw after each, the type (or every type, or a
// text), byte order, encoding and alignment, the search, its candidates in a
// table, and the saves. Its controls come from track.ui; its handlers hand
// each job to a part in ui/track/.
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
#include "ui/track/track_reasons.h"

class CandidateDialog;
class ChecksumDialog;
class CandidateModel;
class PatchDialog;
class ProbeDialog;
class NarrowingBars;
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
class QTimer;
class WatchDialog;
namespace quarnel {
class FileWatcher;
struct Workspace;
struct WorkspaceWatch;
}  // namespace quarnel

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
    QAction* K6 = nullptr;  // 作業ﾌｧｲﾙを開く..., Ctrl+O
    QAction* K7 = nullptr;  // 作業ﾌｧｲﾙを保存
    QAction* K8 = nullptr;  // 名前を付けて保存...
    QMenu* R1 = nullptr;    // 最近の作業ﾌｧｲﾙ
    QAction* N4 = nullptr;
    QAction* K10 = nullptr;  // 今のﾌｧｲﾙを受け入れる: the marked snapshot chosen in StringGrid1
    QAction* K9 = nullptr;   // 監視..., checked while watching
    QAction* K1 = nullptr;   // ﾌｧｲﾙを追加
    QAction* N1 = nullptr;
    QAction* K2 = nullptr;  // 結果を保存, Ctrl+S
    QAction* K3 = nullptr;  // CSVで保存
    QAction* N3 = nullptr;
    QAction* K4 = nullptr;   // 値を書き換え..., also in PopupMenu1
    QAction* K5 = nullptr;   // 検証用ｺﾋﾟｰを作成..., also in PopupMenu1
    QAction* K11 = nullptr;  // ﾁｪｯｸｻﾑ...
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
    QComboBox* ComboBox1 = nullptr;  // the type, in kValueTypes' order, then すべて and ﾃｷｽﾄ
    QLabel* Label5 = nullptr;
    QComboBox* ComboBox2 = nullptr;        // a text's encoding, in kTextEncodings' order
    QRadioButton* RadioButton1 = nullptr;  // little-endian
    QRadioButton* RadioButton2 = nullptr;  // big-endian
    QRadioButton* RadioButton3 = nullptr;  // both (every type only)
    QCheckBox* CheckBox1 = nullptr;        // aligned offsets only
    QLabel* Label4 = nullptr;              // the count of candidates
    QComboBox* ComboBox3 = nullptr;        // every type: the type and order the table shows
    QPushButton* Button6 = nullptr;        // 検索
    QTableView* DrawGrid1 = nullptr;       // the candidates
    TOpenDialog* OpenDialog1 = nullptr;    // for Button1 and K1, several files at once
    SaveDialog* SaveDialog1 = nullptr;     // the report
    SaveDialog* SaveDialog2 = nullptr;     // the CSV
    CandidateDialog* CandidateDialog1 = nullptr;
    QMenu* PopupMenu1 = nullptr;  // DrawGrid1's context menu: K4, K5 and KE1
    PatchDialog* PatchDialog1 = nullptr;
    ProbeDialog* ProbeDialog1 = nullptr;
    WatchDialog* WatchDialog1 = nullptr;
    TOpenDialog* OpenDialog2 = nullptr;  // a workspace to open
    SaveDialog* SaveDialog3 = nullptr;   // a workspace's name

    // ---- The workspace (track_workspace.cpp)
    // Opens the workspace `path` in place of the window's work (watching
    // stops), checks its snapshots on the progress runner, marks those that
    // changed or went missing, and resumes its watching; a file that is no
    // workspace is told and nothing changes. True when opened.
    bool OpenWorkspace(const QString& path);
    // Writes the window's work to `path`, which becomes its workspace file:
    // from then on every change is written to it at once. True when written.
    bool SaveWorkspaceAs(const QString& path);
    // The workspace file, empty while the work has none.
    [[nodiscard]] QString WorkspacePath() const { return m_workspacePath; }
    // Starts taking snapshots of `watch.file` into `watch.folder`; stops.
    void StartWatching(const quarnel::WorkspaceWatch& watch);
    void StopWatching();
    [[nodiscard]] bool Watching() const { return m_watcher != nullptr; }
    // The window's work as a workspace, its snapshots' facts as known.
    [[nodiscard]] quarnel::Workspace CurrentWorkspace() const;
    void K6Click();
    void K7Click();
    void K8Click();
    void K9Click();
    void K10Click();
    ChecksumDialog* ChecksumDialog1 = nullptr;

    // The columns of StringGrid1.
    static constexpr int kPathColumn = SnapshotList::kPathColumn;
    static constexpr int kConditionColumn = SnapshotList::kConditionColumn;
    static constexpr int kCountColumn = SnapshotList::kCountColumn;
    // The items of ComboBox1 after the types.
    static constexpr int kEveryTypeItem = 12;
    static constexpr int kTextItem = 13;

    // Appends a snapshot for each path, in order, with the condition "*".
    void AddSnapshots(const QStringList& paths);
    // The snapshots' paths as listed, in order.
    [[nodiscard]] QStringList SnapshotPaths() const;

    // The search: the listed snapshots with their conditions, for the type
    // (or every type, or a text), byte order, encoding and alignment chosen.
    // A condition that does not read for its snapshot is told, its cell
    // selected, and nothing is searched; so are conditions that do not go
    // together. Otherwise the last search's table, count and narrowing go,
    // the count says what is searched, the report is made anew on a worker
    // thread (the windows paint and take no input meanwhile; past a moment
    // the progress dialog shows and can stop it), and the table then shows
    // its candidates and the snapshot list how many each snapshot left. A
    // snapshot that cannot be opened or read is told by the search itself.
    void RunTrack();

    // The last search's narrowing as the snapshot list shows it: the count
    // after each snapshot, empty when none shows.
    [[nodiscard]] std::vector<std::uint64_t> ShownNarrowing() const;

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
    void ComboBox2Change();
    void RadioButton1Click();
    void RadioButton2Click();
    void RadioButton3Click();
    void CheckBox1Click();
    void ComboBox3Change();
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
    void K11Click();
    void DrawGrid1ContextPopup(const QPoint& at);

private:
    void BindEvents();
    void BindWorkspaceEvents();
    // After each change of the work: written to the workspace file, when it has one.
    void WorkChanged();
    // Reads size, digest and time of the snapshots that lack them, on the
    // progress runner; those that cannot be read keep none.
    void ReadMissingFacts();
    void ShowWorkspace(const quarnel::Workspace& workspace);
    void LookAtWatchedFile();
    void RememberWorkspace(const QString& path);
    void FillRecentWorkspaces();
    // Why the search cannot run while a snapshot is marked; empty when it can.
    [[nodiscard]] bool RefuseMarkedSnapshots();
    // What the conditions are read for, and what the search looks for, as
    // the controls say now.
    [[nodiscard]] ConditionTarget ChosenTarget() const;
    [[nodiscard]] quarnel::TrackQuery ChosenQuery() const;
    // The byte orders and the encoding as the subject allows them.
    void FitSelectors();
    // The last search no longer matches what is listed and chosen: its
    // table, count, narrowing and report go.
    void ForgetResults();
    // After the search: the table, its columns, the type filter, the count,
    // the narrowing and the commands that need a report.
    void ShowCandidates(const quarnel::SearchResult& result);
    // The offsets of the selected candidates an edit works on, and the search
    // read as one of a single type, theirs; nothing, having told why, when
    // there are none or too many, they are texts, or, in a search of every
    // type, they were found as different types.
    [[nodiscard]] std::optional<std::pair<quarnel::TrackRequest, std::vector<std::uint64_t>>>
    EditedCandidates();
    void ShowCount();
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
    quarnel::SearchResult m_result;  // how the shown search ended
    QString m_workspacePath;
    std::unique_ptr<quarnel::FileWatcher> m_watcher;
    std::optional<quarnel::WorkspaceWatch> m_watch;
    QTimer* m_watchTimer = nullptr;
    bool m_showingWorkspace = false;  // ShowWorkspace fills the controls: no change of the user's
    // The checksums ChecksumDialog1 found last, and the snapshots they were
    // found in.
    std::vector<quarnel::ChecksumFinding> m_checksums;
    QStringList m_checksumPaths;
};

// Captions the tracking window "<application title> -追跡-", shows it and
// brings it to the front.
void ShowTrackWindow();
