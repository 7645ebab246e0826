// Random use of the editor checked against a small reference model that is
// written from the end state each user action must leave, not from the
// editor's routines: every action, the View, nearest readable colours,
// colours picked from the screen, pastes and drops, and undo and redo against
// a history of whole reference states. Replay a failure with
// TINTWELL_SEED=<seed>; set the length with TINTWELL_MODEL_ACTIONS.
#include "core/editor.h"
#include "colour/readable.h"
#include "colour/vision.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <random>
#include <string>
#include <utility>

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
    bool operator==(const Reference&) const = default;

    Colour current(int slot) const { return slot == edited ? live : stored[slot]; }

    void writeTag()
    {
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
    }

    void refresh()
    {
        preview = live;
        writeTag();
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

    // As if the user set the three bars in turn.
    void setBars(Colour c)
    {
        moveBar(0, c.r);
        moveBar(1, c.g);
        moveBar(2, c.b);
    }

    // A paste, drop or open: the colours it names, and its one colour for the
    // edited one. The lines whose colours change show them, the others keep
    // what they show; the edited colour goes onto the bars.
    void take(const std::optional<Colour> (&page)[5], std::optional<Colour> forEdited)
    {
        Colour next[5];
        for (int i = 0; i < 5; ++i)
            next[i] = page[i].value_or(current(i));
        if (forEdited)
            next[edited] = *forEdited;
        const Reference before = *this;
        for (int i = 0; i < 5; ++i)
            if (i != edited)
                stored[i] = next[i];
        if (edited != 0 && !(next[0] == before.current(0)))
            for (int i = 0; i < 5; ++i)
                back[i] = next[0];
        for (int i = 1; i < 5; ++i)
            if (i != edited && !(next[i] == before.current(i)))
                fore[i] = next[i];
        if (!(next[edited] == live))
            setBars(next[edited]);
        else
            writeTag();
    }
};

Rgb asRgb(Colour c)
{
    return {static_cast<std::uint8_t>(c.r), static_cast<std::uint8_t>(c.g), static_cast<std::uint8_t>(c.b)};
}

// Nearest Readable Color by the colour maths' own rules (tested on their own):
// the edited colour moves onto the suggestion, if there is one.
void readable(Reference& ref, ReadableGoal goal)
{
    PageColours page;
    for (int i = 0; i < 5; ++i)
        page[static_cast<std::size_t>(i)] = asRgb(ref.current(i));
    const ReadableColour r = nearestReadable(page, static_cast<std::size_t>(ref.edited), goal);
    if (r.outcome == Readability::Suggested)
        ref.setBars({r.colour.red, r.colour.green, r.colour.blue});
}

// The steps a user can undo and redo, as whole reference states. A run of
// bar steps on one bar, or a drag, becomes one step when it ends, if it
// changed anything; any other action ends it.
class History {
public:
    static constexpr std::size_t kept = 1000;

    // An action that is a step of its own, from `before` to the state now.
    void action(const Reference& before, const Reference& now)
    {
        endRun(before);
        if (!(now == before))
            record(before, now);
    }
    void barStep(const Reference& before, int channel, bool dragging)
    {
        if (!run_ || run_->channel != channel || run_->dragging != dragging) {
            endRun(before);
            run_ = Run{channel, dragging, before};
        }
    }
    void endRun(const Reference& now)
    {
        if (run_ && !(run_->start == now))
            record(run_->start, now);
        run_.reset();
    }
    // The state an undo or redo brings back, or nothing.
    std::optional<Reference> undo(const Reference& now)
    {
        endRun(now);
        if (done_ == 0)
            return std::nullopt;
        return steps_[--done_].first;
    }
    std::optional<Reference> redo(const Reference& now)
    {
        endRun(now);
        if (done_ == steps_.size())
            return std::nullopt;
        return steps_[done_++].second;
    }
    std::size_t undoable(const Reference& now) const
    {
        return done_ + (run_ && !(run_->start == now) ? 1 : 0);
    }
    bool redoable(const Reference& now) const { return undoable(now) == done_ && done_ < steps_.size(); }
    // Whether undoing everything comes back to start-up: no step was
    // forgotten, and none began anew after everything had been undone.
    bool reachesStartUp() const { return rooted_; }

private:
    void record(const Reference& before, const Reference& after)
    {
        if (done_ == 0 && !steps_.empty())
            rooted_ = false;
        steps_.resize(done_);
        steps_.emplace_back(before, after);
        if (steps_.size() > kept) {
            steps_.pop_front();
            rooted_ = false;
        }
        done_ = steps_.size();
    }
    struct Run {
        int channel;
        bool dragging;
        Reference start;
    };
    std::optional<Run> run_;
    std::deque<std::pair<Reference, Reference>> steps_;
    std::size_t done_ = 0;
    bool rooted_ = true;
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

// The sample window as a reader with `vision` sees it.
std::string visionMismatch(const Editor& e, Vision vision)
{
    const Controls& c = e.controls();
    if (c.vision != vision)
        return "the View is another vision; ";
    std::string out;
    for (Slot s : allSlots) {
        const SampleLabelModel& real = c.sample(s);
        const SampleLabelModel seen{simulateVision(vision, real.back), simulateVision(vision, real.fore)};
        if (!(c.shownSample(s) == seen))
            out += "txt" + std::to_string(slotIndex(s)) + " is not shown as that vision sees it; ";
    }
    return out;
}

unsigned long fromEnvironment(const char* name, unsigned long fallback)
{
    const char* text = std::getenv(name);
    return text && *text ? std::strtoul(text, nullptr, 10) : fallback;
}

// One session of random use from start-up; returns what went wrong, or nothing.
class Session {
public:
    explicit Session(std::mt19937& random) : random_(random) { editor_.load(); }

    int below(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }
    Colour anyColour() { return {below(256), below(256), below(256)}; }

    const Reference& reference() const { return ref_; }
    const History& history() const { return history_; }

    std::string agreement() const
    {
        std::string out = mismatch(editor_, ref_) + visionMismatch(editor_, vision_);
        if (editor_.undoSteps() != history_.undoable(ref_))
            out += "Undo can take back " + std::to_string(editor_.undoSteps()) + " steps, expected " +
                   std::to_string(history_.undoable(ref_)) + "; ";
        if (editor_.canUndo() != (history_.undoable(ref_) > 0) || editor_.canRedo() != history_.redoable(ref_))
            out += "Undo or Redo is greyed when it should not be, or the other way round; ";
        return out;
    }

    // One random user action; returns its name.
    std::string act()
    {
        const Reference before = ref_;
        const int roll = below(100);
        if (roll < 24) { // a bar click, key or wheel step: mostly small moves, sometimes anywhere or outside
            const int channel = below(3);
            const int current = channel == 0 ? ref_.live.r : channel == 1 ? ref_.live.g : ref_.live.b;
            const int value = below(4) == 0 ? below(300) - 20 : current + below(5) - 2;
            history_.barStep(before, channel, false);
            editor_.barChanged(static_cast<Channel>(channel), value);
            ref_.moveBar(channel, value);
            return "bar " + std::to_string(channel) + " to " + std::to_string(value);
        }
        if (roll < 30) { // a drag from press to release, back where it began now and then
            const int channel = below(3);
            const int start = channel == 0 ? ref_.live.r : channel == 1 ? ref_.live.g : ref_.live.b;
            history_.barStep(before, channel, true);
            editor_.barPressed(static_cast<Channel>(channel));
            std::string name = "drag of bar " + std::to_string(channel) + " through";
            for (int n = below(4) + 1; n > 0; --n) {
                const int value = n == 1 && below(3) == 0 ? start : below(256);
                editor_.barChanged(static_cast<Channel>(channel), value);
                ref_.moveBar(channel, value);
                name += " " + std::to_string(value);
            }
            editor_.barReleased(static_cast<Channel>(channel));
            history_.endRun(ref_);
            return name;
        }
        if (roll < 32) { // the bar loses the keyboard focus
            editor_.barRunEnded();
            history_.endRun(ref_);
            return "focus leaves the bar";
        }
        if (roll < 46) {
            const int slot = below(5);
            const bool bySample = below(2) == 1;
            history_.endRun(ref_);
            if (bySample)
                editor_.sampleClicked(slotFromNumber(slot + 1));
            else
                editor_.optionClicked(slotFromNumber(slot + 1));
            ref_.turnTo(slot);
            return std::string(bySample ? "sample line " : "option ") + std::to_string(slot + 1);
        }
        if (roll < 56) {
            const int index = below(16);
            editor_.swatchClicked(BasicColourIndex(index));
            ref_.pick(index);
            history_.action(before, ref_);
            return "swatch " + std::to_string(index);
        }
        if (roll < 62)
            return toggleCase();
        if (roll < 65) { // not a step
            vision_ = allVisions[static_cast<std::size_t>(below(5))];
            history_.endRun(ref_);
            editor_.visionChosen(vision_);
            return "View " + std::to_string(static_cast<int>(vision_));
        }
        if (roll < 70) {
            const ReadableGoal goal = below(2) == 0 ? ReadableGoal::AA : ReadableGoal::AAA;
            std::string name = goal == ReadableGoal::AA ? "nearest readable AA" : "nearest readable AAA";
            if (below(2) == 0) {
                editor_.nearestReadableChosen(goal);
            } else {
                const int slot = below(5);
                editor_.sampleNearestReadableChosen(slotFromNumber(slot + 1), goal);
                ref_.turnTo(slot);
                name += " from sample line " + std::to_string(slot + 1);
            }
            readable(ref_, goal);
            history_.action(before, ref_);
            return name;
        }
        if (roll < 74) {
            // Now and then the colour already there: no change, no step.
            const Colour colour = below(4) == 0 ? ref_.live : anyColour();
            editor_.screenColourPicked(asRgb(colour));
            ref_.setBars(colour);
            history_.action(before, ref_);
            return "colour picked from the screen: " + describe(colour);
        }
        if (roll < 84) { // a paste, a drop or an open
            ColourReading reading;
            std::optional<Colour> page[5];
            std::string name = "read";
            for (int i = 0; i < 5; ++i)
                if (below(3) == 0) {
                    page[i] = below(3) == 0 ? ref_.current(i) : anyColour();
                    reading.page[static_cast<std::size_t>(i)] = asRgb(*page[i]);
                    name += " " + std::to_string(i) + "=" + describe(*page[i]);
                }
            std::optional<Colour> one;
            if (below(4) == 0) {
                one = anyColour();
                reading.edited = asRgb(*one);
                name += " one colour " + describe(*one);
            }
            if (below(3) == 0) {
                const int slot = below(5);
                editor_.sampleColoursRead(slotFromNumber(slot + 1), reading);
                ref_.turnTo(slot);
                name += ", dropped on sample line " + std::to_string(slot + 1);
            } else {
                editor_.coloursRead(reading);
            }
            ref_.take(page, one);
            history_.action(before, ref_);
            return name;
        }
        if (roll < 93)
            return undo() ? "undo" : "undo with nothing to undo";
        return redo() ? "redo" : "redo with nothing to redo";
    }

    std::string toggleCase()
    {
        const Reference before = ref_;
        const bool words = below(2) == 0;
        const CaseOption option = words ? CaseOption::HtmlCodeUppercase : CaseOption::HexNumbersUppercase;
        editor_.caseOptionClicked(option, !editor_.controls().checked(option));
        ref_.toggle(words);
        history_.action(before, ref_);
        return words ? "toggle Check1" : "toggle Check2";
    }

    bool undo()
    {
        editor_.undo();
        const std::optional<Reference> back = history_.undo(ref_);
        if (back)
            ref_ = *back;
        return back.has_value();
    }
    bool redo()
    {
        editor_.redo();
        const std::optional<Reference> forward = history_.redo(ref_);
        if (forward)
            ref_ = *forward;
        return forward.has_value();
    }

private:
    std::mt19937& random_;
    Editor editor_;
    Reference ref_;
    Vision vision_ = Vision::Normal;
    History history_;
};

TEST(EditorModel, RandomUseAgreesWithTheReference)
{
    const auto seed = static_cast<std::uint32_t>(fromEnvironment("TINTWELL_SEED", std::random_device{}()));
    const unsigned long actions = fromEnvironment("TINTWELL_MODEL_ACTIONS", 100000);
    SCOPED_TRACE("replay with TINTWELL_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);

    // Sessions of up to 3,000 actions from start-up, so that some outgrow the
    // history; each ends by undoing everything and redoing it all.
    for (unsigned long done = 0, session = 0; done < actions; ++session) {
        Session use(random);
        const Reference startUp;
        ASSERT_EQ(use.agreement(), "");
        // A first step, so that undoing everything comes back to start-up
        // rather than to a colour chosen before the first step.
        use.toggleCase();
        const unsigned long length = std::min<unsigned long>(actions - done, 1 + random() % 3000);
        for (unsigned long n = 0; n < length; ++n, ++done) {
            const std::string action = use.act();
            ASSERT_EQ(use.agreement(), "") << "after action " << n << " (" << action << ") of session " << session;
        }

        // A last step, so that the end state is what redoing everything brings back.
        use.toggleCase();
        ASSERT_EQ(use.agreement(), "");
        const Reference end = use.reference();
        int undone = 0;
        while (use.undo()) {
            ++undone;
            ASSERT_EQ(use.agreement(), "") << "after undo " << undone << " at the end of session " << session;
        }
        if (use.history().reachesStartUp()) {
            EXPECT_TRUE(use.reference() == startUp) << "undoing everything of session " << session;
        }
        while (use.redo())
            ASSERT_EQ(use.agreement(), "") << "after a redo at the end of session " << session;
        EXPECT_TRUE(use.reference() == end) << "redoing everything of session " << session;
    }
}

} // namespace
} // namespace tintwell
