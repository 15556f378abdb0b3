// The command line as a program of its own: what galerix runs when it is
// started with command-line options.
#include "cli/CommandLine.h"

int main(int argc, char **argv)
{
    return galerix::runCommandLine(argc, argv);
}
