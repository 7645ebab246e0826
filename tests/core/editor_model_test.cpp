// Random use of the editor checked against a small reference model that is
// written from the end state each user action must leave, not from the
// editor's routines. Replay a failure with TINTWELL_SEED=<seed>; set the
// length with TINTWELL_MODEL_ACTIONS.
#include "core/editor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace tintwell {
namespace {

struct Colour {
    int r = 0, g = 0, b = 0;
    bool operator==(const Colour&) const = default;
};

const Colour palette[16] = {{0, 0, 0},       {0, 0, 128},   {0, 128, 0},   {0, 128, 128},
                            {128, 0, 0},     {128, 0, 128}, {128, 128, 0}, {192, 192, 192},
                            {128, 128, 128}, {0, 0, 255},   {0, 255, 0},   {0, 255, 255},
                            {255, 0, 0},     {255, 0, 255}, {255, 255, 0}, {255, 255, 255}};

Colour pickedValue(int index) { return index == 7 ? Colour{195, 195, 195} : palette[index]; }

struct Reference {
    Colour stored[5] = {{128, 0, 0}, {0, 128, 128}, {0, 255, 255}, {255, 255, 0}, {255, 0, 255}};
    Colour live{128, 0, 0};
    int edited = 0; // 0-based slot
    bool upperWords = false;
    bool upperDigits = true;
    Colour preview{128, 0, 0};
    Colour back[5] = {{128, 0, 0}, {128, 0, 0}, {128, 0, 0}, {128, 0, 0}, {128, 0, 0}};
    Colour fore[5] = {{128, 0, 0}, {0, 128, 128}, {0, 255, 255}, {255, 255, 0}, {255, 0, 255}};
    std::string tag;

    Reference() { refresh(); }

    Colour current(int slot) const { return slot == edited ? live : stored[slot]; }

    void refresh()
    {
        preview = live;
        static const char* lower[] = {"<body bgcolor=", " text=", " link=", " vlink=", " alink="};
        static const char* upper[] = {"<BODY BGCOLOR=", " TEXT=", " LINK=", " VLINK=", " ALINK="};
        tag.clear();
        for (int i = 0; i < 5; ++i) {
            char value[16];
            const Colour c = current(i);
            std::snprintf(value, sizeof value, upperDigits ? "\"#%02X%02X%02X\"" : "\"#%02x%02x%02x\"",
                          c.r, c.g, c.b);
            tag += (upperWords ? upper : lower)[i];
            tag += value;
        }
        tag += '>';
        if (edited == 0) {
            for (int i = 0; i < 5; ++i)
                back[i] = live;
            for (int i = 1; i < 5; ++i)
                fore[i] = stored[i];
        } else {
            fore[edited] = live;
        }
    }

    void moveBar(int channel, int wanted)
    {
        const int v = wanted < 0 ? 0 : wanted > 255 ? 255 : wanted;
        int& bar = channel == 0 ? live.r : channel == 1 ? live.g : live.b;
        if (bar == v)
            return;
        bar = v;
        refresh();
    }

    void turnTo(int slot)
    {
        stored[edited] = live;
        const bool moves = !(stored[slot] == live);
        live = stored[slot];
        edited = slot;
        if (moves)
            refresh();
    }

    void pick(int index)
    {
        const Colour row = pickedValue(index);
        if (!(row == live)) {
            live = row;
            refresh();
        }
        preview = palette[index];
        if (edited == 0)
            for (int i = 0; i < 5; ++i)
                back[i] = palette[index];
        else
            fore[edited] = palette[index];
    }

    void toggle(bool words)
    {
        (words ? upperWords : upperDigits) = !(words ? upperWords : upperDigits);
        refresh();
    }
};

Colour asColour(Rgb c) { return {c.red, c.green, c.blue}; }

std::string describe(Colour c)
{
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

// Empty when the editor agrees with the reference, else what differs.
std::string mismatch(const Editor& e, const Reference& ref)
{
    std::string out;
    auto check = [&](const std::string& what, Colour got, Colour want) {
        if (!(got == want))
            out += what + " is " + describe(got) + ", expected " + describe(want) + "; ";
    };
    const Controls& c = e.controls();
    for (Slot s : allSlots) {
        const auto i = slotIndex(s);
        const std::string n = std::to_string(i);
        if (e.editSlot() != s)
            check("stored slot " + n, asColour(e.storedSlot(s)), ref.stored[i]);
        check("txt" + n + " back", asColour(c.sample(s).back), ref.back[i]);
        check("txt" + n + " fore", asColour(c.sample(s).fore), ref.fore[i]);
    }
    check("live colour", asColour(e.liveColour()), ref.live);
    check("preview", asColour(c.preview), ref.preview);
    const std::string labels = std::string(c.valueCaption(Channel::Red)) + "," +
                               std::string(c.valueCaption(Channel::Green)) + "," +
                               std::string(c.valueCaption(Channel::Blue));
    if (labels != describe(ref.live))
        out += "value labels are " + labels + ", expected " + describe(ref.live) + "; ";
    if (e.editSlot() != slotFromNumber(ref.edited + 1) || c.selectedOption != e.editSlot() ||
        e.shownSlot() != e.editSlot())
        out += "edited slot, shown slot and option disagree; ";
    if (c.htmlCode != ref.tag)
        out += "tag is " + c.htmlCode + ", expected " + ref.tag + "; ";
    return out;
}

unsigned long fromEnvironment(const char* name, unsigned long fallback)
{
    const char* text = std::getenv(name);
    return text && *text ? std::strtoul(text, nullptr, 10) : fallback;
}

TEST(EditorModel, RandomUseAgreesWithTheReference)
{
    const auto seed = static_cast<std::uint32_t>(fromEnvironment("TINTWELL_SEED", std::random_device{}()));
    const unsigned long actions = fromEnvironment("TINTWELL_MODEL_ACTIONS", 100000);
    SCOPED_TRACE("replay with TINTWELL_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);
    auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };

    Editor editor;
    editor.load();
    Reference ref;
    ASSERT_EQ(mismatch(editor, ref), "");

    for (unsigned long step = 0; step < actions; ++step) {
        std::string action;
        switch (below(7)) {
        case 0:
        case 1: { // a bar click, key or drag step: mostly small moves, sometimes anywhere or outside
            const int channel = below(3);
            const int current = channel == 0 ? ref.live.r : channel == 1 ? ref.live.g : ref.live.b;
            const int value = below(4) == 0 ? below(300) - 20 : current + below(5) - 2;
            action = "bar " + std::to_string(channel) + " to " + std::to_string(value);
            editor.barChanged(static_cast<Channel>(channel), value);
            ref.moveBar(channel, value);
            break;
        }
        case 2:
        case 3: {
            const int slot = below(5);
            const bool bySample = below(2) == 1;
            action = std::string(bySample ? "sample line " : "option ") + std::to_string(slot + 1);
            if (bySample)
                editor.sampleClicked(slotFromNumber(slot + 1));
            else
                editor.optionClicked(slotFromNumber(slot + 1));
            ref.turnTo(slot);
            break;
        }
        case 4:
        case 5: {
            const int index = below(16);
            action = "swatch " + std::to_string(index);
            editor.swatchClicked(BasicColourIndex(index));
            ref.pick(index);
            break;
        }
        default: {
            const bool words = below(2) == 0;
            action = words ? "toggle Check1" : "toggle Check2";
            const CaseOption option = words ? CaseOption::HtmlCodeUppercase : CaseOption::HexNumbersUppercase;
            editor.caseOptionClicked(option, !editor.controls().checked(option));
            ref.toggle(words);
            break;
        }
        }
        const std::string diff = mismatch(editor, ref);
        ASSERT_EQ(diff, "") << "after action " << step << " (" << action << "), seed " << seed;
    }
}

} // namespace
} // namespace tintwell
