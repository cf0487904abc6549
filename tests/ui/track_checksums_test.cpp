// The tracking window's checksums through real events: ﾁｪｯｸｻﾑ... finding
// them in the snapshots, the write dialogs offering them ticked, and the
// copies they write accepted by `quarnel-cli checksum verify`; what the
// finder cannot do, told in the program's words, and its stop.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTableView>
#include <QTableWidget>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/cli_child.h"
#include "tests/ui/program_windows.h"
#include "ui/track/candidate_model.h"
#include "ui/track/checksum_dialog.h"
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

// CRC-32 (reflected, polynomial 0xEDB88320, init and xorout all ones) bit by
// bit, apart from the program's own.
std::uint32_t Crc32(const std::string& bytes, std::size_t first, std::size_t last)
{
    std::uint32_t crc = 0xffffffff;
    for (std::size_t at = first; at <= last; ++at) {
        crc ^= static_cast<std::uint8_t>(bytes[at]);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

void PutLittleEndian(std::string& bytes, std::size_t at, std::uint32_t value, int width)
{
    for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// A 64-byte save: "QRNL", a u16 sum of bytes 6 to the end at 4, the money
// (u16) at 8, and a CRC-32 of bytes 8..59 at 60. The sum's range holds the
// CRC, so the CRC must be worked out first, though it comes second by offset.
std::string Save(std::uint16_t money)
{
    std::string bytes(64, '\0');
    for (std::size_t at = 0; at < bytes.size(); ++at) bytes[at] = static_cast<char>(at * 7 + 3);
    bytes.replace(0, 4, "QRNL");
    PutLittleEndian(bytes, 8, money, 2);
    PutLittleEndian(bytes, 60, Crc32(bytes, 8, 59), 4);
    std::uint32_t sum = 0;
    for (std::size_t at = 6; at < bytes.size(); ++at) sum += static_cast<std::uint8_t>(bytes[at]);
    PutLittleEndian(bytes, 4, sum, 2);
    return bytes;
}

const QStringList kRules = {"sum16:le@4=6..end", "crc32:le@60=8..59"};

QPoint CellCentre(QAbstractItemView* view, int row, int column)
{
    return view->visualRect(view->model()->index(row, column)).center();
}

// The cells of `grid`'s rows, each row's joined by '|'.
QStringList Rows(const QTableWidget& grid)
{
    QStringList rows;
    for (int row = 0; row < grid.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < grid.columnCount(); ++column) cells << grid.item(row, column)->text();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// The items of `list`, each with "[x] " when ticked, "[ ] " otherwise.
QStringList Ticks(const QListWidget& list)
{
    QStringList items;
    for (int row = 0; row < list.count(); ++row)
        items << (list.item(row)->checkState() == Qt::Checked ? "[x] " : "[ ] ") + list.item(row)->text();
    return items;
}

// The middle of a checkable group box's tick box, beside its title.
QPoint TitleTickBox(const QGroupBox& box)
{
    QStyleOptionGroupBox option;
    option.initFrom(&box);
    option.text = box.title();
    option.subControls = QStyle::SC_GroupBoxCheckBox | QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    option.features = QStyleOptionFrame::None;
    return box.style()
        ->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxCheckBox, &box)
        .center();
}

// Ticks or unticks item `row` of `list` with the space bar, as a user does.
void ToggleTick(QListWidget* list, int row)
{
    list->setFocus();
    list->setCurrentRow(row);
    QTest::keyClick(list->viewport(), Qt::Key_Space);
}

class TrackChecksumsTest : public ::testing::Test {
protected:
    void SetUp() override { Restart(); }
    void TearDown() override { m_windows.reset(); }

    // The windows made anew, with no snapshots.
    void Restart()
    {
        m_windows.reset();
        m_windows = std::make_unique<ProgramWindows>();
        ShowTrackWindow();
        Activate(Form4);
    }

    // Lists each file by typing its path.
    void List(const std::vector<std::pair<std::string, std::string>>& files)
    {
        for (const auto& [name, bytes] : files) {
            m_paths.push_back(m_dir.Write(name, bytes));
            ReplaceText(Form4->Edit1, Q(m_paths.back()));
            QTest::keyClick(Form4->Edit1, Qt::Key_Return);
        }
    }

    // Lists `files`, gives them `conditions` through their cells' editors,
    // picks the type at `typeIndex` and searches with 検索; the candidate at
    // `offset` is selected.
    void Search(const std::vector<std::pair<std::string, std::string>>& files, const QStringList& conditions,
                int typeIndex, std::uint64_t offset)
    {
        List(files);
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
        Form4->ComboBox1->setCurrentIndex(typeIndex);
        Click(Form4->Button6);
        ASSERT_GE(Form4->DrawGrid1->model()->rowCount(), 1);
        ClickCandidateAt(offset);
    }

    // The three saves searched as u16 with `conditions` (with =1000, -5, -5
    // the money at 8 is the only candidate), the money selected.
    void SearchSaves(const QStringList& conditions = {"=1000", "-5", "-5"})
    {
        Search({{"s1.bin", Save(1000)}, {"s2.bin", Save(995)}, {"s3.bin", Save(990)}}, conditions, 2, 8);
    }

    // Clicks the candidate at `offset` in DrawGrid1.
    static void ClickCandidateAt(std::uint64_t offset)
    {
        const auto& model = static_cast<const CandidateModel&>(*Form4->DrawGrid1->model());
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.RecordAt(row)->offset != offset) continue;
            QTest::mouseClick(Form4->DrawGrid1->viewport(), Qt::LeftButton, Qt::NoModifier,
                              CellCentre(Form4->DrawGrid1, row, 0));
            return;
        }
        FAIL() << "no candidate at " << offset;
    }

    // Opens the ﾌｧｲﾙ menu from the menu bar and clicks `item`.
    static void FileMenuItem(QAction* item)
    {
        Click(Form4->MainMenu1, Form4->MainMenu1->actionGeometry(Form4->F1->menuAction()).center());
        ASSERT_TRUE(QTest::qWaitFor([] { return Form4->F1->isVisible(); }));
        Click(Form4->F1, Form4->F1->actionGeometry(item).center());
    }

    // ﾁｪｯｸｻﾑ... from the menu, 検索 in its dialog, which is then closed:
    // the rows it showed and its note below them.
    void FindChecksums(QStringList& rows, QString& note)
    {
        WhenModalShows([&](QWidget* modal) {
            auto* dialog = qobject_cast<ChecksumDialog*>(modal);
            ASSERT_NE(dialog, nullptr) << "not the checksum dialog";
            Click(dialog->Button1);
            rows = Rows(*dialog->StringGrid1);
            note = dialog->Label2->text();
            Click(dialog->Button2);
        });
        FileMenuItem(Form4->K11);
    }

    // quarnel-cli checksum verify FILE RULE...
    quarnel::testing::CliResult Verify(const std::string& file, const QStringList& rules)
    {
        std::vector<std::string> args{"checksum", "verify", file};
        for (const QString& rule : rules) args.push_back(rule.toStdString());
        return quarnel::testing::WaitForCli(m_cliDir, quarnel::testing::StartCli(m_cliDir, args));
    }

    std::unique_ptr<ProgramWindows> m_windows;
    TempDir m_dir;
    TempDir m_cliDir;  // the companion's output and errors
    std::vector<std::string> m_paths;
};

// From the search to a patched copy: the finder lists both checksums, the
// value dialog offers them ticked, and the copy holds the value with both
// worked out again, the CRC first, as the companion's verify agrees.
TEST_F(TrackChecksumsTest, FoundChecksumsAreKeptRightInAPatchedCopy)
{
    SearchSaves();
    EXPECT_EQ(Form4->K11->text(), QStringLiteral("ﾁｪｯｸｻﾑ(&H)..."));
    EXPECT_EQ(Form4->F1->actions().indexOf(Form4->K11), Form4->F1->actions().indexOf(Form4->K5) + 1);

    // Before any finding, the value dialog has nothing to offer.
    bool offeredBefore = true;
    QString emptyList;
    WhenModalShows([&](QWidget* modal) {
        auto* dialog = qobject_cast<PatchDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        offeredBefore = dialog->GroupBox2->isEnabled() || dialog->GroupBox2->isChecked();
        emptyList = dialog->ListBox1->item(0)->text();
        Click(dialog->Button2);
    });
    FileMenuItem(Form4->K4);
    EXPECT_FALSE(offeredBefore);
    EXPECT_EQ(emptyList, QStringLiteral("(ﾁｪｯｸｻﾑはまだ探していません: ﾌｧｲﾙ → ﾁｪｯｸｻﾑ...)"));

    QString caption, searched;
    QStringList rows;
    QString note;
    WhenModalShows([&](QWidget* modal) {
        auto* dialog = qobject_cast<ChecksumDialog*>(modal);
        ASSERT_NE(dialog, nullptr) << "not the checksum dialog";
        caption = dialog->windowTitle();
        searched = dialog->Label1->text();
        Click(dialog->Button1);
        rows = Rows(*dialog->StringGrid1);
        note = dialog->Label2->text();
        Click(dialog->Button2);
    });
    MessageBoxCatcher messages;
    FileMenuItem(Form4->K11);
    EXPECT_EQ(caption, QStringLiteral("ﾁｪｯｸｻﾑ"));
    EXPECT_EQ(searched, QStringLiteral("ｽﾅｯﾌﾟｼｮｯﾄ 3件で、値が変わり、いつもﾌｧｲﾙのある範囲のﾁｪｯｸｻﾑを"
                                       "保っているﾌｨｰﾙﾄﾞ(1、2、4ﾊﾞｲﾄ)を探します。"));
    EXPECT_EQ(rows,
              QStringList({QStringLiteral("4(0x0004)|2ﾊﾞｲﾄ LE|sum16|6(0x0006)〜末尾|2/2|sum16:le@4=6..end"),
                           QStringLiteral("60(0x003c)|4ﾊﾞｲﾄ LE|crc32|8(0x0008)〜59(0x003b)|2/2|"
                                          "crc32:le@60=8..59")}));
    EXPECT_EQ(note, QStringLiteral("2件見つかりました。"));

    QStringList offered;
    WhenModalShows([&](QWidget* modal) {
        auto* dialog = qobject_cast<PatchDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->GroupBox2->isChecked());
        offered = Ticks(*dialog->ListBox1);
        ReplaceText(dialog->Edit1, QStringLiteral("1234"));
        Click(dialog->Button1);
    });
    FileMenuItem(Form4->K4);
    EXPECT_EQ(offered, QStringList({"[x] sum16:le@4=6..end", "[x] crc32:le@60=8..59"}));
    const std::string copy = m_dir.File("s3-patched.bin");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("値を書き換えました。\n") + Q(copy) +
                                          QStringLiteral("\nﾁｪｯｸｻﾑを2件更新しました。"));
    EXPECT_TRUE(ReadFile(copy) == Save(1234)) << "the value, then the CRC, then the sum over it";
    const quarnel::testing::CliResult verified = Verify(copy, kRules);
    EXPECT_EQ(verified.status, 0) << verified.out << verified.err;
    EXPECT_EQ(verified.err, "");
    EXPECT_EQ(ReadFile(m_paths[2]), Save(990)) << "the snapshot itself is left as it was";
}

// The verification copy with ﾁｪｯｸｻﾑを更新: its value and its checksums, which
// the companion accepts; unticked, the copy's checksums are left as they
// were and no longer hold.
TEST_F(TrackChecksumsTest, AVerificationCopyKeepsItsChecksumsWhenTicked)
{
    SearchSaves();
    QStringList rows;
    QString note;
    FindChecksums(rows, note);
    ASSERT_EQ(rows.size(), 2);
    const std::string copy = m_dir.File("s3-probe.bin");
    for (const bool ticked : {false, true}) {
        SCOPED_TRACE(ticked ? "ticked" : "unticked");
        QString value;
        WhenModalShows([&](QWidget* modal) {
            auto* dialog = qobject_cast<ProbeDialog*>(modal);
            ASSERT_NE(dialog, nullptr) << "not the probe dialog";
            EXPECT_TRUE(dialog->GroupBox2->isChecked()) << "found checksums start ticked";
            if (!ticked) Click(dialog->GroupBox2, TitleTickBox(*dialog->GroupBox2));
            EXPECT_EQ(dialog->GroupBox2->isChecked(), ticked);
            Click(dialog->Button1);  // 作成
            ASSERT_EQ(dialog->StringGrid1->rowCount(), 1);
            value = dialog->StringGrid1->item(0, 1)->text();
            Click(dialog->Button2);
        });
        FileMenuItem(Form4->K5);
        const std::string bytes = ReadFile(copy);
        std::string expected = ticked ? Save(static_cast<std::uint16_t>(value.toUInt())) : Save(990);
        if (!ticked) PutLittleEndian(expected, 8, value.toUInt(), 2);
        EXPECT_TRUE(bytes == expected) << "value " << value.toStdString();
        EXPECT_EQ(Verify(copy, kRules).status, ticked ? 0 : 1);
        fs::remove(copy);
        fs::remove(copy + ".probe.csv");
    }
}

// A ticked checksum whose field takes the candidate's bytes is refused and
// the dialog stays open; with it unticked, the value is written and the
// other checksum kept right. A cancel writes nothing.
TEST_F(TrackChecksumsTest, ATickedChecksumOnTheCandidatesBytesIsRefused)
{
    SearchSaves({"*", "!=", "!="});
    QStringList rows;
    QString note;
    FindChecksums(rows, note);
    ASSERT_EQ(rows.size(), 2);
    ClickCandidateAt(4);  // the sum's own field

    MessageBoxCatcher messages;
    WhenModalShows([&](QWidget* modal) {
        auto* dialog = qobject_cast<PatchDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        ReplaceText(dialog->Edit1, QStringLiteral("5"));
        Click(dialog->Button2);  // ｷｬﾝｾﾙ
    });
    FileMenuItem(Form4->K4);
    EXPECT_EQ(messages.shown.size(), 0u) << "a cancel writes and tells nothing";
    EXPECT_FALSE(fs::exists(m_dir.File("s3-patched.bin")));

    bool stillOpen = false;
    QStringList offered;
    WhenModalShows([&](QWidget* modal) {
        auto* dialog = qobject_cast<PatchDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        ReplaceText(dialog->Edit1, QStringLiteral("0x4142"));
        Click(dialog->Button1);
        stillOpen = dialog->isVisible();
        ToggleTick(dialog->ListBox1, 0);
        offered = Ticks(*dialog->ListBox1);
        Click(dialog->Button1);
    });
    FileMenuItem(Form4->K4);
    EXPECT_TRUE(stillOpen) << "a refused checksum leaves the dialog open";
    EXPECT_EQ(offered, QStringList({"[ ] sum16:le@4=6..end", "[x] crc32:le@60=8..59"}));
    const std::string copy = m_dir.File("s3-patched.bin");
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].text,
              QStringLiteral(
                  "ｵﾌｾｯﾄ 4(0x0004) の値はﾁｪｯｸｻﾑ sum16:le@4=6..end のﾌｨｰﾙﾄﾞと重なるため、書き込めません。"));
    EXPECT_EQ(messages.shown[1].text, QStringLiteral("値を書き換えました。\n") + Q(copy) +
                                          QStringLiteral("\nﾁｪｯｸｻﾑを1件更新しました。"));
    std::string expected = Save(990);
    PutLittleEndian(expected, 4, 0x4142, 2);
    EXPECT_TRUE(ReadFile(copy) == expected) << "the CRC's range does not hold offset 4: it stays";
    EXPECT_EQ(Verify(copy, {kRules[1]}).status, 0);
    EXPECT_EQ(Verify(copy, {kRules[0]}).status, 1);
}

// Two checksums ticked on one field cannot both be written: refused, the
// dialog stays open. Here a byte at 8 changes and the last byte copies it, so
// several sums over the zeros between find the wider fields over them.
TEST_F(TrackChecksumsTest, TwoTickedOnOneFieldAreRefused)
{
    std::vector<std::pair<std::string, std::string>> files;
    for (const char value : {'\x05', '\x06', '\x07'}) {
        std::string bytes = std::string("QRNLhead") + std::string(8, '\0');
        bytes[8] = bytes[15] = value;
        files.push_back({std::string("n") + static_cast<char>('0' + value) + ".bin", bytes});
    }
    Search(files, {"=5", "+1", "+1"}, 0, 15);  // u8
    QStringList rows;
    QString note;
    FindChecksums(rows, note);
    ASSERT_GE(rows.size(), 2);

    MessageBoxCatcher messages;
    QStringList offered;
    bool stillOpen = false;
    WhenModalShows([&](QWidget* modal) {
        auto* dialog = qobject_cast<PatchDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        ReplaceText(dialog->Edit1, QStringLiteral("9"));
        ToggleTick(dialog->ListBox1, 1);
        offered = Ticks(*dialog->ListBox1).mid(0, 2);
        Click(dialog->Button1);
        stillOpen = dialog->isVisible();
        Click(dialog->Button2);
    });
    FileMenuItem(Form4->K4);
    EXPECT_EQ(offered, QStringList({"[x] sum32:le@8=12..end", "[x] sum32-w16le:le@8=13..end"}));
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(
        messages.shown[0].text,
        QStringLiteral("ﾁｪｯｸｻﾑ sum32:le@8=12..end と sum32-w16le:le@8=13..end は同じﾊﾞｲﾄに書き込むため、"
                       "一緒には更新できません。\nﾌｨｰﾙﾄﾞごとに1つを選んでください。"));
    EXPECT_FALSE(fs::exists(m_dir.File("n7-patched.bin")));
}

// What the finder cannot do is told, each over the snapshots listed then:
// in a message box, or in the note under the empty table.
TEST_F(TrackChecksumsTest, WhatTheFinderCannotDoIsTold)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        bool removeSecond;
        QString message;  // the message box, or
        QString note;     // the note under the table
    };
    const Case cases[] = {
        {"OneSnapshot",
         {{"a.bin", Save(1)}},
         false,
         QStringLiteral("ﾁｪｯｸｻﾑを探すには、ｽﾅｯﾌﾟｼｮｯﾄが2つ以上要ります。\n"
                        "(値が変わるﾌｨｰﾙﾄﾞだけがﾁｪｯｸｻﾑと確かめられます)"),
         {}},
        {"SecondGone",
         {{"a.bin", Save(1)}, {"b.bin", Save(2)}},
         true,
         QStringLiteral("ﾌｧｲﾙ2が開けません。"),
         {}},
        {"SameBytes",
         {{"a.bin", "same"}, {"b.bin", "same"}},
         false,
         {},
         QStringLiteral("見つかりませんでした。(ｽﾅｯﾌﾟｼｮｯﾄの中身が同じです)")},
        {"NoChecksum",
         {{"a.bin", "QRNL\x01\x02\x03"}, {"b.bin", "QRNL\x01\x07\x03"}},
         false,
         {},
         QStringLiteral("見つかりませんでした。")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        m_paths.clear();
        List(c.files);
        if (c.removeSecond) fs::remove(m_paths[1]);
        MessageBoxCatcher messages;
        QStringList rows;
        QString note;
        FindChecksums(rows, note);
        EXPECT_EQ(rows, QStringList());
        EXPECT_EQ(note, c.note);
        ASSERT_EQ(messages.shown.size(), c.message.isEmpty() ? 0u : 1u);
        if (!c.message.isEmpty()) {
            EXPECT_EQ(messages.shown[0].text, c.message);
        }
        for (const auto& [name, bytes] : c.files) fs::remove(m_dir.File(name));
    }
}

// A search that takes a while shows the progress dialog; stopping it there
// says so and the table keeps what it had.
TEST_F(TrackChecksumsTest, AStoppedSearchSaysSo)
{
    const std::string big(std::size_t{8} << 20, '\x5a');
    std::string changed = big;
    changed[100] = 1;
    List({{"s1.bin", big}, {"s2.bin", changed}});
    quarnel::testing::SlowProgress slow(Form4->Search().Progress(), std::chrono::milliseconds(50));
    Form4->Search().SetProgressHook(&slow);
    const auto unhook = qScopeGuard([] { Form4->Search().SetProgressHook(nullptr); });

    MessageBoxCatcher messages;
    QString progress;
    int rowsAfter = -1;
    WhenModalShows([&](QWidget* modal) {
        auto* dialog = qobject_cast<ChecksumDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        WhenModalOfClassShows("ProgressDialog", [&](QWidget* shown) {
            auto& dialog = static_cast<ProgressDialog&>(*shown);
            progress = dialog.windowTitle() + QLatin1Char('|') + dialog.Label1->text();
            Click(dialog.Button1);
        });
        Click(dialog->Button1);
        rowsAfter = dialog->StringGrid1->rowCount();
        Click(dialog->Button2);
    });
    FileMenuItem(Form4->K11);
    EXPECT_EQ(progress, QStringLiteral("検索中|ﾁｪｯｸｻﾑを探しています。"));
    EXPECT_EQ(rowsAfter, 0);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("検索を中止しました。"));
    EXPECT_GT(slow.StoppedAtBlock(), 0u);
}

}  // namespace
