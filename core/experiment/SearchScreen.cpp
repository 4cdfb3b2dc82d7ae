#include "core/experiment/SearchScreen.h"

#include <algorithm>
#include <limits>

namespace {

// A value's symbol for a character beyond ASCII, and the pattern's item
// for a character that matches any one.
constexpr std::uint8_t kBeyondAscii = 0x80;
constexpr std::uint8_t kAnyCharacter = 0xFF;
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

std::uint8_t FoldAscii(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<std::uint8_t>(c - 'A' + 'a') : c;
}

bool IsLetterOrDigit(std::uint8_t symbol)
{
    return (symbol >= 'a' && symbol <= 'z') || (symbol >= '0' && symbol <= '9');
}

// Calls `onCharacter` with the first byte of each character of `text`, read
// as SQLite's LIKE reads it (see SearchScreen.h).
template <typename OnCharacter>
void ForEachCharacter(std::string_view text, OnCharacter onCharacter)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i++]);
        if (lead >= 0xC0)
            while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
                ++i;
        onCharacter(lead);
    }
}

bool ItemMatches(std::uint8_t item, std::uint8_t symbol)
{
    return item == kAnyCharacter || symbol == item || symbol == kBeyondAscii;
}

}  // namespace

SearchScreen::SearchScreen(const std::vector<std::string>& terms, Words words) : words_(words)
{
    terms_.reserve(terms.size());
    for (const std::string& text : terms) {
        Term term;
        std::array<std::size_t, 128> counts{};
        Segment* segment = &term.head;
        ForEachCharacter(text, [&](unsigned char lead) {
            if (lead == '%') {
                if (segment->items.empty() && segment != &term.head)
                    return;  // a run of '%' is one
                segment = &term.rest.emplace_back();
                return;
            }
            const std::uint8_t item = lead == '_' || lead >= 0x80 ? kAnyCharacter : FoldAscii(lead);
            if (item != kAnyCharacter) {
                segment->literals.emplace_back(segment->items.size(), item);
                ++counts[item];
            }
            segment->items.push_back(item);
            ++term.length;
        });
        // A '%' at the end leaves an empty run: the term may end anywhere.
        if (!term.rest.empty() && term.rest.back().items.empty()) {
            term.rest.pop_back();
            term.openEnd = true;
        }
        for (std::size_t c = 0; c < counts.size(); ++c)
            if (counts[c] > 0)
                term.counts.emplace_back(static_cast<std::uint8_t>(c), counts[c]);
        terms_.push_back(std::move(term));
    }
}

void SearchScreen::ReadValue(std::string_view value)
{
    symbols_.clear();
    symbolCounts_.fill(0);
    // SQLite's LIKE reads a value up to its first NUL byte.
    if (words_ == Words::Whole)
        value = value.substr(0, value.find('\0'));
    ForEachCharacter(value, [this](unsigned char lead) {
        const std::uint8_t symbol = lead >= 0x80 ? kBeyondAscii : FoldAscii(lead);
        symbols_.push_back(symbol);
        ++symbolCounts_[symbol];
    });
    starts_.clear();
    for (std::size_t at = 0; at < symbols_.size(); ++at) {
        const bool start = at == 0 || (words_ == Words::Whole ? symbols_[at - 1] == ' ' || symbols_[at - 1] == '\n'
                                                              : !IsLetterOrDigit(symbols_[at - 1]));
        if (start)
            starts_.push_back(at);
    }
    // The word starts grouped by the symbol that stands there (129 groups),
    // each group in order: a head that begins with a letter tries only the
    // starts of that letter and those beyond ASCII.
    bucketBegin_.fill(0);
    for (const std::size_t at : starts_)
        ++bucketBegin_[symbols_[at] + 1];
    for (std::size_t b = 1; b < bucketBegin_.size(); ++b)
        bucketBegin_[b] += bucketBegin_[b - 1];
    startsBySymbol_.resize(starts_.size());
    std::array<std::size_t, 130> next = bucketBegin_;
    for (const std::size_t at : starts_)
        startsBySymbol_[next[symbols_[at]]++] = at;
}

bool SearchScreen::SegmentAt(const Segment& segment, std::size_t at) const
{
    if (at + segment.items.size() > symbols_.size())
        return false;
    return std::all_of(segment.literals.begin(), segment.literals.end(), [&](const auto& literal) {
        return ItemMatches(literal.second, symbols_[at + literal.first]);
    });
}

bool SearchScreen::EndsWord(std::size_t at) const
{
    return at == symbols_.size() || symbols_[at] == ' ' || symbols_[at] == '\n';
}

template <typename Found>
bool SearchScreen::ForEachHeadPlace(const Segment& head, Found found) const
{
    const std::uint8_t first = head.items.front();
    if (first == kAnyCharacter) {
        for (const std::size_t start : starts_)
            if (SegmentAt(head, start) && found(start))
                return true;
        return false;
    }
    // The starts of the head's first character, then those beyond ASCII.
    for (const std::uint8_t symbol : {first, kBeyondAscii})
        for (std::size_t i = bucketBegin_[symbol]; i < bucketBegin_[symbol + 1]; ++i)
            if (SegmentAt(head, startsBySymbol_[i]) && found(startsBySymbol_[i]))
                return true;
    return false;
}

std::size_t SearchScreen::FirstHeadPlace(const Segment& head) const
{
    if (head.items.front() == kAnyCharacter) {
        const auto found = std::find_if(starts_.begin(), starts_.end(),
                                        [&](std::size_t start) { return SegmentAt(head, start); });
        return found != starts_.end() ? *found : kNone;
    }
    // The first of the head's first character and the first beyond ASCII.
    std::size_t first = kNone;
    for (const std::uint8_t symbol : {head.items.front(), kBeyondAscii}) {
        for (std::size_t i = bucketBegin_[symbol]; i < bucketBegin_[symbol + 1] && startsBySymbol_[i] < first; ++i) {
            if (SegmentAt(head, startsBySymbol_[i])) {
                first = startsBySymbol_[i];
                break;
            }
        }
    }
    return first;
}

bool SearchScreen::MayMatch(const Term& term) const
{
    if (term.length > symbols_.size())
        return false;
    for (const auto& [symbol, count] : term.counts)
        if (symbolCounts_[symbol] + symbolCounts_[kBeyondAscii] < count)
            return false;
    const bool endsWord = words_ == Words::Whole && !term.openEnd;
    const std::size_t headSize = term.head.items.size();
    if (term.rest.empty() && endsWord)  // no '%': one run from a word start to a word end
        return ForEachHeadPlace(term.head, [&](std::size_t start) { return EndsWord(start + headSize); });

    // The leftmost place of each run leaves the most room for the runs
    // after it, so trying only that one decides; only the last run, when
    // it must end a word, tries every place.
    std::size_t at = 0;
    if (headSize > 0) {
        at = FirstHeadPlace(term.head);
        if (at == kNone)
            return false;
        at += headSize;
    }
    for (std::size_t r = 0; r < term.rest.size(); ++r) {
        const Segment& segment = term.rest[r];
        const bool last = r + 1 == term.rest.size();
        const std::size_t size = segment.items.size();
        std::size_t place = at;
        for (; place + size <= symbols_.size(); ++place) {
            if (!segment.literals.empty() &&
                !ItemMatches(segment.literals.front().second, symbols_[place + segment.literals.front().first]))
                continue;
            if (SegmentAt(segment, place) && (!last || !endsWord || EndsWord(place + size)))
                break;
        }
        if (place + size > symbols_.size())
            return false;
        at = place + size;
    }
    return true;
}

void SearchScreen::TermsThatMayMatch(std::string_view value, std::vector<std::size_t>& terms)
{
    terms.clear();
    ReadValue(value);
    for (std::size_t t = 0; t < terms_.size(); ++t)
        if (MayMatch(terms_[t]))
            terms.push_back(t);
}
