// Memo1's view of the report: selecting with mouse and keys, copying the
// lines' text, a report of 10^8 lines, and the scroll bars over a source of
// 10^10 lines, more than a scroll bar counts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/base/cp932.h"
#include "core/report/line_source.h"
#include "core/report/report.h"
#include "tests/support/test_support.h"
#include "tests/ui/ui_test_support.h"
#include "ui/app.h"
#include "ui/widgets/report_view.h"

using quarnel::testing::Activate;
using quarnel::testing::Click;
using quarnel::testing::Sjis;

namespace {

// Where the first character starts inside the view, as an edit control
// leaves a little room.
constexpr int kTextLeft = 2;

class ReportViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_application = new TApplication;
        s_application->Initialize();
    }
    static void TearDownTestSuite()
    {
        delete s_application;
        s_application = nullptr;
    }
    void SetUp() override
    {
        m_view.setFont(FixedPitchFont());
        m_view.resize(377, 190);
        m_view.SetReport(&m_report);
        QApplication::clipboard()->setText(QStringLiteral("before"));
    }
    void TearDown() override { m_view.SetReport(nullptr); }

    void Fill(std::initializer_list<const char*> utf8Lines)
    {
        for (const char* line : utf8Lines) m_report.AppendLine(Sjis(line));
    }
    // A point a pixel inside the start of character `column` of line `line`
    // (lines counted from the top of the view).
    QPoint PointAt(int line, const QString& text, int column) const
    {
        const QFontMetrics metrics = m_view.fontMetrics();
        return {kTextLeft + metrics.horizontalAdvance(text.left(column)) + 1,
                line * metrics.height() + metrics.height() / 2};
    }
    void Press(QKeySequence keys)
    {
        for (int i = 0; i < keys.count(); ++i) {
            const QKeyCombination key = keys[i];
            QTest::keyClick(&m_view, key.key(), key.keyboardModifiers());
        }
    }
    static QString Clipboard() { return QApplication::clipboard()->text(); }

    static TApplication* s_application;
    quarnel::Report m_report;
    ReportView m_view;
};

TApplication* ReportViewTest::s_application = nullptr;

}  // namespace

TEST_F(ReportViewTest, MouseDragSelectsAndCtrlCCopiesTheSelectedText)
{
    Fill({"0123456789", "ab日本語cd", "xyz"});
    Activate(&m_view);
    QWidget* area = m_view.viewport();
    QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, PointAt(0, QStringLiteral("0123456789"), 3));
    QTest::mouseMove(area, PointAt(1, QStringLiteral("ab日本語cd"), 4));
    QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, PointAt(1, QStringLiteral("ab日本語cd"), 4));
    QTest::keyClick(&m_view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clipboard(), QStringLiteral("3456789\nab日本"));

    // Shift and a click extend the selection from where it began.
    QTest::mouseClick(area, Qt::LeftButton, Qt::ShiftModifier, PointAt(2, QStringLiteral("xyz"), 1));
    QTest::keyClick(&m_view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clipboard(), QStringLiteral("3456789\nab日本語cd\nx"));
}

TEST_F(ReportViewTest, KeysMoveTheCaretAndSelect)
{
    struct Case {
        const char* name;
        QList<QKeySequence> keys;
        QString copied;
    };
    const Case cases[] = {
        {"SelectAll",
         {QKeySequence(QStringLiteral("Ctrl+A"))},
         QStringLiteral("0123456789\nab日本語cd\nxyz")},
        {"ToEndOfFirstLine",
         {QKeySequence(QStringLiteral("Ctrl+Home")), QKeySequence(QStringLiteral("Shift+End"))},
         QStringLiteral("0123456789")},
        {"WideCharacters",
         {QKeySequence(QStringLiteral("Ctrl+Home")), QKeySequence(QStringLiteral("Down")),
          QKeySequence(QStringLiteral("Right")), QKeySequence(QStringLiteral("Right")),
          QKeySequence(QStringLiteral("Shift+Right")), QKeySequence(QStringLiteral("Shift+Right")),
          QKeySequence(QStringLiteral("Shift+Right"))},
         QStringLiteral("日本語")},
        {"UpFromTheEnd",
         {QKeySequence(QStringLiteral("Ctrl+End")), QKeySequence(QStringLiteral("Shift+Up"))},
         QStringLiteral("本語cd\nxyz")},
        {"WholeLinesWithTheirEnds",
         {QKeySequence(QStringLiteral("Ctrl+Home")), QKeySequence(QStringLiteral("Shift+Down")),
          QKeySequence(QStringLiteral("Shift+Down"))},
         QStringLiteral("0123456789\nab日本語cd\n")},
        {"LeftAcrossALineEnd",
         {QKeySequence(QStringLiteral("Ctrl+End")), QKeySequence(QStringLiteral("Home")),
          QKeySequence(QStringLiteral("Shift+Left")), QKeySequence(QStringLiteral("Shift+Left"))},
         QStringLiteral("d\n")},
    };
    Fill({"0123456789", "ab日本語cd", "xyz"});
    Activate(&m_view);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QApplication::clipboard()->setText(QStringLiteral("before"));
        for (const QKeySequence& keys : c.keys) Press(keys);
        QTest::keyClick(&m_view, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(Clipboard(), c.copied);
    }
    // With nothing selected, Ctrl+C leaves the clipboard alone.
    Press(QKeySequence(QStringLiteral("Ctrl+Home")));
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(&m_view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clipboard(), QStringLiteral("before"));
}

TEST_F(ReportViewTest, LongLineStaysOneLineReachedByTheHorizontalScrollBar)
{
    const std::string path = "C:\\" + std::string(300, 'p') + "\\end";
    m_report.AppendLine("short");
    m_report.AppendLine(path);
    Activate(&m_view);
    QScrollBar* horizontal = m_view.horizontalScrollBar();
    EXPECT_GT(horizontal->maximum(), 0);
    Press(QKeySequence(QStringLiteral("Down")));
    Press(QKeySequence(QStringLiteral("End")));
    EXPECT_GT(horizontal->value(), 0);
    Press(QKeySequence(QStringLiteral("Shift+Home")));
    QTest::keyClick(&m_view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clipboard(), QString::fromStdString(path));
    EXPECT_EQ(horizontal->value(), 0);
}

TEST_F(ReportViewTest, EmptyingTheReportResetsTheView)
{
    for (int i = 0; i < 100; ++i) m_report.AppendLine("line");
    Activate(&m_view);
    Press(QKeySequence(QStringLiteral("Ctrl+End")));
    ASSERT_GT(m_view.TopLine(), 0u);
    m_report.Clear();
    EXPECT_EQ(m_view.TopLine(), 0u);
    EXPECT_FALSE(m_view.HasSelection());
    EXPECT_EQ(m_view.verticalScrollBar()->maximum(), 0);
    m_view.grab();  // paints an empty report without trouble
    Press(QKeySequence(QStringLiteral("Ctrl+A")));
    QTest::keyClick(&m_view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clipboard(), QStringLiteral("before"));
}

// A search on a worker thread changes the report there: the view, a widget,
// takes the change in later on its own thread.
TEST_F(ReportViewTest, ChangeOnAnotherThreadIsTakenInOnTheViewsThread)
{
    Activate(&m_view);
    ASSERT_EQ(m_view.verticalScrollBar()->maximum(), 0);
    std::thread([this] {
        for (int i = 0; i < 100; ++i) m_report.AppendLine("line");
    }).join();
    EXPECT_EQ(m_view.verticalScrollBar()->maximum(), 0) << "the widget was changed on the worker thread";
    QTRY_VERIFY(m_view.verticalScrollBar()->maximum() > 0);
    m_view.SelectAll();
    EXPECT_EQ(m_view.Cursor().line, 99u);
}

TEST_F(ReportViewTest, HundredMillionLinesOpenScrollToTheEndAndCopyTheLastLine)
{
    constexpr std::uint64_t kLines = 100'000'000;
    m_report.AppendLine("heading");
    m_report.BeginMatchRun({.layout = quarnel::MatchLayout::OneColumn, .fixedA = 0x41});
    for (std::uint64_t offset = 0; offset + 1 < kLines; ++offset) m_report.AppendMatch(offset, 0x41, 0);
    ASSERT_EQ(m_report.LineCount(), kLines);

    // How fast it opens and scrolls is quarnel-window-bench's to tell.
    Activate(&m_view);
    m_view.grab();
    Press(QKeySequence(QStringLiteral("Ctrl+End")));
    m_view.grab();

    const std::uint64_t visible =
        static_cast<std::uint64_t>(m_view.viewport()->height() / m_view.fontMetrics().height());
    EXPECT_EQ(m_view.TopLine(), kLines - visible);
    EXPECT_EQ(m_view.Cursor().line, kLines - 1);

    Press(QKeySequence(QStringLiteral("Shift+Home")));
    QTest::keyClick(&m_view, Qt::Key_C, Qt::ControlModifier);
    const QString last = Clipboard();
    EXPECT_EQ(last, QString::fromStdString(quarnel::Cp932ToUtf8(m_report.Line(kLines - 1))));
    EXPECT_TRUE(last.contains(QStringLiteral("99999998(0x5f5e0fe)"))) << last.toStdString();

    // The scroll bar reaches every line: its middle shows the middle.
    m_view.verticalScrollBar()->setValue(m_view.verticalScrollBar()->maximum() / 2);
    EXPECT_NEAR(static_cast<double>(m_view.TopLine()), kLines / 2.0, 2.0 * visible);

    // Selecting everything works, but so much text is not copied.
    QSignalSpy refused(&m_view, &ReportView::CopyRefused);
    Press(QKeySequence(QStringLiteral("Ctrl+A")));
    QTest::keyClick(&m_view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(refused.count(), 1);
    EXPECT_EQ(Clipboard(), last);
}

namespace {

// 10^10 lines, each its own index in decimal, made when read; keeps the
// indexes read while it records, which are the lines a paint shows.
class TenBillionLines final : public quarnel::LineSource {
public:
    static constexpr std::uint64_t kLines = 10'000'000'000;

    std::uint64_t LineCount() const override { return kLines; }
    std::string Line(std::uint64_t index) const override
    {
        const std::lock_guard lock(m_mutex);
        if (m_recording) m_read.push_back(index);
        return std::to_string(index);
    }
    std::size_t LongestLine() const override { return 11; }

    void Record()
    {
        const std::lock_guard lock(m_mutex);
        m_read.clear();
        m_recording = true;
    }
    std::vector<std::uint64_t> Recorded()
    {
        const std::lock_guard lock(m_mutex);
        m_recording = false;
        return m_read;
    }

private:
    mutable std::mutex m_mutex;
    mutable bool m_recording = false;
    mutable std::vector<std::uint64_t> m_read;
};

class HugeSourceTest : public ReportViewTest {
protected:
    void SetUp() override
    {
        ReportViewTest::SetUp();
        m_view.SetReport(&m_lines);
        Activate(&m_view);
    }

    // The lines a paint of the view shows, top to bottom.
    std::vector<std::uint64_t> PaintedLines()
    {
        QApplication::processEvents();
        m_lines.Record();
        m_view.viewport()->repaint();
        return m_lines.Recorded();
    }
    // What a paint should show from top line `top`: the rows in sight and
    // the one cut off below them, as far as the lines go.
    std::vector<std::uint64_t> LinesFrom(std::uint64_t top) const
    {
        std::vector<std::uint64_t> lines;
        const int rows = m_view.viewport()->height() / m_view.fontMetrics().height() + 1;
        for (std::uint64_t line = top; line < top + static_cast<std::uint64_t>(rows) && line < kLines; ++line)
            lines.push_back(line);
        return lines;
    }
    std::uint64_t Page() const
    {
        return static_cast<std::uint64_t>(m_view.viewport()->height() / m_view.fontMetrics().height());
    }

    QScrollBar* Bar() const { return m_view.verticalScrollBar(); }
    // Where a part of the vertical scroll bar is now, as its style draws it.
    QRect BarPart(QStyle::SubControl part) const
    {
        QScrollBar* bar = Bar();
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.subControls = QStyle::SC_All;
        option.activeSubControls = QStyle::SC_None;
        option.orientation = bar->orientation();
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = bar->sliderPosition();
        option.sliderValue = bar->value();
        option.singleStep = bar->singleStep();
        option.pageStep = bar->pageStep();
        option.upsideDown = bar->invertedAppearance();
        return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, bar);
    }
    // Drags the slider with the mouse by `dy` pixels, as a user does.
    void DragSlider(int dy)
    {
        const QPoint from = BarPart(QStyle::SC_ScrollBarSlider).center();
        const QPoint to = from + QPoint(0, dy);
        QTest::mousePress(Bar(), Qt::LeftButton, Qt::NoModifier, from);
        QMouseEvent move(QEvent::MouseMove, to, Bar()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(Bar(), &move);
        QTest::mouseRelease(Bar(), Qt::LeftButton, Qt::NoModifier, to);
    }

    static constexpr std::uint64_t kLines = TenBillionLines::kLines;
    TenBillionLines m_lines;
};

}  // namespace

// Past 2^31 lines a position of the scroll bar stands for several lines: its
// arrows and trough still move by a line and a screen, its ends show the
// first and the last line, a drag shows the lines its position stands for,
// and the keys do as ever.
TEST_F(HugeSourceTest, ScrollBarsReachEveryPartOfTenBillionLines)
{
    const std::uint64_t page = Page();
    const std::uint64_t lastTop = kLines - page;
    ASSERT_GT(page, 2u);
    ASSERT_EQ(Bar()->maximum(), std::numeric_limits<int>::max());
    EXPECT_EQ(PaintedLines(), LinesFrom(0)) << "top";

    Click(Bar(), BarPart(QStyle::SC_ScrollBarAddLine).center());
    EXPECT_EQ(m_view.TopLine(), 1u);
    EXPECT_EQ(PaintedLines(), LinesFrom(1)) << "a line down, the arrow";

    Click(Bar(), BarPart(QStyle::SC_ScrollBarAddPage).center());
    EXPECT_EQ(m_view.TopLine(), 1 + page);
    EXPECT_EQ(PaintedLines(), LinesFrom(1 + page)) << "a page down, the trough";

    // A jump: the slider dragged to the middle of its groove.
    const QRect groove = BarPart(QStyle::SC_ScrollBarGroove);
    DragSlider(groove.center().y() - BarPart(QStyle::SC_ScrollBarSlider).center().y());
    const std::uint64_t middle = m_view.TopLine();
    EXPECT_NEAR(static_cast<double>(middle), kLines / 2.0, kLines / 50.0) << "a jump to the middle";
    EXPECT_EQ(PaintedLines(), LinesFrom(middle));
    // The position stands for that line: from it, the bar's own steps are lines again.
    Click(Bar(), BarPart(QStyle::SC_ScrollBarSubPage).center());
    EXPECT_EQ(m_view.TopLine(), middle - page);
    EXPECT_EQ(PaintedLines(), LinesFrom(middle - page)) << "a page up from the middle";
    Click(Bar(), BarPart(QStyle::SC_ScrollBarSubLine).center());
    EXPECT_EQ(m_view.TopLine(), middle - page - 1);
    EXPECT_EQ(PaintedLines(), LinesFrom(middle - page - 1)) << "a line up from there";

    // The slider dragged past the end of its groove: the last screen.
    DragSlider(groove.height());
    EXPECT_EQ(Bar()->value(), Bar()->maximum());
    EXPECT_EQ(m_view.TopLine(), lastTop);
    EXPECT_EQ(PaintedLines(), LinesFrom(lastTop)) << "bottom, by the slider";
    EXPECT_EQ(PaintedLines().back(), kLines - 1);
    Click(Bar(), BarPart(QStyle::SC_ScrollBarSubPage).center());
    EXPECT_EQ(PaintedLines(), LinesFrom(lastTop - page)) << "a page up from the bottom";

    // And back past its start: the first screen.
    DragSlider(-groove.height());
    EXPECT_EQ(Bar()->value(), 0);
    EXPECT_EQ(PaintedLines(), LinesFrom(0)) << "top, by the slider";

    // The keys move the caret, and the view and the bar follow it.
    Press(QKeySequence(QStringLiteral("Ctrl+End")));
    EXPECT_EQ(Bar()->value(), Bar()->maximum());
    EXPECT_EQ(PaintedLines(), LinesFrom(lastTop)) << "Ctrl+End";
    Press(QKeySequence(QStringLiteral("PgUp")));
    EXPECT_EQ(PaintedLines(), LinesFrom(lastTop - 1)) << "Page Up from the last line";
    Press(QKeySequence(QStringLiteral("Ctrl+Home")));
    EXPECT_EQ(Bar()->value(), 0);
    EXPECT_EQ(PaintedLines(), LinesFrom(0)) << "Ctrl+Home";
    Press(QKeySequence(QStringLiteral("PgDown")));
    Press(QKeySequence(QStringLiteral("PgDown")));
    EXPECT_EQ(PaintedLines(), LinesFrom(2 * page - page + 1)) << "Page Down twice";
}
