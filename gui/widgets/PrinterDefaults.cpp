/*
 * Reads CUPS lpoptions text and turns it into printer defaults. Lines are split into words, the
 * first naming the kind of line and the second the printer; the remaining words are options that
 * ApplyPrinterOption translates one at a time into the fields of PrinterDefaults. Keys, values and
 * printer names are compared in lower case. Options that are not recognised are passed over, so
 * fields they would have set keep their earlier state.
 */
#include "gui/widgets/PrinterDefaults.h"

#include "gui/widgets/TextFiles.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <utility>
#include <vector>

#include <wx/cmndata.h>

namespace {

std::string Lower(std::string_view text)
{
    std::string out(text);
    // The cast to unsigned char matters: std::tolower is undefined for negative values, which
    // bytes above 127 can be where char is signed.
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Reads the leading number and ignores what follows, so "600x600dpi" gives 600. A leading blank or
// plus sign, or a value too large for int, gives nothing.
std::optional<int> ToInt(std::string_view text)
{
    int value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr == text.data())
        return std::nullopt;
    return value;
}

// Splits a line into words; quotes group blanks into one word and a
// backslash takes the next character as it stands.
std::vector<std::string> Words(std::string_view line)
{
    std::vector<std::string> words;
    std::string word;
    // Tells an empty quoted word from no word at all: a "" b yields three words, the middle one
    // empty.
    bool inWord = false;
    char quote = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // Tested before the quotes, so a backslash also escapes inside them, single quotes
        // included. One at the very end of the line is kept as an ordinary character.
        if (c == '\\' && i + 1 < line.size()) {
            word += line[++i];
            inWord = true;
        } else if (quote) {
            if (c == quote)
                quote = 0;
            else
                word += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            inWord = true;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            if (inWord)
                words.push_back(std::move(word));
            // A moved-from string has an unspecified value, so it is emptied before the next word
            // starts.
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(std::move(word));
    return words;
}

// Names must be in lower case, because they are compared with a lower-cased value.
struct NamedPaper {
    const char* name;
    wxPaperSize id;
};

// CUPS and PWG names of the common papers.
constexpr NamedPaper kPapers[] = {
    {"a3", wxPAPER_A3},           {"iso_a3_297x420mm", wxPAPER_A3},
    {"a4", wxPAPER_A4},           {"iso_a4_210x297mm", wxPAPER_A4},
    {"a5", wxPAPER_A5},           {"iso_a5_148x210mm", wxPAPER_A5},
    {"b5", wxPAPER_B5},           {"letter", wxPAPER_LETTER},
    {"na_letter_8.5x11in", wxPAPER_LETTER},
    {"legal", wxPAPER_LEGAL},     {"na_legal_8.5x14in", wxPAPER_LEGAL},
    {"executive", wxPAPER_EXECUTIVE},
    {"tabloid", wxPAPER_TABLOID}, {"ledger", wxPAPER_LEDGER},
};

// "Custom.WxHmm" / "Custom.WxHin" / "Custom.WxH" (points), and the size at
// the end of a PWG name ("iso_b4_250x353mm").
std::optional<std::pair<int, int>> PaperSizeMm(std::string_view value)
{
    std::string v = Lower(value);
    if (v.rfind("custom.", 0) == 0)
        v.erase(0, 7);
    else if (const std::size_t underscore = v.rfind('_'); underscore != std::string::npos)
        v.erase(0, underscore + 1);
    // Without a unit the figures are points, 72 to the inch: "Custom.612x792" gives 216 x 279 mm.
    double scale = 25.4 / 72.0;
    if (v.size() > 2 && v.compare(v.size() - 2, 2, "mm") == 0) {
        scale = 1.0;
        v.resize(v.size() - 2);
    } else if (v.size() > 2 && v.compare(v.size() - 2, 2, "in") == 0) {
        scale = 25.4;
        v.resize(v.size() - 2);
    }
    const std::size_t x = v.find('x');
    if (x == std::string::npos)
        return std::nullopt;
    double w = 0;
    double h = 0;
    const auto wr = std::from_chars(v.data(), v.data() + x, w);
    const auto hr = std::from_chars(v.data() + x + 1, v.data() + v.size(), h);
    // Both numbers must use up their whole part, so stray characters around the "x" or after the
    // height reject the name.
    if (wr.ec != std::errc() || wr.ptr != v.data() + x || hr.ec != std::errc() || hr.ptr != v.data() + v.size())
        return std::nullopt;
    // Written as a negated condition so that a NaN, which from_chars can parse, fails too. The
    // upper bound keeps the scaled result well within int.
    if (!(w > 0 && h > 0 && w < 100000 && h < 100000))
        return std::nullopt;
    return std::make_pair(static_cast<int>(std::lround(w * scale)), static_cast<int>(std::lround(h * scale)));
}

}  // namespace

// May be called repeatedly on the same record: a later option overwrites what an earlier one set.
// Counts and resolutions that do not parse or are not positive change nothing.
void ApplyPrinterOption(PrinterDefaults& d, std::string_view key, std::string_view value)
{
    const std::string k = Lower(key);
    const std::string v = Lower(value);
    if (k == "copies") {
        if (auto n = ToInt(v); n && *n > 0)
            d.copies = n;
    } else if (k == "orientation-requested") {
        // 3 portrait, 4 landscape, 5 reverse landscape, 6 reverse portrait.
        if (auto n = ToInt(v))
            d.landscape = *n == 4 || *n == 5;
    } else if (k == "landscape") {
        // A bare "landscape" arrives with the value "true"; anything but "false" turns it on.
        d.landscape = v != "false";
    } else if (k == "collate") {
        d.collate = v == "true";
    } else if (k == "multiple-document-handling") {
        d.collate = v == "separate-documents-collated-copies";
    } else if (k == "print-color-mode") {
        d.colour = v != "monochrome";
    } else if (k == "colormodel") {
        d.colour = v != "gray" && v != "grey";
    } else if (k == "sides" || k == "duplex") {
        // Values other than the two-sided ones listed here select 0, one-sided printing.
        if (v == "two-sided-long-edge" || v == "duplexnotumble")
            d.duplex = 2;
        else if (v == "two-sided-short-edge" || v == "duplextumble")
            d.duplex = 1;
        else
            d.duplex = 0;
    } else if (k == "print-quality") {
        // Shares its field with the resolution keys: the named qualities are negative, a
        // resolution in dpi is positive, and whichever option comes last wins.
        if (v == "5")
            d.quality = -1;
        else if (v == "4")
            d.quality = -2;
        else if (v == "3")
            d.quality = -4;
    } else if (k == "printer-resolution" || k == "resolution") {
        // "600dpi" or "600x600dpi": the horizontal figure.
        if (auto dpi = ToInt(v); dpi && *dpi > 0)
            d.quality = dpi;
    } else if (k == "media" || k == "pagesize" || k == "media-size") {
        // media may list several keywords ("a4,tray1"): the paper is one.
        std::string_view rest = v;
        // The first word that names a paper or holds a size ends the search: "tray1,a5" skips the
        // tray and picks A5. If no word fits, the paper stays as it was.
        while (!rest.empty()) {
            const std::size_t comma = rest.find(',');
            const std::string_view word = rest.substr(0, comma);
            for (const NamedPaper& paper : kPapers) {
                if (word == paper.name) {
                    d.paperId = paper.id;
                    d.paperWidthMm.reset();
                    d.paperHeightMm.reset();
                    return;
                }
            }
            if (auto size = PaperSizeMm(word)) {
                // Paper id and measured size exclude each other, so setting one clears the other.
                d.paperId.reset();
                d.paperWidthMm = size->first;
                d.paperHeightMm = size->second;
                return;
            }
            if (comma == std::string_view::npos)
                break;
            rest.remove_prefix(comma + 1);
        }
    }
}

std::optional<std::string> DefaultPrinterInLpOptions(std::string_view text)
{
    std::optional<std::string> name;
    ForEachLine(text, [&](std::string_view line) {
        const std::vector<std::string> words = Words(line);
        // A later default line replaces an earlier one, and the name is returned in its original
        // case.
        if (words.size() >= 2 && Lower(words[0]) == "default")
            name = words[1];
    });
    return name;
}

std::optional<PrinterDefaults> PrinterDefaultsInLpOptions(std::string_view text, std::string_view printer)
{
    if (printer.empty())
        return std::nullopt;
    const std::string wanted = Lower(printer);
    std::optional<PrinterDefaults> found;
    ForEachLine(text, [&](std::string_view line) {
        const std::vector<std::string> words = Words(line);
        if (words.size() < 2)
            return;
        const std::string kind = Lower(words[0]);
        if ((kind != "default" && kind != "dest") || Lower(words[1]) != wanted)
            return;
        // Created once and then shared, so options from several lines for the same printer add up.
        // A matching line without options still yields a record, unlike a printer that is not
        // listed.
        if (!found)
            found.emplace();
        for (std::size_t i = 2; i < words.size(); ++i) {
            // Splits at the first equals sign, so the value may contain more of them. A word
            // without one counts as a switch that is on: "collate" acts like "collate=true".
            const std::size_t eq = words[i].find('=');
            if (eq == std::string::npos)
                ApplyPrinterOption(*found, words[i], "true");
            else
                ApplyPrinterOption(*found, std::string_view(words[i]).substr(0, eq),
                                   std::string_view(words[i]).substr(eq + 1));
        }
    });
    return found;
}
