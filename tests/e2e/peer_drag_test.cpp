// A colour dragged from another program, KDE's colour chooser, onto a sample
// line of the real program: through XDND, with application/x-color as Qt's
// colour dialogs send it, on the tests' own X server.
#include "support/tintwell_test.h"

#include <optional>

namespace tintwell::testsupport {
namespace {

using namespace std::chrono_literals;

// "Links to other pages", txt2, in the client area.
constexpr Point linksLine{208, 383};
constexpr Rgb dragged{0x33, 0x66, 0xCC};

// The middle of the chooser's colour patch: the largest block of `dragged`
// in its window, which no swatch of its palette matches.
std::optional<Point> patchIn(const Image& shot)
{
    std::optional<Point> best;
    int bestArea = 0;
    for (int y = 0; y < shot.height; y += 6)
        for (int x = 0; x < shot.width; x += 6) {
            if (!(shot.at(x, y) == dragged))
                continue;
            const Rect block = runThrough(shot, x, y, dragged);
            if (block.width * block.height > bestArea) {
                bestArea = block.width * block.height;
                best = Point{shot.origin.x + block.x + block.width / 2, shot.origin.y + block.y + block.height / 2};
            }
        }
    return bestArea >= 400 ? best : std::nullopt;
}

class PeerDrag : public RunningTintwell {};

TEST_F(PeerDrag, AColourDraggedFromKColorChooserOntoALineSetsThatLine)
{
    Process chooser({"kcolorchooser", "--color", "#3366cc"},
                    {x().environment(), (dir() / "kcolorchooser.log").string()});
    std::vector<std::string> windows;
    ASSERT_TRUE(eventually([&] { return !(windows = x().visibleWindows(chooser.pid())).empty(); }, 30s))
        << "kcolorchooser showed no window";
    // Beside Tintwell's window, not over it.
    const WindowGeometry ours = x().geometry(window());
    x().must({"xdotool", "windowmove", windows[0], std::to_string(ours.x + ours.width + 10), "20"});
    std::optional<Point> patch;
    ASSERT_TRUE(eventually([&] {
        const WindowGeometry g = x().geometry(windows[0]);
        return g.x > ours.x + ours.width && (patch = patchIn(x().grab({g.x, g.y, g.width, g.height})));
    })) << "no patch of #3366CC in kcolorchooser's window";

    const Point line = at(linksLine);
    std::vector<std::string> drag = {"xdotool", "mousemove", std::to_string(patch->x), std::to_string(patch->y),
                                     "mousedown", "1"};
    // Qt starts a drag only after the pointer has moved a few pixels while held.
    for (int step = 1; step <= 8; ++step) {
        const int x = patch->x + (line.x - patch->x) * step / 8, y = patch->y + (line.y - patch->y) * step / 8;
        drag.insert(drag.end(), {"sleep", "0.1", "mousemove", std::to_string(x), std::to_string(y)});
    }
    drag.insert(drag.end(), {"sleep", "0.3", "mouseup", "1"});
    x().must(drag);
    // The drop's data comes from the chooser after the release: it stays
    // until the preview shows the colour. It keeps the keyboard after its
    // drag; the copy below is Tintwell's.
    const Point preview = at(layout::preview);
    Rgb shown{};
    EXPECT_TRUE(eventually([&] { return (shown = x().grab({preview.x, preview.y, 1, 1}).at(preview)) == dragged; }))
        << "the preview shows " << shown;
    chooser.end();
    x().must({"xdotool", "windowactivate", "--sync", window()});

    const std::string droppedOnLinks =
        R"(<body bgcolor="#800000" text="#008080" link="#3366CC" vlink="#FFFF00" alink="#FF00FF">)";
    std::string seen;
    EXPECT_TRUE(eventually([&] { return (seen = tag()) == droppedOnLinks; })) << "the tag is " << seen;
    const Image shot = x().grab({at({0, 0}).x, at({0, 0}).y, 420, 440});
    EXPECT_LT(shot.darkest({at(layout::option(2)).x - 1, at(layout::option(2)).y - 1, 3, 3}), 128)
        << "New Link Color is not the chosen colour";
}

} // namespace
} // namespace tintwell::testsupport
