// The tag builder and the editor core against the tag floor, and the heap
// allocations of each refresh once warm.
#include "alloc_count.h"
#include "bench_main.h"
#include "collector.h"
#include "summary_row.h"
#include "tag_floor.h"

#include "core/decimal_text.h"
#include "core/editor.h"
#include "colour/readable.h"
#include "html/body_tag.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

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
        const double positions = drag->counters.at("positions");
        rows.push_back({"core drag positions refreshed", formatCount(positions) + "/256 in order", "-", "-",
                        "256/256 in order", positions == 256 ? "ok" : "MISSED"});
    }
    return rows;
}

} // namespace
} // namespace tintwell::bench

int main(int argc, char** argv)
{
    using namespace tintwell::bench;
    return runAndSummarise(argc, argv, summarise);
}
