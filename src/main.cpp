/*
 * Entry point; program::run does the work and gives the exit code.
 */
#include "app/program.h"

int main(int argc, char *argv[])
{
    return program::run(argc, argv);
}
