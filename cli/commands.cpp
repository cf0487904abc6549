// The table of the companion's commands.
#include "cli/commands.h"

#include <array>

namespace quarnel::cli {

// Each command's entry, from its own file.
const Command& SearchCommand();
const Command& RangesCommand();
const Command& PatchCommand();
const Command& ProbeCommand();
const Command& WatchCommand();
const Command& ChecksumCommand();

std::span<const Command> Commands()
{
    // The array's order is the order --help lists the commands in. It is built once, on the first
    // call, from a copy of each command's entry.
    static const std::array commands = {SearchCommand(), RangesCommand(),   PatchCommand(),
                                        ProbeCommand(),  ChecksumCommand(), WatchCommand()};
    return commands;
}

const Command& CommandOf(int argc, char** argv)
{
    const std::span<const Command> commands = Commands();
    if (argc > 1) {
        for (const Command& command : commands) {
            // The empty-named entry is skipped here, so even an empty first argument does not
            // match it by name.
            if (!command.name.empty() && command.name == argv[1]) return command;
        }
    }
    // With no named match, the searches' empty-named entry is used. If there is no such entry, the
    // first command is used.
    for (const Command& command : commands) {
        if (command.name.empty()) return command;
    }
    return commands.front();
}

}  // namespace quarnel::cli
