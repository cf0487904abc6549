// Lines to show, read one at a time by index: what a view of a report needs
// of it, so that a view can show any such source (a report of the core, or a
// test's source of more lines than memory holds) and be tested on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace quarnel {

class LineSource {
public:
    virtual ~LineSource() = default;

    // The lines there are now. May grow or shrink between two calls while
    // another thread fills or empties the source.
    [[nodiscard]] virtual std::uint64_t LineCount() const = 0;
    // The CP932 text of line `index` (< LineCount()), without a line end.
    [[nodiscard]] virtual std::string Line(std::uint64_t index) const = 0;
    // The byte length of the longest line so far, for a view's width.
    [[nodiscard]] virtual std::size_t LongestLine() const = 0;

    // Who is told of a change that a view would not see by counting lines
    // again (the source emptied, a text line appended): called on the thread
    // that changed the source, without its locks held. Empty: no one. A
    // source that never changes needs no listener and ignores it.
    virtual void SetChangeListener(std::function<void()> /*listener*/) {}
};

}  // namespace quarnel
