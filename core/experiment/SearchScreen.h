#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// SearchScreen: tells, in the program, which terms of a search could match a
// text value at all, so that the engine's own matching (the nine LIKE
// patterns or the RLIKE expression of a term, SearchTerms.h) runs only on
// the values and terms that remain. The engine still decides every match;
// the screen only passes over what cannot match, so the results stay the
// engine's. Each term costs the screen about one pass over a value, where
// the engine took nine (LIKE) or tried every character of the value as a
// word start (RLIKE): 100 terms over 1,000 values of 4,000 characters took
// SQLite 3 seconds and MariaDB 17.
//
// A term "may match" a value when the value holds a text that the term's
// pattern matches and that stands where the engine looks for it:
// - '%' is any run of characters and '_' any one character, as in both;
// - an ASCII character matches itself in either case (LIKE folds the case
//   of ASCII letters, RLIKE of every letter or of none, by the column's
//   collation) and every character beyond ASCII, since case folding may
//   take one of those for it (MariaDB finds "k" in the Kelvin sign); a
//   character beyond ASCII in the term matches any one character;
// - whole words (the LIKE patterns): the text begins at the start of the
//   value or after a blank or a line feed, and ends at the end of the value
//   or before a blank or a line feed; a term framed by '%' is a pattern of
//   its own, anywhere in the value; the value ends at its first NUL byte,
//   as SQLite's LIKE reads it;
// - word starts (the RLIKE expression): the text begins at the start of
//   the value or after any character that is not an ASCII letter or digit
//   (the spaces and punctuation of the expression are among them, Unicode's
//   as well), and may end anywhere.
// So whatever the engine matches, the screen lets through; it lets through
// more (letters beyond ASCII, word starts after other characters), which
// the engine then refuses.
//
// Characters are read as SQLite's LIKE reads them: a byte from 0xC0 up with
// the continuation bytes (0x80 to 0xBF) that follow it, and any other byte
// alone. Valid UTF-8 reads as its code points, as MariaDB reads it.
class SearchScreen {
public:
    enum class Words {
        Whole,   // the nine LIKE patterns of a term
        Starts,  // the RLIKE expression of a term
    };

    SearchScreen(const std::vector<std::string>& terms, Words words);

    // The indexes of the terms that may match `value`, in term order.
    // Not const: the screen keeps its buffers for the next value.
    void TermsThatMayMatch(std::string_view value, std::vector<std::size_t>& terms);

private:
    // A run of the pattern between two '%': one item per character, either
    // an ASCII character with its letters in lower case or kAnyCharacter.
    struct Segment {
        std::vector<std::uint8_t> items;
        // The ASCII items with their offsets, the ones that must be checked.
        std::vector<std::pair<std::size_t, std::uint8_t>> literals;
    };
    struct Term {
        Segment head;               // before the first '%': at a word start
        std::vector<Segment> rest;  // each further non-empty run, in order
        bool openEnd = false;       // ends with '%': the text may end anywhere
        std::size_t length = 0;     // characters the term needs at least
        // How often each ASCII character (lower case) occurs in the term.
        std::vector<std::pair<std::uint8_t, std::size_t>> counts;
    };

    void ReadValue(std::string_view value);
    bool MayMatch(const Term& term) const;
    bool SegmentAt(const Segment& segment, std::size_t at) const;
    bool EndsWord(std::size_t at) const;
    // Calls `found` with each word start from which the head matches, in
    // order within the starts of one symbol, until it answers true; true
    // then.
    template <typename Found>
    bool ForEachHeadPlace(const Segment& head, Found found) const;
    // The first word start from which the (non-empty) head matches; the
    // largest size_t when none.
    std::size_t FirstHeadPlace(const Segment& head) const;

    std::vector<Term> terms_;
    Words words_;
    // The value read: one symbol per character, ASCII folded to lower case
    // or kBeyondAscii; how often each symbol occurs; its word starts, all
    // of them in order and by the symbol that stands there.
    std::vector<std::uint8_t> symbols_;
    std::array<std::size_t, 129> symbolCounts_{};
    std::vector<std::size_t> starts_;
    std::vector<std::size_t> startsBySymbol_;
    std::array<std::size_t, 130> bucketBegin_{};
};
