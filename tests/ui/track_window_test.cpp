// The tracking window with the program's other windows around it, through
// real events: opening it, adding snapshots by browsing, dropping and typing,
// the conditions and their refusals, the search and its table, the look at
// one candidate, the copy, and the saved report and CSV.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <QUrl>
#include <QWindow>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/facade/search.h"
#include "tests/ui/program_windows.h"
#include "ui/track/candidate_dialog.h"
#include "ui/track/narrowing_bars.h"
#include "ui/track/track_search.h"
#include "ui/widgets/progress_dialog.h"
#include "ui/widgets/report_view.h"

using quarnel::testing::Activate;
using quarnel::testing::Click;
using quarnel::testing::ClickMenuItem;
using quarnel::testing::MessageBoxCatcher;
using quarnel::testing::ProgramWindows;
using quarnel::testing::ReadFile;
using quarnel::testing::ReplaceText;
using quarnel::testing::ShownBox;
using quarnel::testing::Sjis;
using quarnel::testing::TempDir;
using quarnel::testing::WhenModalOfClassShows;
using quarnel::testing::WhenModalShows;

// Readable failures: gtest would print a QString as its UTF-16 code units.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
void PrintTo(const QStringList& texts, std::ostream* out)
{
    *out << "{";
    for (const QString& text : texts) *out << "\n  \"" << text.toStdString() << '"';
    *out << " }";
}

namespace {

QString Q(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

// Bytes from numbers, for fixtures.
std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (const int value : values) bytes += static_cast<char>(value);
    return bytes;
}

// `size` zero bytes with `pieces` written over them at their offsets.
std::string Fixture(std::size_t size, std::initializer_list<std::pair<std::size_t, std::string>> pieces)
{
    std::string bytes(size, '\0');
    for (const auto& [at, piece] : pieces) bytes.replace(at, piece.size(), piece);
    return bytes;
}

// What StringGrid1 lists, a "path|condition" per snapshot.
QStringList Snapshots()
{
    QStringList rows;
    for (int row = 0; row < Form4->StringGrid1->rowCount(); ++row) {
        rows << Form4->StringGrid1->item(row, TForm4::kPathColumn)->text() + QLatin1Char('|') +
                    Form4->StringGrid1->item(row, TForm4::kConditionColumn)->text();
    }
    return rows;
}

// What DrawGrid1 shows, its cells joined by "|" a row at a time.
QStringList Candidates()
{
    const QAbstractItemModel* model = Form4->DrawGrid1->model();
    QStringList rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column)
            cells << model->index(row, column).data().toString();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

QStringList CandidateHeader()
{
    const QAbstractItemModel* model = Form4->DrawGrid1->model();
    QStringList header;
    for (int column = 0; column < model->columnCount(); ++column)
        header << model->headerData(column, Qt::Horizontal).toString();
    return header;
}

QPoint CellCentre(QAbstractItemView* view, int row, int column)
{
    return view->visualRect(view->model()->index(row, column)).center();
}

// Double-clicks a cell as the mouse does it: a click, then a second press
// that the system reports as a double-click, and its release.
void DoubleClick(QAbstractItemView* view, int row, int column)
{
    // A click on a window activates it; offscreen, a window that had a
    // dialog over it stays inactive until then.
    if (!view->window()->isActiveWindow()) Activate(view->window());
    const QPoint cell = CellCentre(view, row, column);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
}

// Clicks snapshot `row` in the list, as the user selects it.
void SelectSnapshot(int row)
{
    QTest::mouseClick(Form4->StringGrid1->viewport(), Qt::LeftButton, Qt::NoModifier,
                      CellCentre(Form4->StringGrid1, row, TForm4::kPathColumn));
}

// Opens the editor of snapshot `row`'s condition with a double-click, types
// `text` over what it holds, and presses Enter.
void EditCondition(int row, const QString& text)
{
    DoubleClick(Form4->StringGrid1, row, TForm4::kConditionColumn);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr) << "no editor opened on the condition";
    ReplaceText(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The view takes the text once the editor has seen the key (a posted
    // event), before anything the user does next.
    QApplication::processEvents();
}

void SetConditions(const QStringList& conditions)
{
    for (int row = 0; row < conditions.size(); ++row) EditCondition(row, conditions[row]);
}

// Picks item `index` of the type list with the keyboard.
void ChooseType(int index)
{
    QComboBox* types = Form4->ComboBox1;
    types->setFocus();
    QTest::keyClick(types, Qt::Key_Home);
    for (int i = 0; i < index; ++i) QTest::keyClick(types, Qt::Key_Down);
    ASSERT_EQ(types->currentIndex(), index);
}

void SetChecked(QAbstractButton* button, bool checked)
{
    if (button->isChecked() != checked) Click(button);
    ASSERT_EQ(button->isChecked(), checked);
}

// The names a file dialog lists in the folder it shows.
QStringList ListedNames(QFileDialog* dialog)
{
    auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
    QStringList names;
    for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
        names << view->model()->index(row, 0, view->rootIndex()).data().toString();
    return names;
}

// Waits until the dialog has listed its folder (which it reads in the
// background) before anything is typed, as a user waits to see it.
void WaitForListing(QFileDialog* dialog)
{
    EXPECT_TRUE(QTest::qWaitFor([dialog] { return !ListedNames(dialog).isEmpty(); }, 5000))
        << "the dialog listed nothing";
    QTest::qWait(20);
}

// Once a file dialog is up, types `names` into its name field (several as
// "a" "b", the way the dialog takes them) and presses its `button`.
void AnswerFileDialog(const QStringList& names, QDialogButtonBox::StandardButton button)
{
    WhenModalShows([names, button](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr) << "not a file dialog";
        WaitForListing(dialog);
        QString typed = names.size() == 1 ? names.front() : QString();
        if (names.size() > 1) {
            for (const QString& name : names) typed += QLatin1Char('"') + name + QStringLiteral("\" ");
        }
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(typed);
        Click(dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(button));
    });
}

// Opens `menu` from the tracking window's menu bar and clicks `item`.
void ClickTrackMenuItem(QMenu* menu, QAction* item)
{
    Click(Form4->MainMenu1, Form4->MainMenu1->actionGeometry(menu->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }));
    Click(menu, menu->actionGeometry(item).center());
}

// What a drag told its source, and whether the drop was taken.
struct DragOutcome {
    bool entered = false;
    Qt::DropAction action = Qt::IgnoreAction;
    bool dropped = false;
};

// Drags `urls` onto the centre of `over` and lets go, through the tracking
// window's platform window, as a drag from a file manager comes: the files
// as URLs and their paths as plain text beside them.
DragOutcome DropFiles(QWidget* over, const QList<QUrl>& urls, Qt::DropActions offered = Qt::CopyAction)
{
    QMimeData data;
    data.setUrls(urls);
    QStringList paths;
    for (const QUrl& url : urls) paths << url.toString();
    data.setText(paths.join(QLatin1Char('\n')));
    QWindow* window = Form4->windowHandle();
    const QPoint at = over->mapTo(Form4, over->rect().center());
    DragOutcome outcome;
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    outcome.entered = enter.isAccepted();
    QDragMoveEvent move(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &move);
    outcome.action = move.isAccepted() ? move.dropAction() : Qt::IgnoreAction;
    QDropEvent drop(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
    outcome.dropped = drop.isAccepted();
    return outcome;
}

class TrackWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_windows = std::make_unique<ProgramWindows>();
        ShowTrackWindow();
        Activate(Form4);
    }
    void TearDown() override { m_windows.reset(); }

    // Writes the snapshots and lists them in the window, typed into the path field.
    QStringList AddFiles(const std::vector<std::pair<std::string, std::string>>& files)
    {
        QStringList paths;
        for (const auto& [name, bytes] : files) {
            paths << Q(m_dir.Write(name, bytes));
            ReplaceText(Form4->Edit1, paths.back());
            QTest::keyClick(Form4->Edit1, Qt::Key_Return);
        }
        return paths;
    }

    std::unique_ptr<ProgramWindows> m_windows;
    TempDir m_dir;
};

TEST_F(TrackWindowTest, OpensFromTheLastItemOfTheWindowMenuInItsStartState)
{
    Form4->hide();
    Activate(Form1);
    EXPECT_EQ(Form1->N2->actions(), QList<QAction*>({Form1->K3, Form1->K4, Form1->K5}));
    EXPECT_EQ(Form1->K4->text(), QStringLiteral("追跡ｳｨﾝﾄﾞｳを表示(&T)"));
    EXPECT_TRUE(Form1->K4->shortcut().isEmpty());
    ClickMenuItem(Form1->N2, Form1->K4);
    ASSERT_TRUE(QTest::qWaitFor([] { return Form4->isVisible(); }));
    EXPECT_EQ(Form4->windowTitle(), QStringLiteral("Quarnel -追跡-"));
    EXPECT_FALSE(Form3->isVisible()) << "only the tracking window opens";

    EXPECT_EQ(Form4->StringGrid1->rowCount(), 0);
    EXPECT_EQ(Form4->DrawGrid1->model()->rowCount(), 0);
    EXPECT_EQ(Form4->Label4->text(), QString());
    ASSERT_EQ(Form4->ComboBox1->count(), 14);
    EXPECT_EQ(Form4->ComboBox1->itemText(0), QStringLiteral("u8  符号なし 1ﾊﾞｲﾄ"));
    EXPECT_EQ(Form4->ComboBox1->itemText(4), QStringLiteral("u24 符号なし 3ﾊﾞｲﾄ"));
    EXPECT_EQ(Form4->ComboBox1->itemText(11), QStringLiteral("f64 浮動小数点 8ﾊﾞｲﾄ"));
    EXPECT_EQ(Form4->ComboBox1->itemText(12), QStringLiteral("すべて"));
    EXPECT_EQ(Form4->ComboBox1->itemText(13), QStringLiteral("ﾃｷｽﾄ"));
    EXPECT_EQ(Form4->ComboBox1->currentText(), QStringLiteral("u32 符号なし 4ﾊﾞｲﾄ"));
    EXPECT_TRUE(Form4->RadioButton1->isChecked());
    // Both byte orders are for every type only, the encoding for a text only.
    EXPECT_FALSE(Form4->RadioButton3->isEnabled());
    EXPECT_FALSE(Form4->ComboBox2->isEnabled());
    EXPECT_FALSE(Form4->ComboBox3->isVisible());
    EXPECT_FALSE(Form4->CheckBox1->isChecked());
    // Nothing to save or copy before a search.
    EXPECT_FALSE(Form4->K2->isEnabled());
    EXPECT_FALSE(Form4->K3->isEnabled());
    EXPECT_FALSE(Form4->KE1->isEnabled());
    EXPECT_EQ(Form4->K2->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    EXPECT_EQ(Form4->font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
    EXPECT_EQ(Form4->font().pixelSize(), 12);
    EXPECT_EQ(Form4->DrawGrid1->font().family(), QStringLiteral("ＭＳ ゴシック"));
    EXPECT_EQ(Form4->StringGrid1->font().family(), QStringLiteral("ＭＳ ゴシック"));

    // A larger window widens the lists and the fields and gives the table
    // the height; the buttons keep to the right edge.
    const QRect table = Form4->DrawGrid1->geometry();
    const QRect list = Form4->StringGrid1->geometry();
    const QRect search = Form4->Button6->geometry();
    const QRect add = Form4->Button5->geometry();
    Form4->resize(Form4->size() + QSize(100, 60));
    QApplication::processEvents();
    EXPECT_EQ(Form4->DrawGrid1->geometry(), table.adjusted(0, 0, 100, 60));
    EXPECT_EQ(Form4->StringGrid1->geometry(), list.adjusted(0, 0, 100, 0));
    EXPECT_EQ(Form4->Button6->geometry(), search.translated(100, 0));
    EXPECT_EQ(Form4->Button5->geometry(), add.translated(100, 0));

    // Closing only hides it; the same window comes back.
    TForm4* window = Form4;
    Form4->windowHandle()->close();
    EXPECT_FALSE(Form4->isVisible());
    ShowTrackWindow();
    EXPECT_EQ(Form4, window);
    EXPECT_TRUE(Form4->isVisible());
}

TEST_F(TrackWindowTest, AddsSnapshotsByBrowsingDroppingAndTypingAndMovesAndRemovesThem)
{
    const QString one = Q(m_dir.Write("one.bin", "1"));
    const QString two = Q(m_dir.Write("two.bin", "2"));
    const QString three = Q(m_dir.Write("three.bin", "3"));
    const QString four = Q(m_dir.Write("four.bin", "4"));
    const QString five = Q(m_dir.Write("five.bin", "5"));

    // Two at once from the browse dialog, in the order chosen.
    AnswerFileDialog({two, one}, QDialogButtonBox::Open);
    Click(Form4->Button1);
    EXPECT_EQ(Snapshots(), QStringList({two + "|*", one + "|*"}));

    // A cancelled dialog adds nothing; the menu item opens the same dialog.
    AnswerFileDialog({three}, QDialogButtonBox::Cancel);
    ClickTrackMenuItem(Form4->F1, Form4->K1);
    EXPECT_EQ(Snapshots().size(), 2);

    // Dropped on the list or anywhere on the window, in the drag's order.
    DragOutcome outcome =
        DropFiles(Form4->StringGrid1, {QUrl::fromLocalFile(four), QUrl::fromLocalFile(three)});
    EXPECT_TRUE(outcome.entered);
    EXPECT_EQ(outcome.action, Qt::CopyAction);
    EXPECT_TRUE(outcome.dropped);
    outcome = DropFiles(Form4->DrawGrid1, {QUrl::fromLocalFile(five)}, Qt::CopyAction | Qt::MoveAction);
    EXPECT_EQ(outcome.action, Qt::CopyAction) << "a file is never moved";
    EXPECT_EQ(Snapshots(), QStringList({two + "|*", one + "|*", four + "|*", three + "|*", five + "|*"}));

    // Refused, changing nothing: a folder, anything not a local file, a
    // source that offers only a move; a file's path never goes into the
    // path field as text.
    const struct {
        const char* name;
        QList<QUrl> urls;
        Qt::DropActions offered;
    } refusals[] = {
        {"folder", {QUrl::fromLocalFile(one), QUrl::fromLocalFile(Q(m_dir.Path().string()))}, Qt::CopyAction},
        {"web page", {QUrl(QStringLiteral("https://example.com/save.dat"))}, Qt::CopyAction},
        {"move only", {QUrl::fromLocalFile(one)}, Qt::MoveAction},
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        outcome = DropFiles(Form4->Edit1, refusal.urls, refusal.offered);
        EXPECT_FALSE(outcome.entered);
        EXPECT_FALSE(outcome.dropped);
        EXPECT_EQ(Snapshots().size(), 5);
        EXPECT_EQ(Form4->Edit1->text(), QString());
    }

    // A typed path is added with the button or Enter, less blanks at its
    // ends; the field empties for the next. An empty one adds nothing.
    ReplaceText(Form4->Edit1, QStringLiteral("  ") + one + QStringLiteral(" "));
    Click(Form4->Button5);
    EXPECT_EQ(Form4->Edit1->text(), QString());
    ReplaceText(Form4->Edit1, QStringLiteral("not/there.bin"));
    QTest::keyClick(Form4->Edit1, Qt::Key_Return);
    Click(Form4->Button5);
    EXPECT_EQ(Snapshots(), QStringList({two + "|*", one + "|*", four + "|*", three + "|*", five + "|*",
                                        one + "|*", "not/there.bin|*"}));

    // Up and down move the selected snapshot with its condition and keep it
    // selected; removing selects the next one.
    EditCondition(2, QStringLiteral("=4"));
    SelectSnapshot(2);
    Click(Form4->Button3);
    Click(Form4->Button3);
    EXPECT_EQ(Form4->StringGrid1->currentRow(), 0);
    Click(Form4->Button3);  // already at the top
    Click(Form4->Button4);
    EXPECT_EQ(Form4->StringGrid1->currentRow(), 1);
    EXPECT_EQ(Snapshots(), QStringList({two + "|*", four + "|=4", one + "|*", three + "|*", five + "|*",
                                        one + "|*", "not/there.bin|*"}));
    SelectSnapshot(6);
    Click(Form4->Button4);  // already at the bottom
    Click(Form4->Button2);
    EXPECT_EQ(Form4->StringGrid1->currentRow(), 5);
    Click(Form4->Button2);
    SelectSnapshot(0);
    Click(Form4->Button2);
    EXPECT_EQ(Snapshots(), QStringList({four + "|=4", one + "|*", three + "|*", five + "|*"}));
    EXPECT_EQ(Form4->SnapshotPaths(), QStringList({four, one, three, five}));
}

TEST_F(TrackWindowTest, SearchesWithTheChosenTypeByteOrderAlignmentAndConditions)
{
    // u32 1200 → 1150 → 1480 at 5 (little-endian); u32 1200 → 1200 → 1201 at
    // 12 (big-endian); s16 -2 → -5 → 5 at 20 (little-endian).
    const QStringList paths = AddFiles({
        {"s1.bin", Fixture(24, {{5, Bytes({0xb0, 0x04, 0, 0})},
                                {12, Bytes({0, 0, 0x04, 0xb0})},
                                {20, Bytes({0xfe, 0xff})}})},
        {"s2.bin", Fixture(24, {{5, Bytes({0x7e, 0x04, 0, 0})},
                                {12, Bytes({0, 0, 0x04, 0xb0})},
                                {20, Bytes({0xfb, 0xff})}})},
        {"s3.bin", Fixture(24, {{5, Bytes({0xc8, 0x05, 0, 0})},
                                {12, Bytes({0, 0, 0x04, 0xb1})},
                                {20, Bytes({0x05, 0x00})}})},
    });
    const struct {
        const char* name;
        int type;  // the item of ComboBox1
        bool bigEndian;
        bool aligned;
        QStringList conditions;
        QString count;
        QStringList candidates;
    } cases[] = {
        {"u32 at any offset", 6, false, false, {"=1200", "<", ">"}, "候補 1件", {"5(0x0005)|1200|1150|1480"}},
        {"u32 at multiples of 4", 6, false, true, {"=1200", "<", ">"}, "候補 0件", {}},
        {"u32 big-endian", 6, true, false, {"=1200", "==", "+1"}, "候補 1件", {"12(0x000c)|1200|1200|1201"}},
        {"s16 negative", 3, false, false, {"-10..-1", "-3", "+10"}, "候補 1件", {"20(0x0014)|-2|-5|5"}},
        {"u8 anything", 0, false, true, {"*", "*", "=4"}, "候補 1件", {"14(0x000e)|4|4|4"}},
    };
    MessageBoxCatcher messages;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChooseType(c.type);
        Click(c.bigEndian ? Form4->RadioButton2 : Form4->RadioButton1);
        SetChecked(Form4->CheckBox1, c.aligned);
        SetConditions(c.conditions);
        Click(Form4->Button6);
        EXPECT_EQ(Form4->Label4->text(), c.count);
        EXPECT_EQ(Candidates(), c.candidates);
        EXPECT_EQ(CandidateHeader(), QStringList({"ｵﾌｾｯﾄ", "ﾌｧｲﾙ1", "ﾌｧｲﾙ2", "ﾌｧｲﾙ3"}));
        EXPECT_EQ(Form4->K3->isEnabled(), true);
        EXPECT_EQ(Form4->KE1->isEnabled(), !c.candidates.isEmpty());
    }
    EXPECT_TRUE(messages.shown.empty());
    // Each snapshot's column tells its path.
    for (int column = 1; column <= 3; ++column)
        EXPECT_EQ(Form4->DrawGrid1->model()->headerData(column, Qt::Horizontal, Qt::ToolTipRole),
                  paths[column - 1]);
}

TEST_F(TrackWindowTest, RefusesAConditionThatDoesNotReadForItsSnapshotAndKeepsWhatWasTyped)
{
    AddFiles({{"a.bin", "a"}, {"b.bin", "b"}});
    const struct {
        const char* name;
        int row;
        QString typed;
        QString message;
    } refusals[] = {
        {"relative on the first", 0, ">",
         "ﾌｧｲﾙ1の条件「>」は使えません。\n"
         "最初のﾌｧｲﾙには比べる前のﾌｧｲﾙがないため、==、!=、>、<、+K、-K は2番目からのﾌｧｲﾙにだけ使えます。"},
        {"no number", 1, "=abc",
         "ﾌｧｲﾙ2の条件「=abc」が正しくありません。\n「abc」は10進数か、0xに続く16進数の数ではありません。"},
        {"empty", 1, "",
         "ﾌｧｲﾙ2の条件「」が正しくありません。\n条件が空です。*、=V、V..W、==、!=、>、<、+K、-K "
         "のどれかを入力してください。"},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.name);
        MessageBoxCatcher messages;
        EditCondition(r.row, r.typed);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.shown.empty(); }));
        // The window is active again once the box is gone, and the cell's
        // editor has the focus.
        ASSERT_TRUE(QTest::qWaitFor([] {
            return qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr;
        })) << "the cell did not open again";
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        EXPECT_EQ(editor->text(), r.typed) << "what was typed is kept to be put right";
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, r.message);
        EXPECT_EQ(messages.shown[0].caption, QStringLiteral("エラー"));
        QTest::keyClick(editor, Qt::Key_Escape);
        EXPECT_EQ(Form4->StringGrid1->item(r.row, TForm4::kConditionColumn)->text(), QStringLiteral("*"));
        EXPECT_EQ(messages.shown.size(), 1u);
    }

    // What an input method types in full width is taken in ASCII.
    MessageBoxCatcher messages;
    EditCondition(0, QStringLiteral("＝３００"));
    EditCondition(1, QStringLiteral("＜"));
    QTest::qWait(50);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(Form4->StringGrid1->item(0, TForm4::kConditionColumn)->text(), QStringLiteral("=300"));
    EXPECT_EQ(Form4->StringGrid1->item(1, TForm4::kConditionColumn)->text(), QStringLiteral("<"));

    // A condition that no longer reads after a change of type, or a relative
    // one moved to the top, shows in red and stops the search, its cell
    // selected.
    const auto refusedColour = [](int row) {
        return Form4->StringGrid1->item(row, TForm4::kConditionColumn)->foreground().color();
    };
    ChooseType(0);  // u8
    EXPECT_EQ(refusedColour(0), QColor(0xc0, 0, 0));
    EXPECT_NE(refusedColour(1), QColor(0xc0, 0, 0));
    Click(Form4->Button6);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("ﾌｧｲﾙ1の条件「=300」が正しくありません。\n"
                                                     "「300」はu8の範囲(0〜255)を超えています。"));
    EXPECT_EQ(Form4->StringGrid1->currentRow(), 0);
    EXPECT_EQ(Form4->StringGrid1->currentColumn(), TForm4::kConditionColumn);
    EXPECT_EQ(Form4->Label4->text(), QString()) << "nothing was searched";
    EXPECT_FALSE(Form4->K2->isEnabled());

    ChooseType(2);  // u16: 300 reads again
    EXPECT_NE(refusedColour(0), QColor(0xc0, 0, 0));
    SelectSnapshot(1);
    Click(Form4->Button3);
    EXPECT_EQ(refusedColour(0), QColor(0xc0, 0, 0));
    Click(Form4->Button6);
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_TRUE(messages.shown[1].text.startsWith(QStringLiteral("ﾌｧｲﾙ1の条件「<」は使えません。")));
    EXPECT_EQ(Form4->Label4->text(), QString());

    // No snapshot at all.
    Click(Form4->Button2);
    Click(Form4->Button2);
    Click(Form4->Button6);
    ASSERT_EQ(messages.shown.size(), 3u);
    EXPECT_EQ(messages.shown[2].text, QStringLiteral("ｽﾅｯﾌﾟｼｮｯﾄのﾌｧｲﾙを追加してください。"));
}

TEST_F(TrackWindowTest, ASnapshotThatCannotBeOpenedIsToldAndTheLastCandidatesGo)
{
    const QStringList paths = AddFiles({{"a.bin", Bytes({1, 2, 3, 4})}, {"b.bin", Bytes({1, 2, 3, 4})}});
    ChooseType(0);
    SetConditions({"=3", "=="});
    Click(Form4->Button6);
    ASSERT_EQ(Candidates(), QStringList({"2(0x0002)|3|3"}));

    std::filesystem::remove(paths[1].toStdString());
    MessageBoxCatcher messages;
    Click(Form4->Button6);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("ﾌｧｲﾙ2が開けません。"));
    EXPECT_TRUE(messages.shown[0].okOnly);
    EXPECT_EQ(Candidates(), QStringList());
    EXPECT_EQ(Form4->Label4->text(), QString());
    EXPECT_FALSE(Form4->K2->isEnabled());
    EXPECT_FALSE(Form4->K3->isEnabled());
    EXPECT_FALSE(Form4->KE1->isEnabled());
}

TEST_F(TrackWindowTest, DoubleClickShowsTheBytesAroundACandidateInEverySnapshotAsTheyAreNow)
{
    // Bytes 0..99 counting up, with a f64 stored big-endian at 40: 3.5 in the
    // first and third snapshot, -2.25 in the second.
    std::string counting(100, '\0');
    for (int i = 0; i < 100; ++i) counting[static_cast<std::size_t>(i)] = static_cast<char>(i);
    std::string first = counting, second = counting;
    first.replace(40, 8, Bytes({0x40, 0x0c, 0, 0, 0, 0, 0, 0}));
    second.replace(40, 8, Bytes({0xc0, 0x02, 0, 0, 0, 0, 0, 0}));
    const QStringList paths = AddFiles({{"1.bin", first}, {"2.bin", second}, {"3.bin", first}});
    ChooseType(11);  // f64
    Click(Form4->RadioButton2);
    SetConditions({"=3.5", "<", "*"});
    Click(Form4->Button6);
    ASSERT_EQ(Candidates(), QStringList({"40(0x0028)|3.5|-2.25|3.5"}));

    // Since the search the second snapshot was cut short after its fourth
    // byte of the value and the third one went.
    std::filesystem::resize_file(paths[1].toStdString(), 44);
    std::filesystem::remove(paths[2].toStdString());

    QString label, memo, marked, bold;
    QStringList values;
    WhenModalShows([&](QWidget* modal) {
        auto* dialog = qobject_cast<CandidateDialog*>(modal);
        ASSERT_NE(dialog, nullptr) << "not the candidate dialog";
        label = dialog->Label1->text();
        memo = dialog->Memo1->toPlainText();
        for (QTextBlock block = dialog->Memo1->document()->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                if (it.fragment().charFormat().background().color() == CandidateDialog::kMarkColour)
                    marked += it.fragment().text();
            }
        }
        const QTableWidget* grid = dialog->StringGrid1;
        for (int row = 0; row < grid->rowCount(); ++row) {
            QStringList cells = {grid->verticalHeaderItem(row)->text()};
            for (int column = 0; column < grid->columnCount(); ++column)
                cells << grid->item(row, column)->text();
            values << cells.join(QLatin1Char('|'));
            if (grid->verticalHeaderItem(row)->font().bold()) bold += grid->verticalHeaderItem(row)->text();
        }
        Click(dialog->Button1);
    });
    DoubleClick(Form4->DrawGrid1, 0, 1);
    EXPECT_FALSE(Form4->CandidateDialog1->isVisible());

    EXPECT_EQ(label, QStringLiteral("ｵﾌｾｯﾄ 40(0x0028)   f64 ﾋﾞｯｸﾞｴﾝﾃﾞｨｱﾝ"));
    // 32 bytes either side of the value, in rows of 16 at their offsets.
    const QString expected =
        QStringLiteral("ﾌｧｲﾙ1  ") + paths[0] + "\n" +
        "00000000                          08 09 0A 0B 0C 0D 0E 0F          ........\n"
        "00000010  10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F  ................\n"
        "00000020  20 21 22 23 24 25 26 27 40 0C 00 00 00 00 00 00   !\"#$%&'@.......\n"
        "00000030  30 31 32 33 34 35 36 37 38 39 3A 3B 3C 3D 3E 3F  0123456789:;<=>?\n"
        "00000040  40 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F  @ABCDEFGHIJKLMNO\n"
        "\n" +
        QStringLiteral("ﾌｧｲﾙ2  ") + paths[1] + "\n" +
        "00000000                          08 09 0A 0B 0C 0D 0E 0F          ........\n"
        "00000010  10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F  ................\n"
        "00000020  20 21 22 23 24 25 26 27 C0 02 00 00               !\"#$%&'....    \n" +
        QStringLiteral("ﾌｧｲﾙはここで終わっています。\n") + "\n" + QStringLiteral("ﾌｧｲﾙ3  ") + paths[2] +
        "\n" + QStringLiteral("ﾌｧｲﾙが開けません。\n");
    EXPECT_EQ(memo, expected);
    // The value's bytes, in hexadecimal and as characters, and only those.
    EXPECT_EQ(marked, QStringLiteral("40 0C 00 00 00 00 00 00@.......C0 02 00 00...."));
    // The bytes at the offset as every type, big-endian; "-" where a
    // snapshot no longer holds the whole value.
    EXPECT_EQ(values, QStringList({
                          "u8|64|192|-",
                          "s8|64|-64|-",
                          "u16|16396|49154|-",
                          "s16|16396|-16382|-",
                          "u24|4197376|12583424|-",
                          "s24|4197376|-4193792|-",
                          "u32|1074528256|3221356544|-",
                          "s32|1074528256|-1073610752|-",
                          "u64|4615063718147915776|-|-",
                          "s64|4615063718147915776|-|-",
                          "f32|2.1875|-2.03125|-",
                          "f64|3.5|-|-",
                      }));
    EXPECT_EQ(bold, QStringLiteral("f64")) << "the search's own type stands out";
}

TEST_F(TrackWindowTest, CopiesTheSelectedCandidatesAndSavesTheReportAndTheCsv)
{
    // Japanese names, and a comma that CSV must quote.
    const QStringList paths = AddFiles({
        {"前,1.bin", Fixture(40, {{5, Bytes({0xb0, 0x04, 0, 0})}, {30, Bytes({0xb0, 0x04, 0, 0})}})},
        {"後.bin", Fixture(40, {{5, Bytes({0x7e, 0x04, 0, 0})}, {30, Bytes({0x4c, 0x04, 0, 0})}})},
    });
    SetConditions({"=1200", "<"});
    Click(Form4->Button6);
    ASSERT_EQ(Candidates(), QStringList({"5(0x0005)|1200|1150", "30(0x001e)|1200|1100"}));

    // Both rows selected with the mouse, then Ctrl+C in the table: their
    // report lines.
    QTest::mouseClick(Form4->DrawGrid1->viewport(), Qt::LeftButton, Qt::NoModifier,
                      CellCentre(Form4->DrawGrid1, 0, 0));
    QTest::mouseClick(Form4->DrawGrid1->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      CellCentre(Form4->DrawGrid1, 1, 2));
    QApplication::clipboard()->clear();
    QTest::keyClick(Form4->DrawGrid1, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("    5(0x0005)|      1200(0x000004b0)       1150(0x0000047e)\n"
                             "   30(0x001e)|      1200(0x000004b0)       1100(0x0000044c)"));

    // The report through Ctrl+S, as the results window saves: CP932, CR LF.
    const QString report = Q(m_dir.File("report.txt"));
    AnswerFileDialog({report}, QDialogButtonBox::Save);
    QTest::keyClick(Form4, Qt::Key_S, Qt::ControlModifier);
    const std::string crlf = "\r\n";
    EXPECT_EQ(ReadFile(report.toStdString()),
              Sjis(paths[0].toStdString()) + crlf + Sjis("条件 =1200") + crlf + Sjis(paths[1].toStdString()) +
                  crlf + Sjis("条件 <") + crlf +
                  Sjis("u32、リトルエンディアン、全オフセットの値を追跡します。") + crlf +
                  "Sun Mar 07 09:05:03 1999" + crlf + Sjis("---------------開始---------------") + crlf +
                  Sjis("   オフセット|             ファイル1              ファイル2") + crlf +
                  "    5(0x0005)|      1200(0x000004b0)       1150(0x0000047e)" + crlf +
                  "   30(0x001e)|      1200(0x000004b0)       1100(0x0000044c)" + crlf +
                  Sjis("---------------終了---------------") + crlf + crlf);

    // The CSV from the menu, a name typed without its extension getting
    // ".csv": the paths in UTF-8 as the header, the values in decimal.
    AnswerFileDialog({Q(m_dir.File("candidates"))}, QDialogButtonBox::Save);
    ClickTrackMenuItem(Form4->F1, Form4->K3);
    EXPECT_EQ(ReadFile(m_dir.File("candidates.csv")), "offset,\"" + paths[0].toStdString() + "\"," +
                                                          paths[1].toStdString() +
                                                          "\r\n"
                                                          "5,1200,1150\r\n"
                                                          "30,1200,1100\r\n");
}

TEST_F(TrackWindowTest, ACsvThatCannotBeWrittenIsToldAndTheDeviceStaysWhatItWas)
{
    AddFiles({{"a.bin", Bytes({7})}});
    ChooseType(0);
    Click(Form4->Button6);
    ASSERT_EQ(Candidates(), QStringList({"0(0x0000)|7"}));
    // A link to a full disk: written in place, never replaced by a file.
    const std::string full = m_dir.File("full.csv");
    std::filesystem::create_symlink("/dev/full", full);

    ShownBox message;
    WhenModalShows([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        WaitForListing(dialog);
        WhenModalShows([&](QWidget* question) {
            // The message about the failed save comes after the question.
            WhenModalShows([&](QWidget* box) {
                message = quarnel::testing::Describe(*qobject_cast<QMessageBox*>(box));
                quarnel::testing::ClickButton(*qobject_cast<QMessageBox*>(box), QMessageBox::Ok);
            });
            quarnel::testing::ClickButton(*qobject_cast<QMessageBox*>(question), QMessageBox::Yes);
        });
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(Q(full));
        Click(dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))
                  ->button(QDialogButtonBox::Save));
    });
    EXPECT_EQ(Form4->SaveTrackCsv(), 1);
    EXPECT_EQ(message.text, QStringLiteral("ﾌｧｲﾙが保存できません。"));
    EXPECT_TRUE(message.okOnly);
    EXPECT_TRUE(std::filesystem::is_symlink(full));
    EXPECT_EQ(std::filesystem::read_symlink(full), "/dev/full");
}

// How fast such a table scrolls is measured by quarnel-table-bench.
TEST_F(TrackWindowTest, AMillionCandidatesAreCountedAndScrollToTheirEnd)
{
    // Two 1 MiB snapshots alike: every offset is a candidate of "*" and "==".
    std::string bytes(std::size_t{1} << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 251);
    AddFiles({{"a.bin", bytes}, {"b.bin", bytes}});
    ChooseType(0);
    SetConditions({"*", "=="});

    Click(Form4->Button6);
    ASSERT_EQ(Form4->DrawGrid1->model()->rowCount(), 1 << 20);
    EXPECT_EQ(Form4->Label4->text(), QStringLiteral("候補 1,048,576件"));

    // Ctrl+End, then paging back up a screen at a time, as a user scrolls.
    Click(Form4->DrawGrid1->viewport(), CellCentre(Form4->DrawGrid1, 0, 0));
    QTest::keyClick(Form4->DrawGrid1, Qt::Key_End, Qt::ControlModifier);
    QApplication::processEvents();
    const QModelIndex last = Form4->DrawGrid1->model()->index((1 << 20) - 1, 0);
    EXPECT_TRUE(Form4->DrawGrid1->viewport()->rect().contains(Form4->DrawGrid1->visualRect(last)))
        << "the last candidate is not in sight";
    const int bottom = Form4->DrawGrid1->verticalScrollBar()->value();
    for (int page = 0; page < 20; ++page) {
        QTest::keyClick(Form4->DrawGrid1, Qt::Key_PageUp);
        Form4->DrawGrid1->viewport()->repaint();
    }
    EXPECT_LT(Form4->DrawGrid1->verticalScrollBar()->value(), bottom) << "paging up did not scroll";
    EXPECT_LT(Form4->DrawGrid1->currentIndex().row(), (1 << 20) - 20);
    const QAbstractItemModel* model = Form4->DrawGrid1->model();
    EXPECT_EQ(model->index((1 << 20) - 1, 0).data().toString(), QStringLiteral("1048575(0xfffff)"));
    EXPECT_EQ(model->index((1 << 20) - 1, 1).data().toString(), QStringLiteral("148"));
    EXPECT_EQ(model->index((1 << 20) - 1, 2).data().toString(), QStringLiteral("148"));
}

TEST_F(TrackWindowTest, MoreCandidatesThanTheTableHoldsAreCountedAndTheFirstShown)
{
    // 12 Mi offsets, every one a candidate: more than the table's 10 million rows.
    const std::string bytes(std::size_t{12} << 20, '\x2a');
    AddFiles({{"big.bin", bytes}});
    ChooseType(0);
    Click(Form4->Button6);
    EXPECT_EQ(Form4->Label4->text(), QStringLiteral("候補 12,582,912件（表には先頭の10,000,000件）"));
    const QAbstractItemModel* model = Form4->DrawGrid1->model();
    ASSERT_EQ(model->rowCount(), 10'000'000);
    EXPECT_EQ(model->index(9'999'999, 0).data().toString(), QStringLiteral("9999999(0x98967f)"));
    // Six heading lines, the candidates, the end marker and the empty line.
    EXPECT_EQ(Form4->TrackReport().LineCount(), 6u + 12'582'912u + 2u) << "the report holds every candidate";
}

// ---- collaborators of its own -----------------------------------------------

// The window searches with its own report, progress and message sink: a
// snapshot it cannot open is told in the message box without the results
// window being told to take in lines, and the main window's tracker and
// report are left as they were.
TEST_F(TrackWindowTest, SearchesWithCollaboratorsOfItsOwn)
{
    // Lines the results window has not taken in: match lines tell no one.
    quarnel::Report& results = quarnel::SearchReport();
    results.AppendLine("heading");
    results.BeginMatchRun({.layout = quarnel::MatchLayout::TwoColumns});
    for (std::uint64_t offset = 0; offset < 3; ++offset) results.AppendMatch(offset, 1, 2);
    const auto memo1Lines = [] {
        Form3->Memo1->SelectAll();
        return Form3->Memo1->Cursor().line + 1;
    };
    ASSERT_EQ(memo1Lines(), 1u);

    AddFiles({{"a.bin", Bytes({1, 2, 3, 4})}});
    ReplaceText(Form4->Edit1, Q(m_dir.File("missing.bin")));
    QTest::keyClick(Form4->Edit1, Qt::Key_Return);
    MessageBoxCatcher messages;
    std::uint64_t memo1WhileTold = 0;
    messages.whileShown = [&] { memo1WhileTold = memo1Lines(); };
    Click(Form4->Button6);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("ﾌｧｲﾙ2が開けません。"));
    EXPECT_EQ(memo1WhileTold, 1u) << "the tracking window's message told the results window";
    EXPECT_EQ(results.LineCount(), 4u);

    // A search that runs reports to the window's own tracker.
    SelectSnapshot(1);
    Click(Form4->Button2);
    ChooseType(0);
    Click(Form4->Button6);
    ASSERT_EQ(Candidates(), QStringList({"0(0x0000)|1", "1(0x0001)|2", "2(0x0002)|3", "3(0x0003)|4"}));
    const quarnel::ProgressTracker::Figures own = Form4->Search().Progress().Read();
    EXPECT_EQ(own.total, 4u);
    EXPECT_EQ(own.done, 4u);
    EXPECT_EQ(Application->Progress().Read().total, 0u) << "the main window's tracker was told";
    EXPECT_EQ(results.LineCount(), 4u);
}

// ---- saves ------------------------------------------------------------------

// Both saves, as the menu runs them: the report (ﾌｧｲﾙ → 結果を保存) and the CSV.
// A name without the extension gets the dialog's default one.
struct TrackSave {
    const char* name;
    int (TForm4::*save)();
    const char* extension;
};
const TrackSave kTrackSaves[] = {
    {"Report", &TForm4::SaveTrackReport, ".txt"},
    {"Csv", &TForm4::SaveTrackCsv, ".csv"},
};

// Runs `save` of the window into `target`, answering its file dialog, the
// question before an existing file is replaced, and the message that may
// follow, which it returns (empty when none came). `whileSaving`, when set,
// runs once the progress dialog is up.
ShownBox SaveInto(const TrackSave& save, const std::string& target,
                  std::function<void(ProgressDialog&)> whileSaving = {})
{
    // Made once the question is answered: it answers every message box.
    std::optional<MessageBoxCatcher> messages;
    const auto saving = [&] {
        if (whileSaving) {
            WhenModalOfClassShows("ProgressDialog", [&](QWidget* progress) {
                whileSaving(static_cast<ProgressDialog&>(*progress));
            });
        }
        messages.emplace();
    };
    const bool exists = std::filesystem::exists(target) || std::filesystem::is_symlink(target);
    WhenModalShows([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr) << "not a file dialog";
        WaitForListing(dialog);
        if (exists) {
            WhenModalShows([&](QWidget* question) {
                quarnel::testing::ClickButton(*qobject_cast<QMessageBox*>(question), QMessageBox::Yes);
                saving();
            });
        } else {
            saving();
        }
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(Q(target));
        Click(dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))
                  ->button(QDialogButtonBox::Save));
    });
    std::ignore = (Form4->*save.save)();
    return messages && !messages->shown.empty() ? messages->shown.front() : ShownBox{};
}

// What the window's search of two snapshots saves: the report as the
// results window's, and the CSV.
struct SavedBytes {
    std::string report, csv;
};
SavedBytes SearchTwoCandidates(const QStringList& paths)
{
    const std::string crlf = "\r\n";
    return {Sjis(paths[0].toStdString()) + crlf + Sjis("条件 =3") + crlf + Sjis(paths[1].toStdString()) +
                crlf + Sjis("条件 ==") + crlf +
                Sjis("u8、リトルエンディアン、全オフセットの値を追跡します。") + crlf +
                "Sun Mar 07 09:05:03 1999" + crlf + Sjis("---------------開始---------------") + crlf +
                Sjis("   オフセット|    ファイル1     ファイル2") + crlf +
                "    2(0x0002)|    3(0x0003)     3(0x0003)" + crlf +
                Sjis("---------------終了---------------") + crlf + crlf,
            "offset," + paths[0].toStdString() + "," + paths[1].toStdString() + "\r\n2,3,3\r\n"};
}

// A file with several hard links is written in place: it stays one file,
// every name showing the new bytes, as the results window's save promises.
TEST_F(TrackWindowTest, SavesIntoAFileWithSeveralHardLinksWhichStaysOneFile)
{
    const QStringList paths = AddFiles({{"a.bin", Bytes({1, 2, 3, 4})}, {"b.bin", Bytes({1, 2, 3, 4})}});
    ChooseType(0);
    SetConditions({"=3", "=="});
    Click(Form4->Button6);
    ASSERT_EQ(Candidates(), QStringList({"2(0x0002)|3|3"}));
    const SavedBytes expected = SearchTwoCandidates(paths);

    for (const TrackSave& save : kTrackSaves) {
        SCOPED_TRACE(save.name);
        TempDir dir;
        const std::string target = dir.Write(std::string("saved") + save.extension, std::string(1000, 'x'));
        const std::string other = dir.File("other");
        std::filesystem::create_hard_link(target, other);
        const ShownBox message = SaveInto(save, target);
        EXPECT_EQ(message.text, QString());
        const std::string& bytes = save.save == &TForm4::SaveTrackReport ? expected.report : expected.csv;
        EXPECT_EQ(ReadFile(target), bytes);
        EXPECT_EQ(ReadFile(other), bytes);
        EXPECT_EQ(std::filesystem::hard_link_count(target), 2u);
        EXPECT_TRUE(std::filesystem::equivalent(target, other));
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);
    }
}

// A full device, and a file-size limit that a save runs into part-way (as a
// full disk does): told, and the device or the old file stays as it was,
// with nothing beside it.
TEST_F(TrackWindowTest, ASaveThatCannotBeWrittenIsToldAndLeavesTheOldFile)
{
    // Enough candidates that their text passes the limit.
    AddFiles({{"big.bin", std::string(std::size_t{1} << 16, '\x2a')}});
    ChooseType(0);
    Click(Form4->Button6);
    ASSERT_EQ(Form4->DrawGrid1->model()->rowCount(), 1 << 16);

    for (const TrackSave& save : kTrackSaves) {
        for (const bool full : {true, false}) {
            SCOPED_TRACE(std::string(save.name) + (full ? " to the full device" : " past a file-size limit"));
            TempDir dir;
            std::string target;
            if (full) {
                target = dir.File(std::string("full") + save.extension);
                std::filesystem::create_symlink("/dev/full", target);
            } else {
                target = dir.Write(std::string("old") + save.extension, "old contents\r\n");
            }
            ShownBox message;
            {
                struct rlimit saved {};
                ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
                const auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
                struct rlimit limited = saved;
                limited.rlim_cur = 4096;
                if (!full) {
                    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
                }
                const auto restore = qScopeGuard([&] {
                    ::setrlimit(RLIMIT_FSIZE, &saved);
                    ::signal(SIGXFSZ, previousHandler);
                });
                message = SaveInto(save, target);
            }
            EXPECT_EQ(message.text, QStringLiteral("ﾌｧｲﾙが保存できません。"));
            EXPECT_TRUE(message.okOnly);
            if (full) {
                EXPECT_EQ(std::filesystem::read_symlink(target), "/dev/full");
            } else {
                EXPECT_EQ(ReadFile(target), "old contents\r\n");
            }
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
        }
    }
}

// A save that runs a while shows the progress dialog; stopping it there
// leaves the old file's bytes and nothing beside it, and says so.
TEST_F(TrackWindowTest, AStoppedSaveLeavesTheOldFileAndSaysSo)
{
    // 12 Mi candidates: a report of about 380 MB and a CSV of about 130 MB.
    AddFiles({{"big.bin", std::string(std::size_t{12} << 20, '\x2a')}});
    ChooseType(0);
    Click(Form4->Button6);
    // Each MiB of the saves slowed down: either takes well over the dialog's
    // delay, however fast the disk.
    quarnel::testing::SlowProgress slow(Form4->Search().Progress(), std::chrono::milliseconds(20));
    Form4->Search().SetProgressHook(&slow);
    const auto unhook = qScopeGuard([] { Form4->Search().SetProgressHook(nullptr); });

    for (const TrackSave& save : kTrackSaves) {
        SCOPED_TRACE(save.name);
        TempDir dir;
        const std::string target = dir.Write(std::string("old") + save.extension, "old contents\r\n");
        QString caption, action;
        bool linesShown = true;
        std::uint64_t blocksAtStop = 0;
        const ShownBox message = SaveInto(save, target, [&](ProgressDialog& progress) {
            caption = progress.windowTitle();
            action = progress.Label1->text();
            linesShown = !progress.Label9->isHidden();
            Click(progress.Button1);
            blocksAtStop = slow.Blocks();
        });
        EXPECT_EQ(caption, QStringLiteral("保存中"));
        EXPECT_EQ(action, save.save == &TForm4::SaveTrackReport ? QStringLiteral("結果を保存しています。")
                                                                : QStringLiteral("CSVを保存しています。"));
        EXPECT_FALSE(linesShown) << "a save shows lines found";
        EXPECT_EQ(message.text, QStringLiteral("保存を中止しました。"));
        EXPECT_TRUE(message.okOnly);
        EXPECT_LE(slow.StoppedAtBlock(), blocksAtStop + 1) << "the save went on past the next block";
        EXPECT_EQ(ReadFile(target), "old contents\r\n");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

// Picks item `index` of `box` with the keyboard, as the user does (items
// that cannot be chosen are passed over).
void ChooseItem(QComboBox* box, int index)
{
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Home);
    while (box->currentIndex() < index) {
        const int before = box->currentIndex();
        QTest::keyClick(box, Qt::Key_Down);
        if (box->currentIndex() == before) break;
    }
    ASSERT_EQ(box->currentIndex(), index);
}

// What ComboBox3 lists, an item a line; "(off)" after one that cannot be chosen.
QStringList FilterItems()
{
    QStringList items;
    auto* model = qobject_cast<QStandardItemModel*>(Form4->ComboBox3->model());
    for (int i = 0; i < Form4->ComboBox3->count(); ++i)
        items << Form4->ComboBox3->itemText(i) + (model && !model->item(i)->isEnabled() ? " (off)" : "");
    return items;
}

// Types `typed` into snapshot `row`'s condition, which the window refuses,
// and returns what it told; the editor that opens again is closed.
QString Refusal(int row, const QString& typed)
{
    MessageBoxCatcher messages;
    EditCondition(row, typed);
    if (!QTest::qWaitFor([&] { return !messages.shown.empty(); })) return QStringLiteral("(no message)");
    // The editor opens again on the text as typed; closing it leaves the cell as it was.
    std::ignore =
        QTest::qWaitFor([] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr; });
    if (auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget()))
        QTest::keyClick(editor, Qt::Key_Escape);
    return messages.shown.front().text;
}

// A condition that compares with the first snapshot (@1), then every type at
// once: both byte orders by default, a line per offset, type and byte order,
// and the type filter with each one's count and the types left out.
TEST_F(TrackWindowTest, SearchesEveryTypeWithAReferenceAndFiltersByType)
{
    // 1200 little-endian at 0 and big-endian ending at 9, 1150 and 1000 in
    // the second snapshot, and 1200 again in the third.
    const std::string first = Fixture(16, {{0, Bytes({0xb0, 0x04})}, {8, Bytes({0x04, 0xb0})}});
    const std::string second = Fixture(16, {{0, Bytes({0x7e, 0x04})}, {8, Bytes({0x03, 0xe8})}});
    AddFiles({{"1.bin", first}, {"2.bin", second}, {"3.bin", first}});
    MessageBoxCatcher messages;
    ChooseType(TForm4::kEveryTypeItem);
    EXPECT_TRUE(Form4->RadioButton3->isChecked()) << "every type reads both byte orders at first";
    EXPECT_TRUE(Form4->RadioButton3->isEnabled());
    SetConditions({"=1200", "<", "==@1"});
    EXPECT_EQ(Snapshots()[2].section('|', 1), QStringLiteral("==@1"));
    Click(Form4->Button6);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(CandidateHeader(), QStringList({"ｵﾌｾｯﾄ", "型", "ﾌｧｲﾙ1", "ﾌｧｲﾙ2", "ﾌｧｲﾙ3"}));
    EXPECT_EQ(Candidates(), QStringList({
                                "0(0x0000)|u16 le|1200|1150|1200",
                                "0(0x0000)|s16 le|1200|1150|1200",
                                "0(0x0000)|u24 le|1200|1150|1200",
                                "0(0x0000)|s24 le|1200|1150|1200",
                                "0(0x0000)|u32 le|1200|1150|1200",
                                "0(0x0000)|s32 le|1200|1150|1200",
                                "0(0x0000)|u64 le|1200|1150|1200",
                                "0(0x0000)|s64 le|1200|1150|1200",
                                "2(0x0002)|u64 be|1200|1000|1200",
                                "2(0x0002)|s64 be|1200|1000|1200",
                                "6(0x0006)|u32 be|1200|1000|1200",
                                "6(0x0006)|s32 be|1200|1000|1200",
                                "7(0x0007)|u24 be|1200|1000|1200",
                                "7(0x0007)|s24 be|1200|1000|1200",
                                "8(0x0008)|u16 be|1200|1000|1200",
                                "8(0x0008)|s16 be|1200|1000|1200",
                            }));
    EXPECT_EQ(Form4->Label4->text(), QStringLiteral("候補 16件"));
    ASSERT_TRUE(Form4->ComboBox3->isVisible());
    EXPECT_EQ(FilterItems(), QStringList({
                                 "すべての型 (16)",
                                 "u16 le (1)",
                                 "u16 be (1)",
                                 "s16 le (1)",
                                 "s16 be (1)",
                                 "u24 le (1)",
                                 "u24 be (1)",
                                 "s24 le (1)",
                                 "s24 be (1)",
                                 "u32 le (1)",
                                 "u32 be (1)",
                                 "s32 le (1)",
                                 "s32 be (1)",
                                 "u64 le (1)",
                                 "u64 be (1)",
                                 "s64 le (1)",
                                 "s64 be (1)",
                                 "f32 le (0)",
                                 "f32 be (0)",
                                 "f64 le (0)",
                                 "f64 be (0)",
                                 "u8 1200を表せないため除外 (off)",
                                 "s8 1200を表せないため除外 (off)",
                             }));

    // One type and byte order alone, and all of them again.
    ChooseItem(Form4->ComboBox3, 10);
    EXPECT_EQ(Candidates(), QStringList({"6(0x0006)|u32 be|1200|1000|1200"}));
    EXPECT_EQ(Form4->Label4->text(), QStringLiteral("候補 16件のうち u32 be 1件"));
    ChooseItem(Form4->ComboBox3, 0);
    EXPECT_EQ(Candidates().size(), 16);
    EXPECT_EQ(Form4->Label4->text(), QStringLiteral("候補 16件"));

    // Little-endian only: the big-endian lines and choices go.
    Click(Form4->RadioButton1);
    Click(Form4->Button6);
    EXPECT_EQ(Candidates().size(), 8);
    EXPECT_EQ(FilterItems().size(), 1 + 10 + 2);

    // A single type again: both orders are no choice for it.
    ChooseType(6);  // u32
    EXPECT_FALSE(Form4->RadioButton3->isEnabled());
    EXPECT_FALSE(Form4->ComboBox3->isVisible());
    Click(Form4->Button6);
    EXPECT_EQ(CandidateHeader(), QStringList({"ｵﾌｾｯﾄ", "ﾌｧｲﾙ1", "ﾌｧｲﾙ2", "ﾌｧｲﾙ3"}));
    EXPECT_EQ(Candidates(), QStringList({"0(0x0000)|1200|1150|1200"}));
}

// A text typed through an input method, in full width and with its curly
// quotes: what is between the quotes is looked for as typed (half-width
// katakana stays half width), in the encoding chosen.
TEST_F(TrackWindowTest, FindsATextTypedThroughAnInputMethod)
{
    const struct {
        const char* name;
        int encoding;  // the item of ComboBox2
        std::string first, second;
        QStringList typed, taken, candidates;
    } cases[] = {
        {"half-width katakana in CP932",
         0,
         Fixture(16, {{4, "\xce\xdf\xb0\xbc\xae\xdd"}}),  // ﾎﾟｰｼｮﾝ
         Fixture(16, {{4, "\xb4\xd8\xb8\xbb\xb0X"}}),     // ｴﾘｸｻｰX
         {QStringLiteral("＝”ﾎﾟｰｼｮﾝ”"), QStringLiteral("！＝")},
         {QStringLiteral("=\"ﾎﾟｰｼｮﾝ\""), QStringLiteral("!=")},
         {QStringLiteral("4(0x0004)|ﾎﾟｰｼｮﾝ|ｴﾘｸｻｰX")}},
        {"full-width in UTF-16LE, unchanged since the first",
         2,
         Fixture(16, {{6, "\xdd\x30\xfc\x30\xb7\x30"}}),  // ポーシ
         Fixture(16, {{6, "\xdd\x30\xfc\x30\xb7\x30"}}),
         {QStringLiteral("＝“ポーシ”"), QStringLiteral("＝＝＠１")},
         {QStringLiteral("=\"ポーシ\""), QStringLiteral("==@1")},
         {QStringLiteral("6(0x0006)|ポーシ|ポーシ")}},
    };
    MessageBoxCatcher messages;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        while (Form4->StringGrid1->rowCount() > 0) {
            SelectSnapshot(0);
            Click(Form4->Button2);
        }
        AddFiles({{"1.bin", c.first}, {"2.bin", c.second}});
        ChooseType(TForm4::kTextItem);
        EXPECT_FALSE(Form4->RadioButton1->isEnabled()) << "a text's byte order is its encoding's";
        ASSERT_TRUE(Form4->ComboBox2->isEnabled());
        ChooseItem(Form4->ComboBox2, c.encoding);
        SetConditions(c.typed);
        EXPECT_EQ(Snapshots()[0].section('|', 1), c.taken[0]);
        EXPECT_EQ(Snapshots()[1].section('|', 1), c.taken[1]);
        Click(Form4->Button6);
        EXPECT_EQ(Candidates(), c.candidates);
        EXPECT_EQ(Form4->Label4->text(), QStringLiteral("候補 1件"));
    }
    EXPECT_TRUE(messages.shown.empty());
}

// After a search the snapshot list shows how many candidates each snapshot
// left, as a bar on a log scale (no bar and a red mark for none); a change
// to the list takes the last search's table, count and narrowing away.
TEST_F(TrackWindowTest, ShowsTheNarrowingBesideTheSnapshotsUntilTheListChanges)
{
    // Bytes 1, 3 and 5 change in the second snapshot; the fourth has byte 3
    // as the third has it.
    AddFiles({{"1.bin", Bytes({0, 1, 2, 3, 4, 5, 6, 7})},
              {"2.bin", Bytes({0, 9, 2, 5, 4, 6, 6, 7})},
              {"3.bin", Bytes({0, 9, 2, 5, 4, 6, 6, 7})},
              {"4.bin", Bytes({0, 1, 2, 5, 4, 6, 6, 7})}});
    ChooseType(0);  // u8
    SetConditions({"*", "!=", "=5", "!=@3"});
    Click(Form4->Button6);
    EXPECT_EQ(Form4->ShownNarrowing(), (std::vector<std::uint64_t>{8, 3, 1, 0}));
    EXPECT_EQ(Form4->Label4->text(), QStringLiteral("候補 0件"));
    EXPECT_EQ(Form4->StringGrid1->item(2, TForm4::kCountColumn)->toolTip(),
              QStringLiteral("ﾌｧｲﾙ1から3までの条件を満たす候補 1件 (調べた 8件のうち)"));

    // Drawn: the first bar fills its cell (every offset), the last is a red mark.
    QApplication::processEvents();
    const QImage grid = Form4->StringGrid1->viewport()->grab().toImage();
    const QRect full = Form4->StringGrid1->visualItemRect(Form4->StringGrid1->item(0, TForm4::kCountColumn));
    const QRect none = Form4->StringGrid1->visualItemRect(Form4->StringGrid1->item(3, TForm4::kCountColumn));
    EXPECT_EQ(QColor(grid.pixel(full.left() + 4, full.center().y())), NarrowingBars::kBarColour);
    EXPECT_EQ(QColor(grid.pixel(full.center().x(), full.top() + 4)), NarrowingBars::kBarColour);
    EXPECT_EQ(QColor(grid.pixel(none.left() + 3, none.center().y())), NarrowingBars::kNoneColour);
    EXPECT_NE(QColor(grid.pixel(none.left() + 8, none.top() + 4)), NarrowingBars::kBarColour);
    // A log scale: one candidate of eight has a bar a third of the cell.
    EXPECT_EQ(NarrowingBars::BarLength(1, 8, 90), 28);
    EXPECT_EQ(NarrowingBars::BarLength(8, 8, 90), 90);
    EXPECT_EQ(NarrowingBars::BarLength(0, 8, 90), 0);

    // What no longer holds goes: after adding a snapshot, moving one, or
    // changing a condition.
    const std::function<void()> changes[] = {
        [&] {
            AddFiles({{"5.bin", Bytes({0, 1, 2, 3, 4, 5, 6, 7})}});
        },
        [&] {
            SelectSnapshot(1);
            Click(Form4->Button4);
        },
        [&] { EditCondition(0, QStringLiteral("=0")); },
    };
    for (const auto& change : changes) {
        SetConditions({"*", "!=", "=5", "*"});
        Click(Form4->Button6);
        ASSERT_FALSE(Form4->ShownNarrowing().empty());
        ASSERT_FALSE(Form4->Label4->text().isEmpty());
        change();
        EXPECT_TRUE(Form4->ShownNarrowing().empty());
        EXPECT_EQ(Form4->Label4->text(), QString());
        EXPECT_EQ(Form4->DrawGrid1->model()->columnCount(), 0) << "the last search's columns stayed";
        EXPECT_FALSE(Form4->K2->isEnabled());
        while (Form4->StringGrid1->rowCount() > 4) {
            SelectSnapshot(4);
            Click(Form4->Button2);
        }
    }
}

// While a search runs the count says what is searched and the last table is
// gone; a stop from the progress dialog is told as no error, over the window.
TEST_F(TrackWindowTest, ACountOfWhatIsSearchedAndAStopThatIsNoError)
{
    AddFiles({{"small.bin", Bytes({7, 7})}});
    ChooseType(0);
    Click(Form4->Button6);
    ASSERT_EQ(Form4->Label4->text(), QStringLiteral("候補 2件"));

    SelectSnapshot(0);
    Click(Form4->Button2);
    AddFiles({{"big.bin", std::string(std::size_t{16} << 20, '\x2a')}});
    quarnel::testing::SlowProgress slow(Form4->Search().Progress(), std::chrono::milliseconds(40));
    Form4->Search().SetProgressHook(&slow);
    const auto unhook = qScopeGuard([] { Form4->Search().SetProgressHook(nullptr); });
    QString countWhileSearching;
    int rowsWhileSearching = -1;
    WhenModalOfClassShows("ProgressDialog", [&](QWidget* modal) {
        countWhileSearching = Form4->Label4->text();
        rowsWhileSearching = Form4->DrawGrid1->model()->rowCount();
        // A block or more searched first, however loaded the machine, so
        // that the stop has a narrowing to show.
        EXPECT_TRUE(QTest::qWaitFor([&] { return slow.Blocks() >= 2; }, 20000));
        Click(static_cast<ProgressDialog*>(modal)->Button1);
    });
    MessageBoxCatcher messages;
    QWidget* over = nullptr;
    messages.whileShown = [&] { over = QApplication::activeModalWidget()->parentWidget(); };
    Click(Form4->Button6);
    EXPECT_EQ(countWhileSearching, QStringLiteral("検索中（u8、ﾌｧｲﾙ1個）…"));
    EXPECT_EQ(rowsWhileSearching, 0) << "the last search's candidates stayed while searching";
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("検索を中止しました。"));
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Quarnel"));
    EXPECT_EQ(messages.shown[0].icon, static_cast<int>(QMessageBox::NoIcon));
    EXPECT_EQ(over, Form4) << "not told over the tracking window";
    EXPECT_TRUE(Form4->Label4->text().endsWith(QStringLiteral("（検索は途中で終わりました）")));
    // The narrowing of what was searched before the stop.
    const std::vector<std::uint64_t> counts = Form4->ShownNarrowing();
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_GT(counts[0], 0u);
    EXPECT_LT(counts[0], std::uint64_t{16} << 20);
}

// Every refusal gives its reason in Japanese; the user's text in it shows
// control and direction characters as "?" and is cut when long.
TEST_F(TrackWindowTest, RefusesWithItsReasonInJapanese)
{
    AddFiles({{"a.bin", "abcd"}, {"b.bin", "abcd"}});
    const QString longNumber = QStringLiteral("=") + QString(10000, QLatin1Char('9'));
    const QString shownNumber = QString(40, QLatin1Char('9')) + QChar(0x2026);
    const struct {
        const char* name;
        int type;  // the item of ComboBox1
        int row;
        QString typed, message;
    } cases[] = {
        {"hexadecimal for f32", 10, 1, "=0x10",
         "ﾌｧｲﾙ2の条件「=0x10」が正しくありません。\nf32は10進数の数だけを取ります。0xの16進数は使えません。"},
        {"an amount too large", 0, 1, "+300",
         "ﾌｧｲﾙ2の条件「+300」が正しくありません。\n増減の量「300」はu8の範囲(1〜255)を超えています。"},
        {"a range the wrong way", 0, 0, "5..3",
         "ﾌｧｲﾙ1の条件「5..3」が正しくありません。\n範囲の始めが終わりより大きくなっています。"},
        {"a reference to itself", 0, 1, "==@2",
         "ﾌｧｲﾙ2の条件「==@2」が正しくありません。\n「@2」はこのﾌｧｲﾙか後のﾌｧｲﾙを指しています。"
         "比べられるのは前のﾌｧｲﾙ(1〜1)だけです。"},
        {"a reference of no snapshot", 0, 1, "<@x",
         "ﾌｧｲﾙ2の条件「<@x」が正しくありません。\n@のあとには、比べる前のﾌｧｲﾙの番号(最初のﾌｧｲﾙは1)"
         "を書いてください。"},
        {"a reference after a number", 0, 1, "=5@1",
         "ﾌｧｲﾙ2の条件「=5@1」が正しくありません。\n@kで別のﾌｧｲﾙと比べられるのは ==、!=、>、<、+K、-K "
         "だけです。"},
        {"every type: no type reads it", TForm4::kEveryTypeItem, 0, "=abc",
         "ﾌｧｲﾙ1の条件「=abc」が正しくありません。\n「abc」は10進数か、0xに続く16進数の数ではありません。"},
        {"a text without quotes", TForm4::kTextItem, 0, "=abc",
         "ﾌｧｲﾙ1の条件「=abc」が正しくありません。\nﾃｷｽﾄは =\"ﾃｷｽﾄ\" のように \" で囲んでください。"},
        {"a text CP932 lacks", TForm4::kTextItem, 0, QStringLiteral("=\"\u00e9\""),
         QStringLiteral("ﾌｧｲﾙ1の条件「="
                        "\"\u00e9\"」が正しくありません。\n「\u00e9」にはCP932で表せない文字があります。")},
        {"an increase of a text", TForm4::kTextItem, 1, ">",
         "ﾌｧｲﾙ2の条件「>」が正しくありません。\nﾃｷｽﾄの条件は *、=\"ﾃｷｽﾄ\"、==、!= だけです。"},
        {"a line break", 0, 1, "=1\n2",
         "ﾌｧｲﾙ2の条件「=1?2」が正しくありません。\n「1?2」は10進数か、0xに続く16進数の数ではありません。"},
        {"a right-to-left override", 0, 1, QStringLiteral("=12\u202e34"),
         "ﾌｧｲﾙ2の条件「=12?34」が正しくありません。\n「12?"
         "34」は10進数か、0xに続く16進数の数ではありません。"},
        {"ten thousand characters", 0, 1, longNumber,
         "ﾌｧｲﾙ2の条件「=" + QString(39, QLatin1Char('9')) + QChar(0x2026) + "」が正しくありません。\n「" +
             shownNumber + "」はu8の範囲(0〜255)を超えています。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChooseType(c.type);
        EXPECT_EQ(Refusal(c.row, c.typed), c.message);
    }

    // Conditions that each read but not together, told when searching.
    const struct {
        const char* name;
        int type;
        QStringList conditions;
        QString message;
    } together[] = {
        {"a text with no = text",
         TForm4::kTextItem,
         {"*", "!="},
         "ﾃｷｽﾄの検索には =\"ﾃｷｽﾄ\" の条件が1つは要ります。\n探すﾃｷｽﾄの長さが、それで決まります。"},
        {"texts of different lengths",
         TForm4::kTextItem,
         {"=\"abc\"", "=\"abcd\""},
         "=\"ﾃｷｽﾄ\" のﾃｷｽﾄの長さ(CP932でのﾊﾞｲﾄ数)が揃っていません。\n"
         "ﾌｧｲﾙ1「=\"abc\"」3ﾊﾞｲﾄ、ﾌｧｲﾙ2「=\"abcd\"」4ﾊﾞｲﾄ"},
        {"numbers no type holds at once",
         TForm4::kEveryTypeItem,
         {"=3.5", "=0x10"},
         "条件に書かれた数をすべて表せる型がありません。\n整数の型は小数を、f32とf64は0xの数を表せません。"},
    };
    for (const auto& c : together) {
        SCOPED_TRACE(c.name);
        ChooseType(c.type);
        SetConditions(c.conditions);
        MessageBoxCatcher messages;
        Click(Form4->Button6);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, c.message);
        EXPECT_EQ(Form4->Label4->text(), QString()) << "nothing was searched";
    }
}

}  // namespace
