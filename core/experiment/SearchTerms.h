#pragma once

#include <string>
#include <string_view>
#include <vector>

// The search text of the experiment manager, turned into terms and LIKE
// patterns.
//
// Terms are separated by blanks. A double quote opens and closes a phrase in
// which blanks belong to the term. A backslash makes the next character an
// ordinary one (a blank, a double quote or a backslash); a backslash at the
// very end stands for itself. A term that begins and ends with '%' and has
// something between is a substring search for what lies between; anywhere
// else '%' and '_' are ordinary characters, and every other term is found as
// a whole word: delimited by the start or end of the value, a blank or a line
// feed.
//
// The patterns are meant for `LIKE ? ESCAPE '\'` with each pattern bound as a
// parameter, so no character of the text ever changes the statement.

struct SearchTermsParse {
    std::vector<std::string> terms;
    // Empty when the text is complete; "Opening \" without closing \"." for
    // an unclosed phrase, "Empty \\" for a trailing backslash. The unfinished
    // term is a term all the same.
    std::string errorText;
    // Where the unfinished term starts, minus one (for a caret under the
    // text); -1 without an error.
    int errorPosition = -1;
};

SearchTermsParse ParseSearchTerms(std::string_view text);

// The text with '\', '%' and '_' escaped by a backslash: a LIKE pattern that
// matches exactly the text.
std::string EscapeLikePattern(std::string_view text);

// The LIKE patterns of one term: the substring pattern of a "%...%" term, or
// the nine patterns that find the term as a whole word (the whole value, and
// each combination of start, end, blank and line feed around it).
std::vector<std::string> TermLikePatterns(const std::string& term);

// The patterns of every term of a parsed text, in term order.
std::vector<std::string> SearchLikePatterns(std::string_view text);

// ---- The wildcard form of the experiment manager's search box ------------
//
// The manager's box offers "*" (any run of characters) and "?" (one
// character) as its wildcards, while "%" and "_" typed there are ordinary
// characters. Its text is first cleaned into a pattern (ManagerSearchPattern),
// whose terms are separated by single blanks; each term is then found as a
// whole word, like the terms above, with the wildcards inside it. A lone
// "*" asks for the listing of a folder (ExperimentSearch::IsListingText).

// The pattern of a typed text: quotes, blanks and control characters become
// blanks (bytes from 128 up are parts of UTF-8 letters and stay), blanks at
// both ends are trimmed, and runs of blanks and of "*" shrink to one.
std::string ManagerSearchPattern(std::string_view text);

// The LIKE patterns of a manager pattern: for each term the nine whole-word
// patterns, with '\', '%' and '_' escaped and then "*" turned into "%" and
// "?" into "_".
std::vector<std::string> WildcardLikePatterns(std::string_view pattern);
