// quarnel-cli: the searches and the workbench's commands without the windows,
// for scripts and the shell.
#include <clocale>

#include "cli/commands.h"

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    return quarnel::cli::CommandOf(argc, argv).run(argc, argv);
}
