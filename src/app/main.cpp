/*
 * Program entry: passes the arguments to runMain and returns its exit code.
 */
#include "app/startup.h"

int main(int argc, char** argv)
{
    return zorvu::app::runMain(argc, argv);
}
