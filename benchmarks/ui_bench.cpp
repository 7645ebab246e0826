// One bar step through the real main window against the widget floor, both
// painted in one synchronous pass under the offscreen platform.
#include "alloc_count.h"
#include "collector.h"
#include "summary_row.h"
#include "widget_floor.h"

#include "ui/windows/main_window.h"
#include "ui/startup.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tintwell::bench {
namespace {

// update() only marks a widget dirty and posts one update request to its
// window; delivering the posted events now paints every dirty widget in a
// single pass and flushes it, as the event loop would a moment later.
void paintPending() { QCoreApplication::sendPostedEvents(); }

// Counts the paint events delivered anywhere in the application.
class PaintCounter : public QObject {
public:
    PaintCounter() { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    int count() const { return count_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count_;
        return false;
    }

private:
    int count_ = 0;
};

// Only the window a user works in is active; focus frames and palettes follow that.
void bringToFront(QWidget& window)
{
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    QCoreApplication::processEvents();
    paintPending();
}

// Runs `step` untimed a few times to count the widgets it paints, then timed,
// with its allocations.
template <typename Step>
void measureSteps(benchmark::State& state, Step step)
{
    for (int warm = 0; warm < 8; ++warm)
        step();
    double paints = 0;
    {
        const PaintCounter counter;
        for (int n = 0; n < 8; ++n)
            step();
        paints = counter.count() / 8.0;
    }
    const std::uint64_t allocationsBefore = allocationCount();
    for (auto _ : state)
        step();
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocationCount() - allocationsBefore),
                                                  benchmark::Counter::kAvgIterations);
    state.counters["paints"] = paints;
}

struct Windows {
    WidgetFloor floor;
    MainWindow main;
};

// Wall time throughout: the raster engine hands large fills to worker threads.
void registerFloor(Windows& windows)
{
    const std::pair<const char*, FloorStep> variants[] = {
        {"widget_floor", {}},
        {"widget_floor_repaint_each", {.repaintEach = true}},
        {"widget_floor_red_caption_only", {.redCaptionOnly = true}},
    };
    for (const auto& [name, how] : variants)
        benchmark::RegisterBenchmark(name, [&windows, how](benchmark::State& state) {
            bringToFront(windows.floor);
            bool second = false;
            measureSteps(state, [&] {
                windows.floor.setState(second = !second, how);
                paintPending();
            });
        })->UseRealTime();
}

template <typename Widget>
Widget& control(QWidget& window, const char* name)
{
    auto* found = window.findChild<Widget*>(QString::fromLatin1(name));
    if (found == nullptr)
        qFatal("the main window has no control named %s", name);
    return *found;
}

constexpr std::array<const char*, 5> optionNames{"optBGColor", "optTXTColor", "optNewLink", "optVisited",
                                                 "optActive"};
constexpr std::array<const char*, 5> slotNames{"background", "text", "link", "visited", "active"};

// Chooses a View menu entry as the user would, and paints the result.
void chooseView(MainWindow& window, const char* entry)
{
    control<QAction>(window, entry).trigger();
    paintPending();
}

void registerMainWindow(Windows& windows)
{
    // `flip` is the red bar's alternation: one level, or under a simulation
    // far enough that the simulated colours change too (one level often
    // rounds to the same colour as that reader sees it).
    auto barStep = [&windows](std::size_t slot, const char* view, int flip) {
        return [&windows, slot, view, flip](benchmark::State& state) {
            MainWindow& window = windows.main;
            bringToFront(window);
            chooseView(window, view);
            control<QRadioButton>(window, optionNames[slot]).click();
            paintPending();
            QScrollBar& red = control<QScrollBar>(window, "RedScroll");
            int value = red.value();
            measureSteps(state, [&] {
                red.setValue(value ^= flip);
                paintPending();
            });
            chooseView(window, "mnuNormalVision");
        };
    };
    for (std::size_t slot = 0; slot < 5; ++slot) {
        const std::string name = std::string("ui_bar_step/") + slotNames[slot];
        benchmark::RegisterBenchmark(name.c_str(), barStep(slot, "mnuNormalVision", 1))->UseRealTime();
    }
    // Under a simulation every sample colour a step writes goes through it:
    // the background, which repaints the whole page, and one line.
    for (std::size_t slot : {std::size_t{0}, std::size_t{1}}) {
        const std::string name = std::string("ui_bar_step_deuteranopia/") + slotNames[slot];
        benchmark::RegisterBenchmark(name.c_str(), barStep(slot, "mnuDeuteranopia", 0x40))->UseRealTime();
    }

    benchmark::RegisterBenchmark("ui_view_switch", [&windows](benchmark::State& state) {
        MainWindow& window = windows.main;
        bringToFront(window);
        bool simulated = false;
        measureSteps(state, [&] { chooseView(window, (simulated = !simulated) ? "mnuDeuteranopia" : "mnuNormalVision"); });
        chooseView(window, "mnuNormalVision");
    })->UseRealTime();

    // Every thumb position must be mirrored and painted before the next one arrives.
    benchmark::RegisterBenchmark("ui_drag_0_255", [&windows](benchmark::State& state) {
        MainWindow& window = windows.main;
        bringToFront(window);
        control<QRadioButton>(window, optionNames[0]).click();
        QScrollBar& red = control<QScrollBar>(window, "RedScroll");
        QLabel& caption = control<QLabel>(window, "RedValue");
        QLineEdit& tag = control<QLineEdit>(window, "txtHTMLCode");
        red.setValue(255);
        paintPending();

        int shown = 0;
        for (auto _ : state) {
            shown = 0;
            red.setSliderDown(true);
            for (int value = 0; value <= 255; ++value) {
                const PaintCounter painted;
                red.setSliderPosition(value);
                paintPending();
                const QString digits = QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
                if (caption.text() == QString::number(value) && tag.text().mid(16, 2) == digits &&
                    painted.count() > 0)
                    ++shown;
            }
            red.setSliderDown(false);
            if (shown != 256) {
                state.SkipWithError("a drag position was not mirrored and painted in order");
                break;
            }
        }
        state.counters["positions"] = shown;
    })->UseRealTime();
}

std::vector<Row> summarise(const Collector& results)
{
    const Result* floor = results.find("widget_floor");
    if (floor == nullptr || !floor->error.empty())
        return {failedRow("widget floor", "did not run")};
    std::vector<Row> rows{{"widget floor", formatNs(floor->ns), "-", "-", "-", "-"}};
    auto timed = [&](const std::string& figure, const std::string& name, std::optional<double> goal) {
        const Result* result = results.find(name);
        if (result == nullptr || !result->error.empty())
            rows.push_back(failedRow(figure, result ? result->error : "did not run"));
        else
            rows.push_back(ratioRow(figure, result->ns, "widget", floor->ns, goal));
        return result;
    };
    timed("widget floor, repaint() of each (reference)", "widget_floor_repaint_each", std::nullopt);
    timed("widget floor, red caption only (reference)", "widget_floor_red_caption_only", std::nullopt);
    for (const char* slot : slotNames)
        timed(std::string("ui_bar_step ") + slot, std::string("ui_bar_step/") + slot, 1.1);
    for (const char* slot : {"background", "text"})
        timed(std::string("ui_bar_step ") + slot + ", deuteranopia shown",
              std::string("ui_bar_step_deuteranopia/") + slot, 1.1);
    if (const Result* view = timed("ui view switch (reference)", "ui_view_switch", std::nullopt);
        view != nullptr && view->error.empty())
        rows.push_back({"ui view switch paints", formatCount(view->counters.at("paints")), "-", "-", "-", "-"});
    const std::pair<const char*, const char*> counted[] = {{"widget floor allocations", "widget_floor"},
                                                           {"ui_bar_step background allocations",
                                                            "ui_bar_step/background"}};
    for (const auto& [figure, name] : counted)
        if (const Result* result = results.find(name); result != nullptr && result->error.empty())
            rows.push_back({figure, formatCount(result->counters.at("allocs")), "-", "-", "-", "-"});
    const Result* drag = results.find("ui_drag_0_255");
    if (drag == nullptr || !drag->error.empty()) {
        rows.push_back(failedRow("ui drag 0 to 255", drag ? drag->error : "did not run"));
    } else {
        rows.push_back({"ui drag 0 to 255 (whole drag)", formatNs(drag->ns), "-", "-", "-", "-"});
        rows.push_back(dragPositionsRow("ui drag positions shown", drag->counters.at("positions")));
    }
    return rows;
}

} // namespace
} // namespace tintwell::bench

int main(int argc, char** argv)
{
    using namespace tintwell::bench;
    return runBenchmarks(argc, argv, summarise, [](int& qtArgc, char** qtArgv, const std::function<void()>& run) {
        // The figures are defined for the offscreen platform: no display, no compositor.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(qtArgc, qtArgv);
        tintwell::configureApplication();

        Windows windows;
        windows.main.load();
        windows.floor.show();
        windows.main.show();
        paintPending();
        registerFloor(windows);
        registerMainWindow(windows);
        run();
    });
}
