// The compare window (Form5): file A and file B side by side in two hex panes
// that scroll together, the differing bytes marked; the map of the whole
// files; the list of difference ranges; the caret's value as every type; and
// going to the next or previous difference, or to an offset. Its controls
// come from compare.ui; each job is a part of its own in ui/compare/.
#pragma once

#include <QMainWindow>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <optional>

#include "core/base/progress_tracker.h"
#include "core/io/block_reader.h"
#include "core/search/range_seek.h"
#include "ui/compare/compare_files.h"
#include "ui/compare/compare_survey.h"

class DiffMap;
class GotoDialog;
class ValueWriteDialog;
class HexCursor;
class HexPane;
class QAction;
class QActionGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QTableView;
class QTableWidget;
class QWidget;
class RangeListModel;
class SaveDialog;
class TOpenDialog;

namespace Ui {
class TForm5;
}

class TForm5 : public QMainWindow {
    Q_OBJECT

public:
    // Builds the window, hidden, from its form, showing no files.
    explicit TForm5(QWidget* parent = nullptr);
    ~TForm5() override;

    // The form's components, in its order; all owned by the window.
    QMenuBar* MainMenu1 = nullptr;
    QMenu* F1 = nullptr;
    QAction* K1 = nullptr;  // ﾌｧｲﾙＡを開く
    QAction* K2 = nullptr;  // ﾌｧｲﾙＢを開く
    QAction* N1 = nullptr;
    QAction* K3 = nullptr;  // 再読み込み, F5
    QAction* K4 = nullptr;  // 相違範囲をCSVで保存
    QAction* N2 = nullptr;
    QAction* KC1 = nullptr;  // 閉じる
    // What can be done at the caret; the panes' context menu is this menu.
    QMenu* E1 = nullptr;
    QAction* KE1 = nullptr;  // ｵﾌｾｯﾄをｺﾋﾟｰ
    QAction* KE2 = nullptr;  // 値を書き換え..., also the value table's context menu
    QMenu* G1 = nullptr;
    QAction* KN1 = nullptr;  // 次の相違, F6
    QAction* KP1 = nullptr;  // 前の相違, Shift+F6
    QAction* KG1 = nullptr;  // ｵﾌｾｯﾄへ移動, Ctrl+G
    QMenu* V1 = nullptr;
    QAction* KS1 = nullptr;    // text as CP932
    QAction* KS2 = nullptr;    // as ASCII
    QAction* KS3 = nullptr;    // as UTF-8
    QLabel* Label1 = nullptr;  // file A's path and size
    QLabel* Label2 = nullptr;  // file B's
    HexPane* HexPane1 = nullptr;
    HexPane* HexPane2 = nullptr;
    QScrollBar* ScrollBar1 = nullptr;
    DiffMap* DiffMap1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* Edit1 = nullptr;  // the merge gap
    QLabel* Label4 = nullptr;
    QPushButton* Button1 = nullptr;   // 適用
    QLabel* Label5 = nullptr;         // the ranges found, and how far the reading is
    QPushButton* Button2 = nullptr;   // CSVで保存...
    QTableView* DrawGrid1 = nullptr;  // the ranges
    QGroupBox* GroupBox2 = nullptr;
    QRadioButton* RadioButton1 = nullptr;  // little-endian
    QRadioButton* RadioButton2 = nullptr;  // big-endian
    QLabel* Label6 = nullptr;              // the caret's offset
    QTableWidget* StringGrid1 = nullptr;   // a row per type: A, B, the change
    QLabel* Label7 = nullptr;              // the selection, or what the last move found
    QLabel* Label8 = nullptr;              // a file changed on disk
    QPushButton* Button3 = nullptr;        // 再読み込み, shown with Label8
    TOpenDialog* OpenDialog1 = nullptr;
    SaveDialog* SaveDialog1 = nullptr;  // the ranges' CSV
    GotoDialog* GotoDialog1 = nullptr;
    ValueWriteDialog* ValueWriteDialog1 = nullptr;

    // Shows `pathA` and `pathB` (as typed), from their start: reads nothing
    // but the rows in sight, and starts the survey of the whole files (the
    // map and the list) in the background. A file that cannot be opened is
    // told ("ﾌｧｲﾙＡが開けません。") and nothing is shown. Returns whether both opened.
    bool OpenFiles(const QString& pathA, const QString& pathB);
    // Puts the caret on `offset`, shown from afar; an offset past the files'
    // end is told and changes nothing. Returns whether it went there.
    bool GoToOffset(std::uint64_t offset);

    [[nodiscard]] CompareFiles& Files() { return m_files; }
    [[nodiscard]] HexCursor& Cursor() { return *m_cursor; }
    [[nodiscard]] CompareSurvey& Survey() { return m_survey; }
    // The merge gap in use (the last one applied).
    [[nodiscard]] std::uint64_t MergeGap() const { return m_gap; }
    // The progress and stop of the window's long work (seeks, the save),
    // which the runner watches; and a hook for tests, told after each block
    // in its place (null: the tracker itself). A hook must pass on to it.
    [[nodiscard]] quarnel::ProgressTracker& Progress() { return m_progress; }
    void SetProgressHook(quarnel::SearchProgress* hook) { m_hook = hook; }

    // Handlers, bound to their controls by BindEvents.
    void K1Click();
    void K2Click();
    void K3Click();
    void K4Click();
    void KC1Click();
    void KE1Click();
    // Writes a value at the caret into file A or B (the value table's current
    // row and column choose the type and file first), then shows the files
    // again if one of them was written in place.
    void KE2Click();
    void KN1Click();
    void KP1Click();
    void KG1Click();
    void KS1Click();
    void KS2Click();
    void KS3Click();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void RadioButton1Click();
    void DrawGrid1Click(const QModelIndex& index);
    void DiffMap1Click(std::uint64_t offset);
    void ScrollBar1Change(int value);
    void CursorChange();
    void SurveyTimer();
    void WatchTimer();

private:
    void BindEvents();
    // Opens the pair again from the same paths (after a change on disk),
    // keeping the caret where it was as far as the files still reach.
    void Reload();
    void StartSurvey();
    void ShowFileLabels();
    void ShowValues();
    void ShowScrollBar();
    void ShowSurveyState();
    void Seek(quarnel::SeekDirection direction);
    void SetEncoding(int index);
    // The rows of the scroll bar's range: a bar counts in int, so past that
    // its positions stand for rows spread evenly.
    [[nodiscard]] int ScrollBarValue(std::uint64_t row) const;
    [[nodiscard]] std::uint64_t RowOfScrollBarValue(int value) const;
    [[nodiscard]] quarnel::SearchProgress& Hook();

    std::unique_ptr<Ui::TForm5> m_ui;
    CompareFiles m_files;
    HexCursor* m_cursor = nullptr;  // owned by the window
    CompareSurvey m_survey;
    RangeListModel* m_ranges = nullptr;
    QActionGroup* m_encodings = nullptr;
    std::uint64_t m_gap = 0;
    quarnel::ProgressTracker m_progress;
    quarnel::SearchProgress* m_hook = nullptr;
    quarnel::BlockReader::Memory m_seekMemory;
    QTimer m_surveyTimer;
    QTimer m_watchTimer;
    bool m_settingScrollBar = false;
};

// Captions the compare window "<application title> -比較-", shows it and
// brings it to the front.
void ShowCompareWindow();
// The same, opening `pathA` and `pathB` first (unless the window shows them
// already) and then going to `offset`, if given.
void ShowCompareWindow(const QString& pathA, const QString& pathB, std::optional<std::uint64_t> offset);
