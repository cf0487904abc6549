// The report's fixed lines.
#include "core/report/report_lines.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string_view>

#include "core/base/cp932.h"
#include "core/base/texts.h"
#include "core/values/track_format.h"

namespace quarnel {
namespace {

std::string Concat(std::initializer_list<std::string_view> parts)
{
    std::string text;
    for (std::string_view part : parts) text += part;
    return text;
}

}  // namespace

std::string PathLine(const std::string& path)
{
    std::string line = Utf8ToCp932(path);
    // A line feed or carriage return in a name would break the report's line
    // in two, and no control character belongs in a line. A CP932 trail byte
    // is never one of them, so the bytes can be replaced one by one.
    for (char& c : line) {
        if (static_cast<unsigned char>(c) < 0x20 || c == '\x7f') c = '?';
    }
    return line;
}

std::string TimestampLine(const std::tm& local)
{
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const int day = local.tm_wday >= 0 && local.tm_wday < 7 ? local.tm_wday : 0;
    const int month = local.tm_mon >= 0 && local.tm_mon < 12 ? local.tm_mon : 0;
    char text[64];
    const int size =
        std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %4d", kDays[day], kMonths[month],
                      local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, local.tm_year + 1900);
    return std::string(text,
                       static_cast<std::size_t>(std::clamp(size, 0, static_cast<int>(sizeof text) - 1)));
}

std::string ColumnHeader(int columns)
{
    std::string header(texts::kHeaderOneColumn);
    if (columns > 1) header += texts::kHeaderSecondColumn;
    return header;
}

namespace {

// "   オフセット|", the start of every tracking search's column header.
std::string OffsetCaption()
{
    return std::string(texts::kHeaderOneColumn.substr(0, texts::kHeaderOneColumn.find('|') + 1));
}

// "ファイル1", "ファイル2"..., each padded to `width` on the left (`right`) or right.
void AppendCaptions(std::string& header, std::size_t width, std::size_t snapshots, bool right)
{
    for (std::size_t i = 0; i < snapshots; ++i) {
        const std::string caption = Concat({texts::kFile, std::to_string(i + 1)});
        if (i > 0) header += ' ';
        const std::size_t padding = width > caption.size() ? width - caption.size() : 0;
        if (right) header.append(padding, ' ');
        header += caption;
        if (!right && i + 1 < snapshots) header.append(padding, ' ');
    }
}

}  // namespace

std::string TrackColumnHeader(ValueType type, std::size_t snapshots)
{
    std::string header = OffsetCaption();
    AppendCaptions(header, ValueColumnWidth(type), snapshots, true);
    return header;
}

std::string VariantColumnHeader(std::size_t valueWidth, std::size_t snapshots)
{
    std::string header = OffsetCaption();
    header += texts::kType;
    header.append(kVariantFieldWidth - 2, ' ');  // 型 is two columns wide
    header += '|';
    AppendCaptions(header, valueWidth, snapshots, true);
    return header;
}

std::string TextColumnHeader(std::size_t columnWidth, std::size_t snapshots)
{
    std::string header = OffsetCaption();
    AppendCaptions(header, columnWidth, snapshots, false);
    return header;
}

}  // namespace quarnel
