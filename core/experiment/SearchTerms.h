#pragma once

#include <string>
#include <string_view>
#include <vector>

// The search text of the experiment manager, turned into terms and then into
// LIKE patterns, or, on an engine that searches by regular expression
// (MySQL/MariaDB), into one expression.
//
// Terms are separated by blanks. A double quote opens and closes a phrase in
// which blanks belong to the term. A backslash makes the next character an
// ordinary one and is itself dropped: "\ " and "\"" put a blank or a quote
// into the term, "run\b7" is the term "runb7", and a backslash can never be
// searched for. '%' and '_' are the wildcards of LIKE (any run of
// characters, one character). A term that begins and ends with '%' is the
// user's own pattern, searched as it is; every other term is found as a
// whole word: delimited by the start or end of the value, a blank or a line
// feed.
//
// Every pattern is meant to be bound as a parameter (`LIKE ? ESCAPE '\'`,
// `RLIKE ?`), so no character of the text ever changes the statement; for
// that reason an apostrophe stays single in its term.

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

// The LIKE patterns of one term: the term itself when it is framed by '%',
// else the nine patterns that find it as a whole word (the whole value, and
// each combination of start, end, blank and line feed around it).
std::vector<std::string> TermLikePatterns(const std::string& term);

// The patterns of every term of a parsed text, in term order.
std::vector<std::string> SearchLikePatterns(std::string_view text);

// The regular expression (for MySQL's RLIKE) that finds any term of the
// text at the start of a word: after the start of the value, blanks or
// punctuation. Inside a term '%' and '_' mean what they mean to LIKE (".*"
// and "."), and every other character stands for itself, so a term reads
// the same on every engine and no text makes an invalid expression. Empty
// when the text has no term.
std::string SearchRegex(std::string_view text);

// ---- The experiment manager's search box -----------------------------------
//
// The box offers "*" (any run of characters) and "?" (one character). Its
// text is cleaned into a search text (ManagerSearchPattern) whose terms are
// separated by single blanks; a pattern of one character that is neither a
// letter nor a digit ("*" and "?" alone) lists the folder
// (ExperimentSearch::IsListingText).

// The search text of a typed text: "*" becomes "%", "?" becomes "_",
// apostrophes, double quotes, blanks and control characters become blanks
// (bytes from 128 up are parts of UTF-8 letters and stay), blanks at both
// ends are trimmed, and runs of blanks and of "%" shrink to one.
std::string ManagerSearchPattern(std::string_view text);
