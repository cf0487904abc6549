// The usage text, put together from the commands' parts.
#include "cli/usage.h"

#include <iostream>

#include "cli/commands.h"

namespace quarnel::cli {
namespace {

constexpr std::string_view kClosing =
    "The report is CP932 text with CR LF after every line. Exit status: 0 when the\n"
    "search ran to its end, 1 when a file could not be opened, read or written,\n"
    "2 for a usage error, 128 + the signal when interrupted (130 for Ctrl+C). A\n"
    "search interrupted or ended by a file it cannot read leaves what it found on\n"
    "standard output without the end marker, and a -o file as it was.\n";

}  // namespace

std::string Usage()
{
    std::string text;
    for (const Command& command : Commands()) {
        // The first synopsis is headed "usage: " and each later one is indented seven spaces so
        // they line up under it; each synopsis must end in its own newline, as the shown ones do.
        text += text.empty() ? "usage: " : "       ";
        text += command.synopsis;
    }
    text += "       quarnel-cli --help | --version\n";
    // The details follow all the synopses, each command's block after a blank line, in the same
    // order as Commands() gives them; the exit statuses close the text.
    for (const Command& command : Commands()) {
        text += '\n';
        text += command.details;
    }
    text += '\n';
    text += kClosing;
    return text;
}

int UsageError(std::string_view why)
{
    std::cerr << "quarnel-cli: " << why << '\n' << Usage();
    return 2;
}

}  // namespace quarnel::cli
