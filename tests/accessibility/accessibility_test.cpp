// The real program driven the way a screen reader drives it: through AT-SPI.
// The suite's X session gets at-spi2-core's bus launcher, activated on its
// private session bus; accessibility is switched on as a screen reader does
// it, through org.a11y.Status. This process is the AT-SPI client.

#include "support/dbus_session.h"
#include "support/private_dirs.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/text.h"
#include "support/tintwell_test.h"

#include <gtest/gtest.h>

#include <atspi/atspi.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace tintwell::accessibility {
namespace {

using namespace std::chrono_literals;
using namespace testsupport;

// Owns one reference of a GObject.
template <typename T>
struct Unref {
    void operator()(T* object) const
    {
        if (object)
            g_object_unref(object);
    }
};
template <typename T>
using Ref = std::unique_ptr<T, Unref<T>>;

std::string taken(gchar* text)
{
    std::string result = text ? text : "";
    g_free(text);
    return result;
}

std::string checked(GError* error)
{
    std::string message = error ? error->message : "";
    if (error)
        g_error_free(error);
    return message;
}

std::string dbusString(const std::string& reply)
{
    const std::size_t open = reply.find('"');
    const std::size_t close = reply.rfind('"');
    if (open == std::string::npos || close == open)
        throw std::runtime_error("no string in the reply: " + reply);
    return reply.substr(open + 1, close - open - 1);
}

// What the bus launcher needs to start in the session rather than in the
// caller's: our runtime directory, nothing leading to a desktop. No DISPLAY,
// so the launcher publishes its bus only on the session bus, and the program
// turns accessibility on only because the status says so.
void setActivationEnvironment(const Environment& env)
{
    std::string pairs;
    for (const auto& [name, value] : env) {
        if (name.rfind("XDG_", 0) != 0)
            continue;
        if (value.find(',') != std::string::npos)
            throw std::runtime_error("no comma allowed in " + value);
        pairs += (pairs.empty() ? "" : ",") + name + "," + value;
    }
    mustRun({"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
             "org.freedesktop.DBus.UpdateActivationEnvironment", "dict:string:string:" + pairs},
            env);
}

// Sets the switches a screen reader sets; the first property call activates
// the launcher. Returns the accessibility bus's address.
std::string switchOnAccessibility(const Environment& env)
{
    for (const char* property : {"IsEnabled", "ScreenReaderEnabled"})
        mustRun({"dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                 "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", std::string("string:") + property,
                 "variant:boolean:true"},
                env);
    return dbusString(mustRun(
        {"dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress"},
        env));
}

// scripts/test installs at-spi2-core; run by hand without it, there is nothing to drive.
bool launcherInstalled() { return !accessibilityLauncher().empty(); }

pid_t launcherPid(const Environment& env)
{
    const std::string reply =
        mustRun({"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                 "org.freedesktop.DBus.GetConnectionUnixProcessID", "string:org.a11y.Bus"},
                env);
    const std::size_t at = reply.find("uint32 ");
    if (at == std::string::npos)
        throw std::runtime_error("no process id in the reply: " + reply);
    return static_cast<pid_t>(std::stol(reply.substr(at + 7)));
}

// The processes whose parent is `parent`, from /proc.
std::vector<pid_t> childrenOf(pid_t parent)
{
    std::vector<pid_t> children;
    std::ifstream list("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
    for (pid_t child; list >> child;)
        children.push_back(child);
    return children;
}

bool gone(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    // A zombie has ended; only its parent's wait is missing.
    const std::size_t state = line.rfind(')') + 2;
    return state < line.size() && line[state] == 'Z';
}

std::string roleOf(AtspiAccessible* a) { return taken(atspi_accessible_get_role_name(a, nullptr)); }
std::string nameOf(AtspiAccessible* a) { return taken(atspi_accessible_get_name(a, nullptr)); }
std::string descriptionOf(AtspiAccessible* a) { return taken(atspi_accessible_get_description(a, nullptr)); }

std::set<std::string> statesOf(AtspiAccessible* a)
{
    // Without a main loop here the client's cache never hears of changes.
    atspi_accessible_clear_cache(a);
    Ref<AtspiStateSet> set(atspi_accessible_get_state_set(a));
    std::set<std::string> names;
    GArray* states = atspi_state_set_get_states(set.get());
    for (guint i = 0; i < states->len; ++i) {
        const auto state = static_cast<AtspiStateType>(g_array_index(states, gint, i));
        GEnumClass* type = static_cast<GEnumClass*>(g_type_class_ref(atspi_state_type_get_type()));
        names.insert(g_enum_get_value(type, state)->value_nick);
        g_type_class_unref(type);
    }
    g_array_free(states, TRUE);
    return names;
}

std::vector<std::string> actionsOf(AtspiAccessible* a)
{
    std::vector<std::string> names;
    Ref<AtspiAction> action(atspi_accessible_get_action_iface(a));
    if (!action)
        return names;
    const gint n = atspi_action_get_n_actions(action.get(), nullptr);
    for (gint i = 0; i < n; ++i)
        names.push_back(taken(atspi_action_get_action_name(action.get(), i, nullptr)));
    return names;
}

struct Range {
    double value = -1;
    double min = -1;
    double max = -1;
    double step = -1;
};

Range rangeOf(AtspiAccessible* a)
{
    Ref<AtspiValue> value(atspi_accessible_get_value_iface(a));
    if (!value)
        return {};
    return {atspi_value_get_current_value(value.get(), nullptr), atspi_value_get_minimum_value(value.get(), nullptr),
            atspi_value_get_maximum_value(value.get(), nullptr),
            atspi_value_get_minimum_increment(value.get(), nullptr)};
}

// Depth first, as a screen reader reads a window: "role 'name'" a line.
void collect(AtspiAccessible* a, std::vector<std::pair<std::string, Ref<AtspiAccessible>>>& into)
{
    const gint n = atspi_accessible_get_child_count(a, nullptr);
    for (gint i = 0; i < n; ++i) {
        Ref<AtspiAccessible> child(atspi_accessible_get_child_at_index(a, i, nullptr));
        if (!child)
            continue;
        AtspiAccessible* raw = child.get();
        atspi_accessible_clear_cache(raw);
        into.emplace_back(roleOf(raw) + " '" + nameOf(raw) + "'", std::move(child));
        collect(raw, into);
    }
}

// One thing a screen reader user does.
struct Step {
    enum class Kind { Action, SetValue };
    Kind kind;
    std::string role;
    std::string name;
    std::string action; // Kind::Action
    double value = 0;   // Kind::SetValue

    friend std::ostream& operator<<(std::ostream& out, const Step& s)
    {
        out << s.role << " '" << s.name << "' ";
        if (s.kind == Kind::Action)
            return out << s.action;
        return out << "value " << s.value;
    }
};

Step doAction(std::string role, std::string name, std::string action)
{
    return {Step::Kind::Action, std::move(role), std::move(name), std::move(action)};
}
Step toggle(std::string role, std::string name) { return doAction(std::move(role), std::move(name), "Toggle"); }
Step press(std::string name) { return doAction("push button", std::move(name), "Press"); }
Step setBar(std::string name, double value) { return {Step::Kind::SetValue, "scroll bar", std::move(name), {}, value}; }

struct ActionCase {
    const char* name;
    std::vector<Step> steps;
    std::string tag;
    std::array<double, 3> bars; // red, green, blue afterwards
    std::string checkedOption;
};

void PrintTo(const ActionCase& c, std::ostream* out) { *out << c.name; }

class TintwellAccessibility : public RunningTintwell {
protected:
    static void SetUpTestSuite()
    {
        RunningTintwell::SetUpTestSuite();
        XSession* session = sharedSession();
        if (!session)
            return;
        try {
            setActivationEnvironment(session->environment());
            const std::string a11yBus = switchOnAccessibility(session->environment());
            // This process is the screen reader: it reads the test's own buses only.
            setenv("AT_SPI_BUS_ADDRESS", a11yBus.c_str(), 1);
            setenv("DBUS_SESSION_BUS_ADDRESS", session->bus().address().c_str(), 1);
            unsetenv("DISPLAY");
            if (atspi_init() > 1)
                throw std::runtime_error("atspi_init failed");
        } catch (const std::exception& e) {
            sharedSessionFailed(e.what()); // so that every test fails with the reason
        }
    }

    void SetUp() override
    {
        if (!launcherInstalled())
            GTEST_SKIP() << "at-spi2-core's bus launcher is not installed";
        RunningTintwell::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(eventually([&] { return (application_ = findApplication()) != nullptr || !app_->program().running(); }, 30s))
            << "Tintwell did not appear on the accessibility bus";
        ASSERT_TRUE(application_) << "Tintwell ended";
        // The tree is complete once the tag has been written.
        ASSERT_TRUE(eventually([&] { return tag() == startTag; }, 30s)) << "the tag reads " << tag();
    }

    void TearDown() override
    {
        tagField_.reset();
        application_.reset();
        tree_.clear();
        RunningTintwell::TearDown();
    }

    Ref<AtspiAccessible> findApplication() const
    {
        Ref<AtspiAccessible> desktop(atspi_get_desktop(0));
        const gint n = atspi_accessible_get_child_count(desktop.get(), nullptr);
        for (gint i = 0; i < n; ++i) {
            Ref<AtspiAccessible> child(atspi_accessible_get_child_at_index(desktop.get(), i, nullptr));
            if (child && static_cast<pid_t>(atspi_accessible_get_process_id(child.get(), nullptr)) == app_->pid())
                return child;
        }
        return nullptr;
    }

    // Every object of the window, "role 'name'" first; read once per test
    // unless read again after names have changed.
    const std::vector<std::pair<std::string, Ref<AtspiAccessible>>>& tree()
    {
        if (tree_.empty())
            collect(application_.get(), tree_);
        return tree_;
    }

    // The one object with this role and name, or a failure naming what there is.
    AtspiAccessible* object(const std::string& role, const std::string& name)
    {
        const std::string key = role + " '" + name + "'";
        AtspiAccessible* found = nullptr;
        int count = 0;
        std::string all;
        for (const auto& [label, accessible] : tree()) {
            all += "\n  " + label;
            if (label == key) {
                found = accessible.get();
                ++count;
            }
        }
        if (count != 1)
            ADD_FAILURE() << count << " objects " << key << " in the tree:" << all;
        return count == 1 ? found : nullptr;
    }

    // The text of the window's one text field, the tag; its name is the tree test's.
    std::string tag()
    {
        if (!tagField_) {
            std::vector<std::pair<std::string, Ref<AtspiAccessible>>> all;
            collect(application_.get(), all);
            for (auto& [label, accessible] : all)
                if (label.rfind("text '", 0) == 0)
                    tagField_ = std::move(accessible);
        }
        return tagField_ ? textOf(tagField_.get()) : std::string();
    }

    static std::string textOf(AtspiAccessible* a)
    {
        Ref<AtspiText> text(atspi_accessible_get_text_iface(a));
        return text ? taken(atspi_text_get_text(text.get(), 0, -1, nullptr)) : std::string();
    }

    std::array<double, 3> bars()
    {
        return {rangeOf(object("scroll bar", "Red")).value, rangeOf(object("scroll bar", "Green")).value,
                rangeOf(object("scroll bar", "Blue")).value};
    }

    // Runs `step`; the bridge answers once the program has handled it.
    void run(const Step& step)
    {
        SCOPED_TRACE(::testing::PrintToString(step));
        AtspiAccessible* target = object(step.role, step.name);
        ASSERT_TRUE(target);
        if (step.kind == Step::Kind::SetValue) {
            Ref<AtspiValue> value(atspi_accessible_get_value_iface(target));
            ASSERT_TRUE(value) << "no Value interface";
            GError* error = nullptr;
            ASSERT_TRUE(atspi_value_set_current_value(value.get(), step.value, &error)) << checked(error);
            return;
        }
        const std::vector<std::string> actions = actionsOf(target);
        const auto at = std::find(actions.begin(), actions.end(), step.action);
        ASSERT_NE(at, actions.end()) << "no action " << step.action << "; it has " << ::testing::PrintToString(actions);
        Ref<AtspiAction> action(atspi_accessible_get_action_iface(target));
        GError* error = nullptr;
        ASSERT_TRUE(atspi_action_do_action(action.get(), static_cast<gint>(at - actions.begin()), &error))
            << checked(error);
    }

    Ref<AtspiAccessible> application_;
    Ref<AtspiAccessible> tagField_;
    std::vector<std::pair<std::string, Ref<AtspiAccessible>>> tree_;
};

struct Expected {
    std::string role;
    std::string name;
    std::set<std::string> states;      // present among others
    std::vector<std::string> actions; // all of them, in order; empty: not checked
    std::string description;           // when not empty
};

TEST_F(TintwellAccessibility, TheTreeNamesEveryControlWithItsRoleStatesAndActions)
{
    const std::vector<Expected> expected{
        {"panel", "Basic Colors", {}, {}, {}},
        {"push button", "Basic color Black", {"focusable", "showing"}, {"Press", "SetFocus"}, {}},
        {"push button", "Basic color Light grey", {"focusable", "showing"}, {"Press", "SetFocus"}, {}},
        {"push button", "Basic color White", {"focusable", "showing"}, {"Press", "SetFocus"}, {}},
        {"panel", "Type", {}, {}, {}},
        {"radio button", "Background Color", {"checked", "focusable"}, {"Toggle", "SetFocus"}, {}},
        {"radio button", "Text Color", {"focusable"}, {"Toggle", "SetFocus"}, {}},
        {"radio button", "Active Link Color", {"focusable"}, {"Toggle", "SetFocus"}, {}},
        {"panel", "Choose Color", {}, {}, {}},
        {"image", "Preview of the color being edited", {"focusable"}, {"SetFocus"}, "Red 128, green 0, blue 0"},
        {"label", "Red value 128", {}, {}, {}},
        {"label", "Blue value 0", {}, {}, {}},
        {"panel", "HTML Code", {}, {}, {}},
        {"check box", "HTML Code in Uppercase", {"focusable"}, {"Toggle", "SetFocus"}, {}},
        {"check box", "HEX Numbers in Uppercase", {"checked", "focusable"}, {"Toggle", "SetFocus"}, {}},
        {"text", "Body tag", {"read-only", "focusable"}, {}, {}},
        {"panel", "Sample Window", {}, {}, {}},
        {"label", "Normal Text", {}, {}, "Contrast with the background 2.29:1 \u2014 fails AA and AAA"},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.role + " '" + e.name + "'");
        AtspiAccessible* a = object(e.role, e.name);
        if (!a)
            continue;
        const std::set<std::string> states = statesOf(a);
        for (const std::string& state : e.states)
            EXPECT_TRUE(states.count(state)) << "not " << state << "; " << ::testing::PrintToString(states);
        if (!e.actions.empty()) {
            EXPECT_EQ(actionsOf(a), e.actions);
        }
        if (!e.description.empty()) {
            EXPECT_EQ(descriptionOf(a), e.description);
        }
    }
    EXPECT_FALSE(statesOf(object("radio button", "Text Color")).count("checked"));
    EXPECT_FALSE(statesOf(object("check box", "HTML Code in Uppercase")).count("checked"));
    EXPECT_EQ(tag(), startTag);

    const struct {
        const char* name;
        double value;
    } channels[] = {{"Red", 128}, {"Green", 0}, {"Blue", 0}};
    for (const auto& c : channels) {
        SCOPED_TRACE(c.name);
        const Range r = rangeOf(object("scroll bar", c.name));
        EXPECT_EQ(r.value, c.value);
        EXPECT_EQ(r.min, 0);
        EXPECT_EQ(r.max, 255);
        EXPECT_EQ(r.step, 1);
    }
}

bool labelsAnother(AtspiAccessible* a)
{
    GArray* relations = atspi_accessible_get_relation_set(a, nullptr);
    bool labels = false;
    for (guint i = 0; relations && i < relations->len; ++i) {
        AtspiRelation* relation = g_array_index(relations, AtspiRelation*, i);
        labels = labels || atspi_relation_get_relation_type(relation) == ATSPI_RELATION_LABEL_FOR;
        g_object_unref(relation);
    }
    if (relations)
        g_array_free(relations, TRUE);
    return labels;
}

std::string lowered(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// What a screen reader reads out when it walks the window: every object
// but the bare containers, each name once (in any letter case: a frame and
// the field in it named alike are heard twice). A caption that labels its
// control is read with it, so it is no stop of its own.
TEST_F(TintwellAccessibility, NothingIsReadTwiceAndNothingIsUnnamed)
{
    std::map<std::string, std::vector<std::string>> readAs;
    std::string unnamed;
    for (const auto& [label, accessible] : tree()) {
        const std::string role = roleOf(accessible.get());
        if (role == "filler" || role == "separator" || role == "popup menu" || role == "menu bar")
            continue;
        const std::string name = nameOf(accessible.get());
        if (name.empty())
            unnamed += "\n  " + label;
        else if (!labelsAnother(accessible.get()))
            readAs[lowered(name)].push_back(label);
    }
    EXPECT_EQ(unnamed, "") << "objects that speak no name";
    for (const auto& [name, objects] : readAs)
        EXPECT_EQ(objects.size(), 1u) << "'" << name << "' is read for " << ::testing::PrintToString(objects);

    // A frame's caption is read as the focus enters it; a control in it
    // named alike would be heard twice in a row.
    std::function<void(AtspiAccessible*, const std::string&)> within = [&](AtspiAccessible* a,
                                                                            const std::string& frame) {
        const gint n = atspi_accessible_get_child_count(a, nullptr);
        for (gint i = 0; i < n; ++i) {
            Ref<AtspiAccessible> child(atspi_accessible_get_child_at_index(a, i, nullptr));
            if (!child)
                continue;
            const std::string name = lowered(nameOf(child.get()));
            EXPECT_TRUE(frame.empty() || name != frame) << roleOf(child.get()) << " '" << name << "' in its frame";
            within(child.get(), roleOf(child.get()) == "panel" ? name : frame);
        }
    };
    within(application_.get(), "");
}

class TintwellAccessibilityActions : public TintwellAccessibility,
                                     public ::testing::WithParamInterface<ActionCase> {};

TEST_P(TintwellAccessibilityActions, EachActionIsTheUsersAction)
{
    const ActionCase& c = GetParam();
    for (const Step& step : c.steps) {
        ASSERT_NO_FATAL_FAILURE(run(step));
        // Every step leaves a whole tag behind, never half an action.
        ASSERT_TRUE(eventually([&] { return tag().size() == 86; }, 5s)) << tag();
    }
    EXPECT_TRUE(eventually([&] { return tag() == c.tag; }, 5s)) << "the tag reads\n" << tag() << "\nnot\n" << c.tag;
    EXPECT_EQ(bars(), c.bars);
    for (const char* option :
         {"Background Color", "Text Color", "New Link Color", "Visited Link Color", "Active Link Color"})
        EXPECT_EQ(statesOf(object("radio button", option)).count("checked"), option == c.checkedOption ? 1u : 0u)
            << option;
}

std::string withColour(std::string tag, const std::string& attribute, const std::string& hex)
{
    const std::string key = " " + attribute + "=\"#";
    return tag.replace(tag.find(key) + key.size(), 6, hex);
}

const std::string lowerTag =
    R"(<body bgcolor="#800000" text="#008080" link="#00ffff" vlink="#ffff00" alink="#ff00ff">)";

INSTANTIATE_TEST_SUITE_P(
    Steps, TintwellAccessibilityActions,
    ::testing::Values(
        ActionCase{"BarValueEditsTheBackground", {setBar("Blue", 200)}, withColour(startTag, "bgcolor", "8000C8"),
                   {128, 0, 200}, "Background Color"},
        ActionCase{"TextColorToggledThenABar",
                   {toggle("radio button", "Text Color"), setBar("Red", 10)},
                   withColour(startTag, "text", "0A8080"), {10, 128, 128}, "Text Color"},
        ActionCase{"NewLinkColorToggledThenABar",
                   {toggle("radio button", "New Link Color"), setBar("Green", 17)},
                   withColour(startTag, "link", "0011FF"), {0, 17, 255}, "New Link Color"},
        ActionCase{"VisitedLinkColorToggledThenABar",
                   {toggle("radio button", "Visited Link Color"), setBar("Blue", 1)},
                   withColour(startTag, "vlink", "FFFF01"), {255, 255, 1}, "Visited Link Color"},
        ActionCase{"ActiveLinkColorToggledThenABar",
                   {toggle("radio button", "Active Link Color"), setBar("Red", 0)},
                   withColour(startTag, "alink", "0000FF"), {0, 0, 255}, "Active Link Color"},
        ActionCase{"TextColorEditedThenBackgroundColorToggledBack",
                   {toggle("radio button", "Text Color"), setBar("Red", 10), toggle("radio button", "Background Color"),
                    setBar("Green", 255)},
                   withColour(withColour(startTag, "text", "0A8080"), "bgcolor", "80FF00"), {128, 255, 0},
                   "Background Color"},
        ActionCase{"CheckedOptionToggledAgainChangesNothing",
                   {toggle("radio button", "Background Color")}, startTag, {128, 0, 0}, "Background Color"},
        ActionCase{"HtmlCodeInUppercaseToggled",
                   {toggle("check box", "HTML Code in Uppercase")},
                   R"(<BODY BGCOLOR="#800000" TEXT="#008080" LINK="#00FFFF" VLINK="#FFFF00" ALINK="#FF00FF">)",
                   {128, 0, 0}, "Background Color"},
        ActionCase{"HexNumbersInUppercaseToggledOff",
                   {toggle("check box", "HEX Numbers in Uppercase")}, lowerTag, {128, 0, 0}, "Background Color"},
        ActionCase{"SwatchPressedPicksItsColour", {press("Basic color Light grey")},
                   withColour(startTag, "bgcolor", "C3C3C3"), {195, 195, 195}, "Background Color"},
        ActionCase{"SwatchPressedForTheTextColour",
                   {toggle("radio button", "Text Color"), press("Basic color Light red")},
                   withColour(startTag, "text", "FF0000"), {255, 0, 0}, "Text Color"},
        ActionCase{"SwatchThenHexCase",
                   {toggle("radio button", "Active Link Color"), press("Basic color White"),
                    toggle("check box", "HEX Numbers in Uppercase")},
                   withColour(lowerTag, "alink", "ffffff"), {255, 255, 255}, "Active Link Color"}),
    [](const ::testing::TestParamInfo<ActionCase>& row) { return std::string(row.param.name); });

// A swatch pressed paints the preview exactly as a click: in the swatch's
// colour (192 for light grey), not the bars' 195.
TEST_F(TintwellAccessibility, ASwatchPressedPaintsThePreviewAsAClickDoes)
{
    ASSERT_NO_FATAL_FAILURE(run(press("Basic color Light grey")));
    AtspiAccessible* preview = object("image", "Preview of the color being edited");
    ASSERT_TRUE(preview);
    EXPECT_TRUE(eventually(
        [&] {
            atspi_accessible_clear_cache(preview);
            return descriptionOf(preview) == "Red 192, green 192, blue 192";
        },
        5s))
        << descriptionOf(preview);
    tree_.clear();
    EXPECT_TRUE(object("label", "Red value 195"));
}

// What a screen reader heard of one kind of event: each one's source, by
// role and name as they were when it came.
class HeardEvents {
public:
    explicit HeardEvents(const char* type) : type_(type), listener_(atspi_event_listener_new(heard, this, nullptr))
    {
        GError* error = nullptr;
        if (!atspi_event_listener_register(listener_.get(), type_, &error))
            throw std::runtime_error("cannot listen for " + std::string(type_) + ": " + checked(error));
    }
    ~HeardEvents() { atspi_event_listener_deregister(listener_.get(), type_, nullptr); }
    HeardEvents(const HeardEvents&) = delete;
    HeardEvents& operator=(const HeardEvents&) = delete;

    // Hands the events that have come to the listener; this process has no main loop of its own.
    const std::vector<std::string>& sofar()
    {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        return heard_;
    }

private:
    static void heard(AtspiEvent* event, void* self)
    {
        if (event->source && event->detail1 == 1) {
            atspi_accessible_clear_cache(event->source);
            static_cast<HeardEvents*>(self)->heard_.push_back(roleOf(event->source) + " '" +
                                                              nameOf(event->source) + "'");
        }
        g_boxed_free(ATSPI_TYPE_EVENT, event);
    }

    const char* type_;
    Ref<AtspiEventListener> listener_;
    std::vector<std::string> heard_;
};

// The note of what a paste read, as a screen reader meets it. Qt's AT-SPI
// bridge drops QAccessible::Alert (there is no announcement event in this
// AT-SPI either), so what reaches a reader is the note's object: the
// notification role, the note's text as its name, and its showing, which
// readers speak for a notification as it appears.
TEST_F(TintwellAccessibility, APastedTagIsHeardThroughTheNote)
{
    HeardEvents shown("object:state-changed:showing");
    const std::filesystem::path offered = dir() / "offered";
    std::ofstream(offered) << R"(<body bgcolor="fff" vlink="transparent">)";
    // xclip stays to serve the selection; without its output it holds no pipe of ours open.
    x().must({"sh", "-c", "exec xclip -selection clipboard -i \"$0\" >/dev/null 2>&1", offered.string()});
    ASSERT_NO_FATAL_FAILURE(run(doAction("menu item", "Paste Colors", "Press")));
    ASSERT_TRUE(eventually([&] { return tag() != startTag; }, 10s)) << "the paste changed nothing";

    const std::string note = "Pasted:\nbackground #0F0F0F, read from `fff` as a browser reads it\n"
                             "visited link left as it is: `transparent` is transparent";
    const std::string heardAs = "notification '" + note + "'";
    EXPECT_TRUE(eventually(
        [&] {
            const auto& heard = shown.sofar();
            return std::find(heard.begin(), heard.end(), heardAs) != heard.end();
        },
        10s))
        << "objects heard to show: " << ::testing::PrintToString(shown.sofar());
    tree_.clear();
    AtspiAccessible* object = this->object("notification", note);
    ASSERT_TRUE(object);
    EXPECT_TRUE(statesOf(object).count("showing")) << ::testing::PrintToString(statesOf(object));
}

// The launcher and its accessibility bus belong to the session: when the
// session bus ends, they end too.
TEST(AccessibilityBus, TheLauncherEndsWithTheSessionBus)
{
    if (!launcherInstalled())
        GTEST_SKIP() << "at-spi2-core's bus launcher is not installed";
    TempDir dir("tintwell-a11y-bus");
    std::vector<pid_t> processes;
    {
        makePrivateDirs(dir.path());
        DBusSession bus(dir.path());
        Environment env = privateDirs(dir.path());
        env.emplace_back("DBUS_SESSION_BUS_ADDRESS", bus.address());
        setActivationEnvironment(env);
        switchOnAccessibility(env);
        const pid_t launcher = launcherPid(env);
        processes = childrenOf(launcher);
        processes.push_back(launcher);
        ASSERT_GE(processes.size(), 2u) << "the launcher started no accessibility bus";
    }
    for (pid_t pid : processes)
        EXPECT_TRUE(eventually([&] { return gone(pid); }, 10s)) << "process " << pid << " outlived the session bus";
}

} // namespace
} // namespace tintwell::accessibility
