#include "app/CrashReport.h"
#include "app/Startup.h"

int main(int argc, char** argv) {
    norvessa::installCrashReport();
    return norvessa::runProgram(argc, argv);
}
