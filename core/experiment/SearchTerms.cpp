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

namespace {

// One part of a term between '%', as a regular expression: '_' is any one
// character, every other character stands for itself.
std::string RegexOfPart(std::string_view part)
{
    std::string regex;
    for (const char c : part) {
        if (c == '_') {
            regex += '.';
        } else {
            if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos)
                regex += '\\';
            regex += c;
        }
    }
    return regex;
}

// UTF-8 code points: every byte that does not continue a sequence.
std::size_t CharacterCount(std::string_view text)
{
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

std::string TermRegex(const std::string& term)
{
    if (term.empty())
        return {};
    std::vector<std::string_view> parts;
    const std::string_view text(term);
    std::size_t start = 0;
    for (;;) {
        const std::size_t percent = text.find('%', start);
        parts.push_back(text.substr(start, percent == std::string_view::npos ? std::string_view::npos : percent - start));
        if (percent == std::string_view::npos)
            break;
        start = percent + 1;
    }
    // "(?s)": '%' and '_' span line feeds, as in LIKE.
    std::string regex = "(?s)(^|[[:space:][:punct:]])" + RegexOfPart(parts.front());
    bool committed = false;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        if (parts[i].empty())
            continue;  // a run of '%', or one at the end: nothing more to place
        if (!committed) {
            regex += "(*COMMIT)";
            committed = true;
        }
        regex += "(?>.*?" + RegexOfPart(parts[i]) + ")";
    }
    return regex;
}

std::vector<std::string> SearchRegexes(std::string_view text)
{
    std::vector<std::string> regexes;
    for (const std::string& term : ParseSearchTerms(text).terms)
        regexes.push_back(TermRegex(term));
    return regexes;
}

std::string SearchTextRefusal(std::string_view text)
{
    const std::vector<std::string> terms = ParseSearchTerms(text).terms;
    const bool tooLong = terms.size() > kMostSearchTerms ||
                         std::any_of(terms.begin(), terms.end(), [](const std::string& term) {
                             return CharacterCount(term) > kLongestSearchTerm;
                         });
    if (!tooLong)
        return {};
    return "The search text is too long: at most " + std::to_string(kMostSearchTerms) + " words of at most " +
           std::to_string(kLongestSearchTerm) + " characters each are searched.";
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
