// The tracking window's reasons for refusing a condition or a search, in
// Japanese, and the user's text made safe to show inside them.
#include "ui/track/track_reasons.h"

#include <string>

#include "core/values/track_format.h"

namespace {

using quarnel::ConditionFault;

// Characters that would break a message's line or turn its text around.
bool Hidden(char32_t c)
{
    // These are C0 controls, DEL and the C1 range, the Arabic letter mark, the left-to-right and
    // right-to-left marks, the line and paragraph separators with the embedding and override marks
    // (0x2028–0x202e), and the isolates (0x2066–0x2069). ShownText turns each into '?'.
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x061c || c == 0x200e || c == 0x200f ||
           (c >= 0x2028 && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

// All four forms count as the same delimiter in CleanCondition, which writes a plain '"' where the
// first and last of them stood.
bool IsQuote(QChar c)
{
    // An input method may type its own double quotes: full width, or curly.
    return c == QLatin1Char('"') || c == QChar(0xff02) || c == QChar(0x201c) || c == QChar(0x201d);
}

QString TypeName(quarnel::ValueType type)
{
    // The core's type names are Latin-1, and they are shown just as they come.
    return QString::fromLatin1(quarnel::ValueTypeName(type));
}

QString EncodingCaption(quarnel::TextEncoding encoding)
{
    // Encoding names are shown in upper case in every message that names the encoding.
    return QString::fromLatin1(quarnel::TextEncodingName(encoding)).toUpper();
}

// The user's detail as the message quotes it.
QString Detail(const quarnel::ConditionParse& parse)
{
    // The detail goes through ShownText, so it is cut to length and its hidden characters are
    // replaced, just like the whole typed text.
    return ShownText(QString::fromStdString(parse.detail));
}

QString Expected(const ConditionTarget& target)
{
    // Text searches allow fewer forms than numbers, so the list offered after an empty or
    // unreadable condition follows the subject.
    return target.subject == quarnel::TrackSubject::Text
               ? QStringLiteral("*、=\"ﾃｷｽﾄ\"、==、!= のどれかを入力してください。")
               : QStringLiteral("*、=V、V..W、==、!=、>、<、+K、-K のどれかを入力してください。");
}

}  // namespace

QString ShownText(const QString& text)
{
    QString shown;
    int characters = 0;
    // toUcs4 makes a surrogate pair one character, so the limit counts characters the user sees
    // rather than UTF-16 units.
    for (const char32_t c : text.toUcs4()) {
        // The check comes at the start of the next character, so a text of exactly kShownChars
        // characters is shown whole with no ellipsis; one of kShownChars + 1 shows kShownChars and
        // then "…".
        if (characters == kShownChars) {
            shown += QChar(0x2026);
            break;
        }
        shown += Hidden(c) ? QString(QLatin1Char('?')) : QString::fromUcs4(&c, 1);
        ++characters;
    }
    return shown;
}

QString CleanCondition(const QString& typed)
{
    // Only the first and last quotes matter; any quote between them stays as typed, inside the
    // text.
    qsizetype open = -1, close = -1;
    for (qsizetype i = 0; i < typed.size(); ++i) {
        if (!IsQuote(typed[i])) continue;
        if (open < 0) open = i;
        close = i;
    }
    // Without quotes the whole text is NFKC-normalised and trimmed, so full-width "＞１０" becomes
    // ">10".
    if (open < 0) return typed.normalized(QString::NormalizationForm_KC).trimmed();
    QString clean = typed.left(open).normalized(QString::NormalizationForm_KC);
    while (!clean.isEmpty() && clean.front().isSpace()) clean.remove(0, 1);
    clean += QLatin1Char('"');
    // With a single quote, everything after it is kept untouched, neither normalised nor trimmed,
    // and no closing quote is added.
    if (close == open) return clean + typed.mid(open + 1);
    // The quoted text is never normalised, so "＝\"ＡＢ\"" becomes "=\"ＡＢ\"", keeping the full-width
    // letters being searched for.
    clean += typed.mid(open + 1, close - open - 1);
    clean += QLatin1Char('"');
    return clean + typed.mid(close + 1).normalized(QString::NormalizationForm_KC).trimmed();
}

TargetParse ParseFor(const QString& text, const ConditionTarget& target, int row)
{
    // The text is parsed in its cleaned form, so it is judged exactly as TakeEdit would store it.
    const std::string bytes = CleanCondition(text).toStdString();
    // Row 0 is the first snapshot; the parsers use the index to refuse comparisons that have no
    // earlier file.
    const auto snapshot = static_cast<std::size_t>(row);
    switch (target.subject) {
    case quarnel::TrackSubject::OneType:
        return {quarnel::ParseSnapshotCondition(bytes, target.type, snapshot), target.type};
    case quarnel::TrackSubject::Text:
        // The text parse keeps target.type as its type, and FaultReason uses it only for the
        // float/integer wording.
        return {quarnel::ParseTextCondition(bytes, target.encoding, snapshot), target.type};
    case quarnel::TrackSubject::EveryType: break;
    }
    // Every type: read when some type reads it; else the reason of a type
    // that cannot hold the number says more than "not a number".
    std::optional<TargetParse> told;
    // The first type in kValueTypes that reads the text wins, so that order decides which type an
    // every-type search reports.
    for (const quarnel::ValueType type : quarnel::kValueTypes) {
        TargetParse read{quarnel::ParseSnapshotCondition(bytes, type, snapshot), type};
        if (read.parse.Ok()) return read;
        const bool tooLarge = read.parse.fault == ConditionFault::OutOfRange ||
                              read.parse.fault == ConditionFault::AmountOutOfRange;
        // The first failure is kept and replaced at most once: if it is NotANumber and a later
        // type reports a range fault, that fault is told instead, naming that type; after the swap
        // the kept fault is no longer NotANumber, so later types cannot replace it.
        if (!told || (tooLarge && told->parse.fault == ConditionFault::NotANumber)) told = std::move(read);
    }
    // `told` was set on the first pass of the loop, so it holds a value whenever kValueTypes has
    // at least one type.
    return *told;
}

QString FaultReason(const TargetParse& read, const ConditionTarget& target, int row)
{
    const quarnel::ConditionParse& parse = read.parse;
    const quarnel::ValueType type = read.type;
    // Float types get their own wording: no hexadecimal, and a change need only be above 0 rather
    // than at least 1.
    const bool isFloat = quarnel::IsFloatType(type);
    switch (parse.fault) {
    case ConditionFault::None: return {};
    case ConditionFault::Empty: return QStringLiteral("条件が空です。") + Expected(target);
    case ConditionFault::Unknown: return QStringLiteral("条件として読めません。") + Expected(target);
    case ConditionFault::NotANumber:
        return isFloat ? QStringLiteral("「%1」は10進数の数ではありません。").arg(Detail(parse))
                       : QStringLiteral("「%1」は10進数か、0xに続く16進数の数ではありません。")
                             .arg(Detail(parse));
    case ConditionFault::Hexadecimal:
        return QStringLiteral("%1は10進数の数だけを取ります。0xの16進数は使えません。").arg(TypeName(type));
    case ConditionFault::OutOfRange:
        return isFloat ? QStringLiteral("「%1」は%2で表せる範囲を超えています。")
                             .arg(Detail(parse), TypeName(type))
                       : QStringLiteral("「%1」は%2の範囲(%3)を超えています。")
                             .arg(Detail(parse), TypeName(type),
                                  QString::fromStdString(quarnel::TypeRangeText(type, "〜")));
    case ConditionFault::StartAboveEnd: return QStringLiteral("範囲の始めが終わりより大きくなっています。");
    case ConditionFault::AmountZero:
        return isFloat ? QStringLiteral("増減の量は0より大きくしてください。")
                       : QStringLiteral("増減の量は1以上にしてください。");
    case ConditionFault::AmountOutOfRange:
        return isFloat
                   ? QStringLiteral("増減の量「%1」は%2で表せる範囲を超えています。")
                         .arg(Detail(parse), TypeName(type))
                   : QStringLiteral("増減の量「%1」は%2の範囲(1〜%3)を超えています。")
                         .arg(Detail(parse), TypeName(type), QString::number(quarnel::LargestChange(type)));
    case ConditionFault::RelativeFirst:
        return QStringLiteral(
            "最初のﾌｧｲﾙには比べる前のﾌｧｲﾙがないため、==、!=、>、<、+K、-K は"
            "2番目からのﾌｧｲﾙにだけ使えます。");
    case ConditionFault::BadReference:
        return QStringLiteral("@のあとには、比べる前のﾌｧｲﾙの番号(最初のﾌｧｲﾙは1)を書いてください。");
    case ConditionFault::LaterReference:
        // `row` counts from 0, so the earlier files are 1 to row; for example the third file (row
        // 2) may compare only with files 1 and 2.
        return row == 0 ? QStringLiteral(
                              "「@%1」はこのﾌｧｲﾙか後のﾌｧｲﾙを指しています。"
                              "最初のﾌｧｲﾙには比べる前のﾌｧｲﾙがありません。")
                              .arg(Detail(parse))
                        : QStringLiteral(
                              "「@%1」はこのﾌｧｲﾙか後のﾌｧｲﾙを指しています。"
                              "比べられるのは前のﾌｧｲﾙ(1〜%2)だけです。")
                              .arg(Detail(parse), QString::number(row));
    case ConditionFault::ReferenceNotRelative:
        return QStringLiteral("@kで別のﾌｧｲﾙと比べられるのは ==、!=、>、<、+K、-K だけです。");
    case ConditionFault::TextNotQuoted:
        return QStringLiteral("ﾃｷｽﾄは =\"ﾃｷｽﾄ\" のように \" で囲んでください。");
    case ConditionFault::TextEmpty: return QStringLiteral("\" と \" の間にﾃｷｽﾄがありません。");
    case ConditionFault::TextNotStored:
        return QStringLiteral("「%1」には%2で表せない文字があります。")
            .arg(Detail(parse), EncodingCaption(target.encoding));
    case ConditionFault::TextTooLong:
        return QStringLiteral("ﾃｷｽﾄが長すぎます。%1で%2ﾊﾞｲﾄまでです。")
            .arg(EncodingCaption(target.encoding))
            .arg(quarnel::kMaxTextBytes);
    case ConditionFault::NotForText: return QStringLiteral("ﾃｷｽﾄの条件は *、=\"ﾃｷｽﾄ\"、==、!= だけです。");
    }
    // Reached only for a fault outside the listed cases; it gives no reason.
    return {};
}

QString ConditionMessage(const QString& typed, const TargetParse& read, const ConditionTarget& target,
                         int row)
{
    // The text reads but cannot stand in the first file, so it is told as "cannot be used" rather
    // than as "not correct".
    if (read.parse.fault == ConditionFault::RelativeFirst) {
        return QStringLiteral("ﾌｧｲﾙ%1の条件「%2」は使えません。\n")
                   .arg(QString::number(row + 1), ShownText(typed)) +
               FaultReason(read, target, row);
    }
    return QStringLiteral("ﾌｧｲﾙ%1の条件「%2」が正しくありません。\n")
               .arg(QString::number(row + 1), ShownText(typed)) +
           FaultReason(read, target, row);
}

QString QueryMessage(const quarnel::ConditionsRead& read, const QStringList& typed,
                     const ConditionTarget& target)
{
    switch (read.queryFault) {
    case quarnel::QueryFault::None:
    case quarnel::QueryFault::Condition: break;
    case quarnel::QueryFault::NoTypeHoldsAll:
        return QStringLiteral(
            "条件に書かれた数をすべて表せる型がありません。\n"
            "整数の型は小数を、f32とf64は0xの数を表せません。");
    case quarnel::QueryFault::NoText:
        return QStringLiteral(
            "ﾃｷｽﾄの検索には =\"ﾃｷｽﾄ\" の条件が1つは要ります。\n"
            "探すﾃｷｽﾄの長さが、それで決まります。");
    case quarnel::QueryFault::TextLengthsDiffer: {
        QStringList lengths;
        // Each snapshot index the core reports is listed with its text's byte length, so the user
        // can see which ones differ.
        for (const std::size_t j : read.snapshots) {
            const int row = static_cast<int>(j);
            // An index past the typed list gives an empty text rather than reading out of range.
            const QString text = row < typed.size() ? typed[row] : QString();
            // The text is parsed again only to measure its bytes in the target encoding.
            const quarnel::ConditionParse parse =
                quarnel::ParseTextCondition(CleanCondition(text).toStdString(), target.encoding, j);
            // One arg() for all: a %n in the user's text is not a place to fill.
            lengths << QStringLiteral("ﾌｧｲﾙ%1「%2」%3ﾊﾞｲﾄ")
                           .arg(QString::number(row + 1), ShownText(text),
                                QString::number(parse.condition.text.size()));
        }
        return QStringLiteral("=\"ﾃｷｽﾄ\" のﾃｷｽﾄの長さ(%1でのﾊﾞｲﾄ数)が揃っていません。\n")
                   .arg(EncodingCaption(target.encoding)) +
               lengths.join(QStringLiteral("、"));
    }
    }
    return {};
}

QString VariantName(const quarnel::ValueVariant& variant)
{
    // The type name and the order name are joined with one space.
    return TypeName(variant.type) + QLatin1Char(' ') + QString::fromLatin1(quarnel::OrderName(variant));
}
