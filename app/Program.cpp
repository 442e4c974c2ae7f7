/*
 * Hands the command line to runProgram and returns its exit code.
 */
#include "app/Startup.h"

int main(int argc, char** argv) {
    return norvessa::runProgram(argc, argv);
}
