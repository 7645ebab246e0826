/*
 * Turns contrast ratios and the result of a readable-colour search into the translated sentences
 * shown in tooltips and accessible descriptions. Small helpers each word one value, and the public
 * functions fit those phrases into whole sentences. The two contrast descriptions work out their
 * ratios from the colours passed in, while the readable tip only words figures already found.
 * Nothing is kept between calls.
 */
#include "ui/windows/contrast_text.h"

#include "colour/contrast.h"
#include "ui/widgets/qt_colour.h"

#include <QCoreApplication>

namespace tintwell {
namespace {

// Free functions have no class to give a translation context, so it is named here; it must match
// the context in the translation files, or the English text is shown.
QString tr(const char* text) { return QCoreApplication::translate("ContrastText", text); }

QString ratio(double value) { return QString::fromStdString(ratioText(value)); }

// Tests the stricter limit first, and a value exactly on a limit passes. With limits of 7 and 4.5,
// a ratio of 5.2 fails the first test, meets the second and "passes AA, fails AAA".
QString textOutcome(double value)
{
    return value >= kMinimumRatioAAA ? tr("passes AA and AAA")
           : value >= kMinimumRatioAA ? tr("passes AA, fails AAA")
                                      : tr("fails AA and AAA");
}

QString linkOutcome(double withText)
{
    return withText >= kMinimumRatioLinkToText ? tr("links stand out by color")
                                               : tr("too close to the normal text to stand out by color alone");
}

// The condition in running text: "As seen with deuteranopia".
QString readerCondition(Vision vision)
{
    switch (vision) {
    case Vision::Normal: return tr("normal vision");
    case Vision::Protanopia: return tr("protanopia");
    case Vision::Deuteranopia: return tr("deuteranopia");
    case Vision::Tritanopia: return tr("tritanopia");
    case Vision::Achromatopsia: return tr("achromatopsia");
    }
    return {};
}

// Written out rather than taken from the limits textOutcome compares with, so the two must be kept
// in step.
QString goalText(ReadableGoal goal) { return goal == ReadableGoal::AAA ? tr("7:1") : tr("4.5:1"); }

// Lower case and without an article, to fit after "The", "No" and "Sets the" in readableTip.
QString colourName(Slot slot)
{
    switch (slot) {
    case Slot::Background: return tr("background");
    case Slot::Text: return tr("text");
    case Slot::Link: return tr("link color");
    case Slot::VisitedLink: return tr("visited link color");
    case Slot::ActiveLink: return tr("active link color");
    }
    return {};
}

} // namespace

QString contrastDescription(Rgb line, Rgb background, std::optional<Rgb> normalText)
{
    const double withBackground = contrastRatio(line, background);
    // Both values go into one arg call, so a percent sign inside one is not taken for the other's
    // placeholder.
    QString text = tr("Contrast with the background %1 \u2014 %2").arg(ratio(withBackground), textOutcome(withBackground));
    if (normalText) {
        const double withText = contrastRatio(line, *normalText);
        text += QLatin1Char('\n') +
                tr("Contrast with the normal text %1 \u2014 %2").arg(ratio(withText), linkOutcome(withText));
    }
    return text;
}

// The colours must arrive already simulated: `vision` only chooses the words here.
QString seenContrastDescription(Vision vision, Rgb line, Rgb background, std::optional<Rgb> normalText)
{
    const QString reader = readerCondition(vision);
    const double withBackground = contrastRatio(line, background);
    QString text = tr("As seen with %1: %2 \u2014 %3").arg(reader, ratio(withBackground), textOutcome(withBackground));
    if (normalText) {
        const double withText = contrastRatio(line, *normalText);
        text += QLatin1Char('\n') + tr("As seen with %1, against the normal text: %2 \u2014 %3")
                                        .arg(reader, ratio(withText), linkOutcome(withText));
    }
    return text;
}

QString visionName(Vision vision)
{
    switch (vision) {
    case Vision::Normal: return tr("Normal Vision");
    case Vision::Protanopia: return tr("Protanopia");
    case Vision::Deuteranopia: return tr("Deuteranopia");
    case Vision::Tritanopia: return tr("Tritanopia");
    case Vision::Achromatopsia: return tr("Achromatopsia");
    }
    return {};
}

QString readableTip(Slot slot, ReadableGoal goal, const ReadableColour& readable)
{
    // For the background the ratios are worded as the lowest of four lines, for any other slot as
    // that one line's.
    const bool page = slot == Slot::Background;
    switch (readable.outcome) {
    case Readability::AlreadyMet:
        return page ? tr("All four lines already reach %1 against the background (the lowest %2)")
                          .arg(goalText(goal), ratio(readable.currentRatio))
                    : tr("The %1 already reaches %2 against the background (%3)")
                          .arg(colourName(slot), goalText(goal), ratio(readable.currentRatio));
    case Readability::Suggested: {
        const QString code = hexText(readable.colour, LetterCase::Upper);
        return page ? tr("Sets the background to %1: every line reaches %2 or more (the lowest now %3)")
                          .arg(code, ratio(readable.ratio), ratio(readable.currentRatio))
                    : tr("Sets the %1 to %2: %3 against the background (now %4)")
                          .arg(colourName(slot), code, ratio(readable.ratio), ratio(readable.currentRatio));
    }
    // Leaves the switch for the shared return below, which names the goal but no ratio.
    case Readability::Unreachable:
        break;
    }
    return page ? tr("No background of this hue lets all four lines reach %1 at once").arg(goalText(goal))
                : tr("No %1 of this hue reaches %2 against this background, not even black or white")
                      .arg(colourName(slot), goalText(goal));
}

} // namespace tintwell
