// Scrolling the main grid over a long history, page by page from the top to the
// bottom: the time of each scroll step with its repaint is one frame.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QScrollBar>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

#include "bench/fixture/Fixture.h"
#include "bench/micro/Micro.h"
#include "cliplist/ClipGrid.h"
#include "cliplist/ClipList.h"
#include "store/ClipDatabase.h"

namespace norvessa::bench {

namespace {

// Counts the paints a widget really gets, so a frame that painted nothing (a
// window not exposed yet) cannot pass for a fast one.
class PaintCounter : public QObject {
  public:
    int paints = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return QObject::eventFilter(watched, event);
    }
};

void BM_GridScroll(benchmark::State& state) {
    const auto clips = static_cast<std::size_t>(state.range(0));
    ClipList list;
    {
        ClipDatabase db;
        db.setFileName(textDatabase(clips, kClipBytes));
        db.open();
        list.loadFromDatabase(db);
    }
    std::vector<double> frames;
    double buildMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QElapsedTimer build;
        build.start();
        // The grid as the main window places it on its page.
        QWidget page;
        page.resize(196, 520);
        auto* grid = new ClipGrid(list, false, &page);
        grid->placeWithScrollBar(2, 22, 184, 465);
        page.show();
        for (QElapsedTimer wait; !page.windowHandle()->isExposed();) {
            if (!wait.isValid()) wait.start();
            if (wait.elapsed() > 5000) {
                state.SkipWithError("the grid's window was never exposed");
                return;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        grid->viewport()->repaint();
        PaintCounter counter;
        grid->viewport()->installEventFilter(&counter);
        buildMs = static_cast<double>(build.nsecsElapsed()) / 1e6;
        QScrollBar* bar = grid->verticalScrollBar();
        frames.clear();
        state.ResumeTiming();

        QElapsedTimer frame;
        while (bar->value() < bar->maximum()) {
            frame.start();
            bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
            grid->viewport()->repaint();
            frames.push_back(static_cast<double>(frame.nsecsElapsed()) / 1e6);
        }
        state.counters["painted_frames"] = counter.paints;
    }
    std::vector<double> sorted = frames;
    std::sort(sorted.begin(), sorted.end());
    state.counters["frames"] = static_cast<double>(sorted.size());
    state.counters["frame_median_ms"] = sorted.empty() ? 0 : sorted[sorted.size() / 2];
    state.counters["frame_max_ms"] = sorted.empty() ? 0 : sorted.back();
    state.counters["build_ms"] = buildMs;
}

BENCHMARK(BM_GridScroll)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace norvessa::bench
