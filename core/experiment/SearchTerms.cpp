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
        if (c == ' ') {
            if (inQuote || escaped) {
                term += c;
                escaped = false;
            } else {
                finishTerm();
            }
        } else if (c == '"') {
            if (escaped) {
                term += c;
                escaped = false;
            } else {
                finishTerm();
                inQuote = !inQuote;
            }
        } else if (c == '\'') {
            // Bound as a parameter, the term needs no doubled apostrophe;
            // like the doubling, it leaves a pending backslash pending.
            term += c;
        } else if (c == '\\') {
            // Two in a row still only escape the next character: a
            // backslash never becomes part of a term.
            escaped = true;
        } else {
            term += c;
            escaped = false;
        }
    }
    const std::size_t unfinished = term.size();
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

std::vector<std::string> TermLikePatterns(const std::string& term)
{
    if (term.empty())
        return {};
    if (term.front() == '%' && term.back() == '%')
        return {term};
    // Appends rather than adding literals to temporaries: GCC 12 warns
    // falsely (-Wrestrict) about the latter in optimized builds.
    const auto framed = [&term](const char* before, const char* after) {
        return std::string(before).append(term).append(after);
    };
    return {
        term,                  // the whole value
        framed("% ", ""),      // at the end, after a blank
        framed("% ", " %"),    // between blanks
        framed("", " %"),      // at the start, before a blank
        framed("", "\n%"),     // at the start, before a line feed
        framed("%\n", "\n%"),  // between line feeds
        framed("%\n", ""),     // at the end, after a line feed
        framed("%\n", " %"),   // after a line feed, before a blank
        framed("% ", "\n%"),   // after a blank, before a line feed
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

std::string SearchRegex(std::string_view text)
{
    std::string alternatives;
    for (const std::string& term : ParseSearchTerms(text).terms) {
        if (!alternatives.empty())
            alternatives += '|';
        for (const char c : term) {
            if (c == '%') {
                alternatives += ".*";
            } else if (c == '_') {
                alternatives += '.';
            } else {
                if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos)
                    alternatives += '\\';
                alternatives += c;
            }
        }
    }
    if (alternatives.empty())
        return {};
    // The terms are one group, so that each of them, not only the first,
    // must start a word. "(?s)": a '%' or '_' spans line feeds, as in LIKE.
    return "(?s).*(([[:space:]]+|[[:punct:]]+|^)(" + alternatives + "))+.*";
}

std::string ManagerSearchPattern(std::string_view text)
{
    std::string mapped;
    mapped.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '*')
            mapped += '%';
        else if (c == '?')
            mapped += '_';
        else
            mapped += (c == '\'' || c == '"' || byte < 33) ? ' ' : c;
    }
    const std::size_t first = mapped.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    const std::size_t last = mapped.find_last_not_of(' ');
    std::string pattern;
    for (std::size_t i = first; i <= last; ++i) {
        const char c = mapped[i];
        if (!pattern.empty() && c == pattern.back() && (c == ' ' || c == '%'))
            continue;
        pattern += c;
    }
    return pattern;
}
