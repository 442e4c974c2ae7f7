// The micro-benchmarks of the store, the clip list, the search and the grid. They
// print figures; nothing here asserts a time.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "bench/micro/Micro.h"
#include "platform/skin/Skin.h"
#include "store/Library.h"

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    norvessa::initializeDatabaseLibrary();
    // Memory of a load is measured in fresh child processes, before this process
    // has a heap of freed blocks to reuse and before Qt starts any thread.
    norvessa::bench::measureLoadMemory();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The grid paints under the program's own style sheet.
    norvessa::skin::apply(app);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    norvessa::shutdownDatabaseLibrary();
    return 0;
}
