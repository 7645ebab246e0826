/*
 * Turns the text of a CSS colour or background value into a CssColour. The public readers first
 * ask substitutes() whether the value depends on the page, then look for a keyword such as
 * inherit, and only then read components. readComponent chooses by the first token: a word, a
 * hash, or a function, whose arguments readFunction gathers and fromFunction checks and converts.
 * The readers share one tokenizer by reference, so the place where one stops is where its caller
 * goes on. After an Invalid result the callers read no further, which lets a reader give up in the
 * middle of a function.
 */
#include "html/css_colour.h"

#include "html/css_tokenizer.h"
#include "html/named_colours.h"
#include "html/utf8.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace tintwell {
namespace {

using Kind = CssColour::Kind;
using Type = CssTokenType;

// The rgb of these two is only a default value and means nothing; kind has to be looked at before
// rgb is used.
constexpr CssColour invalid{Kind::Invalid, {}};
constexpr CssColour unresolved{Kind::Unresolved, {}};

// The words must be given in lower case: cssNameIs folds the case of the written name only, so a
// capital in the list would never match.
bool isOneOf(std::string_view name, std::initializer_list<std::string_view> words)
{
    return std::any_of(words.begin(), words.end(), [&](std::string_view word) { return cssNameIs(name, word); });
}

// Colours of the user's system or the browser's own; CSS takes them, but they
// are no one colour that a page can be written with.
bool isSystemColour(std::string_view name)
{
    return isOneOf(name, {"canvas", "canvastext", "linktext", "visitedtext", "activetext", "buttonface",
                          "buttontext", "buttonborder", "field", "fieldtext", "highlight", "highlighttext",
                          "selecteditem", "selecteditemtext", "mark", "marktext", "graytext", "accentcolor",
                          "accentcolortext", "activeborder", "activecaption", "appworkspace", "background",
                          "buttonhighlight", "buttonshadow", "captiontext", "inactiveborder", "inactivecaption",
                          "inactivecaptiontext", "infobackground", "infotext", "menu", "menutext", "scrollbar",
                          "threeddarkshadow", "threedface", "threedhighlight", "threedlightshadow",
                          "threedshadow", "window", "windowframe", "windowtext", "-webkit-link",
                          "-webkit-activelink", "-webkit-text", "-webkit-focus-ring-color"});
}

// These words must be the whole value. Both public readers therefore test for them before reading
// components, as fromKeyword has no case for them.
bool isWideKeyword(std::string_view name)
{
    return isOneOf(name, {"inherit", "initial", "unset", "revert", "revert-layer"});
}

// Colour functions of CSS Color 4 and 5 that give no sRGB colour here.
bool isOtherColourFunction(std::string_view name)
{
    return isOneOf(name, {"lab", "lch", "oklab", "oklch", "color", "color-mix", "light-dark", "contrast-color",
                          "device-cmyk"});
}

// The name comes as written, perhaps with escapes. The two keywords with a kind of their own are
// tried first, then the colour table, then the system colours, and a word that none of them knows
// is Invalid.
CssColour fromKeyword(std::string_view name)
{
    if (cssNameIs(name, "transparent"))
        return {Kind::Transparent, {}};
    if (cssNameIs(name, "currentcolor"))
        return {Kind::CurrentColor, {}};
    // A name without a backslash is looked up as it stands, which saves building a string. With
    // one it is decoded first: r\65 d is the name red, since the blank ends the escape.
    if (name.find('\\') == std::string_view::npos) {
        if (auto named = namedColour(name))
            return {Kind::Opaque, *named};
    } else if (name.size() <= 200) { // no longer name is a colour's, however escaped
        if (auto named = namedColour(decodeCssName(name)))
            return {Kind::Opaque, *named};
    }
    // Unresolved and not Invalid, so that a declaration with a system colour still beats earlier
    // ones in the cascade.
    if (isSystemColour(name))
        return unresolved;
    return invalid;
}

// Takes the hash token's name, which leaves out the number sign. Three or four digits are the
// short form, six or eight the long one, and the fourth channel is alpha.
CssColour fromHash(std::string_view digits)
{
    const std::size_t n = digits.size();
    // Digits may be escaped as well: \66 00 decodes to f00. The length n was taken from the
    // escaped text, so the decoded text goes through the whole function again.
    if (digits.find('\\') != std::string_view::npos && digits.size() <= 200) {
        const std::string decoded = decodeCssName(digits);
        // Text that still holds a backslash once decoded is not read again, so there is at most
        // one further call; it fails the digit test below instead.
        if (decoded.find('\\') == std::string::npos)
            return fromHash(decoded);
    }
    if ((n != 3 && n != 4 && n != 6 && n != 8) ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return isHexDigit(static_cast<unsigned char>(c)); }))
        return invalid;
    auto digit = [&](std::size_t at) { return hexValue(static_cast<unsigned char>(digits[at])); };
    const bool shortForm = n <= 4;
    auto channel = [&](std::size_t index) {
        // A short digit stands for itself twice, and d * 16 + d is d * 17: in f80 the 8 gives 136,
        // the same as 88 in ff8800.
        return static_cast<std::uint8_t>(shortForm ? digit(index) * 17 : digit(2 * index) * 16 + digit(2 * index + 1));
    };
    const bool alpha = n == 4 || n == 8;
    // Full alpha written out is still opaque: ff8800ff equals ff8800, while ff880080 has alpha 128
    // and gives NotOpaque.
    const bool opaque = !alpha || channel(3) == 255;
    return {opaque ? Kind::Opaque : Kind::NotOpaque, {channel(0), channel(1), channel(2)}};
}

// One argument of a colour function.
struct Argument {
    // Slashes and commas are kept as arguments of their own, so that fromFunction can tell the
    // syntaxes apart and check each separator by its position.
    enum class Form : std::uint8_t { Number, Percentage, Angle, None, Slash, Comma } form;
    double value = 0; // an angle in degrees
};

// Writes the angle only for a unit it knows: 100grad and 0.25turn both give 90. With another unit,
// such as px, it returns false and leaves degrees alone.
bool angleDegrees(std::string_view unit, double number, double& degrees)
{
    if (cssNameIs(unit, "deg"))
        degrees = number;
    else if (cssNameIs(unit, "grad"))
        degrees = number * 0.9;
    else if (cssNameIs(unit, "rad"))
        degrees = number * 180 / std::numbers::pi;
    else if (cssNameIs(unit, "turn"))
        degrees = number * 360;
    else
        return false;
    return true;
}

// A channel from 0 to 1 as a byte, halves rounded up: a hair of slack keeps
// the halves of WPT's cases (hwb(320deg 30% 40%) has blue 127.5) from falling
// below by the rounding of the sums.
std::uint8_t toByte(double unit)
{
    if (!(unit > 0)) // NaN too
        return 0;
    if (unit >= 1)
        return 255;
    return static_cast<std::uint8_t>(std::floor(unit * 255 + 0.5 + 1e-6));
}

// Browsers hold percentages of hsl() and hwb() in single precision: there
// 49.999999% is 50%, and WPT expects lightness 49.999999% to give 128.
double asBrowsersHoldIt(double fraction) { return static_cast<double>(static_cast<float>(fraction)); }

// hsl() at full range: hue in degrees, saturation and lightness from 0 to 1.
std::array<double, 3> hslToRgb(double hue, double saturation, double lightness)
{
    // fmod keeps the sign of the hue, so -40 stays -40 and needs a full turn added to become 320.
    hue = std::fmod(hue, 360.0);
    if (hue < 0)
        hue += 360;
    // An infinite hue, from a number too large for a double, turns into NaN in fmod; it counts as
    // 0 here.
    if (!std::isfinite(hue))
        hue = 0;
    const double a = saturation * std::min(lightness, 1 - lightness);
    // Each channel is the same curve shifted along the hue circle, with k counted in steps of 30
    // degrees. For hue 120, saturation 1 and lightness 0.5, a is 0.5: red has k = 4 and gives 0,
    // green has k = 0 and gives 1, blue has k = 8 and gives 0.
    auto f = [&](double n) {
        const double k = std::fmod(n + hue / 30, 12.0);
        return lightness - a * std::max(-1.0, std::min({k - 3, 9 - k, 1.0}));
    };
    return {f(0), f(8), f(4)};
}

enum class Function : std::uint8_t { Rgb, Hsl, Hwb };

// Expects an argument already checked to be a number, a percentage or none. Values out of range
// are clamped, so 150% counts as 1.
double alphaOf(const Argument& a)
{
    if (a.form == Argument::Form::None)
        return 0;
    const double alpha = a.form == Argument::Form::Percentage ? a.value / 100 : a.value;
    return std::isnan(alpha) ? 0 : std::clamp(alpha, 0.0, 1.0);
}

// Takes the arguments in written order, separators included. It finds the syntax, points channels
// and alpha at their arguments, checks their forms, and only then computes, so the arithmetic
// never sees a separator.
CssColour fromFunction(Function function, const Argument* args, std::size_t count)
{
    using Form = Argument::Form;
    // A comma after the first channel marks the older syntax, and all other separators must then
    // be commas too. The value 255, 0, 0 makes five arguments with the channels at 0, 2 and 4; an
    // alpha adds a comma and a seventh argument.
    const bool legacy = count >= 2 && args[1].form == Form::Comma;
    const Argument* channels[3] = {};
    const Argument* alpha = nullptr;
    if (legacy) {
        if (count != 5 && count != 7)
            return invalid;
        for (std::size_t n = 1; n < count; n += 2)
            if (args[n].form != Form::Comma)
                return invalid;
        for (std::size_t n = 0; n < 3; ++n)
            channels[n] = &args[2 * n];
        if (count == 7)
            alpha = &args[6];
    } else {
        // Without commas there are three channels, or three channels, a slash and an alpha: 255 0
        // 0 / 50% makes five arguments.
        if (count != 3 && count != 5)
            return invalid;
        for (std::size_t n = 0; n < 3; ++n)
            channels[n] = &args[n];
        if (count == 5) {
            if (args[3].form != Form::Slash)
                return invalid;
            alpha = &args[4];
        }
    }
    // Separators match none of the four forms, so one standing in a channel's place is refused
    // here: rgb(1 / 2) has the right count of three but fails at its second channel.
    auto isValue = [](const Argument* a, bool numberOk, bool percentOk, bool angleOk, bool noneOk) {
        return (a->form == Form::Number && numberOk) || (a->form == Form::Percentage && percentOk) ||
               (a->form == Form::Angle && angleOk) || (a->form == Form::None && noneOk);
    };
    if (alpha && !isValue(alpha, true, true, false, !legacy))
        return invalid;
    const double opacity = alpha ? alphaOf(*alpha) : 1.0;
    auto number = [](const Argument* a) { return a->form == Form::None ? 0.0 : a->value; };
    Rgb rgb{};
    if (function == Function::Rgb) {
        for (const Argument* c : channels)
            if (!isValue(c, true, true, false, !legacy))
                return invalid;
        // The comma syntax wants all three channels as numbers or all three as percentages;
        // rgb(10%, 0, 0) is refused, while rgb(10% 0 0) may mix them.
        if (legacy && (channels[0]->form != channels[1]->form || channels[1]->form != channels[2]->form))
            return invalid;
        std::uint8_t bytes[3];
        for (int n = 0; n < 3; ++n) {
            const double v = number(channels[n]);
            // Both scales are brought to the range 0 to 1 first: 50% becomes 0.5 and then byte
            // 128, and the number 128 becomes 128/255 and then 128 again.
            bytes[n] = toByte(channels[n]->form == Form::Percentage ? v / 100 : v / 255);
        }
        rgb = {bytes[0], bytes[1], bytes[2]};
    } else {
        if (!isValue(channels[0], true, false, true, !legacy))
            return invalid;
        const bool hsl = function == Function::Hsl;
        // hwb() has no comma syntax.
        if (legacy && !hsl)
            return invalid;
        // Plain numbers for the last two channels are taken only without commas, where hsl(120 100
        // 50) means the same as hsl(120 100% 50%).
        for (int n = 1; n < 3; ++n)
            if (!isValue(channels[n], !legacy, true, false, !legacy))
                return invalid;
        const double hue = number(channels[0]);
        // Only a negative saturation is cut off at this point. For hsl() larger values go on as
        // they are, and toByte clips the channels that come out above 1.
        const double second = std::max(0.0, asBrowsersHoldIt(number(channels[1]) / 100));
        const double third = asBrowsersHoldIt(number(channels[2]) / 100);
        std::array<double, 3> unit;
        if (hsl) {
            unit = hslToRgb(hue, second, third);
        } else {
            const double white = std::clamp(second, 0.0, 1.0);
            const double black = std::clamp(third, 0.0, 1.0);
            // White and black that fill the whole colour leave no room for the hue, and their
            // ratio gives a grey: 60% and 60% give 0.6 / 1.2 = 0.5, so every channel is 128.
            if (white + black >= 1) {
                const double grey = white / (white + black);
                unit = {grey, grey, grey};
            } else {
                unit = hslToRgb(hue, 1, 0.5);
                // The pure hue is squeezed into what white and black leave. For hwb(320deg 30%
                // 40%) the pure blue is 2/3, and 2/3 * 0.3 + 0.3 = 0.5.
                for (double& c : unit)
                    c = c * (1 - white - black) + white;
            }
        }
        rgb = {toByte(unit[0]), toByte(unit[1]), toByte(unit[2])};
    }
    return {opacity >= 1 ? Kind::Opaque : Kind::NotOpaque, rgb};
}

// Skips to the parenthesis that closes a function just read.
void skipFunction(CssTokenizer& tokens)
{
    int depth = 1;
    for (CssToken t = tokens.next(); depth > 0 && t.type != Type::End; t = tokens.next()) {
        if (t.type == Type::Function || t.type == Type::OpenParen)
            ++depth;
        else if (t.type == Type::CloseParen)
            --depth;
    }
}

// The arguments of a colour function up to its closing parenthesis (or the
// end); at most seven, as the longest form has.
CssColour readFunction(CssTokenizer& tokens, Function function)
{
    std::array<Argument, 7> args{};
    std::size_t count = 0;
    bool tooMany = false;
    bool calculated = false;
    bool relative = false;
    for (CssToken t = tokens.next();; t = tokens.next()) {
        // The end of the text closes an open function in CSS, so rgb(1 2 3 without its parenthesis
        // is still read as a colour.
        if (t.type == Type::End || t.type == Type::CloseParen)
            break;
        if (t.type == Type::Whitespace)
            continue;
        Argument a{};
        switch (t.type) {
        case Type::Number:
            a = {Argument::Form::Number, t.number};
            break;
        case Type::Percentage:
            a = {Argument::Form::Percentage, t.number};
            break;
        case Type::Dimension:
            // Units that are not angles fit no colour function. An angle in the wrong place gets
            // past this point, and fromFunction refuses it by its form.
            if (!angleDegrees(tokens.nameOf(t), t.number, a.value))
                return invalid;
            a.form = Argument::Form::Angle;
            break;
        case Type::Ident:
            if (cssNameIs(tokens.nameOf(t), "none"))
                a.form = Argument::Form::None;
            else if (count == 0 && cssNameIs(tokens.nameOf(t), "from"))
                relative = true;
            else if (!relative)
                return invalid;
            break;
        case Type::Delim:
            if (t.delim != '/')
                return invalid;
            a.form = Argument::Form::Slash;
            break;
        case Type::Comma:
            a.form = Argument::Form::Comma;
            break;
        case Type::Function: {
            // calc() and its kin are worked out by the browser from the page.
            calculated = true;
            skipFunction(tokens);
            a.form = Argument::Form::Number;
            break;
        }
        default:
            if (!relative)
                return invalid;
            break;
        }
        if (relative)
            continue;
        if (count == args.size())
            tooMany = true;
        else
            args[count++] = a;
    }
    // A relative colour has stored no arguments, so it must be settled before the count is judged.
    // Calculated arguments stand as the number 0, which must not reach fromFunction as a real
    // channel.
    if (relative)
        return unresolved;
    if (tooMany)
        return invalid;
    if (calculated)
        return unresolved;
    return fromFunction(function, args.data(), count);
}

// One colour component starting at `first`; the tokenizer stands after it.
CssColour readComponent(CssTokenizer& tokens, const CssToken& first)
{
    switch (first.type) {
    case Type::Ident:
        return fromKeyword(tokens.nameOf(first));
    case Type::Hash:
        return fromHash(tokens.nameOf(first));
    case Type::Function: {
        const std::string_view name = tokens.nameOf(first);
        // Both spellings go to the same reader, so rgb() may carry an alpha and rgba() may leave
        // it out.
        if (isOneOf(name, {"rgb", "rgba"}))
            return readFunction(tokens, Function::Rgb);
        if (isOneOf(name, {"hsl", "hsla"}))
            return readFunction(tokens, Function::Hsl);
        if (cssNameIs(name, "hwb"))
            return readFunction(tokens, Function::Hwb);
        skipFunction(tokens);
        return isOtherColourFunction(name) ? unresolved : invalid;
    }
    default:
        return invalid;
    }
}

// A value that holds var(), env() or attr() anywhere is known only once the
// page is laid out.
bool substitutes(std::string_view value)
{
    // Reading tokens instead of searching the text keeps a var( inside a string, a comment or an
    // unquoted url() from counting.
    CssTokenizer tokens(value);
    for (CssToken t = tokens.next(); t.type != Type::End; t = tokens.next())
        if (t.type == Type::Function && isOneOf(tokens.nameOf(t), {"var", "env", "attr"}))
            return true;
    return false;
}

} // namespace

CssColour parseCssColour(std::string_view value)
{
    // This comes first because the rest of such a value cannot be judged before substitution: text
    // that looks wrong now may be a colour later, so it must not be Invalid.
    if (substitutes(value))
        return unresolved;
    CssTokenizer tokens(value);
    const CssToken first = nextSolid(tokens);
    // The keyword has to stand alone: inherit is unresolved, inherit red is Invalid.
    if (first.type == Type::Ident && isWideKeyword(tokens.nameOf(first)))
        return nextSolid(tokens).type == Type::End ? unresolved : invalid;
    const CssColour colour = readComponent(tokens, first);
    // Anything after the colour spoils the value, as in red blue. An empty value starts with the
    // End token and is refused in readComponent.
    if (colour.kind == Kind::Invalid || nextSolid(tokens).type != Type::End)
        return invalid;
    return colour;
}

CssColour parseBackgroundColour(std::string_view value) { return readBackgroundColour(value).colour; }

// Looks for the one colour among the other parts of the shorthand. Words, lengths and images that
// are no colour are passed over without a check of their own.
BackgroundColour readBackgroundColour(std::string_view value)
{
    if (substitutes(value))
        return {unresolved};
    CssTokenizer tokens(value);
    CssToken t = nextSolid(tokens);
    if (t.type == Type::Ident && isWideKeyword(tokens.nameOf(t)))
        return {nextSolid(tokens).type == Type::End ? unresolved : invalid};
    // Until a colour turns up the answer is Transparent with component false, so a value such as
    // none still counts as a valid declaration.
    BackgroundColour found{{Kind::Transparent, {}}};
    bool laterLayer = false; // a colour is allowed in the last layer only
    for (; t.type != Type::End; t = nextSolid(tokens)) {
        // A word counts only if fromKeyword knows it, so no-repeat is passed over. A hash always
        // counts, and a malformed one therefore makes the whole value Invalid.
        const bool colourish =
            (t.type == Type::Ident && fromKeyword(tokens.nameOf(t)).kind != Kind::Invalid) || t.type == Type::Hash ||
            (t.type == Type::Function && (isOneOf(tokens.nameOf(t), {"rgb", "rgba", "hsl", "hsla", "hwb"}) ||
                                          isOtherColourFunction(tokens.nameOf(t))));
        if (t.type == Type::Comma) {
            // A comma after the colour means that the colour was not in the last layer: red,
            // url(a.png) is Invalid, while url(a.png), red is accepted.
            if (found.component)
                laterLayer = true;
            continue;
        }
        if (!colourish) {
            if (t.type == Type::Function)
                skipFunction(tokens);
            else if (t.type == Type::OpenParen || t.type == Type::OpenSquare || t.type == Type::OpenCurly ||
                     t.type == Type::BadString || t.type == Type::BadUrl || t.type == Type::CloseCurly)
                return {invalid};
            continue;
        }
        const CssColour colour = readComponent(tokens, t);
        // A second colour makes the value Invalid, just as a malformed one does.
        if (colour.kind == Kind::Invalid || found.component)
            return {invalid};
        // The offsets count from the start of the value: in url(a) #fff no-repeat the colour runs
        // from 7 to 11, with the end just past it.
        found = {colour, true, t.begin, tokens.position()};
    }
    return laterLayer ? BackgroundColour{invalid} : found;
}

bool holdsSubstitution(std::string_view value) { return substitutes(value); }

} // namespace tintwell
