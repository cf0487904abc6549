// quarnel-cli: the searches and the workbench's commands without the windows,
// for scripts and the shell.
#include <clocale>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "core/io/platform.h"

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    quarnel::platform::UseBinaryStandardStreams();
    // The arguments as UTF-8 (Windows hands main its ANSI code page's, in
    // which most file names cannot be written), in an array like argv.
    std::vector<std::string> arguments = quarnel::platform::ProgramArguments(argc, argv);
    std::vector<char*> utf8;
    for (std::string& argument : arguments) utf8.push_back(argument.data());
    utf8.push_back(nullptr);
    const int count = static_cast<int>(arguments.size());
    return quarnel::cli::CommandOf(count, utf8.data()).run(count, utf8.data());
}
