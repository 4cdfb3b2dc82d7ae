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

// The regular expression (for MySQL's RLIKE) that finds the term at the
// start of a word: after the start of the value, a blank or a punctuation
// character. '%' and '_' mean what they mean to LIKE (any run of characters,
// a line feed included, and one character), and every other character
// stands for itself, so a term reads the same on every engine and no term
// makes an invalid expression. Empty for an empty term.
//
// The expression cannot run away on a long value: its work grows with the
// value's length times the term's, never faster. Runs of '%' count as one;
// the part before the first '%' is matched at its first word start only
// ("(*COMMIT)": a later start would leave less of the value for the rest),
// and each part after a '%' at its first place after the part before it (an
// atomic group): where the first places fail, later ones fail too. The
// plain ".*" of every '%' backtracked through each way of placing the parts
// (a value of 4000 characters took the server tens of seconds and then
// failed with "match limit exceeded", and the server counted such a value
// as no hit).
std::string TermRegex(const std::string& term);

// The expression of every term of a parsed text, in term order: one RLIKE
// each, so that each stays a small expression that the server compiles
// whatever the number of terms.
std::vector<std::string> SearchRegexes(std::string_view text);

// ---- What a search takes -----------------------------------------------------
//
// A search takes at most kMostSearchTerms terms of at most
// kLongestSearchTerm characters (UTF-8 code points) each. Within these every
// engine runs the search: SQLite's expression depth of 1000 (nine LIKE per
// term in one group, the groups one after another), its LIKE patterns of at
// most 50,000 bytes, SQL Server's 2,100 parameters and Oracle's bound texts
// of 4,000 bytes (a pattern is the term and four characters more, each
// character up to four bytes), and MariaDB's compiled expressions of 64 KiB
// (one per term). Beyond them SQLite failed with "Expression tree is too
// large" or "LIKE or GLOB pattern too complex" and MariaDB with "regular
// expression is too large", each in a database error box.
inline constexpr std::size_t kMostSearchTerms = 100;
inline constexpr std::size_t kLongestSearchTerm = 500;

// Empty when the search takes the text; otherwise what it cannot take,
// shown to the user in place of a result ("The search text is too long:
// ...").
std::string SearchTextRefusal(std::string_view text);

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
