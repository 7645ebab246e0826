#pragma once

#include "core/slot.h"
#include "colour/vision.h"
#include "colour/rgb.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tintwell {

struct ScrollBarModel {
    int min = 0;
    int max = 255;
    int smallChange = 1;
    int largeChange = 1; // a track click steps like an arrow click
    int value = 0;

    constexpr int clamped(int wanted) const { return std::clamp(wanted, min, max); }
};

struct SampleLabelModel {
    Rgb back;
    Rgb fore;
    friend constexpr bool operator==(const SampleLabelModel&, const SampleLabelModel&) = default;
};

// What the window's colour controls hold, kept without any window so that the
// editor runs and is tested headless; the real window mirrors it.
struct Controls {
    std::array<ScrollBarModel, 3> scrolls{};          // RedScroll, GreenScroll, BlueScroll
    std::optional<Slot> selectedOption;               // none is on before start-up
    std::array<bool, 2> caseBoxes{};                  // Check1, Check2: the letter-case options
    std::array<std::string_view, 3> valueCaptions{};  // RedValue, GreenValue, BlueValue
    Rgb preview;                                      // Picture17
    std::array<Rgb, 16> swatches{};                   // Picture1 to Picture16
    std::array<SampleLabelModel, 5> samples{};        // txt0 to txt4, in the page's own colours
    Vision vision = Vision::Normal;                   // the View menu's choice, named in Frame5's caption
    std::array<SampleLabelModel, 5> seenSamples{};    // the same as that reader sees them; kept only
                                                      // while `vision` is not normal
    std::string htmlCode;                             // txtHTMLCode

    const ScrollBarModel& scroll(Channel c) const { return scrolls[channelIndex(c)]; }
    bool checked(CaseOption o) const { return caseBoxes[caseOptionIndex(o)]; }
    std::string_view valueCaption(Channel c) const { return valueCaptions[channelIndex(c)]; }
    // The sample line of a slot: txt0 (the page itself) for the background, txt1 to txt4 after it.
    const SampleLabelModel& sample(Slot s) const { return samples[slotIndex(s)]; }
    const SampleLabelModel& seenSample(Slot s) const { return seenSamples[slotIndex(s)]; }
    // What the sample line is painted with.
    const SampleLabelModel& shownSample(Slot s) const
    {
        return vision == Vision::Normal ? sample(s) : seenSample(s);
    }
};

} // namespace tintwell
