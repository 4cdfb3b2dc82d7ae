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

namespace {

// The nine patterns that find an already escaped LIKE pattern `t` as a whole
// word: the whole value, and each combination of start, end, blank and line
// feed around it.
std::vector<std::string> WordPatterns(const std::string& t)
{
    // Appends rather than adding literals to temporaries: GCC 12 warns
    // falsely (-Wrestrict) about the latter in optimized builds.
    const auto framed = [](const char* before, const std::string& w, const char* after) {
        return std::string(before).append(w).append(after);
    };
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

}  // namespace

std::vector<std::string> TermLikePatterns(const std::string& term)
{
    if (term.size() > 2 && term.front() == '%' && term.back() == '%')
        return {std::string("%").append(EscapeLikePattern(std::string_view(term).substr(1, term.size() - 2))).append("%")};
    return WordPatterns(EscapeLikePattern(term));
}

std::vector<std::string> SearchLikePatterns(std::string_view text)
{
    std::vector<std::string> patterns;
    for (const std::string& term : ParseSearchTerms(text).terms)
        for (std::string& p : TermLikePatterns(term))
            patterns.push_back(std::move(p));
    return patterns;
}

std::string ManagerSearchPattern(std::string_view text)
{
    std::string mapped;
    mapped.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        mapped += (c == '\'' || c == '"' || byte < 33) ? ' ' : c;
    }
    const std::size_t first = mapped.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    const std::size_t last = mapped.find_last_not_of(' ');
    std::string pattern;
    for (std::size_t i = first; i <= last; ++i) {
        const char c = mapped[i];
        if (!pattern.empty() && c == pattern.back() && (c == ' ' || c == '*'))
            continue;
        pattern += c;
    }
    return pattern;
}

std::vector<std::string> WildcardLikePatterns(std::string_view pattern)
{
    std::vector<std::string> patterns;
    std::size_t start = 0;
    while (start < pattern.size()) {
        std::size_t end = pattern.find(' ', start);
        if (end == std::string_view::npos)
            end = pattern.size();
        if (end > start) {
            std::string like;
            for (const char c : pattern.substr(start, end - start)) {
                if (c == '*') {
                    like += '%';
                } else if (c == '?') {
                    like += '_';
                } else {
                    if (c == '\\' || c == '%' || c == '_')
                        like += '\\';
                    like += c;
                }
            }
            for (std::string& p : WordPatterns(like))
                patterns.push_back(std::move(p));
        }
        start = end + 1;
    }
    return patterns;
}
