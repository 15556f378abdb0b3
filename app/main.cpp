#include "app/Startup.h"
#include "cli/CommandLine.h"

int main(int argc, char **argv)
{
    // Any argument makes it a command: no window is created then, and a
    // mistyped option or a stray name gets the usage message.
    if (galerix::isCommandLine(argc, argv))
        return galerix::runCommandLine(argc, argv);
    return galerix::runWindows(argc, argv);
}
