// The companion's usage text, made of each command's part, and the usage
// error every command reports the same way.
#pragma once

#include <string>
#include <string_view>

namespace quarnel::cli {

// What --help prints: every command's synopsis, then every command's details,
// then the exit statuses.
[[nodiscard]] std::string Usage();

// Prints "quarnel-cli: <why>" and the usage to standard error; returns the
// exit status of a usage error, 2.
int UsageError(std::string_view why);

}  // namespace quarnel::cli
