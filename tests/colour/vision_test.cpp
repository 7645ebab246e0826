/*
 * Runs simulateVision over a table of colours and compares each result with the expected colour,
 * byte for byte. A row holds the vision, the colour put in and the colour that must come out, and
 * googletest turns it into one test whose name ends in the row's name. The rows share no state, so
 * they can run alone or in any order, and a new case needs only a new row.
 */
#include "colour/vision.h"
#include "colour_cases.h"

#include <cstdint>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

// The expected colours were worked out separately, in Python straight from
// the published formulas (sRGB decode, the matrix or the WCAG luminance,
// clamp, sRGB encode, round half up), not taken from this code.

namespace tintwell {
namespace {

using namespace colourcases;

// The rows fill these fields by position. The two colours have the same type, so swapping their
// order here would still compile and would test the table backwards.
struct SimulationCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores; googletest stops the run otherwise.
    const char* name;
    Vision vision;
    Rgb colour;
    Rgb seen;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SimulationCase. Without it a failure would print the row as raw bytes.
void PrintTo(const SimulationCase& c, std::ostream* os) { *os << c.name; }

class Simulation : public testing::TestWithParam<SimulationCase> {};

TEST_P(Simulation, MatchesTheFormulas)
{
    const Rgb seen = simulateVision(GetParam().vision, GetParam().colour);
    // There is no tolerance: a channel off by one after rounding fails. For Achromatopsia_Red,
    // luminance 0.2126 encodes to about 0.4985, which times 255 is 127.1 and rounds to 127, so all
    // three channels are 0x7F.
    EXPECT_EQ(seen, GetParam().seen);
}

// Normal has one row, which expects the colour back unchanged. The other four visions each take
// the same nine colours, so results can be compared across them. Full names look like
// Colours/Simulation.MatchesTheFormulas/Normal_Tan.
INSTANTIATE_TEST_SUITE_P(Colours, Simulation, testing::Values(
    SimulationCase{"Normal_Tan", Vision::Normal, rgb(0xD2B48C), rgb(0xD2B48C)},

    SimulationCase{"Protanopia_Maroon", Vision::Protanopia, rgb(0x800000), rgb(0x332C00)},
    SimulationCase{"Protanopia_Teal", Vision::Protanopia, rgb(0x008080), rgb(0x777980)},
    SimulationCase{"Protanopia_Magenta", Vision::Protanopia, rgb(0xFF00FF), rgb(0x007FFF)},
    SimulationCase{"Protanopia_Red", Vision::Protanopia, rgb(0xFF0000), rgb(0x6D5F00)},
    SimulationCase{"Protanopia_Green", Vision::Protanopia, rgb(0x00FF00), rgb(0xFFE500)},
    SimulationCase{"Protanopia_Blue", Vision::Protanopia, rgb(0x0000FF), rgb(0x0059FF)},
    SimulationCase{"Protanopia_Tan", Vision::Protanopia, rgb(0xD2B48C), rgb(0xC0B489)},
    // A row summing to 1.000001 would give 256 without the clamp.
    SimulationCase{"Protanopia_White", Vision::Protanopia, rgb(0xFFFFFF), rgb(0xFFFFFF)},
    // 10/255 lies on the linear segment of the curve both ways.
    SimulationCase{"Protanopia_Grey0A", Vision::Protanopia, rgb(0x0A0A0A), rgb(0x0A0A0A)},

    SimulationCase{"Deuteranopia_Maroon", Vision::Deuteranopia, rgb(0x800000), rgb(0x504600)},
    SimulationCase{"Deuteranopia_Teal", Vision::Deuteranopia, rgb(0x008080), rgb(0x676E81)},
    SimulationCase{"Deuteranopia_Magenta", Vision::Deuteranopia, rgb(0xFF00FF), rgb(0x689BFA)},
    SimulationCase{"Deuteranopia_Red", Vision::Deuteranopia, rgb(0xFF0000), rgb(0xA39000)},
    SimulationCase{"Deuteranopia_Green", Vision::Deuteranopia, rgb(0x00FF00), rgb(0xEFD63A)},
    SimulationCase{"Deuteranopia_Blue", Vision::Deuteranopia, rgb(0x0000FF), rgb(0x003DFB)},
    SimulationCase{"Deuteranopia_Tan", Vision::Deuteranopia, rgb(0xD2B48C), rgb(0xC7BB8D)},
    SimulationCase{"Deuteranopia_White", Vision::Deuteranopia, rgb(0xFFFFFF), rgb(0xFFFFFF)},
    SimulationCase{"Deuteranopia_Grey0A", Vision::Deuteranopia, rgb(0x0A0A0A), rgb(0x0A0A0A)},

    SimulationCase{"Tritanopia_Maroon", Vision::Tritanopia, rgb(0x800000), rgb(0x8E0003)},
    SimulationCase{"Tritanopia_Teal", Vision::Tritanopia, rgb(0x008080), rgb(0x008580)},
    SimulationCase{"Tritanopia_Magenta", Vision::Tritanopia, rgb(0xFF00FF), rgb(0xFF4A97)},
    SimulationCase{"Tritanopia_Red", Vision::Tritanopia, rgb(0xFF0000), rgb(0xFF000F)},
    SimulationCase{"Tritanopia_Green", Vision::Tritanopia, rgb(0x00FF00), rgb(0x00F7D9)},
    SimulationCase{"Tritanopia_Blue", Vision::Tritanopia, rgb(0x0000FF), rgb(0x006B96)},
    SimulationCase{"Tritanopia_Tan", Vision::Tritanopia, rgb(0xD2B48C), rgb(0xDEACA9)},
    SimulationCase{"Tritanopia_White", Vision::Tritanopia, rgb(0xFFFFFF), rgb(0xFFFFFF)},
    SimulationCase{"Tritanopia_Grey0A", Vision::Tritanopia, rgb(0x0A0A0A), rgb(0x0A0A0A)},

    SimulationCase{"Achromatopsia_Maroon", Vision::Achromatopsia, rgb(0x800000), rgb(0x3C3C3C)},
    SimulationCase{"Achromatopsia_Teal", Vision::Achromatopsia, rgb(0x008080), rgb(0x737373)},
    SimulationCase{"Achromatopsia_Magenta", Vision::Achromatopsia, rgb(0xFF00FF), rgb(0x919191)},
    SimulationCase{"Achromatopsia_Red", Vision::Achromatopsia, rgb(0xFF0000), rgb(0x7F7F7F)},
    SimulationCase{"Achromatopsia_Green", Vision::Achromatopsia, rgb(0x00FF00), rgb(0xDCDCDC)},
    SimulationCase{"Achromatopsia_Blue", Vision::Achromatopsia, rgb(0x0000FF), rgb(0x4C4C4C)},
    SimulationCase{"Achromatopsia_Tan", Vision::Achromatopsia, rgb(0xD2B48C), rgb(0xB9B9B9)},
    SimulationCase{"Achromatopsia_White", Vision::Achromatopsia, rgb(0xFFFFFF), rgb(0xFFFFFF)},
    SimulationCase{"Achromatopsia_Grey0A", Vision::Achromatopsia, rgb(0x0A0A0A), rgb(0x0A0A0A)}),
    [](const testing::TestParamInfo<SimulationCase>& row) { return std::string(row.param.name); });

} // namespace
} // namespace tintwell
