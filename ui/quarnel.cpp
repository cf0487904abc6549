// The entry point of the windowed program: up to two files on the command
// line go into the path fields.
#include "ui/startup.h"

int main(int argc, char* argv[])
{
    return RunQuarnel(argc, argv);
}
