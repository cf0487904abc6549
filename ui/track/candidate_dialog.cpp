// The candidate dialog: the hex view of every snapshot around the offset and
// the values of every type there.
#include "ui/track/candidate_dialog.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <algorithm>
#include <string>
#include <vector>

#include "core/report/line_format.h"
#include "core/values/track_format.h"
#include "core/values/track_value.h"
#include "ui/track/snapshot_excerpt.h"
#include "ui/widgets/form_anchors.h"
#include "ui/widgets/form_fonts.h"
#include "ui_candidate_dialog.h"

namespace {

// Each hex row holds 16 bytes and starts at a multiple of 16. If `first` is 0x1234, the first row
// starts at 0x1230, and the four bytes before `first` stay blank.
constexpr std::uint64_t kBytesPerRow = 16;
// The fixed height of each type's row in StringGrid1. It is also the minimum section size, so rows
// cannot be shrunk below it.
constexpr int kRowHeight = 16;

// An offset in upper-case hexadecimal, at least `digits` digits.
QString HexOffset(std::uint64_t offset, int digits)
{
    // The field width only sets a minimum and pads with '0', so longer values keep all their
    // digits. `arg` writes lower case, hence `toUpper`. HexOffset(0xab, 2) gives "AB";
    // HexOffset(0x1234, 8) gives "00001234".
    return QStringLiteral("%1").arg(offset, digits, 16, QLatin1Char('0')).toUpper();
}

// The digits every row's offset is shown with: 8, or more for a large offset.
int OffsetDigits(std::uint64_t last)
{
    // Adds a digit while `last` has bits above the current width. For 0x1_0000_0000 the loop stops
    // at 9. The cap of 16 covers every 64-bit value and keeps the shift at 60 or less.
    int digits = 8;
    while (digits < 16 && (last >> (4 * digits)) != 0) ++digits;
    return digits;
}

// Writes one snapshot's rows of 16 bytes: the row's offset, the bytes in
// hexadecimal, and as characters (a dot for anything but printable ASCII).
// Bytes outside the excerpt are blank; those from `markBegin` to `markEnd`
// have the marked background.
void WriteHexRows(QTextCursor& cursor, const SnapshotExcerpt& excerpt, std::uint64_t first, std::uint64_t end,
                  std::uint64_t markBegin, std::uint64_t markEnd, int digits)
{
    QTextCharFormat plain;
    QTextCharFormat marked;
    marked.setBackground(CandidateDialog::kMarkColour);
    // One past the last byte actually read.
    const std::uint64_t have = excerpt.begin + excerpt.bytes.size();
    // Gives -1 for a position outside the bytes read or outside [first, end), so those cells are
    // written as blanks and the columns stay aligned.
    const auto byteAt = [&](std::uint64_t at) -> int {
        return at >= excerpt.begin && at < have && at >= first && at < end
                   ? excerpt.bytes[static_cast<std::size_t>(at - excerpt.begin)]
                   : -1;
    };
    // No row is written past the last byte read, so a file that ends early stops there and has no
    // blank rows.
    const std::uint64_t lastShown = std::min(end, have);
    for (std::uint64_t row = first - first % kBytesPerRow; row < lastShown; row += kBytesPerRow) {
        cursor.insertText(HexOffset(row, digits) + QStringLiteral(" "), plain);
        for (std::uint64_t at = row; at < row + kBytesPerRow; ++at) {
            const int byte = byteAt(at);
            // Only bytes that were actually read are marked; a value cut off by the file's end
            // marks just the part that exists.
            const bool mark = at >= markBegin && at < markEnd && byte >= 0;
            // The space before each marked byte is marked too, except before the first one. With
            // markBegin 0x40 and markEnd 0x44, the background runs unbroken from "xx" at 0x40
            // through 0x43 with no leading gap.
            cursor.insertText(QStringLiteral(" "), mark && at != markBegin ? marked : plain);
            cursor.insertText(
                byte < 0 ? QStringLiteral("  ") : HexOffset(static_cast<std::uint64_t>(byte), 2),
                mark ? marked : plain);
        }
        // Two spaces separate the hex digits from the character column.
        cursor.insertText(QStringLiteral("  "), plain);
        for (std::uint64_t at = row; at < row + kBytesPerRow; ++at) {
            const int byte = byteAt(at);
            // 0x20 to 0x7e is shown as itself, any other byte as '.', and a byte not read as a
            // space.
            const QChar shown = byte < 0                      ? QLatin1Char(' ')
                                : byte >= 0x20 && byte < 0x7f ? QLatin1Char(static_cast<char>(byte))
                                                              : QLatin1Char('.');
            cursor.insertText(QString(shown), byte >= 0 && at >= markBegin && at < markEnd ? marked : plain);
        }
        cursor.insertText(QStringLiteral("\n"), plain);
    }
}

QString ByteOrderText(quarnel::ByteOrder order)
{
    // Any order other than Big is labelled little-endian.
    return order == quarnel::ByteOrder::Big ? QStringLiteral("ﾋﾞｯｸﾞｴﾝﾃﾞｨｱﾝ") : QStringLiteral("ﾘﾄﾙｴﾝﾃﾞｨｱﾝ");
}

}  // namespace

const QColor CandidateDialog::kMarkColour(0xff, 0xd8, 0x60);

CandidateDialog::CandidateDialog(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CandidateDialog>())
{
    // `setupUi` creates the controls; the public fields below are aliases of the ones `m_ui`
    // holds.
    m_ui->setupUi(this);
    Label1 = m_ui->Label1;
    Memo1 = m_ui->Memo1;
    Label2 = m_ui->Label2;
    StringGrid1 = m_ui->StringGrid1;
    Button1 = m_ui->Button1;
    setFont(FormFont());
    // The hex rows and the values need a fixed-pitch font to line up in columns; the grid's
    // headers go back to the form's font.
    Memo1->setFont(FixedPitchFont());
    StringGrid1->setFont(FixedPitchFont());
    StringGrid1->horizontalHeader()->setFont(FormFont());
    StringGrid1->verticalHeader()->setFont(FormFont());
    // Every type's row in sight at once.
    StringGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGrid1->verticalHeader()->setMinimumSectionSize(kRowHeight);
    StringGrid1->verticalHeader()->setDefaultSectionSize(kRowHeight);
    // With CustomizeWindowHint, only the hints listed are used, so the title bar gets the system
    // menu and close button and nothing else.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);

    // The anchors object is parented to the dialog. Memo1 is the only control anchored on all four
    // sides, so it takes up any change in the dialog's height.
    auto* anchors = new FormAnchors(this);
    using A = FormAnchors;
    anchors->Anchor(Label1, A::Left | A::Top | A::Right);
    anchors->Anchor(Memo1, A::Left | A::Top | A::Right | A::Bottom);
    anchors->Anchor(Label2, A::Left | A::Right | A::Bottom);
    anchors->Anchor(StringGrid1, A::Left | A::Right | A::Bottom);
    anchors->Anchor(Button1, A::Right | A::Bottom);
    BindEvents();
}

CandidateDialog::~CandidateDialog() = default;

void CandidateDialog::BindEvents()
{
    connect(Button1, &QPushButton::clicked, this, &CandidateDialog::Button1Click);
}

void CandidateDialog::Button1Click()
{
    // Closes the dialog with the Accepted result.
    accept();
}

void CandidateDialog::Fill(const quarnel::TrackRequest& request, const QStringList& names,
                           std::uint64_t offset)
{
    const quarnel::TrackQuery& query = request.query;
    const bool text = query.subject == quarnel::TrackSubject::Text;
    // A text's bytes are its length; below them, the values read little-endian.
    const std::uint64_t size = text ? quarnel::TextLength(query) : quarnel::ValueSize(query.type);
    std::string offsetText;
    // The offset is formatted as the report's column is, then trimmed of its padding for the
    // label.
    quarnel::AppendNumberColumn(offsetText, offset);
    Label1->setText(text ? QStringLiteral("ｵﾌｾｯﾄ %1   ﾃｷｽﾄ %2")
                               .arg(QString::fromLatin1(offsetText).trimmed(),
                                    QString::fromLatin1(quarnel::TextEncodingName(query.encoding)).toUpper())
                         : QStringLiteral("ｵﾌｾｯﾄ %1   %2 %3")
                               .arg(QString::fromLatin1(offsetText).trimmed(),
                                    QString::fromLatin1(quarnel::ValueTypeName(query.type)),
                                    ByteOrderText(query.order)));

    // From kContextBytes before the value (or the file's start) to
    // kContextBytes after it.
    const std::uint64_t first = offset >= kContextBytes ? offset - kContextBytes : 0;
    // With offset 0x100 and a 4-byte value, the window is 0xE0 to 0x124. With offset 0x10, `first`
    // is clamped to 0 and `end` is 0x34.
    const std::uint64_t end = offset + size + kContextBytes;
    // Widths come from the last offset any snapshot could show, so every snapshot's rows use the
    // same number of digits.
    const int digits = OffsetDigits(end - 1);

    Memo1->clear();
    QTextCursor cursor(Memo1->document());
    std::vector<SnapshotExcerpt> excerpts;
    for (std::size_t i = 0; i < request.paths.size(); ++i) {
        // When `names` is shorter than the request's paths, the path itself is shown.
        const QString name = i < static_cast<std::size_t>(names.size())
                                 ? names[static_cast<qsizetype>(i)]
                                 : QString::fromStdString(request.paths[i]);
        // Asks for the whole window from `first`. The excerpt's status and size tell how much
        // actually arrived.
        SnapshotExcerpt excerpt =
            ReadSnapshotExcerpt(request.paths[i], first, static_cast<std::size_t>(end - first));
        if (i > 0) cursor.insertText(QStringLiteral("\n"), QTextCharFormat());
        // Snapshots are numbered from 1, matching the grid's column headers below.
        cursor.insertText(QStringLiteral("ﾌｧｲﾙ%1  %2\n").arg(i + 1).arg(name), QTextCharFormat());
        // NotOpened writes only the message. ReadFailed shows the rows read before the failure.
        // Read adds a note only when the data stopped before `end`.
        switch (excerpt.status) {
        case ExcerptStatus::NotOpened:
            cursor.insertText(QStringLiteral("ﾌｧｲﾙが開けません。\n"), QTextCharFormat());
            break;
        case ExcerptStatus::ReadFailed:
            WriteHexRows(cursor, excerpt, first, end, offset, offset + size, digits);
            cursor.insertText(QStringLiteral("ここから先が読み込めません。\n"), QTextCharFormat());
            break;
        case ExcerptStatus::Read:
            WriteHexRows(cursor, excerpt, first, end, offset, offset + size, digits);
            if (excerpt.begin + excerpt.bytes.size() < end)
                cursor.insertText(QStringLiteral("ﾌｧｲﾙはここで終わっています。\n"), QTextCharFormat());
            break;
        }
        // Kept even when the file was not opened, so column i of the grid stays snapshot i+1.
        excerpts.push_back(std::move(excerpt));
    }
    // Leaves the view at the first snapshot rather than at the end of the inserted text.
    Memo1->moveCursor(QTextCursor::Start);

    // The value at the offset as each type, where the bytes read hold it whole.
    StringGrid1->clear();
    StringGrid1->setRowCount(static_cast<int>(std::size(quarnel::kValueTypes)));
    StringGrid1->setColumnCount(static_cast<int>(excerpts.size()));
    for (std::size_t i = 0; i < excerpts.size(); ++i) {
        StringGrid1->setHorizontalHeaderItem(static_cast<int>(i),
                                             new QTableWidgetItem(QStringLiteral("ﾌｧｲﾙ%1").arg(i + 1)));
    }
    int row = 0;
    for (const quarnel::ValueType type : quarnel::kValueTypes) {
        auto* header = new QTableWidgetItem(QString::fromLatin1(quarnel::ValueTypeName(type)));
        // The searched type's header is bold; a text search has no such type.
        if (!text && type == query.type) {
            QFont bold = FormFont();
            bold.setBold(true);
            header->setFont(bold);
        }
        StringGrid1->setVerticalHeaderItem(row, header);
        for (std::size_t i = 0; i < excerpts.size(); ++i) {
            const SnapshotExcerpt& excerpt = excerpts[i];
            // If the excerpt began after the offset, this unsigned subtraction wraps to a huge
            // value, and `whole` below is false.
            const std::uint64_t at = offset - excerpt.begin;
            // The first test keeps the second from underflowing. With 40 bytes read and `at` 32,
            // an 8-byte type fits exactly; with 36 bytes it shows "-".
            const bool whole =
                excerpt.bytes.size() >= at && excerpt.bytes.size() - at >= quarnel::ValueSize(type);
            const QString text =
                whole ? QString::fromStdString(quarnel::ValueText(
                            type, quarnel::ReadValueBits(excerpt.bytes.data() + at, type, query.order)))
                      : QStringLiteral("-");
            auto* item = new QTableWidgetItem(text);
            // Values are right-aligned, as numbers are in the candidate table.
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            StringGrid1->setItem(row, static_cast<int>(i), item);
        }
        ++row;
    }
    // Columns are sized once all the values are in place.
    StringGrid1->resizeColumnsToContents();
}
