// Column widths and the count of the tracking window's candidate table.
#include "ui/track/candidate_table.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QLocale>
#include <QTableView>
#include <algorithm>
#include <cstdint>

#include "core/values/track_format.h"
#include "ui/track/candidate_model.h"
#include "ui/track/track_reasons.h"

namespace {

// Room beside a cell's text.
constexpr int kCellPadding = 12;

// The most characters a value of `type` takes in the table.
int ValueChars(quarnel::ValueType type)
{
    if (quarnel::IsFloatType(type)) return static_cast<int>(quarnel::ValueColumnWidth(type));
    const unsigned bits = static_cast<unsigned>(quarnel::ValueSize(type)) * 8;
    const std::uint64_t all = bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
    // The lowest value of a signed type is its longest; of an unsigned one, the highest.
    const std::uint64_t longest = quarnel::IsSignedType(type) ? std::uint64_t{1} << (bits - 1) : all;
    return static_cast<int>(quarnel::ValueText(type, longest).size());
}

}  // namespace

void SizeCandidateColumns(QTableView& table, const CandidateModel& model)
{
    const QFontMetrics text(table.font());
    const QFontMetrics header(table.horizontalHeader()->font());
    const int rows = model.rowCount();
    const QString widestOffset =
        rows > 0 ? model.index(rows - 1, 0).data().toString() : QStringLiteral("00000(0x0000)");
    const auto fit = [&](int column, int textWidth) {
        const int headerWidth = header.horizontalAdvance(model.headerData(column, Qt::Horizontal).toString());
        table.horizontalHeader()->resizeSection(column, std::max(textWidth, headerWidth) + kCellPadding);
    };
    fit(0, text.horizontalAdvance(widestOffset));
    const std::optional<quarnel::ValueRun>& run = model.Run();
    if (!run) return;
    int chars = 0;
    if (run->textBytes > 0) {
        // A text shows at most a character per byte, a wide one per two.
        chars = static_cast<int>(run->textBytes);
    } else if (!run->variants.empty()) {
        fit(1, text.horizontalAdvance(QStringLiteral("u32 le")));
        for (const quarnel::ValueVariant& variant : run->variants)
            chars = std::max(chars, ValueChars(variant.type));
    } else {
        chars = ValueChars(run->type);
    }
    const int valueWidth = text.horizontalAdvance(QString(chars, QLatin1Char('0')));
    for (int column = model.FirstValueColumn(); column < model.columnCount(); ++column)
        fit(column, valueWidth);
}

QString CandidateCountText(const CandidateModel& model, const quarnel::SearchResult& result)
{
    if (result.status == quarnel::SearchStatus::NotOpened) return {};
    const std::uint64_t count = model.CandidateCount();
    // Digits grouped by thousands, whatever the system's locale.
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    QString text =
        QStringLiteral("候補 %1件").arg(japanese.toString(static_cast<qulonglong>(model.AllCandidates())));
    if (const std::optional<std::size_t> variant = model.VariantFilter()) {
        text += QStringLiteral("のうち %1 %2件")
                    .arg(VariantName(model.Run()->variants[*variant]),
                         japanese.toString(static_cast<qulonglong>(count)));
    }
    if (!result.Finished()) text += QStringLiteral("（検索は途中で終わりました）");
    if (count > static_cast<std::uint64_t>(model.rowCount()))
        text += QStringLiteral("（表には先頭の%1件）").arg(japanese.toString(model.rowCount()));
    return text;
}
