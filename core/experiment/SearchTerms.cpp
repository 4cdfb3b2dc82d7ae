#include "core/experiment/SearchTerms.h"

#include <algorithm>
#include <climits>

SearchTermsParse ParseSearchTerms(std::string_view text)
{
    SearchTermsParse result;
    std::string term;
    bool inQuote = false;
    bool escaped = false;
    const auto finishTerm = [&] {
        if (!term.empty())
            result.terms.push_back(term);
        term.clear();
    };
    for (const char c : text) {
        if (escaped) {
            term += c;
            escaped = false;
        } else if (c == '\\') {
            escaped = true;
        } else if (c == '"') {
            finishTerm();
            inQuote = !inQuote;
        } else if (c == ' ' && !inQuote) {
            finishTerm();
        } else {
            term += c;
        }
    }
    // The unfinished term's length before a trailing backslash joins it.
    const std::size_t unfinished = term.size();
    if (escaped)
        term += '\\';
    finishTerm();
    if (inQuote)
        result.errorText = "Opening \" without closing \".";
    else if (escaped)
        result.errorText = "Empty \\";
    if (!result.errorText.empty()) {
        // The opening quote or the backslash is not part of the term, so
        // this never goes below 0.
        const std::size_t position = text.size() - std::min(text.size(), unfinished + 1);
        result.errorPosition = position > INT_MAX ? INT_MAX : static_cast<int>(position);
    }
    return result;
}

std::string EscapeLikePattern(std::string_view text)
{
    std::string pattern;
    pattern.reserve(text.size());
    for (const char c : text) {
        if (c == '\\' || c == '%' || c == '_')
            pattern += '\\';
        pattern += c;
    }
    return pattern;
}

std::vector<std::string> TermLikePatterns(const std::string& term)
{
    // Appends rather than adding literals to temporaries: GCC 12 warns
    // falsely (-Wrestrict) about the latter in optimized builds.
    const auto framed = [](const char* before, const std::string& t, const char* after) {
        return std::string(before).append(t).append(after);
    };
    if (term.size() > 2 && term.front() == '%' && term.back() == '%')
        return {framed("%", EscapeLikePattern(std::string_view(term).substr(1, term.size() - 2)), "%")};
    const std::string t = EscapeLikePattern(term);
    return {
        t,                         // the whole value
        framed("% ", t, ""),       // at the end, after a blank
        framed("% ", t, " %"),     // between blanks
        framed("", t, " %"),       // at the start, before a blank
        framed("", t, "\n%"),      // at the start, before a line feed
        framed("%\n", t, "\n%"),   // between line feeds
        framed("%\n", t, ""),      // at the end, after a line feed
        framed("%\n", t, " %"),    // after a line feed, before a blank
        framed("% ", t, "\n%"),    // after a blank, before a line feed
    };
}

std::vector<std::string> SearchLikePatterns(std::string_view text)
{
    std::vector<std::string> patterns;
    for (const std::string& term : ParseSearchTerms(text).terms)
        for (std::string& p : TermLikePatterns(term))
            patterns.push_back(std::move(p));
    return patterns;
}
