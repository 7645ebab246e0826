/*
 * Puts an undo step into words by comparing what the tag was written from before and after it:
 * changed colours in slot order, then the two letter cases, joined by commas. A step that leaves
 * the tag alone is told by its preview colours instead.
 */
#include "core/step_description.h"

#include "colour/hex_code.h"

#include <string_view>

namespace tintwell {
namespace {

constexpr std::string_view colourNames[] = {"background", "text color", "link color", "visited link color",
                                            "active link color"};

void addPart(std::string& text, std::string_view part)
{
    if (!text.empty())
        text += ", ";
    text += part;
}

} // namespace

std::string describeStep(const UndoStep& step)
{
    const TagInputs& before = step.before.tag;
    const TagInputs& after = step.after.tag;
    std::string text;
    for (std::size_t i = 0; i < before.colours.size(); ++i) {
        if (before.colours[i] == after.colours[i])
            continue;
        std::string part(colourNames[i]);
        part += ' ';
        // The old colour is also written in the digit case that holds after the step, so both
        // codes of a pair look alike even when the step switches that case.
        part += hexCode(before.colours[i], after.digits).text();
        part += " \u2192 ";
        part += hexCode(after.colours[i], after.digits).text();
        addPart(text, part);
    }
    if (before.words != after.words)
        addPart(text, after.words == LetterCase::Upper ? "HTML Code in Uppercase on" : "HTML Code in Uppercase off");
    if (before.digits != after.digits)
        addPart(text, after.digits == LetterCase::Upper ? "HEX Numbers in Uppercase on" : "HEX Numbers in Uppercase off");
    // A swatch whose colour the bars already held changes only what is shown.
    if (text.empty()) {
        text = "color shown ";
        text += hexCode(step.before.preview, after.digits).text();
        text += " \u2192 ";
        text += hexCode(step.after.preview, after.digits).text();
    }
    return text;
}

} // namespace tintwell
