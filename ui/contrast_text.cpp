/*
 * Words a line's contrast as one sentence, or two on separate lines when a normal text colour is
 * given; the ratios and the verdict come from core/contrast.
 */
#include "ui/contrast_text.h"

#include "core/contrast.h"

#include <QCoreApplication>

namespace tintwell {
namespace {

// A free function has no class to name its translations, so the context is fixed here and the
// translation files must use the same one.
QString tr(const char* text) { return QCoreApplication::translate("ContrastText", text); }

QString ratio(double value) { return QString::fromStdString(ratioText(value)); }

} // namespace

QString contrastDescription(Rgb line, Rgb background, std::optional<Rgb> normalText)
{
    const ContrastVerdict verdict = judgeTextContrast(line, background);
    // AAA is tested first: a line that passes it passes AA too, so the other order would never
    // report AAA.
    const QString outcome = verdict.passesAAA ? tr("passes AA and AAA")
                            : verdict.passesAA ? tr("passes AA, fails AAA")
                                               : tr("fails AA and AAA");
    QString text = tr("Contrast with the background %1 \u2014 %2").arg(ratio(verdict.ratio), outcome);
    if (normalText) {
        const double withText = contrastRatio(line, *normalText);
        const QString standing = withText >= kMinimumRatioLinkToText
                                     ? tr("links stand out by color")
                                     : tr("too close to the normal text to stand out by color alone");
        text += QLatin1Char('\n') +
                tr("Contrast with the normal text %1 \u2014 %2").arg(ratio(withText), standing);
    }
    return text;
}

} // namespace tintwell
