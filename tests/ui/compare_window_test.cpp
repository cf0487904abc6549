// The compare window through real events: F6 and Shift+F6 across the read's
// block edges, Ctrl+G, the map, the ranges list, the value table, keys
// and the wheel on either pane, a file changed on disk, the results window's
// double-click, --compare, and files of many GiB. The panes' offsets in sight
// are checked after every move.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/io/block_reader.h"
#include "tests/ui/program_windows.h"
#include "ui/compare/caret_values.h"
#include "ui/compare/compare.h"
#include "ui/compare/compare_files.h"
#include "ui/compare/compare_survey.h"
#include "ui/compare/diff_map.h"
#include "ui/compare/goto_dialog.h"
#include "ui/compare/hex_cursor.h"
#include "ui/compare/hex_pane.h"
#include "ui/compare/text_cells.h"
#include "ui/compare/value_write_dialog.h"
#include "ui/start_arguments.h"
#include "ui/startup.h"
#include "ui/widgets/progress_dialog.h"
#include "ui/widgets/report_view.h"

namespace {

using namespace std::string_literals;
using quarnel::testing::Activate;
using quarnel::testing::Click;
using quarnel::testing::MessageBoxCatcher;
using quarnel::testing::ProgramWindows;
using quarnel::testing::ReadFile;
using quarnel::testing::ReplaceText;
using quarnel::testing::TempDir;
using quarnel::testing::WhenModalOfClassShows;
using quarnel::testing::WhenModalShows;

constexpr std::uint64_t kBlock = quarnel::BlockReader::kBlockSize;

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// Bytes that are not all alike.
std::string Bytes(std::uint64_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    std::uint32_t state = seed * 2654435761u + 7;
    for (char& c : bytes) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

std::string Changed(std::string bytes, std::initializer_list<std::uint64_t> offsets)
{
    for (std::uint64_t offset : offsets) bytes[offset] = static_cast<char>(bytes[offset] ^ 0x21);
    return bytes;
}

class CompareWindowTest : public ::testing::Test {
protected:
    void SetUp() override { m_windows = std::make_unique<ProgramWindows>(); }
    void TearDown() override { m_windows.reset(); }

    // Shows the compare window on files holding `a` and `b`, active, and
    // waits for its survey to read them.
    void Open(const std::string& a, const std::string& b)
    {
        m_a = m_dir.Write("a.bin", a);
        m_b = m_dir.Write("b.bin", b);
        ShowCompareWindow(Q(m_a), Q(m_b), std::nullopt);
        Activate(Form5);
        Form5->HexPane1->setFocus();
        WaitForTheSurvey();
    }

    static void WaitForTheSurvey()
    {
        ASSERT_TRUE(QTest::qWaitFor([] { return Form5->Survey().Ended().has_value(); }, 20000));
        Form5->SurveyTimer();
    }

    // The caret where `offset` is, and both panes showing it, from the same row.
    static void ExpectShown(std::uint64_t offset)
    {
        EXPECT_EQ(Form5->Cursor().Caret(), offset);
        const std::uint64_t top = Form5->HexPane1->TopOffset();
        EXPECT_EQ(Form5->HexPane2->TopOffset(), top) << "the panes scroll together";
        EXPECT_LE(top, offset);
        EXPECT_LT(offset, top + Form5->HexPane1->WholeRows() * HexCursor::kBytesPerRow) << "in sight";
        EXPECT_FALSE(Form5->HexPane1->HexCellRect(offset).isNull());
        EXPECT_FALSE(Form5->HexPane2->HexCellRect(offset).isNull());
    }

    // A key pressed in pane A, as after a click on it.
    static void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The offscreen platform leaves a dialog that closed the active
        // window, where a desktop gives activation back to the window under
        // it: the window's shortcuts (F6, Ctrl+G) need it to be active.
        if (QApplication::activeWindow() != Form5) {
            Activate(Form1);
            Activate(Form5);
        }
        Form5->HexPane1->setFocus();
        QTest::keyClick(Form5->HexPane1, static_cast<Qt::Key>(key), modifiers);
    }

    std::unique_ptr<ProgramWindows> m_windows;
    TempDir m_dir;
    std::string m_a, m_b;
};

// From before the first range to past the last and back, with ranges that
// cross the read's block edges and end on them, and the longer file's rest
// as the last range.
TEST_F(CompareWindowTest, F6AndShiftF6VisitEveryRangeAcrossBlockEdges)
{
    const std::uint64_t size = 3 * kBlock + 40;
    const std::string a = Bytes(size, 1);
    const std::string b =
        Changed(a, {10, kBlock - 2, kBlock - 1, kBlock, kBlock + 1, 2 * kBlock, 3 * kBlock - 1}) + "rest";
    Open(a, b);
    MessageBoxCatcher noMessages;
    ExpectShown(0);

    const std::vector<std::uint64_t> starts = {10, kBlock - 2, 2 * kBlock, 3 * kBlock - 1, size};
    for (std::uint64_t start : starts) {
        SCOPED_TRACE(start);
        Key(Qt::Key_F6);
        ExpectShown(start);
    }
    Key(Qt::Key_F6);
    ExpectShown(size);
    EXPECT_EQ(Form5->Label7->text(), QStringLiteral("これより後に相違はありません。"));

    // Shift+F6 from inside the rest goes to its start first.
    Key(Qt::Key_End, Qt::ControlModifier);
    ExpectShown(size + 3);
    for (auto start = starts.rbegin(); start != starts.rend(); ++start) {
        SCOPED_TRACE(*start);
        Key(Qt::Key_F6, Qt::ShiftModifier);
        ExpectShown(*start);
    }
    Key(Qt::Key_F6, Qt::ShiftModifier);
    ExpectShown(10);
    EXPECT_EQ(Form5->Label7->text(), QStringLiteral("これより前に相違はありません。"));
    // From inside a range, Shift+F6 goes to its start.
    Form5->Cursor().MoveCaret(kBlock + 1, false);
    Key(Qt::Key_F6, Qt::ShiftModifier);
    ExpectShown(kBlock - 2);
    EXPECT_TRUE(noMessages.shown.empty());
}

// The merge gap applied joins ranges, for the list and for F6 alike.
TEST_F(CompareWindowTest, TheMergeGapJoinsRangesInTheListAndForF6)
{
    const std::string a = Bytes(4096, 2);
    Open(a, Changed(a, {100, 103, 200, 2000}));
    QTableView* list = Form5->DrawGrid1;
    ASSERT_EQ(list->model()->rowCount(), 4);
    EXPECT_EQ(list->model()->index(1, 0).data().toString(), QStringLiteral("103(0x0067)"));
    EXPECT_EQ(Form5->Label5->text(), QStringLiteral("4 個、4 ﾊﾞｲﾄ"));

    ReplaceText(Form5->Edit1, QStringLiteral("0x2"));
    QTest::keyClick(Form5->Edit1, Qt::Key_Return);
    WaitForTheSurvey();
    EXPECT_EQ(Form5->MergeGap(), 2u);
    ASSERT_EQ(list->model()->rowCount(), 3);
    EXPECT_EQ(list->model()->index(0, 1).data().toString(), QStringLiteral("103(0x0067)"));
    EXPECT_EQ(list->model()->index(0, 2).data().toString(), QStringLiteral("4"));
    EXPECT_EQ(list->model()->index(0, 3).data().toString(), QStringLiteral("2"));

    Form5->HexPane1->setFocus();
    Key(Qt::Key_F6);
    ExpectShown(100);
    Key(Qt::Key_F6);
    ExpectShown(200);

    // A row of the list goes to its range in both panes, selecting it.
    Click(list->viewport(), list->visualRect(list->model()->index(2, 0)).center());
    ExpectShown(2000);
    EXPECT_EQ(Form5->Cursor().SelectionBegin(), 2000u);
    EXPECT_EQ(Form5->Cursor().SelectionEnd(), 2001u);
    // Up a row in the list with the keys: that range.
    QTest::keyClick(list, Qt::Key_Up);
    ExpectShown(200);

    // A gap that is no number is told and changes nothing.
    MessageBoxCatcher messages;
    ReplaceText(Form5->Edit1, QStringLiteral("-1"));
    Click(Form5->Button1);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              QStringLiteral("結合間隔は0以上の数 (10進数か、0xに続く16進数) で入力してください。"));
    EXPECT_EQ(Form5->MergeGap(), 2u);
    EXPECT_EQ(Form5->Edit1->text(), QStringLiteral("2"));
}

// Ctrl+G takes decimal and 0x; an offset past the end is told, the dialog
// stays with its text selected, and the caret stays where it was.
TEST_F(CompareWindowTest, CtrlGGoesToAnOffsetInEitherFormAndRefusesOnePastTheEnd)
{
    Open(Bytes(100000, 3), Bytes(90000, 4));
    struct Case {
        const char* typed;
        std::uint64_t caret;  // where the caret is afterwards
        const char* told;     // the message, if refused
    };
    const Case cases[] = {
        {"70000", 70000, nullptr},
        {" 0x1fFf ", 0x1fff, nullptr},
        {"99999", 99999, nullptr},
        {"100000", 99999, "ｵﾌｾｯﾄがﾌｧｲﾙの範囲外です (最後は 99999(0x1869f))。"},
        {"0x", 99999, "ｵﾌｾｯﾄは10進数か、0xに続く16進数で入力してください。"},
        {"-5", 99999, "ｵﾌｾｯﾄは10進数か、0xに続く16進数で入力してください。"},
        {"18446744073709551616", 99999, "ｵﾌｾｯﾄは10進数か、0xに続く16進数で入力してください。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        MessageBoxCatcher messages;
        bool stayedOpen = false;
        WhenModalOfClassShows("GotoDialog", [&](QWidget* modal) {
            auto* dialog = static_cast<GotoDialog*>(modal);
            ReplaceText(dialog->Edit1, QString::fromLatin1(c.typed));
            Click(dialog->Button1);
            stayedOpen = dialog->isVisible();
            if (stayedOpen) {
                EXPECT_EQ(dialog->Edit1->selectedText(), dialog->Edit1->text());
                Click(dialog->Button2);
            }
        });
        Key(Qt::Key_G, Qt::ControlModifier);
        EXPECT_EQ(stayedOpen, c.told != nullptr);
        if (c.told) {
            ASSERT_EQ(messages.shown.size(), 1u);
            EXPECT_EQ(messages.shown[0].text, QString::fromUtf8(c.told));
        } else {
            EXPECT_TRUE(messages.shown.empty());
        }
        ExpectShown(c.caret);
    }
}

TEST(GotoDialog, OffsetsAreDecimalOrHexadecimalAndNothingElse)
{
    const struct {
        const char* text;
        std::optional<std::uint64_t> offset;
    } cases[] = {
        {"0", 0},
        {"4096", 4096},
        {"0x1000", 4096},
        {"0X1a", 26},
        {"  12 ", 12},
        {"18446744073709551615", UINT64_MAX},
        {"0xffffffffffffffff", UINT64_MAX},
        {"", std::nullopt},
        {"0x", std::nullopt},
        {"+5", std::nullopt},
        {"1a", std::nullopt},
        {"1 2", std::nullopt},
        {"１２", std::nullopt},
        {"0x10000000000000000", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseOffsetText(QString::fromUtf8(c.text)), c.offset);
    }
}

// The map shows where the files differ, and a click on it goes there.
TEST_F(CompareWindowTest, TheMapShowsTheDifferencesAndAClickGoesThere)
{
    const std::uint64_t size = 2 * kBlock;
    const std::string a = Bytes(size, 5);
    Open(a, Changed(a, {size * 3 / 4}) + std::string(size / 4, 'x'));
    DiffMap* map = Form5->DiffMap1;
    const int changedRow = map->RowOfOffset(size * 3 / 4);
    const int equalRow = map->RowOfOffset(size / 4);
    const int restRow = map->RowOfOffset(size + size / 8);
    EXPECT_NE(map->RowColour(changedRow), DiffMap::kEqualColour);
    EXPECT_NE(map->RowColour(changedRow), DiffMap::kRestColour);
    EXPECT_EQ(map->RowColour(equalRow), DiffMap::kEqualColour);
    EXPECT_EQ(map->RowColour(restRow), DiffMap::kRestColour);
    for (int y = 1; y < map->height() - 1; ++y) EXPECT_NE(map->RowColour(y), DiffMap::kUnreadColour) << y;

    Click(map, QPoint(map->width() / 2, changedRow));
    const std::uint64_t clicked = map->OffsetAtRow(changedRow);
    ExpectShown(clicked);
    EXPECT_LE(clicked, size * 3 / 4);
    EXPECT_EQ(map->RowOfOffset(clicked), changedRow);
    // From there F6 goes to the differing byte, or past it to the rest.
    Key(Qt::Key_F6);
    ExpectShown(clicked < size * 3 / 4 ? size * 3 / 4 : size);
}

// The map's slices hold every differing byte of theirs, at slice and block
// edges alike, and the rest of the longer file is none of theirs.
TEST(CompareSurvey, EachSliceCountsTheDifferingBytesInIt)
{
    TempDir dir;
    const std::uint64_t size = 2 * kBlock + 5000;
    const std::string a = Bytes(size, 14);
    CompareFiles files;
    // Offsets by where they fall once the slices' size is known.
    const std::uint64_t slice =
        (((size + 10 + CompareSurvey::kSlices - 1) / CompareSurvey::kSlices) + 63) / 64 * 64;
    std::vector<std::uint64_t> offsets = {0,          1,      slice - 1,  slice,         2 * slice + 63,
                                          kBlock - 1, kBlock, kBlock + 1, 7 * slice - 1, size - 1};
    std::string b = a;
    for (std::uint64_t offset : offsets) b[offset] = static_cast<char>(b[offset] ^ 1);
    b += "0123456789";
    ASSERT_TRUE(files.Open(Q(dir.Write("a", a)), Q(dir.Write("b", b))).Ok());
    CompareSurvey survey;
    survey.Start(files.Ranges(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return survey.Ended().has_value(); }));
    ASSERT_EQ(survey.SliceBytes(), slice);
    std::vector<std::uint64_t> expected(survey.SliceCount(), 0);
    for (std::uint64_t offset : offsets) ++expected[offset / slice];
    std::vector<std::uint64_t> counted;
    for (std::size_t i = 0; i < survey.SliceCount(); ++i) counted.push_back(survey.Differing(i));
    EXPECT_EQ(counted, expected);
    EXPECT_EQ(survey.Done(), size);
    EXPECT_EQ(survey.DifferingCount(), offsets.size() + 10);
}

// Keys, clicks and the wheel on either pane move one caret and one selection.
TEST_F(CompareWindowTest, KeysClicksAndTheWheelOnEitherPaneMoveBothTogether)
{
    Open(Bytes(64 << 10, 6), Bytes(64 << 10, 7));
    const std::uint64_t page = Form5->HexPane1->WholeRows() * HexCursor::kBytesPerRow;
    Form5->HexPane2->setFocus();
    QTest::keyClick(Form5->HexPane2, Qt::Key_PageDown);
    ExpectShown(page);
    EXPECT_EQ(Form5->HexPane1->TopOffset(), page);
    QTest::keyClick(Form5->HexPane2, Qt::Key_Down);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    ExpectShown(page + 18);
    EXPECT_EQ(Form5->Cursor().SelectionBegin(), page + 16);
    EXPECT_EQ(Form5->Cursor().SelectionEnd(), page + 19);
    EXPECT_EQ(Form5->Label7->text(), QStringLiteral("選択 %1(0x%2) - %3(0x%4)  (3 ﾊﾞｲﾄ)")
                                         .arg(page + 16)
                                         .arg(page + 16, 4, 16, QLatin1Char('0'))
                                         .arg(page + 18)
                                         .arg(page + 18, 4, 16, QLatin1Char('0')));

    // A click on a byte of pane A, in its text column, puts the caret there
    // in both; a click with Shift extends the selection.
    const std::uint64_t top = Form5->HexPane1->TopOffset();
    Click(Form5->HexPane1, Form5->HexPane1->TextCellRect(top + 35).center());
    ExpectShown(top + 35);
    EXPECT_EQ(Form5->Cursor().Anchor(), top + 35);
    QTest::mouseClick(Form5->HexPane2, Qt::LeftButton, Qt::ShiftModifier,
                      Form5->HexPane2->HexCellRect(top + 5).center());
    ExpectShown(top + 5);
    EXPECT_EQ(Form5->Cursor().SelectionBegin(), top + 5);
    EXPECT_EQ(Form5->Cursor().SelectionEnd(), top + 36);

    // Rows as the desktop sets them a step of the wheel, on either pane.
    QWheelEvent wheel(QPointF(20, 20), Form5->HexPane2->mapToGlobal(QPointF(20, 20)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Form5->HexPane2, &wheel);
    EXPECT_EQ(Form5->HexPane1->TopOffset(), top + QApplication::wheelScrollLines() * HexCursor::kBytesPerRow);
    EXPECT_EQ(Form5->HexPane2->TopOffset(), Form5->HexPane1->TopOffset());

    Key(Qt::Key_End, Qt::ControlModifier);
    ExpectShown((64 << 10) - 1);
    EXPECT_EQ(Form5->ScrollBar1->value(), Form5->ScrollBar1->maximum());
    Key(Qt::Key_Home, Qt::ControlModifier);
    ExpectShown(0);
    EXPECT_EQ(Form5->ScrollBar1->value(), 0);
}

// The caret's bytes in both files as every type, in either byte order.
TEST_F(CompareWindowTest, TheValueTableReadsTheCaretsValueInBothFiles)
{
    std::string a(64, '\0'), b(64, '\0');
    a[16] = '\x01';
    b[16] = '\x05';
    b[17] = '\x01';
    Open(a, b.substr(0, 20));
    Form5->Cursor().GoTo(16);
    // A row for each type, named in its header.
    const auto cell = [](const char* type, int column) {
        for (int row = 0; row < Form5->StringGrid1->rowCount(); ++row) {
            if (Form5->StringGrid1->verticalHeaderItem(row)->text() == QLatin1String(type))
                return Form5->StringGrid1->item(row, column)->text();
        }
        ADD_FAILURE() << "no row for " << type;
        return QString();
    };
    EXPECT_EQ(cell("u8", 0), QStringLiteral("1"));
    EXPECT_EQ(cell("u8", 1), QStringLiteral("5"));
    EXPECT_EQ(cell("u8", 2), QStringLiteral("+4"));
    EXPECT_EQ(cell("u16", 1), QStringLiteral("261"));
    EXPECT_EQ(cell("u24", 1), QStringLiteral("261"));
    EXPECT_EQ(cell("u32", 2), QStringLiteral("+260"));
    // B ends four bytes past the caret: no 64-bit value there, and no change.
    EXPECT_EQ(cell("u64", 0), QStringLiteral("1"));
    EXPECT_EQ(cell("u64", 1), QString());
    EXPECT_EQ(cell("u64", 2), QString());
    Click(Form5->RadioButton2);
    EXPECT_EQ(cell("u16", 0), QStringLiteral("256"));
    EXPECT_EQ(cell("u16", 1), QStringLiteral("1281"));
    EXPECT_EQ(cell("u16", 2), QStringLiteral("+1025"));
    EXPECT_EQ(cell("u24", 1), QStringLiteral("327936"));
    EXPECT_EQ(Form5->Label6->text(), QStringLiteral("ｵﾌｾｯﾄ 16(0x0010)"));
}

// 値を書き換え... at the caret: the value table's cell chooses the type and the
// file first, the dialog shows what the file holds there, writes a copy of B,
// refuses a value that does not fit, and writes A itself, kept as a backup,
// which the window then shows.
TEST_F(CompareWindowTest, WritesAValueAtTheCaretIntoACopyOrIntoTheFileItself)
{
    std::string a(64, '\0'), b(64, '\0');
    a[16] = '\x01';
    b[16] = '\x05';
    b[17] = '\x01';
    Open(a, b);
    Form5->Cursor().GoTo(16);
    const auto rowOf = [](const char* type) {
        for (int row = 0; row < Form5->StringGrid1->rowCount(); ++row) {
            if (Form5->StringGrid1->verticalHeaderItem(row)->text() == QLatin1String(type)) return row;
        }
        return -1;
    };
    QTableWidget* valueTable = Form5->StringGrid1;
    Click(valueTable->viewport(), valueTable->visualItemRect(valueTable->item(rowOf("u16"), 1)).center());
    const auto editMenuItem = [] {
        Click(Form5->MainMenu1, Form5->MainMenu1->actionGeometry(Form5->E1->menuAction()).center());
        ASSERT_TRUE(QTest::qWaitFor([] { return Form5->E1->isVisible(); }));
        Click(Form5->E1, Form5->E1->actionGeometry(Form5->KE2).center());
    };

    QString heading, file, type, held, target;
    WhenModalShows([&](QWidget* modal) {
        auto* dialog = qobject_cast<ValueWriteDialog*>(modal);
        ASSERT_NE(dialog, nullptr) << "not the value dialog";
        heading = dialog->Label1->text();
        file = dialog->ComboBox1->currentText();
        type = dialog->ComboBox2->currentText();
        held = dialog->Edit1->text();
        target = dialog->Label4->text();
        ReplaceText(dialog->Edit1, QStringLiteral("４６６０"));
        Click(dialog->Button1);
    });
    MessageBoxCatcher messages;
    editMenuItem();
    EXPECT_EQ(heading, QStringLiteral("ｵﾌｾｯﾄ 16(0x0010)   ﾘﾄﾙｴﾝﾃﾞｨｱﾝ"));
    EXPECT_EQ(file, QStringLiteral("ﾌｧｲﾙＢ  ") + Q(m_b));
    EXPECT_EQ(type, QStringLiteral("u16"));
    EXPECT_EQ(held, QStringLiteral("261"));
    const std::string copy = m_dir.File("b-patched.bin");
    EXPECT_EQ(target, Q(copy));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("値を書き換えました。\n") + Q(copy));
    std::string expected = b;
    expected[16] = '\x34';
    expected[17] = '\x12';
    EXPECT_EQ(ReadFile(copy), expected);
    EXPECT_EQ(ReadFile(m_b), b) << "B itself as it was";

    // File A itself, big-endian: -1 does not fit u16 and the dialog stays.
    Click(Form5->RadioButton2);
    int tries = 0;
    WhenModalShows([&](QWidget* modal) {
        auto* dialog = qobject_cast<ValueWriteDialog*>(modal);
        ASSERT_NE(dialog, nullptr) << "not the value dialog";
        dialog->ComboBox1->setFocus();
        QTest::keyClick(dialog->ComboBox1, Qt::Key_Home);
        held = dialog->Edit1->text();
        Click(dialog->RadioButton2);
        for (const QString value : {QStringLiteral("-1"), QStringLiteral("65535")}) {
            ++tries;
            ReplaceText(dialog->Edit1, value);
            Click(dialog->Button1);
            if (!dialog->isVisible()) break;
        }
    });
    editMenuItem();
    EXPECT_EQ(held, QStringLiteral("256")) << "A's bytes 01 00 read big-endian";
    EXPECT_EQ(tries, 2);
    ASSERT_EQ(messages.shown.size(), 3u);
    EXPECT_TRUE(messages.shown[1].text.startsWith(QStringLiteral("値「-1」は書き込めません。")))
        << messages.shown[1].text.toStdString();
    EXPECT_EQ(messages.shown[2].text, QStringLiteral("値を書き換えました。\n") + Q(m_a) +
                                          QStringLiteral("\n元のﾌｧｲﾙは ") + Q(m_a + ".bak") +
                                          QStringLiteral(" に残しました。"));
    EXPECT_EQ(ReadFile(m_a + ".bak"), a);
    expected = a;
    expected[16] = '\xff';
    expected[17] = '\xff';
    EXPECT_EQ(ReadFile(m_a), expected);
    EXPECT_EQ(valueTable->item(rowOf("u16"), 0)->text(), QStringLiteral("65535"))
        << "the window shows A as it is now";
}

TEST(CaretValues, ChangesAreExactForEveryWidthAndSign)
{
    using quarnel::ByteOrder;
    using quarnel::ValueType;
    const std::vector<std::uint8_t> ones(8, 0xff), zeros(8, 0), one = {1, 0, 0, 0, 0, 0, 0, 0};
    const std::vector<std::uint8_t> floatOne = {0, 0, 0x80, 0x3f}, floatHalf = {0, 0, 0, 0x3f};
    const struct {
        const char* name;
        ValueType type;
        std::vector<std::uint8_t> a, b;
        const char *shownA, *shownB, *change;
    } cases[] = {
        {"U64Down", ValueType::U64, ones, zeros, "18446744073709551615", "0", "-18446744073709551615"},
        {"U64Up", ValueType::U64, zeros, ones, "0", "18446744073709551615", "+18446744073709551615"},
        {"S64", ValueType::S64, ones, one, "-1", "1", "+2"},
        {"S8", ValueType::S8, ones, one, "-1", "1", "+2"},
        {"Same", ValueType::U32, one, one, "1", "1", "0"},
        {"F32", ValueType::F32, floatOne, floatHalf, "1", "0.5", "-0.5"},
        {"ShortB", ValueType::U16, one, {7}, "1", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CaretValue value = ReadCaretValue(c.type, ByteOrder::Little, c.a, c.b);
        EXPECT_EQ(value.a, QString::fromLatin1(c.shownA));
        EXPECT_EQ(value.b, QString::fromLatin1(c.shownB));
        EXPECT_EQ(value.change, QString::fromLatin1(c.change));
    }
}

TEST(TextCells, EachEncodingShowsItsCharactersInTheCellOfTheirFirstByte)
{
    const struct {
        const char* name;
        std::string bytes;
        std::size_t shown;
        TextEncoding encoding;
        std::vector<const char*> cells;  // UTF-8; "" for a cell a character before takes
        std::vector<int> widths;
    } cases[] = {
        {"Cp932TwoBytes", "A\x82\xa0z", 4, TextEncoding::Cp932, {"A", "あ", "", "z"}, {1, 2, 0, 1}},
        {"Cp932HalfWidthKana", "\xb1\xdf", 2, TextEncoding::Cp932, {"ｱ", "ﾟ"}, {1, 1}},
        {"Cp932LeadAtTheEndReadsAhead", "x\x88\xea", 2, TextEncoding::Cp932, {"x", "一"}, {1, 2}},
        {"Cp932LeadWithoutTrail", "\x82\x20", 2, TextEncoding::Cp932, {".", " "}, {1, 1}},
        {"Cp932Control", "\x00\x1f\x7f"s, 3, TextEncoding::Cp932, {".", ".", "."}, {1, 1, 1}},
        {"AsciiOnly", "a\x82\xa0\xb1", 4, TextEncoding::Ascii, {"a", ".", ".", "."}, {1, 1, 1, 1}},
        {"Utf8",
         "\xc3\xa9\xe3\x81\x82!",
         6,
         TextEncoding::Utf8,
         {"é", "", "あ", "", "", "!"},
         {1, 0, 2, 0, 0, 1}},
        {"Utf8Overlong",
         "\xc0\xaf\xe0\x80\x80",
         5,
         TextEncoding::Utf8,
         {".", ".", ".", ".", "."},
         {1, 1, 1, 1, 1}},
        {"Utf8Cut", "\xe3\x81", 2, TextEncoding::Utf8, {".", "."}, {1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> bytes(c.bytes.begin(), c.bytes.end());
        const std::vector<TextCell> cells = DecodeCells(bytes, c.shown, c.encoding);
        ASSERT_EQ(cells.size(), c.cells.size());
        for (std::size_t i = 0; i < cells.size(); ++i) {
            EXPECT_EQ(cells[i].text, QString::fromUtf8(c.cells[i])) << i;
            EXPECT_EQ(cells[i].width, c.widths[i]) << i;
        }
    }
}

// CSVで保存 writes every range, read from the files again, as the companion's
// --csv does; the old file stays when the files cannot be read to their end.
TEST_F(CompareWindowTest, TheRangesAreSavedAsTheCompanionsCsv)
{
    const std::string a = Bytes(3 * kBlock, 13);
    Open(a, Changed(a, {0, kBlock - 1, kBlock, 3 * kBlock - 1}) + "xy");
    // Saves through CSVで保存 and its dialog; `told` gets the text of the
    // message box that follows, if any.
    const auto save = [&](const std::string& path, QString* told) {
        WhenModalOfClassShows("SaveDialog", [path, told](QWidget* modal) {
            auto* dialog = static_cast<QFileDialog*>(modal);
            // Once the folder is listed, which the dialog does in the
            // background, it offers its file again over what was typed.
            auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
            EXPECT_TRUE(QTest::qWaitFor([view] { return view->model()->rowCount(view->rootIndex()) > 0; }));
            QTest::qWait(20);
            // Replacing a file is asked first: yes.
            if (std::filesystem::exists(path)) {
                quarnel::testing::WhenModalShows([](QWidget* box) {
                    quarnel::testing::ClickButton(*static_cast<QMessageBox*>(box), QMessageBox::Yes);
                });
            }
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(Q(path));
            Click(dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))
                      ->button(QDialogButtonBox::Save));
            if (told) {
                WhenModalOfClassShows("QMessageBox", [told](QWidget* box) {
                    *told = static_cast<QMessageBox*>(box)->text();
                    quarnel::testing::ClickButton(*static_cast<QMessageBox*>(box), QMessageBox::Ok);
                });
            }
        });
        Click(Form5->Button2);
    };
    const std::string out = m_dir.File("ranges.csv");
    save(out, nullptr);
    EXPECT_EQ(quarnel::testing::ReadFile(out),
              "start,end,length,differing,kind\r\n0,0,1,1,changed\r\n1048575,1048576,2,2,changed\r\n"
              "3145727,3145727,1,1,changed\r\n3145728,3145729,2,2,only_b\r\n");

    // File A cut short since it was opened: the save reads it again and
    // cannot finish, says which file, and leaves the old file as it was.
    std::filesystem::resize_file(m_a, kBlock);
    const std::string old = m_dir.Write("old.csv", "old\r\n");
    QString told;
    save(old, &told);
    EXPECT_EQ(told, QStringLiteral("ﾌｧｲﾙＡが読み込めません。"));
    EXPECT_EQ(quarnel::testing::ReadFile(old), "old\r\n");
}

// A file changed on disk is said so within the window's look at the disk;
// 再読み込み reads both again and keeps the caret where it was.
TEST_F(CompareWindowTest, AFileChangedOnDiskIsToldAndReadAgainOnTheUsersWord)
{
    Open(Bytes(5000, 8), Bytes(5000, 8));
    Form5->Cursor().GoTo(4000);
    EXPECT_EQ(Form5->Label8->text(), QString());
    EXPECT_FALSE(Form5->Button3->isVisible());
    EXPECT_EQ(Form5->Survey().RangeCount(), 0u);
    {
        std::ofstream grown(m_b, std::ios::binary | std::ios::app);
        grown << "more";
    }
    ASSERT_TRUE(QTest::qWaitFor([] { return !Form5->Label8->text().isEmpty(); }, 5000));
    EXPECT_EQ(Form5->Label8->text(), QStringLiteral("ﾌｧｲﾙＢが変更されました。"));
    EXPECT_TRUE(Form5->Button3->isVisible());
    EXPECT_EQ(Form5->Files().Size(1), 5000u) << "nothing read again before the user says so";

    Click(Form5->Button3);
    WaitForTheSurvey();
    EXPECT_EQ(Form5->Files().Size(1), 5004u);
    EXPECT_EQ(Form5->Label8->text(), QString());
    EXPECT_FALSE(Form5->Button3->isVisible());
    EXPECT_EQ(Form5->Survey().RangeCount(), 1u);
    ExpectShown(4000);
}

TEST_F(CompareWindowTest, AFileThatCannotBeOpenedIsToldAndNothingIsShown)
{
    Open("abc", "abd");
    ASSERT_EQ(Form5->Survey().RangeCount(), 1u);
    MessageBoxCatcher messages;
    const std::string a = m_dir.Write("a", "abc");
    EXPECT_FALSE(Form5->OpenFiles(Q(a), Q(m_dir.File("missing"))));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("ﾌｧｲﾙＢが開けません。"));
    EXPECT_FALSE(Form5->Files().IsOpen());
    EXPECT_FALSE(Form5->KN1->isEnabled());
    // Nothing of the files shown before stays in the map or the list.
    EXPECT_FALSE(Form5->Survey().Started());
    EXPECT_EQ(Form5->DrawGrid1->model()->rowCount(), 0);
    EXPECT_EQ(Form5->DiffMap1->RowColour(1), DiffMap::kUnreadColour);
}

// An F6 across a long equal stretch shows the progress dialog past 0.3 s;
// Escape stops it at once and the caret stays.
TEST_F(CompareWindowTest, ALongF6ShowsTheProgressDialogAndEscapeStopsIt)
{
    const std::string a = Bytes(24 * kBlock, 9);
    Open(a, Changed(a, {24 * kBlock - 1}));
    quarnel::testing::SlowProgress slow(Form5->Progress(), std::chrono::milliseconds(50));
    Form5->SetProgressHook(&slow);
    bool dialogShown = false;
    WhenModalOfClassShows("ProgressDialog", [&](QWidget* dialog) {
        dialogShown = true;
        EXPECT_EQ(static_cast<ProgressDialog*>(dialog)->Label1->text(),
                  QStringLiteral("次の相違を探しています。"));
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    Form5->HexPane1->setFocus();
    Key(Qt::Key_F6);
    Form5->SetProgressHook(nullptr);
    EXPECT_TRUE(dialogShown);
    EXPECT_NE(slow.StoppedAtBlock(), 0u);
    EXPECT_LT(slow.StoppedAtBlock(), 24u);
    EXPECT_EQ(Form5->Label7->text(), QStringLiteral("検索を中止しました。"));
    ExpectShown(0);
}

// The ｳｨﾝﾄﾞｳ menu's last item opens the compare window on the path fields'
// files; closing it only hides it.
TEST_F(CompareWindowTest, TheWindowMenuOpensItOnThePathFieldsFiles)
{
    Activate(Form1);
    const std::string a = m_dir.Write("x.bin", "xyzw"), b = m_dir.Write("y.bin", "xyZw");
    Form1->Edit1->setText(Q(a));
    Form1->Edit2->setText(Q(b));
    ASSERT_EQ(Form1->N2->actions().back(), Form1->K5);
    EXPECT_EQ(Form1->K5->text(), QStringLiteral("比較ｳｨﾝﾄﾞｳを表示(&C)"));
    quarnel::testing::ClickMenuItem(Form1->N2, Form1->K5);
    ASSERT_TRUE(QTest::qWaitFor([] { return Form5->isVisible(); }));
    EXPECT_EQ(Form5->windowTitle(), QStringLiteral("Quarnel -比較-"));
    EXPECT_EQ(Form5->Files().Path(0), Q(a));
    EXPECT_EQ(Form5->Files().Path(1), Q(b));
    Form5->windowHandle()->close();
    EXPECT_FALSE(Form5->isVisible());
    EXPECT_NE(Form5, nullptr);
    EXPECT_TRUE(Form5->Files().IsOpen()) << "hidden, with its files";
}

// A match line of a two-file search, double-clicked or with Enter, opens the
// compare window on that search's files at the line's offset; a heading
// line does nothing.
TEST_F(CompareWindowTest, TheResultsWindowOpensItAtAMatchLine)
{
    const std::string a = Bytes(100000, 10);
    const std::string pathA = m_dir.Write("a", a), pathB = m_dir.Write("b", Changed(a, {7, 65000}));
    Activate(Form1);
    Form1->Edit1->setText(Q(pathA));
    Form1->Edit2->setText(Q(pathB));
    quarnel::testing::ClickTab(Form1->TabControl1, 4);
    Click(Form1->Button3);
    ReportView* memo = Form3->Memo1;
    ASSERT_TRUE(QTest::qWaitFor([memo] { return memo->GetReport()->LineCount() == 10; }));
    Activate(Form3);
    // The lines: two paths, the sentence, the time, the start, the header,
    // 7, 65000, the end and the closing empty line.
    const int lineHeight = memo->fontMetrics().height();
    QTest::mouseDClick(memo->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 2 * lineHeight + 2));
    EXPECT_FALSE(Form5->isVisible()) << "a heading line opened it";
    QTest::mouseDClick(memo->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 7 * lineHeight + 2));
    ASSERT_TRUE(Form5->isVisible());
    EXPECT_EQ(Form5->Files().Path(0), Q(pathA));
    EXPECT_EQ(Form5->Files().Path(1), Q(pathB));
    ExpectShown(65000);

    Activate(Form3);
    memo->SetSelection({6, 0}, {6, 0});
    QTest::keyClick(memo, Qt::Key_Return);
    ExpectShown(7);
}

// Runs `whileRunning` once start-up's message loop runs; a watchdog ends the
// loop should the test not close the main window itself.
bool RunWhileLooping(const std::function<int()>& startUp, const std::function<void()>& whileRunning)
{
    bool watchdogFired = false;
    QTimer::singleShot(50, whileRunning);
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&watchdogFired] {
        watchdogFired = true;
        if (Application) Application->Terminate();
    });
    watchdog.start(15000);
    EXPECT_EQ(startUp(), 0);
    return !watchdogFired;
}

TEST(CompareStartArguments, CompareAndOffsetAndTheirRefusals)
{
    const struct {
        const char* name;
        std::vector<const char*> args;
        bool compare;
        std::optional<std::uint64_t> offset;
        int exitStatus;  // -1: the windows open
        const char* error;
    } cases[] = {
        {"Compare", {"--compare", "a", "b"}, true, std::nullopt, -1, ""},
        {"OffsetDecimal", {"--compare", "a", "b", "--offset", "4096"}, true, 4096, -1, ""},
        {"OffsetHexAfterEquals", {"a", "--offset=0x10", "--compare", "b"}, true, 16, -1, ""},
        {"CompareOneFile",
         {"--compare", "a"},
         false,
         std::nullopt,
         2,
         "quarnel: --compare needs FILE_A and FILE_B\n"},
        {"OffsetAlone",
         {"a", "b", "--offset", "5"},
         false,
         std::nullopt,
         2,
         "quarnel: --offset goes with --compare\n"},
        {"OffsetNoNumber",
         {"--compare", "a", "b", "--offset", "x1"},
         false,
         std::nullopt,
         2,
         "quarnel: --offset takes a number (decimal, or 0x and hexadecimal), not 'x1'\n"},
        {"OffsetLast",
         {"--compare", "a", "b", "--offset"},
         false,
         std::nullopt,
         2,
         "quarnel: --offset needs a number\n"},
        {"FileNamedLikeTheOption", {"--", "--compare", "b"}, false, std::nullopt, -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<const char*> argv{"quarnel"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const StartArguments parsed = ParseStartArguments(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(parsed.compare, c.compare);
        EXPECT_EQ(parsed.offset, c.offset);
        EXPECT_EQ(parsed.exitStatus.value_or(-1), c.exitStatus);
        const std::string error = parsed.error;
        EXPECT_EQ(error.substr(0, error.find('\n') + 1), c.error);
    }
}

// quarnel --compare: the main window as always, the compare window in front
// of it at the offset; closing the compare window hides it, and closing the
// main window ends the program with status 0.
TEST(CompareStartUp, TheCompareWindowOpensInFrontAtTheOffset)
{
    TempDir dir;
    const std::string a = dir.Write("a", Bytes(70000, 11)), b = dir.Write("b", Bytes(70000, 12));
    std::vector<std::string> args = {"quarnel", "--compare", a, b, "--offset", "0xfff0"};
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    const StartArguments arguments = ParseStartArguments(static_cast<int>(argv.size()), argv.data());
    ASSERT_FALSE(arguments.exitStatus);
    bool mainShown = false, compareShown = false, compareActive = false;
    std::uint64_t caret = 0, top = 1;
    QString pathA, fieldA;
    bool hiddenOnClose = false;
    const bool ended = RunWhileLooping([&] { return StartUpWithArguments(arguments); },
                                       [&] {
                                           std::ignore =
                                               QTest::qWaitFor([] { return Form5 && Form5->isVisible(); });
                                           mainShown = Form1->isVisible();
                                           compareShown = Form5->isVisible();
                                           compareActive = QTest::qWaitForWindowActive(Form5);
                                           caret = Form5->Cursor().Caret();
                                           top = Form5->HexPane1->TopOffset();
                                           pathA = Form5->Files().Path(0);
                                           fieldA = Form1->Edit1->text();
                                           Form5->windowHandle()->close();
                                           hiddenOnClose = !Form5->isVisible() && Form1->isVisible();
                                           Form1->windowHandle()->close();
                                       });
    EXPECT_TRUE(ended) << "the main window did not close";
    EXPECT_TRUE(mainShown);
    EXPECT_TRUE(compareShown);
    EXPECT_TRUE(compareActive);
    EXPECT_EQ(caret, 0xfff0u);
    EXPECT_LE(top, 0xfff0u);
    EXPECT_EQ(pathA, Q(a));
    EXPECT_EQ(fieldA, Q(a));
    EXPECT_TRUE(hiddenOnClose);
}

// Two sparse files of 40 GiB: they open at once, the scroll bar stands for
// their 2.7 billion rows, and the ends of the files are a key away.
TEST_F(CompareWindowTest, FilesOfTensOfGibibytesOpenAtOnceAndScroll)
{
    const std::uint64_t size = std::uint64_t{40} << 30;
    const std::string a = m_dir.Write("a", ""), b = m_dir.Write("b", "");
    std::filesystem::resize_file(a, size);
    std::filesystem::resize_file(b, size);
    {
        std::fstream out(b, std::ios::in | std::ios::out | std::ios::binary);
        out.seekp(static_cast<std::streamoff>(size - 100));
        out.put('x');
    }
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(Form5->OpenFiles(Q(a), Q(b)));
    ShowCompareWindow();
    Activate(Form5);
    QApplication::processEvents();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2))
        << "opening read more than it shows";
    Form5->HexPane1->setFocus();

    Key(Qt::Key_End, Qt::ControlModifier);
    ExpectShown(size - 1);
    EXPECT_EQ(Form5->ScrollBar1->value(), Form5->ScrollBar1->maximum());
    Key(Qt::Key_F6, Qt::ShiftModifier);
    ExpectShown(size - 100);
    Key(Qt::Key_F6);
    EXPECT_EQ(Form5->Label7->text(), QStringLiteral("これより後に相違はありません。"));
    const std::uint64_t before = Form5->HexPane1->TopOffset();
    Key(Qt::Key_PageUp);
    EXPECT_EQ(Form5->HexPane1->TopOffset(), before - Form5->HexPane1->WholeRows() * HexCursor::kBytesPerRow);
    // The bar's middle is the files' middle, to within a row of the bar's steps.
    Form5->ScrollBar1->setValue(Form5->ScrollBar1->maximum() / 2);
    const double middle = static_cast<double>(Form5->HexPane1->TopOffset()) / static_cast<double>(size);
    EXPECT_NEAR(middle, 0.5, 0.001);
    EXPECT_EQ(Form5->HexPane2->TopOffset(), Form5->HexPane1->TopOffset());
    Form5->Survey().Stop();
}

}  // namespace
