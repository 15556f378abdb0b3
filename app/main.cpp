#include "app/Startup.h"

int main(int argc, char **argv)
{
    return galerix::runWindows(argc, argv);
}
