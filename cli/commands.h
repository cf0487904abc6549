// The companion's commands: the first argument picks one by its name; without
// one, the arguments are the five searches'. Each command's file gives its
// entry here, and --help lists them in this order.
#pragma once

#include <span>
#include <string_view>

namespace quarnel::cli {

struct Command {
    // The first argument that picks the command; empty for the five searches.
    std::string_view name;
    // Its usage lines as --help shows them after "usage: " (the first) or
    // seven spaces (the others), each ending in a line feed.
    std::string_view synopsis;
    // Its options and arguments explained, ending in a line feed; --help
    // separates the commands' details by an empty line.
    std::string_view details;
    // Runs it with the whole command line; returns the exit status.
    int (*run)(int argc, char** argv);
};

[[nodiscard]] std::span<const Command> Commands();

// The command `argv[1]` names, else the five searches'.
[[nodiscard]] const Command& CommandOf(int argc, char** argv);

}  // namespace quarnel::cli
