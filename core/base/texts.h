// The fixed texts of reports and messages, as CP932 bytes. Each is written
// out byte for byte so that no conversion stands between the source and the
// saved file; the comment gives the text.
#pragma once

#include <string_view>

namespace quarnel::texts {

// ﾌｧｲﾙＡが開けません。 / ﾌｧｲﾙＢが開けません。
inline constexpr std::string_view kCannotOpenA =
    "\xcc\xa7\xb2\xd9\x82\x60\x82\xaa\x8a\x4a\x82\xaf\x82\xdc\x82\xb9\x82\xf1\x81\x42";
inline constexpr std::string_view kCannotOpenB =
    "\xcc\xa7\xb2\xd9\x82\x61\x82\xaa\x8a\x4a\x82\xaf\x82\xdc\x82\xb9\x82\xf1\x81\x42";
// ﾌｧｲﾙＡが読み込めません。 / ﾌｧｲﾙＢが読み込めません。
inline constexpr std::string_view kCannotReadA =
    "\xcc\xa7\xb2\xd9\x82\x60\x82\xaa\x93\xc7\x82\xdd\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1\x81\x42";
inline constexpr std::string_view kCannotReadB =
    "\xcc\xa7\xb2\xd9\x82\x61\x82\xaa\x93\xc7\x82\xdd\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1\x81\x42";
// ﾌｧｲﾙ, and the tails が開けません。 and が読み込めません。, for messages that
// name a numbered file ("ﾌｧｲﾙ3が開けません。").
inline constexpr std::string_view kHalfWidthFile = "\xcc\xa7\xb2\xd9";
inline constexpr std::string_view kCannotOpenTail =
    "\x82\xaa\x8a\x4a\x82\xaf\x82\xdc\x82\xb9\x82\xf1\x81\x42";
inline constexpr std::string_view kCannotReadTail =
    "\x82\xaa\x93\xc7\x82\xdd\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1\x81\x42";
// ﾌｧｲﾙが保存できません。
inline constexpr std::string_view kCannotSave =
    "\xcc\xa7\xb2\xd9\x82\xaa\x95\xdb\x91\xb6\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\x81\x42";

// 結果が多すぎるため、検索を中断しました。 (the report can hold no more lines)
inline constexpr std::string_view kReportFull =
    "\x8c\x8b\x89\xca\x82\xaa\x91\xbd\x82\xb7\x82\xac\x82\xe9\x82\xbd\x82\xdf\x81\x41\x8c\x9f\x8d\xf5"
    "\x82\xf0\x92\x86\x92\x66\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81\x42";

// メモリが足りないため、検索を中断しました。 (no memory for the search's own buffers)
inline constexpr std::string_view kOutOfMemory =
    "\x83\x81\x83\x82\x83\x8a\x82\xaa\x91\xab\x82\xe8\x82\xc8\x82\xa2\x82\xbd\x82\xdf\x81\x41\x8c\x9f"
    "\x8d\xf5\x82\xf0\x92\x86\x92\x66\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81\x42";

// ---------------開始--------------- / ---------------終了---------------
inline constexpr std::string_view kStartMarker = "---------------\x8a\x4a\x8e\x6e---------------";
inline constexpr std::string_view kEndMarker = "---------------\x8f\x49\x97\xb9---------------";
// "   オフセット|   ファイルＡ  " and the second column's "  ファイルＢ"
inline constexpr std::string_view kHeaderOneColumn =
    "   \x83\x49\x83\x74\x83\x5a\x83\x62\x83\x67|   \x83\x74\x83\x40\x83\x43\x83\x8b\x82\x60  ";
inline constexpr std::string_view kHeaderSecondColumn = "  \x83\x74\x83\x40\x83\x43\x83\x8b\x82\x61";

// The sentences' pieces.
inline constexpr std::string_view kKara = "\x82\xa9\x82\xe7";           // から
inline constexpr std::string_view kGa = "\x82\xaa";                     // が
inline constexpr std::string_view kKatsu = "\x82\xa9\x82\xc2\x81\x41";  // かつ、
inline constexpr std::string_view kNi = "\x82\xc9\x81\x41";             // に、
// のオフセットを検索します。
inline constexpr std::string_view kSearchOffsets =
    "\x82\xcc\x83\x49\x83\x74\x83\x5a\x83\x62\x83\x67\x82\xf0\x8c\x9f\x8d\xf5\x82\xb5\x82\xdc\x82\xb7\x81"
    "\x42";
// が、一致するオフセットを検索します。
inline constexpr std::string_view kSearchMatching =
    "\x82\xaa\x81\x41\x88\xea\x92\x76\x82\xb7\x82\xe9\x83\x49\x83\x74\x83\x5a\x83\x62\x83\x67\x82\xf0"
    "\x8c\x9f\x8d\xf5\x82\xb5\x82\xdc\x82\xb7\x81\x42";
// 変化しているオフセットを検索します。
inline constexpr std::string_view kSearchChanged =
    "\x95\xcf\x89\xbb\x82\xb5\x82\xc4\x82\xa2\x82\xe9\x83\x49\x83\x74\x83\x5a\x83\x62\x83\x67\x82\xf0"
    "\x8c\x9f\x8d\xf5\x82\xb5\x82\xdc\x82\xb7\x81\x42";
// が、一致しないオフセットを検索します。
inline constexpr std::string_view kSearchDiffering =
    "\x82\xaa\x81\x41\x88\xea\x92\x76\x82\xb5\x82\xc8\x82\xa2\x83\x49\x83\x74\x83\x5a\x83\x62\x83\x67"
    "\x82\xf0\x8c\x9f\x8d\xf5\x82\xb5\x82\xdc\x82\xb7\x81\x42";
// 増 (increase) / 減 (decrease)
inline constexpr std::string_view kIncrease = "\x91\x9d";
inline constexpr std::string_view kDecrease = "\x8c\xb8";

// The tracking search's heading: "条件 " before a snapshot's condition, and
// the sentence "<type>、リトルエンディアン、全オフセットの値を追跡します。" (or
// ビッグエンディアン, and "<size>の倍数のオフセット" when aligned).
inline constexpr std::string_view kCondition = "\x8f\xf0\x8c\x8f ";
inline constexpr std::string_view kLittleEndian =
    "\x81\x41\x83\x8a\x83\x67\x83\x8b\x83\x47\x83\x93\x83\x66\x83\x42\x83\x41\x83\x93\x81\x41";
inline constexpr std::string_view kBigEndian =
    "\x81\x41\x83\x72\x83\x62\x83\x4f\x83\x47\x83\x93\x83\x66\x83\x42\x83\x41\x83\x93\x81\x41";
inline constexpr std::string_view kEveryOffset = "\x91\x53\x83\x49\x83\x74\x83\x5a\x83\x62\x83\x67";
inline constexpr std::string_view kMultipleOffsets =
    "\x82\xcc\x94\x7b\x90\x94\x82\xcc\x83\x49\x83\x74\x83\x5a\x83\x62\x83\x67";
inline constexpr std::string_view kTrackValues =
    "\x82\xcc\x92\x6c\x82\xf0\x92\xc7\x90\xd5\x82\xb5\x82\xdc\x82\xb7\x81\x42";
// "ファイル", before a snapshot's number in the column header.
inline constexpr std::string_view kFile = "\x83\x74\x83\x40\x83\x43\x83\x8b";

// The ranges search: the sentence after the two path lines,
// "が、一致しない範囲を検索します（結合間隔 <gap> バイト）。";
inline constexpr std::string_view kSearchRanges =
    "\x82\xaa\x81\x41\x88\xea\x92\x76\x82\xb5\x82\xc8\x82\xa2\x94\xcd\x88\xcd\x82\xf0\x8c\x9f"
    "\x8d\xf5\x82\xb5\x82\xdc\x82\xb7\x81\x69\x8c\x8b\x8d\x87\x8a\xd4\x8a\x75 ";
inline constexpr std::string_view kBytesClosed = " \x83\x6f\x83\x43\x83\x67\x81\x6a\x81\x42";
// the column header "         開始          終了|      長さ     相違数|ファイルＡ
// |ファイルＢ", each caption over its column (a double-byte character is two
// columns wide in the fixed-pitch font);
inline constexpr std::string_view kRangeHeader =
    "         \x8a\x4a\x8e\x6e          \x8f\x49\x97\xb9|      \x92\xb7\x82\xb3     "
    "\x91\x8a\x88\xe1\x90\x94|\x83\x74\x83\x40\x83\x43\x83\x8b\x82\x60             "
    "|\x83\x74\x83\x40\x83\x43\x83\x8b\x82\x61";
// and the closing line "相違範囲 <n> 個、相違バイト <m> 個".
inline constexpr std::string_view kRangesCount = "\x91\x8a\x88\xe1\x94\xcd\x88\xcd ";
inline constexpr std::string_view kDifferingCount =
    " \x8c\xc2\x81\x41\x91\x8a\x88\xe1\x83\x6f\x83\x43\x83\x67 ";
inline constexpr std::string_view kPieces = " \x8c\xc2";
// A search of every type's sentence: "すべての型、" the byte orders (one of
// the two above, or リトルエンディアンとビッグエンディアン、), the offsets
// (全オフセット, or 型のサイズの倍数のオフセット when aligned) and
// の値を追跡します。 Then one sentence per reason types were left out:
// "<types>は<number>を表せないため、除外しました。", with 差<K> for an
// amount, or "<types>は16進数の<number>を読まないため、除外しました。".
inline constexpr std::string_view kEveryType = "\x82\xb7\x82\xd7\x82\xc4\x82\xcc\x8c\x5e";
inline constexpr std::string_view kBothEndians =
    "\x81\x41\x83\x8a\x83\x67\x83\x8b\x83\x47\x83\x93\x83\x66\x83\x42\x83\x41\x83\x93\x82\xc6\x83\x72\x83\x62"
    "\x83\x4f\x83\x47\x83\x93\x83\x66\x83\x42\x83\x41\x83\x93\x81\x41";
inline constexpr std::string_view kTypeSizeMultipleOffsets =
    "\x8c\x5e\x82\xcc\x83\x54\x83\x43\x83\x59\x82\xcc\x94\x7b\x90\x94\x82\xcc\x83\x49\x83\x74\x83\x5a\x83\x62"
    "\x83\x67";
inline constexpr std::string_view kWa = "\x82\xcd";
inline constexpr std::string_view kCannotHold =
    "\x82\xf0\x95\x5c\x82\xb9\x82\xc8\x82\xa2\x82\xbd\x82\xdf\x81\x41\x8f\x9c\x8a\x4f\x82\xb5\x82\xdc\x82\xb5"
    "\x82\xbd\x81\x42";
inline constexpr std::string_view kDifference = "\x8d\xb7";
inline constexpr std::string_view kHexadecimalNumber = "\x31\x36\x90\x69\x90\x94\x82\xcc";
inline constexpr std::string_view kDoNotRead =
    "\x82\xf0\x93\xc7\x82\xdc\x82\xc8\x82\xa2\x82\xbd\x82\xdf\x81\x41\x8f\x9c\x8a\x4f\x82\xb5\x82\xdc\x82\xb5"
    "\x82\xbd\x81\x42";
inline constexpr std::string_view kComma = "\x81\x41";
// A text search's sentence: "<encoding>のテキスト(<n>バイト)、" then the
// offsets as above (<code unit>の倍数のオフセット) and の値を追跡します。
inline constexpr std::string_view kTextOf = "\x82\xcc\x83\x65\x83\x4c\x83\x58\x83\x67(";
inline constexpr std::string_view kBytesClose = "\x83\x6f\x83\x43\x83\x67)\x81\x41";
// "型", the type column's caption in a search of every type.
inline constexpr std::string_view kType = "\x8c\x5e";

}  // namespace quarnel::texts
