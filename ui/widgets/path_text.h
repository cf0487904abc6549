// Paths as the user types them and as the operating system takes them: the
// one place the windows turn a path field's text into the bytes a search or
// a save opens.
#pragma once

#include <QString>
#include <string>

// `text` without the characters U+0000 to U+0020 at either end; any other
// character, a full-width space included, stays.
[[nodiscard]] QString TrimControlCharacters(const QString& text);

// A path as the operating system takes it: the bytes QFile would open
// (the local 8-bit encoding, usually UTF-8), with no bound on their length.
[[nodiscard]] std::string PathBytes(const QString& path);
