#include "html/css_variables.h"

#include "html/css_tokenizer.h"

namespace tintwell {
namespace {

using Type = CssTokenType;

constexpr std::size_t deepest = 200;

std::optional<CssElement> parentOf(CssElement element)
{
    switch (element) {
    case CssElement::Root: return std::nullopt;
    case CssElement::Body: return CssElement::Root;
    default: return CssElement::Body;
    }
}

} // namespace

CssElement elementOfColour(std::size_t slot)
{
    switch (slot) {
    case 0:
    case 1: return CssElement::Body;
    case 4: return CssElement::ActiveLink;
    default: return CssElement::Link;
    }
}

CssVariables::CssVariables(const CssCascade& cascade, std::size_t sheetBytes)
    : cascade_(cascade), budget_(4 * sheetBytes + (std::size_t{1} << 16))
{
}

bool CssVariables::spend(std::size_t bytes)
{
    if (bytes > budget_) {
        gaveUp_ = true;
        budget_ = 0;
        return false;
    }
    budget_ -= bytes;
    return true;
}

const CssVariables::Computed& CssVariables::compute(CssElement element, const std::string& name)
{
    auto& memo = computed_[static_cast<std::size_t>(element)];
    if (const auto found = memo.find(name); found != memo.end()) {
        Computed& known = found->second;
        if (known.state == Computed::State::InProgress) {
            // A cycle: every property from this one up the stack is in it.
            for (auto at = stack_.rbegin(); at != stack_.rend(); ++at) {
                (*at)->cyclic = true;
                if (*at == &known)
                    break;
            }
            return invalid_;
        }
        return known.same ? *known.same : known;
    }
    if (gaveUp_ || depth_ >= deepest || !spend(name.size() + 16)) {
        gaveUp_ = true;
        return invalid_;
    }
    const auto parent = parentOf(element);
    auto inherit = [&]() -> const Computed& { return parent ? compute(*parent, name) : invalid_; };
    const CustomProperties& declared = cascade_.customProperties(element);
    const auto declaration = declared.find(name);
    Computed& entry = memo[name]; // node-based: stays where it is as the map grows
    // The parent's value, as for a property not declared here.
    auto fromParent = [&]() -> const Computed& {
        ++depth_;
        const Computed& value = inherit();
        --depth_;
        entry.state = Computed::State::Done;
        entry.same = &value;
        return value;
    };
    if (declaration == declared.end())
        return fromParent();
    const std::string_view value = declaration->second.value;
    CssTokenizer tokens(value);
    const CssToken first = nextSolid(tokens);
    const bool keyword = first.type == Type::Ident && nextSolid(tokens).type == Type::End;
    if (keyword && cssNameIs(tokens.nameOf(first), "initial")) {
        entry.state = Computed::State::Done;
        entry.same = &invalid_;
        return invalid_;
    }
    if (keyword && (cssNameIs(tokens.nameOf(first), "inherit") || cssNameIs(tokens.nameOf(first), "unset") ||
                    cssNameIs(tokens.nameOf(first), "revert") || cssNameIs(tokens.nameOf(first), "revert-layer")))
        return fromParent();
    stack_.push_back(&entry);
    ++depth_;
    std::string substituted;
    const bool ok = substituteInto(value, element, substituted);
    --depth_;
    stack_.pop_back();
    entry.state = Computed::State::Done;
    if (entry.cyclic) {
        entry.same = &invalid_;
        return invalid_;
    }
    if (!ok) {
        ++depth_;
        const Computed& inherited = inherit();
        --depth_;
        entry.same = &inherited;
        return inherited;
    }
    entry.valid = true;
    entry.value = std::move(substituted);
    entry.source = {&declaration->second, element};
    return entry;
}

bool CssVariables::substituteInto(std::string_view value, CssElement element, std::string& out)
{
    CssTokenizer tokens(value);
    for (CssToken t = tokens.next(); t.type != Type::End; t = tokens.next()) {
        if (t.type != Type::Function || !cssNameIs(tokens.nameOf(t), "var")) {
            const std::string_view written = value.substr(t.begin, t.end - t.begin);
            if (!spend(written.size()))
                return false;
            out += written;
            continue;
        }
        const CssToken name = nextSolid(tokens);
        if (name.type != Type::Ident)
            return false;
        CssToken after = nextSolid(tokens);
        std::size_t fallbackBegin = 0, fallbackEnd = 0;
        const bool hasFallback = after.type == Type::Comma;
        if (hasFallback) {
            fallbackBegin = after.end;
            after = skipToBlockEnd(tokens);
            fallbackEnd = after.type == Type::End ? value.size() : after.begin;
        }
        const Computed& computed = compute(element, decodeCustomName(tokens.nameOf(name)));
        if (gaveUp_)
            return false;
        if (computed.valid) {
            if (!spend(computed.value.size()))
                return false;
            out += computed.value;
        } else if (hasFallback) {
            if (depth_ >= deepest) {
                gaveUp_ = true;
                return false;
            }
            ++depth_;
            const bool ok = substituteInto(value.substr(fallbackBegin, fallbackEnd - fallbackBegin), element, out);
            --depth_;
            if (!ok)
                return false;
        } else {
            return false;
        }
    }
    return true;
}

CssVariables::Substituted CssVariables::substitute(std::string_view value, CssElement element)
{
    Substituted result;
    result.ok = substituteInto(value, element, result.value) && !gaveUp_;
    return result;
}

CssVariables::Source CssVariables::source(CssElement element, const std::string& name)
{
    const Computed& computed = compute(element, name);
    return computed.valid ? computed.source : Source{};
}

} // namespace tintwell
