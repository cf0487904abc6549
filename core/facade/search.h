// The search core under the names the windows know: the paths and files of
// a search, the report's line operations, the five routines and RunSearch.
// Each is a thin wrapper over the default searcher, which appends to
// SearchReport(); the work itself is done by Searcher (core/search/searcher.h).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/facade/sign_flag.h"
#include "core/io/search_file.h"
#include "core/report/report.h"
#include "core/search/searcher.h"

namespace quarnel {

// File slots and open-mask bits, as the windows count them.
inline constexpr int kFileA = 0;
inline constexpr int kFileB = 1;
inline constexpr int kMaskA = 1;
inline constexpr int kMaskB = 2;

// The paths of file A and file B, as the operating system takes them (bytes,
// usually UTF-8), with no bound on their length. Filled by the search command.
extern std::array<std::string, 2> SearchPaths;
// The two files while OpenSearchFiles has them open.
extern std::array<SearchFile, 2> SearchFiles;

// The report the windows show; every search through these functions appends
// to it.
[[nodiscard]] Report& SearchReport();

// The searcher behind these functions. Until a DefaultSearcherScope installs
// another, it is one that appends to SearchReport(), tells failures to no
// one and stamps reports with the system clock.
[[nodiscard]] Searcher& DefaultSearcher();

// Makes a searcher with `with` the default while it lives, then restores the
// one before: the windows install theirs (with their message box) at
// start-up, a test one with a fixed clock. `with.report` defaults to
// SearchReport(). Scopes end in the reverse order they began.
class DefaultSearcherScope {
public:
    explicit DefaultSearcherScope(SearchCollaborators with);
    ~DefaultSearcherScope();
    DefaultSearcherScope(const DefaultSearcherScope&) = delete;
    DefaultSearcherScope& operator=(const DefaultSearcherScope&) = delete;

private:
    Searcher m_searcher;
    Searcher* m_previous;
};

// Opens the files the mask asks for from SearchPaths into SearchFiles, A
// before B; on the first failure tells the user and returns false (file A
// may stay open: CloseSearchFiles closes it).
[[nodiscard]] bool OpenSearchFiles(int mask);
// The length in bytes of the open file of `slot`, or -1.
[[nodiscard]] std::int64_t SearchFileLength(int slot);
void CloseSearchFiles();

void ClearReport();
void AddResultLine(std::string_view cp932);
void AddFilePathLine(int slot);
void AddTimestampLine();
void AddStartMarker();
void AddEndMarker();
void AddColumnHeader(int columns);

// The five routines over SearchPaths (change search reads SignFlag). A
// target slot other than 1 searches file A.
[[nodiscard]] SearchStatus SearchValue(int targetSlot, int value);
[[nodiscard]] SearchStatus SearchValuePair(int valueA, int valueB);
[[nodiscard]] SearchStatus SearchMatch();
[[nodiscard]] SearchStatus SearchChange(int amount);
[[nodiscard]] SearchStatus SearchDifference();

// The mode of tab `index` of the main window's tab strip, none outside 0..4.
[[nodiscard]] std::optional<SearchMode> ModeOfTab(int index);

// The request the search command makes of tab `mode`'s search: SearchPaths,
// the values, the target slot and SignFlag's direction.
[[nodiscard]] SearchRequest RequestFromWindow(SearchMode mode, int valueA, int valueB, int targetSlot);

// Runs the search of tab `mode` (0..4; any other mode appends nothing and
// returns NotOpened) on the default searcher: the routine, then the closing
// empty line if the routine finished. Reads SignFlag for the change direction.
[[nodiscard]] SearchStatus RunSearch(int mode, int valueA, int valueB, int targetSlot);

}  // namespace quarnel
