// The tracking window's workspace: opening and saving it, writing every
// change to it at once, checking its snapshots when it opens, the recent
// list, and watching a live file for new snapshots.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <chrono>

#include "core/base/progress_tracker.h"
#include "core/io/platform.h"
#include "core/workspace/file_watcher.h"
#include "core/workspace/snapshot_check.h"
#include "core/workspace/workspace.h"
#include "ui/app.h"
#include "ui/track/recent_workspaces.h"
#include "ui/track/track.h"
#include "ui/track/track_conditions.h"
#include "ui/track/track_search.h"
#include "ui/track/watch_dialog.h"
#include "ui/widgets/open_dialog.h"
#include "ui/widgets/progress_runner.h"
#include "ui/widgets/save_dialog.h"

namespace {

// Turns a snapshot check into the mark for its row. Missing gives the platform's error text.
// Changed has three wordings: a snapshot saved with an empty digest counts as unreadable when
// saved; a size difference names both sizes, as in "変化しました (120ﾊﾞｲﾄ、保存時は100ﾊﾞｲﾄ)"; an equal size
// means the content differs. Any other state gives an empty string, which the caller takes as no
// mark.
QString CheckReason(const quarnel::SnapshotCheck& check, const quarnel::WorkspaceSnapshot& snapshot)
{
    switch (check.state) {
    case quarnel::SnapshotState::Missing:
        return QStringLiteral("ﾌｧｲﾙがありません (%1)")
            .arg(QString::fromStdString(quarnel::platform::ErrorText(check.error)));
    case quarnel::SnapshotState::Changed:
        if (snapshot.sha256.empty()) return QStringLiteral("保存時に読めなかったﾌｧｲﾙです");
        if (check.size != snapshot.size)
            return QStringLiteral("変化しました (%1ﾊﾞｲﾄ、保存時は%2ﾊﾞｲﾄ)").arg(check.size).arg(snapshot.size);
        return QStringLiteral("変化しました (大きさは同じで内容が違います)");
    default: return {};
    }
}

}  // namespace

// Connects the workspace actions, the recent menu, which is refilled each time it is about to
// show, and the watch timer, whose every tick polls the watched file.
void TForm4::BindWorkspaceEvents()
{
    connect(K6, &QAction::triggered, this, &TForm4::K6Click);
    connect(K7, &QAction::triggered, this, &TForm4::K7Click);
    connect(K8, &QAction::triggered, this, &TForm4::K8Click);
    connect(K9, &QAction::triggered, this, &TForm4::K9Click);
    connect(K10, &QAction::triggered, this, &TForm4::K10Click);
    connect(R1, &QMenu::aboutToShow, this, &TForm4::FillRecentWorkspaces);
    connect(m_watchTimer, &QTimer::timeout, this, &TForm4::LookAtWatchedFile);
}

// Builds the workspace to be saved from what the window shows: each snapshot row's facts in list
// order, the chosen search settings, the narrowing and the watch.
quarnel::Workspace TForm4::CurrentWorkspace() const
{
    quarnel::Workspace workspace;
    for (int row = 0; row < m_snapshots->Count(); ++row)
        workspace.snapshots.push_back(m_snapshots->Facts(row));
    const quarnel::TrackQuery query = ChosenQuery();
    workspace.search.subject = query.subject;
    workspace.search.type = query.type;
    // For every type, the query's set of byte orders is kept as it is. For one type or text, the
    // single order becomes a set of one, and any order other than Big is stored as Little.
    workspace.search.orders = query.subject == quarnel::TrackSubject::EveryType ? query.orders
                              : query.order == quarnel::ByteOrder::Big          ? quarnel::ByteOrders::Big
                                                                                : quarnel::ByteOrders::Little;
    workspace.search.encoding = query.encoding;
    workspace.search.aligned = query.aligned;
    const std::vector<std::uint64_t> counts = ShownNarrowing();
    // The narrowing counts are saved only when there are some and the last search finished, paired
    // with what that search covered; otherwise the workspace carries no narrowing.
    if (!counts.empty() && m_result.Finished())
        workspace.narrowing = quarnel::WorkspaceNarrowing{m_result.searched, counts};
    workspace.watch = m_watch;
    return workspace;
}

// Reads the facts of snapshots that have no digest yet, on a worker under the progress runner. The
// facts are described in copies and written back to the list only after RunWithProgress returns.
void TForm4::ReadMissingFacts()
{
    std::vector<int> rows;
    std::vector<quarnel::WorkspaceSnapshot> facts;
    for (int row = 0; row < m_snapshots->Count(); ++row) {
        quarnel::WorkspaceSnapshot snapshot = m_snapshots->Facts(row);
        // A row with a digest needs no reading. A marked row keeps its saved facts until K10Click
        // accepts its file as it is now.
        if (!snapshot.sha256.empty() || !m_snapshots->Mark(row).isEmpty()) continue;
        rows.push_back(row);
        facts.push_back(std::move(snapshot));
    }
    if (rows.empty()) return;
    // There is one error slot per snapshot. Only rows whose description succeeded get their new
    // facts, so an unreadable file keeps its empty digest and is tried again on the next call.
    std::vector<std::error_code> errors(facts.size());
    std::ignore = RunWithProgress(this, Application->MainForm(),
                                  {QStringLiteral("確認中"), QStringLiteral("ﾌｧｲﾙを確認しています"), false},
                                  m_search->Progress(), [&](quarnel::ProgressTracker& tracker) {
                                      for (std::size_t i = 0; i < facts.size(); ++i)
                                          errors[i] = quarnel::DescribeSnapshot(facts[i], &tracker);
                                  });
    for (std::size_t i = 0; i < facts.size(); ++i)
        if (!errors[i]) m_snapshots->SetFacts(rows[i], facts[i]);
}

// Writes the workspace after each change, but only when one is open and ShowWorkspace is not
// filling the window. A failed write is only shown in the status bar, and the window goes on.
void TForm4::WorkChanged()
{
    if (m_workspacePath.isEmpty() || m_showingWorkspace) return;
    // Missing digests are read first, so that the saved file holds them.
    ReadMissingFacts();
    const std::error_code error = quarnel::SaveWorkspace(CurrentWorkspace(), m_workspacePath.toStdString());
    if (error) {
        statusBar()->showMessage(
            QStringLiteral("作業ﾌｧｲﾙが保存できません: %1 (%2)")
                .arg(m_workspacePath, QString::fromStdString(quarnel::platform::ErrorText(error))));
    }
}

// On failure, a message box gives the path and the error, and m_workspacePath stays as it was, so
// later changes still go to the earlier file, if any. On success the path becomes the current one
// and joins the recent list.
bool TForm4::SaveWorkspaceAs(const QString& path)
{
    ReadMissingFacts();
    const std::error_code error = quarnel::SaveWorkspace(CurrentWorkspace(), path.toStdString());
    if (error) {
        Application->MessageBox(QStringLiteral("作業ﾌｧｲﾙが保存できません。\n%1\n%2")
                                    .arg(path, QString::fromStdString(quarnel::platform::ErrorText(error))));
        return false;
    }
    m_workspacePath = path;
    RememberWorkspace(path);
    statusBar()->showMessage(QStringLiteral("作業ﾌｧｲﾙを保存しました: %1").arg(path));
    return true;
}

void TForm4::ShowWorkspace(const quarnel::Workspace& workspace)
{
    // This flag stays set for the whole fill, so that WorkChanged writes nothing while rows and
    // selectors are being set.
    m_showingWorkspace = true;
    ForgetResults();
    StringGrid1->setRowCount(0);
    const quarnel::WorkspaceSearch& search = workspace.search;
    // Text selects the text item. One type selects that type's index in kValueTypes. A type not in
    // that list leaves the selector on the every-type item.
    int typeIndex = kEveryTypeItem;
    if (search.subject == quarnel::TrackSubject::Text) typeIndex = kTextItem;
    if (search.subject == quarnel::TrackSubject::OneType) {
        for (int i = 0; i < static_cast<int>(std::size(quarnel::kValueTypes)); ++i)
            if (quarnel::kValueTypes[i] == search.type) typeIndex = i;
    }
    ComboBox1->setCurrentIndex(typeIndex);
    // An encoding not found in kTextEncodings leaves ComboBox2 where it was.
    for (int i = 0; i < static_cast<int>(std::size(quarnel::kTextEncodings)); ++i)
        if (quarnel::kTextEncodings[i] == search.encoding) ComboBox2->setCurrentIndex(i);
    FitSelectors();
    (search.orders == quarnel::ByteOrders::Both  ? RadioButton3
     : search.orders == quarnel::ByteOrders::Big ? RadioButton2
                                                 : RadioButton1)
        ->setChecked(true);
    CheckBox1->setChecked(search.aligned);
    // Each saved snapshot is appended with its saved facts, and its condition is set both as the
    // cell's text and as its Qt::UserRole data.
    for (const quarnel::WorkspaceSnapshot& snapshot : workspace.snapshots) {
        m_snapshots->Add({QString::fromStdString(snapshot.path)});
        const int row = m_snapshots->Count() - 1;
        m_snapshots->SetFacts(row, snapshot);
        const SnapshotList::Fill filling(*m_snapshots);
        m_snapshots->ConditionItem(row)->setText(QString::fromStdString(snapshot.condition));
        m_snapshots->ConditionItem(row)->setData(Qt::UserRole, QString::fromStdString(snapshot.condition));
    }
    // The conditions are marked against the chosen target once every row is in.
    m_conditions->Mark(ChosenTarget());
    m_showingWorkspace = false;
}

// On a read error, a message box gives the path and a reason worded for the fault, the window is
// left as it was, and the call returns false. Otherwise it stops any watch, shows the workspace,
// checks every snapshot against its saved facts, marks the rows that differ, makes the path
// current and resumes the watch the workspace carries.
bool TForm4::OpenWorkspace(const QString& path)
{
    std::variant<quarnel::Workspace, quarnel::WorkspaceReadError> read =
        quarnel::LoadWorkspace(path.toStdString());
    if (const auto* error = std::get_if<quarnel::WorkspaceReadError>(&read)) {
        QString reason;
        switch (error->fault) {
        case quarnel::WorkspaceFault::Unreadable:
            reason = QString::fromStdString(quarnel::platform::ErrorText(error->error));
            break;
        case quarnel::WorkspaceFault::NewerVersion:
            reason = QStringLiteral("新しい版の形式です (%1)").arg(QString::fromStdString(error->detail));
            break;
        case quarnel::WorkspaceFault::EscapingPath:
            reason = QStringLiteral("作業ﾌｧｲﾙのﾌｫﾙﾀﾞの外を指す相対ﾊﾟｽがあります (%1)")
                         .arg(QString::fromStdString(error->detail));
            break;
        case quarnel::WorkspaceFault::NotJson: reason = QStringLiteral("作業ﾌｧｲﾙではありません"); break;
        // Any other fault is worded as missing or wrong items, followed by the core's detail.
        default:
            reason = QStringLiteral("項目が足りないか正しくありません (%1)")
                         .arg(QString::fromStdString(error->detail));
            break;
        }
        Application->MessageBox(QStringLiteral("作業ﾌｧｲﾙが開けません。\n%1\n%2").arg(path, reason));
        return false;
    }
    StopWatching();
    const quarnel::Workspace& workspace = std::get<quarnel::Workspace>(read);
    // The path is cleared before ShowWorkspace and set again only after the checks. WorkChanged
    // returns on an empty path, so nothing done while opening is written back to the file.
    m_workspacePath.clear();
    ShowWorkspace(workspace);

    std::vector<quarnel::SnapshotCheck> checks;
    std::ignore =
        RunWithProgress(this, Application->MainForm(),
                        {QStringLiteral("確認中"), QStringLiteral("ｽﾅｯﾌﾟｼｮｯﾄを確認しています"), false},
                        m_search->Progress(), [&](quarnel::ProgressTracker& tracker) {
                            checks = quarnel::CheckSnapshots(workspace.snapshots, &tracker);
                        });
    // Counts every marked row, including rows whose check was stopped; with two marks, the status
    // reads "(変化したﾌｧｲﾙ2個)".
    int marked = 0;
    for (std::size_t i = 0; i < checks.size(); ++i) {
        // Check i is for workspace.snapshots[i]. A snapshot the stopped check never reached
        // (Unchecked) is marked "確認を中止しました", so RefuseMarkedSnapshots holds it back like a changed
        // one.
        QString reason = CheckReason(checks[i], workspace.snapshots[i]);
        if (checks[i].state == quarnel::SnapshotState::Unchecked)
            reason = QStringLiteral("確認を中止しました");
        if (reason.isEmpty()) continue;
        m_snapshots->SetMark(static_cast<int>(i), reason);
        ++marked;
    }
    m_workspacePath = path;
    RememberWorkspace(path);
    statusBar()->showMessage(
        marked == 0 ? QStringLiteral("作業ﾌｧｲﾙを開きました: %1").arg(path)
                    : QStringLiteral("作業ﾌｧｲﾙを開きました: %1 (変化したﾌｧｲﾙ%2個)").arg(path).arg(marked));
    // The watch resumes last, after the rows are in, so StartWatching takes the last row's digest
    // as the latest snapshot already taken.
    if (workspace.watch) StartWatching(*workspace.watch);
    return true;
}

// Finds the first marked row, selects its path cell, tells the user its mark with rows numbered
// from 1 (row 1 shows as "ﾌｧｲﾙ2は…"), and returns true. It returns false when no row is marked.
bool TForm4::RefuseMarkedSnapshots()
{
    for (int row = 0; row < m_snapshots->Count(); ++row) {
        const QString mark = m_snapshots->Mark(row);
        if (mark.isEmpty()) continue;
        StringGrid1->setCurrentCell(row, kPathColumn);
        Application->MessageBox(QStringLiteral("ﾌｧｲﾙ%1は%2。\n今のﾌｧｲﾙを受け入れるか、削除してください。")
                                    .arg(row + 1)
                                    .arg(mark));
        return true;
    }
    return false;
}

void TForm4::K6Click()
{
    // A cancelled dialog or an empty selection opens nothing.
    if (OpenDialog2->exec() != QDialog::Accepted || OpenDialog2->selectedFiles().isEmpty()) return;
    std::ignore = OpenWorkspace(OpenDialog2->selectedFiles().constFirst());
}

void TForm4::K7Click()
{
    // With no workspace open yet, saving becomes Save As.
    if (m_workspacePath.isEmpty()) {
        K8Click();
        return;
    }
    std::ignore = SaveWorkspaceAs(m_workspacePath);
}

void TForm4::K8Click()
{
    if (SaveDialog3->Execute()) std::ignore = SaveWorkspaceAs(SaveDialog3->FileName());
}

// Accepts a marked snapshot's file as it is now. If reading it fails, the row is marked unreadable
// again and nothing else changes. On success, the results are forgotten and the workspace is
// saved.
void TForm4::K10Click()
{
    const int row = StringGrid1->currentRow();
    if (row < 0 || m_snapshots->Mark(row).isEmpty()) {
        Application->MessageBox(QStringLiteral("変化したﾌｧｲﾙを選択してください。"));
        return;
    }
    quarnel::WorkspaceSnapshot facts = m_snapshots->Facts(row);
    // Both the digest and the mark must go, because ReadMissingFacts reads only rows that lack a
    // digest and have no mark.
    facts.sha256.clear();
    m_snapshots->SetFacts(row, facts);
    m_snapshots->SetMark(row, QString());
    ReadMissingFacts();
    if (m_snapshots->Facts(row).sha256.empty()) {
        m_snapshots->SetMark(row, QStringLiteral("ﾌｧｲﾙが読めません"));
        Application->MessageBox(QStringLiteral("ﾌｧｲﾙが読めません。\n%1").arg(m_snapshots->Path(row)));
        return;
    }
    ForgetResults();
    WorkChanged();
}

void TForm4::K9Click()
{
    // While watching, this action stops the watch and saves the workspace without the watch.
    if (Watching()) {
        StopWatching();
        WorkChanged();
        return;
    }
    // The action stays unchecked until StartWatching checks it, so a cancelled dialog leaves it
    // off.
    K9->setChecked(false);
    // A default snapshot folder exists only when a workspace is open; it comes from the
    // workspace's path.
    const QString folder =
        m_workspacePath.isEmpty()
            ? QString()
            : QString::fromStdString(quarnel::DefaultSnapshotFolder(m_workspacePath.toStdString()));
    WatchDialog1->Fill(m_watch.value_or(quarnel::WorkspaceWatch{}), folder);
    if (WatchDialog1->exec() != QDialog::Accepted) return;
    quarnel::WorkspaceWatch watch = WatchDialog1->Chosen();
    // With the folder field left blank and no workspace to give a default, the folder becomes the
    // watched file's path with "-snapshots" appended, for example "C:/live/data.bin-snapshots".
    if (WatchDialog1->Edit2->text().trimmed().isEmpty() && folder.isEmpty())
        watch.folder = watch.file + "-snapshots";
    StartWatching(watch);
    WorkChanged();
}

// Replaces any watcher with a new one. The new watcher is given the last row's digest, or an empty
// one when there are no rows.
void TForm4::StartWatching(const quarnel::WorkspaceWatch& watch)
{
    StopWatching();
    m_watch = watch;
    const std::string lastDigest =
        m_snapshots->Count() > 0 ? m_snapshots->Facts(m_snapshots->Count() - 1).sha256 : std::string();
    m_watcher = std::make_unique<quarnel::FileWatcher>(
        quarnel::WatchSettings{watch.file, watch.folder, std::chrono::milliseconds(watch.settleMs)},
        lastDigest);
    // The timer ticks at a tenth of the settle time, clamped to 5–100 ms: 500 ms gives 50, 30 ms
    // gives 5, and 5000 ms gives 100.
    m_watchTimer->start(std::clamp(watch.settleMs / 10, 5, 100));
    K9->setChecked(true);
    statusBar()->showMessage(QStringLiteral("監視中: %1").arg(QString::fromStdString(watch.file)));
}

void TForm4::StopWatching()
{
    m_watchTimer->stop();
    // Read before the reset, so the status bar reports a stop only when a watch was on.
    const bool was = Watching();
    m_watcher.reset();
    K9->setChecked(false);
    if (was) statusBar()->showMessage(QStringLiteral("監視を停止しました"));
}

// Polls the watcher with the current steady time on each tick. An error goes to the status bar,
// and the watch goes on. A taken snapshot is appended with the facts the watcher gave, its number
// in the list is reported (the third row gives "ｽﾅｯﾌﾟｼｮｯﾄ3を取りました"), and the workspace is saved.
void TForm4::LookAtWatchedFile()
{
    if (!m_watcher) return;
    const quarnel::WatchStep step = m_watcher->Poll(std::chrono::steady_clock::now());
    if (step.error) {
        statusBar()->showMessage(QStringLiteral("ｽﾅｯﾌﾟｼｮｯﾄが取れません: %1 (%2)")
                                     .arg(QString::fromStdString(step.errorPath),
                                          QString::fromStdString(quarnel::platform::ErrorText(step.error))));
        return;
    }
    if (!step.taken) return;
    ForgetResults();
    m_snapshots->Add({QString::fromStdString(step.taken->path)});
    m_snapshots->SetFacts(m_snapshots->Count() - 1, *step.taken);
    m_conditions->Mark(ChosenTarget());
    statusBar()->showMessage(QStringLiteral("ｽﾅｯﾌﾟｼｮｯﾄ%1を取りました: %2")
                                 .arg(m_snapshots->Count())
                                 .arg(QString::fromStdString(step.taken->path)));
    WorkChanged();
}

void TForm4::RememberWorkspace(const QString& path)
{
    // A list that cannot be written costs only the shortcut to this one.
    std::ignore = RememberRecentWorkspace(path);
}

// Rebuilds the menu each time it shows. Items are numbered from 1 with accelerators, such as "&1
// C:\\w\\a.json" with native separators. Each item's handler holds its own copy of the path. An
// empty list shows a disabled "(なし)".
void TForm4::FillRecentWorkspaces()
{
    R1->clear();
    const QStringList recent = RecentWorkspaces();
    for (int i = 0; i < recent.size(); ++i) {
        const QString path = recent[i];
        QAction* item =
            R1->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(QDir::toNativeSeparators(path)));
        connect(item, &QAction::triggered, this, [this, path] { std::ignore = OpenWorkspace(path); });
    }
    if (recent.isEmpty()) R1->addAction(QStringLiteral("(なし)"))->setEnabled(false);
}
