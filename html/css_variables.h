#pragma once

#include "html/css_cascade.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tintwell {

// Custom properties as a browser computes them on the page's elements: each
// element's own winning declarations, with var() substituted there, and the
// rest inherited from its parent (root, body, then the links). A property in
// a cycle is guaranteed-invalid; one whose substitution fails is invalid at
// computed-value time and takes its parent's value. A var() falls back when
// the property it names is invalid; a fallback is only read when taken.
//
// Substitution is bounded in depth and in the bytes it writes (a few times
// the sheets' size), so that values doubling at every step cannot make
// reading a page slow; past the bounds the value counts as not known.
class CssVariables {
public:
    CssVariables(const CssCascade& cascade, std::size_t sheetBytes);

    struct Substituted {
        bool ok = false; // false: invalid at computed-value time
        std::string value;
    };
    Substituted substitute(std::string_view value, CssElement element);

    // The declaration a custom property's value on an element comes from,
    // and the element that declares it; nothing when it is guaranteed-invalid.
    struct Source {
        const CustomDeclaration* declaration = nullptr;
        CssElement element = CssElement::Root;
    };
    Source source(CssElement element, const std::string& name);

    // The bounds were reached: what was not substituted is not known.
    bool gaveUp() const { return gaveUp_; }

private:
    struct Computed {
        enum class State : std::uint8_t { InProgress, Done } state = State::InProgress;
        bool cyclic = false;
        bool valid = false;
        std::string value;
        Source source;
        const Computed* same = nullptr; // inherited: the parent's
    };

    const Computed& compute(CssElement element, const std::string& name);
    bool substituteInto(std::string_view value, CssElement element, std::string& out);
    bool spend(std::size_t bytes);

    const CssCascade& cascade_;
    std::array<std::unordered_map<std::string, Computed>, cssElementCount> computed_;
    std::vector<Computed*> stack_;
    std::size_t budget_;
    std::size_t depth_ = 0;
    bool gaveUp_ = false;
    Computed invalid_ = doneInvalid();
    static Computed doneInvalid()
    {
        Computed computed;
        computed.state = Computed::State::Done;
        return computed;
    }
};

// The element whose custom properties a page colour's value uses.
CssElement elementOfColour(std::size_t slot);

} // namespace tintwell
