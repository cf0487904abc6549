// The windows' names for the search core, each handing its work to the
// default searcher or to the same pieces the searcher uses.
#include "core/facade/search.h"

#include <tuple>

#include "core/base/message_sink.h"
#include "core/base/texts.h"
#include "core/io/system_clock.h"
#include "core/report/report_lines.h"
#include "core/search/search_files.h"

namespace quarnel {

// The definitions of the shared path and file arrays, indexed by kFileA and kFileB.
std::array<std::string, 2> SearchPaths;
std::array<SearchFile, 2> SearchFiles;

namespace {

// The searcher a DefaultSearcherScope installed, if any.
Searcher* g_installed = nullptr;

// Any slot other than kFileB maps to file A, so slot 5 gives path A and never reads past the
// array.
std::string& SearchPath(int slot)
{
    return SearchPaths[slot == kFileB ? kFileB : kFileA];
}

void Append(std::string_view cp932)
{
    // The windows' report takes lines until memory runs out; a line it cannot
    // take is lost, as the platform's text area would lose it.
    std::ignore = SearchReport().AppendLine(cp932);
}

// Calls the searcher's RunRoutine rather than Run, and keeps only the status.
SearchStatus RunRoutine(SearchMode mode, int valueA, int valueB, int targetSlot)
{
    return DefaultSearcher().RunRoutine(RequestFromWindow(mode, valueA, valueB, targetSlot)).status;
}

}  // namespace

Report& SearchReport()
{
    // A function-local static, built on the first call and shared by every caller.
    static Report report;
    return report;
}

Searcher& DefaultSearcher()
{
    // An installed scope's searcher wins. Otherwise a lazily built static is used, given only the
    // report.
    if (g_installed) return *g_installed;
    static Searcher searcher(SearchCollaborators{&SearchReport()});
    return searcher;
}

DefaultSearcherScope::DefaultSearcherScope(SearchCollaborators with)
    : m_searcher([&] {
          if (!with.report) with.report = &SearchReport();
          return with;
      }()),
      m_previous(g_installed)
{
    g_installed = &m_searcher;
}

DefaultSearcherScope::~DefaultSearcherScope()
{
    g_installed = m_previous;
}

bool OpenSearchFiles(int mask)
{
    const SearchRequest request{.paths = SearchPaths};
    MessageSink* messages = DefaultSearcher().Collaborators().messages;
    // File A is tried first. If it fails, the function returns without opening B, and OpenFiles
    // reports the failure through the searcher's message sink.
    if ((mask & kMaskA) && !OpenFiles(request, {FileSlot::A}, SearchFiles, messages).Finished()) return false;
    if ((mask & kMaskB) && !OpenFiles(request, {FileSlot::B}, SearchFiles, messages).Finished()) return false;
    return true;
}

std::int64_t SearchFileLength(int slot)
{
    // Any slot other than 0 or 1 gives -1 without touching SearchFiles.
    if (slot != kFileA && slot != kFileB) return -1;
    return SearchFiles[slot].Length();
}

void CloseSearchFiles()
{
    // Closes both files whatever mask opened them.
    for (SearchFile& file : SearchFiles) file.Close();
}

void ClearReport()
{
    SearchReport().Clear();
}

void AddResultLine(std::string_view cp932)
{
    Append(cp932);
}

void AddFilePathLine(int slot)
{
    Append(PathLine(SearchPath(slot)));
}

void AddTimestampLine()
{
    // The system clock is used only when the installed searcher supplies no clock.
    static const SystemClock systemClock;
    const Clock* clock = DefaultSearcher().Collaborators().clock;
    Append(TimestampLine((clock ? clock : &systemClock)->LocalNow()));
}

void AddStartMarker()
{
    Append(texts::kStartMarker);
}

void AddEndMarker()
{
    Append(texts::kEndMarker);
}

void AddColumnHeader(int columns)
{
    Append(ColumnHeader(columns));
}

SearchStatus SearchValue(int targetSlot, int value)
{
    return RunRoutine(SearchMode::SingleValue, value, 0, targetSlot);
}

SearchStatus SearchValuePair(int valueA, int valueB)
{
    return RunRoutine(SearchMode::ValuePair, valueA, valueB, kFileA);
}

SearchStatus SearchMatch()
{
    return RunRoutine(SearchMode::Match, 0, 0, kFileA);
}

SearchStatus SearchChange(int amount)
{
    // The amount's sign is the direction; the sentence's word still follows
    // SignFlag, as the routine always has.
    SearchRequest request = RequestFromWindow(SearchMode::Change, amount, 0, kFileA);
    // Decrease negates the amount through unsigned arithmetic, so 5 becomes -5. INT_MIN wraps to
    // itself instead of overflowing as a signed negation would.
    request.valueA = request.direction == ChangeDirection::Decrease
                         ? static_cast<int>(0u - static_cast<unsigned>(amount))
                         : amount;
    return DefaultSearcher().RunRoutine(request).status;
}

SearchStatus SearchDifference()
{
    return RunRoutine(SearchMode::Difference, 0, 0, kFileA);
}

std::optional<SearchMode> ModeOfTab(int index)
{
    switch (index) {
    case 0: return SearchMode::SingleValue;
    case 1: return SearchMode::ValuePair;
    case 2: return SearchMode::Match;
    case 3: return SearchMode::Change;
    case 4: return SearchMode::Difference;
    default: return std::nullopt;
    }
}

SearchRequest RequestFromWindow(SearchMode mode, int valueA, int valueB, int targetSlot)
{
    SearchRequest request;
    request.mode = mode;
    request.paths = SearchPaths;
    request.valueA = valueA;
    request.valueB = valueB;
    // Any nonzero SignFlag counts as decrease.
    request.direction = SignFlag != 0 ? ChangeDirection::Decrease : ChangeDirection::Increase;
    request.target = targetSlot == kFileB ? FileSlot::B : FileSlot::A;
    return request;
}

SearchStatus RunSearch(int mode, int valueA, int valueB, int targetSlot)
{
    const std::optional<SearchMode> searchMode = ModeOfTab(mode);
    // A tab outside 0..4 returns NotOpened before the searcher or report is touched.
    if (!searchMode) return SearchStatus::NotOpened;
    return DefaultSearcher().Run(RequestFromWindow(*searchMode, valueA, valueB, targetSlot)).status;
}

}  // namespace quarnel
