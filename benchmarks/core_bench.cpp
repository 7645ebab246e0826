// The tag builder and the editor core against the tag floor, and the heap
// allocations of each refresh once warm.
#include "alloc_count.h"
#include "collector.h"
#include "summary_row.h"
#include "tag_floor.h"

#include "core/decimal_text.h"
#include "core/editor.h"
#include "colour/readable.h"
#include "html/body_tag.h"
#include "html/colour_reading.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tintwell::bench {
namespace {

constexpr PageColours startUpColours{{{128, 0, 0}, {0, 128, 128}, {0, 255, 255}, {255, 255, 0}, {255, 0, 255}}};

// Allocations per iteration between its construction and report().
class AllocationMeter {
public:
    explicit AllocationMeter(benchmark::State& state) : state_(state), start_(allocationCount()) {}
    void report()
    {
        state_.counters["allocs"] = benchmark::Counter(static_cast<double>(allocationCount() - start_),
                                                       benchmark::Counter::kAvgIterations);
    }

private:
    benchmark::State& state_;
    std::uint64_t start_;
};

// 256 tag inputs, each the start-up colours with another background red, as
// after a bar step. The tag benchmarks cycle through them so that no
// iteration can reuse the previous one's result, and none reads a byte that
// the loop has only just stored.
const std::array<PageColours, 256>& tagInputs()
{
    static const std::array<PageColours, 256> inputs = [] {
        std::array<PageColours, 256> all{};
        for (std::size_t n = 0; n < all.size(); ++n) {
            all[n] = startUpColours;
            all[n][0].red = static_cast<std::uint8_t>(n);
        }
        return all;
    }();
    return inputs;
}

void tag_floor(benchmark::State& state)
{
    const auto& inputs = tagInputs();
    std::uint8_t step = 0;
    for (auto _ : state) {
        TagChars tag = floorTag(inputs[step++]);
        benchmark::DoNotOptimize(tag);
    }
}
BENCHMARK(tag_floor);

void tag_snprintf(benchmark::State& state)
{
    const auto& inputs = tagInputs();
    std::uint8_t step = 0;
    char tag[bodyTagLength + 1];
    for (auto _ : state) {
        benchmark::DoNotOptimize(snprintfTag(tag, sizeof tag, inputs[step++]));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(tag_snprintf);

void tag_build(benchmark::State& state, LetterCase words, LetterCase digits)
{
    const auto& inputs = tagInputs();
    std::uint8_t step = 0;
    AllocationMeter allocations(state);
    for (auto _ : state) {
        BodyTag tag = buildBodyTag(inputs[step++], words, digits);
        benchmark::DoNotOptimize(tag);
    }
    allocations.report();
}
BENCHMARK_CAPTURE(tag_build, words_lower_digits_upper, LetterCase::Lower, LetterCase::Upper);
BENCHMARK_CAPTURE(tag_build, words_lower_digits_lower, LetterCase::Lower, LetterCase::Lower);
BENCHMARK_CAPTURE(tag_build, words_upper_digits_upper, LetterCase::Upper, LetterCase::Upper);
BENCHMARK_CAPTURE(tag_build, words_upper_digits_lower, LetterCase::Upper, LetterCase::Lower);

Editor loadedEditor()
{
    Editor editor;
    editor.load();
    return editor;
}

// Steps the red bar back and forth by `flip`; returns the last value set.
int stepRedBar(benchmark::State& state, Editor& editor, int flip)
{
    int value = editor.controls().scroll(Channel::Red).value;
    for (int warm = 0; warm < 4; ++warm)
        editor.barChanged(Channel::Red, value ^= flip);
    AllocationMeter allocations(state);
    for (auto _ : state) {
        ChangeSet changes = editor.barChanged(Channel::Red, value ^= flip);
        benchmark::DoNotOptimize(changes);
    }
    allocations.report();
    return value;
}

// The start-up slot is the background, whose refresh recolours all five sample lines.
void core_bar_step(benchmark::State& state)
{
    Editor editor = loadedEditor();
    const int value = stepRedBar(state, editor, 1);
    if (editor.controls().valueCaption(Channel::Red) != decimalText(static_cast<std::uint8_t>(value)))
        state.SkipWithError("the last step was not refreshed");
}
BENCHMARK(core_bar_step);

// The same while the sample window is simulated: the five lines it repaints
// go through the simulation. 128 and 192 differ for every reader.
void core_bar_step_deuteranopia(benchmark::State& state)
{
    Editor editor = loadedEditor();
    editor.visionChosen(Vision::Deuteranopia);
    stepRedBar(state, editor, 0x40);
}
BENCHMARK(core_bar_step_deuteranopia);

// Dark red and bright cyan differ on all three bars, so each pick moves them all.
void core_swatch_pick(benchmark::State& state)
{
    Editor editor = loadedEditor();
    int index = 4;
    for (int warm = 0; warm < 4; ++warm)
        editor.swatchClicked(BasicColourIndex(index ^= 15));
    AllocationMeter allocations(state);
    for (auto _ : state) {
        ChangeSet changes = editor.swatchClicked(BasicColourIndex(index ^= 15));
        benchmark::DoNotOptimize(changes);
    }
    allocations.report();
}
BENCHMARK(core_swatch_pick);

// Between the background and the text slot, whose start-up colours differ on every bar.
void core_slot_switch(benchmark::State& state)
{
    Editor editor = loadedEditor();
    bool text = false;
    auto next = [&] { return (text = !text) ? Slot::Text : Slot::Background; };
    for (int warm = 0; warm < 4; ++warm)
        editor.optionClicked(next());
    AllocationMeter allocations(state);
    for (auto _ : state) {
        ChangeSet changes = editor.optionClicked(next());
        benchmark::DoNotOptimize(changes);
    }
    allocations.report();
}
BENCHMARK(core_slot_switch);

// What opening the Edit menu or a line's menu works out for one entry: a line
// on the start-up page, and the page colour under four dark lines.
void core_nearest_readable(benchmark::State& state, Slot slot, PageColours page)
{
    for (auto _ : state) {
        ReadableColour readable = nearestReadable(page, slotIndex(slot), ReadableGoal::AA);
        benchmark::DoNotOptimize(readable);
    }
}
BENCHMARK_CAPTURE(core_nearest_readable, text, Slot::Text, startUpColours);
BENCHMARK_CAPTURE(core_nearest_readable, background, Slot::Background,
                  PageColours{{{0x33, 0x66, 0x99}, {0, 0, 0}, {0, 0, 0x33}, {0x1A, 0x1A, 0x1A}, {0x33, 0, 0}}});

// Whether the editor shows bar position `value` on the red bar of the background.
bool shows(const Editor& editor, ChangeSet changes, int value)
{
    const Controls& controls = editor.controls();
    const auto byte = static_cast<std::uint8_t>(value);
    const TwoDigitHex hex = twoDigitHex(byte);
    const std::size_t digits = controls.htmlCode.find('#') + 1;
    return changes.contains(Control::RedScroll) && changes.contains(Control::RedValue) &&
           changes.contains(Control::Preview) && changes.contains(Control::HtmlCode) &&
           changes.contains(Control::SampleBackground) && controls.valueCaption(Channel::Red) == decimalText(byte) &&
           controls.preview.red == byte && controls.samples[0].back.red == byte &&
           controls.htmlCode.compare(digits, 2, std::string_view(hex.data(), hex.size())) == 0;
}

// One drag of the red thumb from 0 to 255, every position reported as it
// goes; the bar starts at the far end so that position 0 is a change too.
void core_drag_0_255(benchmark::State& state)
{
    Editor editor = loadedEditor();
    editor.barChanged(Channel::Red, 255);
    int refreshed = 0;
    AllocationMeter allocations(state);
    for (auto _ : state) {
        refreshed = 0;
        for (int value = 0; value <= 255; ++value)
            refreshed += shows(editor, editor.barChanged(Channel::Red, value), value) ? 1 : 0;
        if (refreshed != 256) {
            state.SkipWithError("a drag position was not refreshed and shown in order");
            break;
        }
    }
    allocations.report();
    state.counters["positions"] = refreshed;
}
BENCHMARK(core_drag_0_255);

// Undo and Redo against the action they reverse. The actions are made as a
// user makes them, through the one Editor call the window makes for each,
// snapshots and recording included: a run of one key step on a bar ended by
// the focus leaving it (the smallest bar step Undo can take back), a swatch
// click, and a paste of a tag that names all five colours. Each iteration
// times a batch of the actions, then Undo of each of them, then Redo of each,
// so that the three share the run's conditions; each action alternates
// between two ends that differ in every colour it touches, so that every one
// is a step and every Undo and Redo changes what is shown. The history is
// full from the start, as after a long session: each action drops the oldest.
constexpr int undoBatch = 100;

template <typename Action>
void undoRedoAgainst(benchmark::State& state, Action&& action)
{
    using Clock = std::chrono::steady_clock;
    Editor editor = loadedEditor();
    int turn = 0;
    for (std::size_t warm = 0; warm < UndoHistory::capacity + 4; ++warm)
        action(editor, turn++);
    double actionNs = 0;
    double undoNs = 0;
    double redoNs = 0;
    auto since = [](Clock::time_point start) {
        return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    };
    bool reversed = true;
    for (auto _ : state) {
        const std::string startTag = editor.controls().htmlCode;
        Clock::time_point start = Clock::now();
        for (int n = 0; n < undoBatch; ++n)
            action(editor, turn++);
        actionNs += since(start);
        const std::string doneTag = editor.controls().htmlCode;
        start = Clock::now();
        for (int n = 0; n < undoBatch; ++n)
            benchmark::DoNotOptimize(editor.undo());
        undoNs += since(start);
        // Only if each action was one step do as many Undos come back to where the batch began.
        reversed = reversed && editor.controls().htmlCode == startTag;
        start = Clock::now();
        for (int n = 0; n < undoBatch; ++n)
            benchmark::DoNotOptimize(editor.redo());
        redoNs += since(start);
        reversed = reversed && editor.controls().htmlCode == doneTag;
    }
    if (!reversed)
        state.SkipWithError("an action was not a step, or Undo and Redo did not come back to its end");
    const double calls = static_cast<double>(state.iterations()) * undoBatch;
    state.counters["action_ns"] = actionNs / calls;
    state.counters["undo_ns"] = undoNs / calls;
    state.counters["redo_ns"] = redoNs / calls;
}

void core_undo_bar_run(benchmark::State& state)
{
    undoRedoAgainst(state, [](Editor& editor, int turn) {
        benchmark::DoNotOptimize(editor.barChanged(Channel::Red, 128 ^ (turn & 1)));
        editor.barRunEnded();
    });
}
BENCHMARK(core_undo_bar_run);

void core_undo_swatch(benchmark::State& state)
{
    // Dark red and bright cyan differ on all three bars.
    undoRedoAgainst(state, [](Editor& editor, int turn) {
        benchmark::DoNotOptimize(editor.swatchClicked(BasicColourIndex(turn & 1 ? 4 : 11)));
    });
}
BENCHMARK(core_undo_swatch);

// Two tags whose five colours all differ, read as Paste Colors reads the clipboard.
const std::array<ColourReading, 2>& fiveColourPastes()
{
    static const std::array<ColourReading, 2> readings{
        readColourText(R"(<body bgcolor="#FFFFFF" text="#000000" link="#0000EE" vlink="#551A8B" alink="#EE0000">)"),
        readColourText(R"(<body bgcolor="#102030" text="#E0D0C0" link="#80FF80" vlink="#FFC040" alink="#40C0FF">)"),
    };
    return readings;
}

void core_undo_paste(benchmark::State& state)
{
    const auto& pastes = fiveColourPastes();
    undoRedoAgainst(state, [&](Editor& editor, int turn) {
        benchmark::DoNotOptimize(editor.coloursRead(pastes[static_cast<std::size_t>(turn & 1)]));
    });
}
BENCHMARK(core_undo_paste);

// The heap the history holds once 1,000 steps are recorded: bytes live after
// them less bytes live before, with the tag already at its full room. The
// steps mix the kinds above; every one is a step the same size.
void core_history_1000_steps(benchmark::State& state)
{
    const auto& pastes = fiveColourPastes();
    std::int64_t held = 0;
    std::size_t steps = 0;
    for (auto _ : state) {
        Editor editor = loadedEditor();
        const std::int64_t before = liveBytes();
        for (std::size_t n = 0; n < UndoHistory::capacity; ++n) {
            switch (n % 3) {
            case 0:
                // Never the green a paste before it leaves (0x20 or 0xFF).
                editor.barChanged(Channel::Green, static_cast<int>(100 + n % 100));
                editor.barRunEnded();
                break;
            case 1: editor.swatchClicked(BasicColourIndex(n % 6 == 1 ? 4 : 11)); break;
            default: editor.coloursRead(pastes[n % 2]); break;
            }
        }
        held = liveBytes() - before;
        steps = editor.undoSteps();
        benchmark::DoNotOptimize(editor);
    }
    if (steps != UndoHistory::capacity)
        state.SkipWithError("not every one of the 1,000 actions was a step");
    state.counters["history_bytes"] = static_cast<double>(held);
}
BENCHMARK(core_history_1000_steps);

std::vector<Row> summarise(const Collector& results)
{
    std::vector<Row> rows;
    const Result* floor = results.find("tag_floor");
    if (floor == nullptr || !floor->error.empty())
        return {failedRow("tag floor", "did not run")};

    auto timed = [&](const std::string& figure, const std::string& name, std::optional<double> goal) {
        const Result* result = results.find(name);
        if (result == nullptr || !result->error.empty()) {
            rows.push_back(failedRow(figure, result ? result->error : "did not run"));
            return result;
        }
        rows.push_back(ratioRow(figure, result->ns, "tag", floor->ns, goal));
        return result;
    };
    auto noAllocation = [&](const std::string& figure, const Result* result) {
        if (result == nullptr || !result->error.empty())
            return;
        const double most = result->maxCounters.at("allocs");
        rows.push_back({figure, formatCount(most), "-", "-", "0", most == 0 ? "ok" : "MISSED"});
    };

    rows.push_back({"tag floor", formatNs(floor->ns), "-", "-", "-", "-"});
    timed("tag snprintf (reference)", "tag_snprintf", std::nullopt);
    for (const char* form : {"words_lower_digits_upper", "words_lower_digits_lower",
                             "words_upper_digits_upper", "words_upper_digits_lower"})
        timed(std::string("tag_build ") + form, std::string("tag_build/") + form, 1.5);
    noAllocation("tag_build allocations", results.find("tag_build/words_lower_digits_upper"));

    noAllocation("core_bar_step allocations", timed("core_bar_step", "core_bar_step", 4.0));
    noAllocation("core_bar_step allocations, deuteranopia shown",
                 timed("core_bar_step, deuteranopia shown (reference)", "core_bar_step_deuteranopia", std::nullopt));
    noAllocation("core swatch pick allocations", timed("core swatch pick", "core_swatch_pick", std::nullopt));
    noAllocation("core slot switch allocations", timed("core slot switch", "core_slot_switch", std::nullopt));
    timed("core nearest readable, text (reference)", "core_nearest_readable/text", std::nullopt);
    timed("core nearest readable, background (reference)", "core_nearest_readable/background", std::nullopt);
    const Result* drag = timed("core drag 0 to 255 (whole drag)", "core_drag_0_255", std::nullopt);
    noAllocation("core drag allocations", drag);
    if (drag != nullptr && drag->error.empty()) {
        rows.push_back(dragPositionsRow("core drag positions refreshed", drag->counters.at("positions")));
    }

    // Each Undo and Redo against the action it reverses, timed in the same iterations.
    for (auto [what, name] : {std::pair{"bar run", "core_undo_bar_run"}, std::pair{"swatch", "core_undo_swatch"},
                              std::pair{"paste of five colours", "core_undo_paste"}}) {
        const Result* result = results.find(name);
        if (result == nullptr || !result->error.empty()) {
            rows.push_back(failedRow(std::string("core undo of a ") + what, result ? result->error : "did not run"));
            continue;
        }
        const double action = result->counters.at("action_ns");
        rows.push_back({std::string("core ") + what + " with its step (reference)", formatNs(action), "-", "-",
                        "-", "-"});
        for (auto [call, counter] : {std::pair{"undo", "undo_ns"}, std::pair{"redo", "redo_ns"}})
            rows.push_back(ratioRow(std::string("core ") + call + " of a " + what, result->counters.at(counter),
                                    what, action, 1.1));
    }
    const Result* history = results.find("core_history_1000_steps");
    if (history == nullptr || !history->error.empty()) {
        rows.push_back(failedRow("core history of 1,000 steps", history ? history->error : "did not run"));
    } else {
        const double most = history->maxCounters.at("history_bytes");
        rows.push_back({"core history of 1,000 steps", formatMiB(most / 1024), "-", "-", "< 1 MiB",
                        most < 1024 * 1024 ? "ok" : "MISSED"});
    }
    return rows;
}

} // namespace
} // namespace tintwell::bench

int main(int argc, char** argv)
{
    return tintwell::bench::runBenchmarks(argc, argv, tintwell::bench::summarise);
}
