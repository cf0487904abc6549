// The tracking window's writes through real events, from a search's
// candidates to the files read back: 値を書き換え... from the candidates'
// context menu and the ﾌｧｲﾙ menu, into a copy and into the snapshot with its
// backup, its refusals; 検証用ｺﾋﾟｰを作成... with its table and the value read
// back picking out the candidate; and what cannot be written, or is stopped.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTableWidget>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/ui/program_windows.h"
#include "ui/track/patch_dialog.h"
#include "ui/track/probe_dialog.h"
#include "ui/track/track_search.h"
#include "ui/widgets/progress_dialog.h"

using quarnel::testing::Activate;
using quarnel::testing::Click;
using quarnel::testing::MessageBoxCatcher;
using quarnel::testing::ProgramWindows;
using quarnel::testing::ReadFile;
using quarnel::testing::ReplaceText;
using quarnel::testing::TempDir;
using quarnel::testing::WhenModalOfClassShows;
using quarnel::testing::WhenModalShows;

namespace {

namespace fs = std::filesystem;

QString Q(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

// `size` bytes of 0x11 with little-endian u16 values put at their offsets.
std::string U16s(std::size_t size, std::initializer_list<std::pair<std::size_t, std::uint16_t>> values)
{
    std::string bytes(size, '\x11');
    for (const auto& [at, value] : values) {
        bytes[at] = static_cast<char>(value & 0xff);
        bytes[at + 1] = static_cast<char>(value >> 8);
    }
    return bytes;
}

std::set<std::string> Names(const TempDir& dir)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.Path())) names.insert(entry.path().filename());
    return names;
}

QPoint CellCentre(QAbstractItemView* view, int row, int column)
{
    return view->visualRect(view->model()->index(row, column)).center();
}

// The rows of DrawGrid1 selected now.
std::vector<int> SelectedRows()
{
    std::vector<int> rows;
    for (const QModelIndex& index : Form4->DrawGrid1->selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

class TrackEditsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_windows = std::make_unique<ProgramWindows>();
        ShowTrackWindow();
        Activate(Form4);
    }
    void TearDown() override { m_windows.reset(); }

    // Lists the snapshots by typing their paths, gives each its condition
    // through its cell's editor, picks the type at `typeItem` (u16 unless
    // told) and searches with 検索.
    void Search(const std::vector<std::pair<std::string, std::string>>& files, const QStringList& conditions,
                int typeItem = 2)
    {
        for (const auto& [name, bytes] : files) {
            m_paths.push_back(m_dir.Write(name, bytes));
            ReplaceText(Form4->Edit1, Q(m_paths.back()));
            QTest::keyClick(Form4->Edit1, Qt::Key_Return);
        }
        for (int row = 0; row < conditions.size(); ++row) {
            QAbstractItemView* grid = Form4->StringGrid1;
            const QPoint cell = CellCentre(grid, row, TForm4::kConditionColumn);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
            auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            ASSERT_NE(editor, nullptr) << "no editor opened on the condition";
            ReplaceText(editor, conditions[row]);
            QTest::keyClick(editor, Qt::Key_Return);
            QApplication::processEvents();
        }
        Form4->ComboBox1->setFocus();
        QTest::keyClick(Form4->ComboBox1, Qt::Key_Home);
        for (int item = 0; item < typeItem; ++item) QTest::keyClick(Form4->ComboBox1, Qt::Key_Down);
        ASSERT_EQ(Form4->ComboBox1->currentIndex(), typeItem);
        Click(Form4->Button6);
    }

    // Clicks candidate `row` (with `modifiers`, Shift to extend the selection).
    static void ClickCandidate(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(Form4->DrawGrid1->viewport(), Qt::LeftButton, modifiers,
                          CellCentre(Form4->DrawGrid1, row, 0));
    }

    // Right-clicks candidate `row` as the mouse does it (the press selects
    // the row, the system then asks for the context menu) and clicks `item`
    // of the menu that comes up.
    static void ContextMenuItem(int row, QAction* item)
    {
        QWidget* viewport = Form4->DrawGrid1->viewport();
        const QPoint at = CellCentre(Form4->DrawGrid1, row, 0);
        QTest::mousePress(viewport, Qt::RightButton, Qt::NoModifier, at);
        QTest::mouseRelease(viewport, Qt::RightButton, Qt::NoModifier, at);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &event);
        ASSERT_TRUE(QTest::qWaitFor([] { return Form4->PopupMenu1->isVisible(); })) << "no context menu";
        Click(Form4->PopupMenu1, Form4->PopupMenu1->actionGeometry(item).center());
    }

    // Opens the ﾌｧｲﾙ menu from the menu bar and clicks `item`.
    static void FileMenuItem(QAction* item)
    {
        Click(Form4->MainMenu1, Form4->MainMenu1->actionGeometry(Form4->F1->menuAction()).center());
        ASSERT_TRUE(QTest::qWaitFor([] { return Form4->F1->isVisible(); }));
        Click(Form4->F1, Form4->F1->actionGeometry(item).center());
    }

    std::unique_ptr<ProgramWindows> m_windows;
    TempDir m_dir;
    std::vector<std::string> m_paths;
};

// Money at 2 and 6 went from 1000 to 995; 10 holds 1000 but did not change.
const std::vector<std::pair<std::string, std::string>> kTwoSaves = {
    {"s1.bin", U16s(12, {{2, 1000}, {6, 1000}, {10, 1000}})},
    {"s2.bin", U16s(12, {{2, 995}, {6, 995}, {10, 1000}})},
};

TEST_F(TrackEditsTest, WritesAValueIntoACopyFromTheCandidatesContextMenu)
{
    Search(kTwoSaves, {"=1000", "-5"});
    ASSERT_EQ(Form4->DrawGrid1->model()->rowCount(), 2);
    EXPECT_TRUE(Form4->K4->isEnabled());
    EXPECT_EQ(Form4->PopupMenu1->actions().front(), Form4->K4);
    EXPECT_EQ(Form4->K4->text(), QStringLiteral("値を書き換え(&W)..."));
    EXPECT_EQ(Form4->K5->text(), QStringLiteral("検証用ｺﾋﾟｰを作成(&P)..."));

    QString caption, candidates, snapshot, target;
    bool copyChosen = false;
    WhenModalShows([&](QWidget* modal) {
        auto* dialog = qobject_cast<PatchDialog*>(modal);
        ASSERT_NE(dialog, nullptr) << "not the value dialog";
        caption = dialog->windowTitle();
        candidates = dialog->Label1->text();
        snapshot = dialog->ComboBox1->currentText();
        copyChosen = dialog->RadioButton1->isChecked();
        target = dialog->Label4->text();
        // An input method's full-width digits are read as ASCII.
        ReplaceText(dialog->Edit1, QStringLiteral("１２３４"));
        Click(dialog->Button1);
    });
    MessageBoxCatcher messages;
    ContextMenuItem(1, Form4->K4);
    EXPECT_EQ(caption, QStringLiteral("値を書き換え"));
    EXPECT_EQ(candidates, QStringLiteral("ｵﾌｾｯﾄ 6(0x0006)   u16 ﾘﾄﾙｴﾝﾃﾞｨｱﾝ"));
    EXPECT_EQ(snapshot, QStringLiteral("ﾌｧｲﾙ2  ") + Q(m_paths[1])) << "the last snapshot first";
    EXPECT_TRUE(copyChosen);
    const std::string copy = m_dir.File("s2-patched.bin");
    EXPECT_EQ(target, Q(copy));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("値を書き換えました。\n") + Q(copy));

    // 1234 at 6, little-endian; everything else as the snapshot holds it.
    EXPECT_EQ(ReadFile(copy), U16s(12, {{2, 995}, {6, 1234}, {10, 1000}}));
    EXPECT_EQ(ReadFile(m_paths[1]), kTwoSaves[1].second);
    EXPECT_EQ(Names(m_dir), (std::set<std::string>{"s1.bin", "s2.bin", "s2-patched.bin"}));
}

// Both candidates from the ﾌｧｲﾙ menu, into the snapshot itself: a value that
// does not fit is refused and the dialog stays; the old file is kept as the
// first free backup, an older one left as it was.
TEST_F(TrackEditsTest, WritesIntoTheSnapshotItselfKeepingItsBackupAndRefusesWhatDoesNotFit)
{
    Search(kTwoSaves, {"=1000", "-5"});
    ClickCandidate(0);
    ClickCandidate(1, Qt::ShiftModifier);
    ASSERT_EQ(SelectedRows(), (std::vector<int>{0, 1}));
    const std::string older = m_dir.Write("s2.bin.bak", "an older backup");
    const std::string backup = m_paths[1] + ".bak.1";

    MessageBoxCatcher messages;
    QString candidates, target;
    bool stillOpen = false;
    WhenModalShows([&](QWidget* modal) {
        auto* dialog = qobject_cast<PatchDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        candidates = dialog->Label1->text();
        ReplaceText(dialog->Edit1, QStringLiteral("70000"));
        Click(dialog->Button1);
        stillOpen = dialog->isVisible();
        Click(dialog->RadioButton2);
        target = dialog->Label4->text();
        ReplaceText(dialog->Edit1, QStringLiteral("0x2a"));
        Click(dialog->Button1);
    });
    FileMenuItem(Form4->K4);
    EXPECT_EQ(candidates, QStringLiteral("候補 2件 (ｵﾌｾｯﾄ 2(0x0002) から)   u16 ﾘﾄﾙｴﾝﾃﾞｨｱﾝ"));
    EXPECT_TRUE(stillOpen) << "a refused value leaves the dialog open";
    EXPECT_EQ(target,
              Q(m_paths[1]) + QStringLiteral("\n(元のﾌｧｲﾙは ") + Q(backup) + QStringLiteral(" に残します)"));
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].text,
              QStringLiteral(
                  "値「70000」は書き込めません。\n('70000': '70000' is out of range for u16 (0 to 65535))"));
    EXPECT_EQ(messages.shown[1].text, QStringLiteral("値を書き換えました。\n") + Q(m_paths[1]) +
                                          QStringLiteral("\n元のﾌｧｲﾙは ") + Q(backup) +
                                          QStringLiteral(" に残しました。"));
    EXPECT_EQ(ReadFile(m_paths[1]), U16s(12, {{2, 42}, {6, 42}, {10, 1000}}));
    EXPECT_EQ(ReadFile(backup), kTwoSaves[1].second);
    EXPECT_EQ(ReadFile(older), "an older backup");
    EXPECT_EQ(Names(m_dir), (std::set<std::string>{"s1.bin", "s2.bin", "s2.bin.bak", "s2.bin.bak.1"}));
}

// Candidates whose bytes overlap cannot take one value at once.
TEST_F(TrackEditsTest, RefusesCandidatesWhoseBytesOverlap)
{
    Search({{"a.bin", std::string(6, '\0')}}, {"=0"});
    ASSERT_EQ(Form4->DrawGrid1->model()->rowCount(), 5);
    ClickCandidate(0);
    ClickCandidate(1, Qt::ShiftModifier);
    MessageBoxCatcher messages;
    WhenModalShows([&](QWidget* modal) {
        auto* dialog = qobject_cast<PatchDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        ReplaceText(dialog->Edit1, QStringLiteral("1"));
        Click(dialog->Button1);
        Click(dialog->Button2);  // ｷｬﾝｾﾙ
    });
    FileMenuItem(Form4->K4);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              QStringLiteral("ｵﾌｾｯﾄ 0(0x0000) と 1(0x0001) の値はﾊﾞｲﾄが重なるため、"
                             "一度に書き換えられません。\n重ならない候補を選んでください。"));
    EXPECT_EQ(Names(m_dir), std::set<std::string>{"a.bin"});
}

// The verification copy: a value per candidate, the table, and the value the
// program showed picking out its candidate, selected in the window after.
TEST_F(TrackEditsTest, AVerificationCopyTellsTheCandidatesApartByTheValueShown)
{
    Search(
        {{"s1.bin", U16s(24, {{4, 7}, {12, 7}, {20, 7}})}, {"s2.bin", U16s(24, {{4, 8}, {12, 8}, {20, 8}})}},
        {"=7", "+1"});
    ASSERT_EQ(Form4->DrawGrid1->model()->rowCount(), 3);
    ClickCandidate(0);
    ClickCandidate(2, Qt::ShiftModifier);

    MessageBoxCatcher messages;
    QString candidates, copyLabel, named, nothing;
    QStringList rows;
    bool fieldBefore = true;
    std::optional<std::uint64_t> identified;
    WhenModalShows([&](QWidget* modal) {
        auto* dialog = qobject_cast<ProbeDialog*>(modal);
        ASSERT_NE(dialog, nullptr) << "not the probe dialog";
        candidates = dialog->Label1->text();
        copyLabel = dialog->Label3->text();
        fieldBefore = dialog->Edit1->isEnabled();
        Click(dialog->Button1);  // 作成
        for (int row = 0; row < dialog->StringGrid1->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < 3; ++column)
                cells << dialog->StringGrid1->item(row, column)->text();
            rows << cells.join(QLatin1Char('|'));
        }
        // The value the candidates hold now names none of them.
        ReplaceText(dialog->Edit1, QStringLiteral("８"));
        nothing = dialog->Label5->text();
        ReplaceText(dialog->Edit1, QStringLiteral("10"));
        named = dialog->Label5->text();
        identified = dialog->IdentifiedOffset();
        EXPECT_EQ(dialog->StringGrid1->currentRow(), 1);
        Click(dialog->Button2);
    });
    ContextMenuItem(2, Form4->K5);
    EXPECT_EQ(messages.shown.size(), 0u);
    EXPECT_EQ(candidates, QStringLiteral("候補 3件   u16 ﾘﾄﾙｴﾝﾃﾞｨｱﾝ"));
    const std::string copy = m_dir.File("s2-probe.bin");
    EXPECT_EQ(copyLabel, QStringLiteral("作成するｺﾋﾟｰ: ") + Q(copy));
    EXPECT_FALSE(fieldBefore) << "nothing to read back before the copy is made";
    EXPECT_EQ(rows, QStringList({"s2-probe.bin|9|4(0x0004)", "s2-probe.bin|10|12(0x000c)",
                                 "s2-probe.bin|11|20(0x0014)"}));
    EXPECT_EQ(nothing, QStringLiteral("→ どの候補の値でもありません"));
    EXPECT_EQ(named, QStringLiteral("→ ｵﾌｾｯﾄ 12(0x000c) の候補です"));
    EXPECT_EQ(identified, 12u);
    EXPECT_EQ(SelectedRows(), std::vector<int>{1}) << "the candidate named is selected in the window";

    EXPECT_EQ(ReadFile(copy), U16s(24, {{4, 9}, {12, 10}, {20, 11}}));
    EXPECT_EQ(ReadFile(copy + ".probe.csv"),
              "copy,value,offset\r\ns2-probe.bin,9,4\r\ns2-probe.bin,10,12\r\ns2-probe.bin,11,20\r\n");
}

// A snapshot gone since the search, a copy that cannot be made, and nothing
// selected: each told in the program's words, nothing written.
TEST_F(TrackEditsTest, WhatCannotBeWrittenIsTold)
{
    Search(kTwoSaves, {"=1000", "-5"});
    MessageBoxCatcher messages;
    const auto patchWith = [](const QString& value) {
        WhenModalShows([value](QWidget* modal) {
            auto* dialog = qobject_cast<PatchDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            ReplaceText(dialog->Edit1, value);
            Click(dialog->Button1);
        });
    };
    // A folder where the copy would go.
    fs::create_directory(m_dir.File("s2-patched.bin"));
    ClickCandidate(0);
    patchWith(QStringLiteral("5"));
    FileMenuItem(Form4->K4);
    // The snapshot removed.
    fs::rename(m_paths[1], m_dir.File("moved.bin"));
    patchWith(QStringLiteral("5"));
    ContextMenuItem(0, Form4->K4);
    fs::rename(m_dir.File("moved.bin"), m_paths[1]);
    // Nothing selected.
    Form4->DrawGrid1->clearSelection();
    FileMenuItem(Form4->K5);

    ASSERT_EQ(messages.shown.size(), 3u);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("ﾌｧｲﾙが保存できません。\n") +
                                          Q(m_dir.File("s2-patched.bin")) +
                                          QStringLiteral("\n(Is a directory)"));
    EXPECT_EQ(messages.shown[1].text, QStringLiteral("ﾌｧｲﾙ2が開けません。"));
    EXPECT_EQ(messages.shown[2].text, QStringLiteral("候補を選択してください。"));
    EXPECT_EQ(ReadFile(m_paths[1]), kTwoSaves[1].second);
    EXPECT_EQ(Names(m_dir), (std::set<std::string>{"s1.bin", "s2.bin", "s2-patched.bin"}));
}

// A search of every type: a value is written as the type its candidates were
// found as, so candidates of two types are refused together and written
// once the type filter leaves one.
TEST_F(TrackEditsTest, WritesAsTheTypeACandidateOfEveryTypeWasFoundAs)
{
    Search(kTwoSaves, {"=1000", "-5"}, TForm4::kEveryTypeItem);
    // u16 and s16, little-endian, at 2 and at 6.
    ASSERT_EQ(Form4->DrawGrid1->model()->rowCount(), 4);
    MessageBoxCatcher messages;
    Form4->DrawGrid1->setFocus();
    Form4->DrawGrid1->selectAll();
    FileMenuItem(Form4->K4);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(
        messages.shown[0].text,
        QStringLiteral("型の異なる候補は一度に書き換えられません。型で絞り込んでから選択してください。"));

    Form4->ComboBox3->setFocus();
    QTest::keyClick(Form4->ComboBox3, Qt::Key_Home);
    QTest::keyClick(Form4->ComboBox3, Qt::Key_Down);
    ASSERT_EQ(Form4->ComboBox3->currentText(), QStringLiteral("u16 le (2)"));
    QString candidates;
    WhenModalShows([&](QWidget* modal) {
        auto* dialog = qobject_cast<PatchDialog*>(modal);
        ASSERT_NE(dialog, nullptr) << "not the value dialog";
        candidates = dialog->Label1->text();
        ReplaceText(dialog->Edit1, QStringLiteral("1234"));
        Click(dialog->Button1);
    });
    ContextMenuItem(1, Form4->K4);
    EXPECT_EQ(candidates, QStringLiteral("ｵﾌｾｯﾄ 6(0x0006)   u16 ﾘﾄﾙｴﾝﾃﾞｨｱﾝ"));
    EXPECT_EQ(ReadFile(m_dir.File("s2-patched.bin")), U16s(12, {{2, 995}, {6, 1234}, {10, 1000}}));
}

// A copy that takes a while shows the progress dialog; stopping it there
// leaves nothing made, and says so.
TEST_F(TrackEditsTest, AStoppedWriteLeavesNothingAndSaysSo)
{
    const std::string big = U16s(std::size_t{12} << 20, {{2, 1000}});
    std::string after = big;
    after[2] = static_cast<char>(995 & 0xff);
    after[3] = static_cast<char>(995 >> 8);
    Search({{"s1.bin", big}, {"s2.bin", after}}, {"=1000", "-5"});
    ASSERT_EQ(Form4->DrawGrid1->model()->rowCount(), 1);
    // Each MiB slowed down: either write takes well over the dialog's delay.
    quarnel::testing::SlowProgress slow(Form4->Search().Progress(), std::chrono::milliseconds(50));
    Form4->Search().SetProgressHook(&slow);
    const auto unhook = qScopeGuard([] { Form4->Search().SetProgressHook(nullptr); });

    MessageBoxCatcher messages;
    QStringList dialogs;  // each progress dialog's caption and first line
    for (QAction* item : {Form4->K4, Form4->K5}) {
        SCOPED_TRACE(item->text().toStdString());
        WhenModalShows([&](QWidget* modal) {
            WhenModalOfClassShows("ProgressDialog", [&](QWidget* shown) {
                auto& progress = static_cast<ProgressDialog&>(*shown);
                dialogs << progress.windowTitle() + QLatin1Char('|') + progress.Label1->text();
                Click(progress.Button1);
            });
            if (auto* patch = qobject_cast<PatchDialog*>(modal)) {
                ReplaceText(patch->Edit1, QStringLiteral("7"));
                Click(patch->RadioButton2);
                Click(patch->Button1);
            } else if (auto* probe = qobject_cast<ProbeDialog*>(modal)) {
                Click(probe->Button1);
                EXPECT_EQ(probe->StringGrid1->rowCount(), 0);
                Click(probe->Button2);
            }
        });
        ContextMenuItem(0, item);
        EXPECT_TRUE(ReadFile(m_paths[1]) == after);
        EXPECT_EQ(Names(m_dir), (std::set<std::string>{"s1.bin", "s2.bin"}));
    }
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("書き換えを中止しました。"));
    EXPECT_EQ(messages.shown[1].text, QStringLiteral("検証用ｺﾋﾟｰの作成を中止しました。"));
    EXPECT_EQ(dialogs, QStringList({QStringLiteral("書き換え中|値を書き換えています。"),
                                    QStringLiteral("作成中|検証用ｺﾋﾟｰを作成しています。")}));
}

}  // namespace
