#include "app/Startup.h"
#include "cli/CommandLine.h"

int main(int argc, char **argv)
{
    // Options make it a command: no window is created then.
    if (galerix::isCommandLine(argc, argv))
        return galerix::runCommandLine(argc, argv);
    return galerix::runWindows(argc, argv);
}
