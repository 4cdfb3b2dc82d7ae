/*
 * Serialises the settings tabs and the analysis sets as XML, either to a stream the caller
 * supplies or to a file. The file variants run the stream writers on an OutputFile and then commit
 * it. Each analysis set is written in one pass: name and id, description, colour, flags, logical
 * operation, then its filters, whose titles are looked up in the set list by column id. The output
 * order is fixed by the order of these statements.
 */
#include "export/ReportXmlFiles.h"

#include "core/analysisset/AnalysisSet.h"
#include "core/base/OutputFile.h"
#include "core/helpers/XmlText.h"
#include "core/settings/SettingsXml.h"
#include "model/results/AnalysisSetList.h"
#include "model/results/RangeParameter.h"

#include <array>
#include <vector>

namespace {

// Pairs one flag bit with the complete element text that stands for it, line end included. The
// order of the table is the order of the elements in the output.
struct FlagElement {
    std::int32_t bit;
    const char* element;
};

// Bit 0x02 has no element.
constexpr std::array<FlagElement, 7> kFlagElements{{{0x01, "<hasfilters/>\r\n"},
                                                     {0x04, "<usermodified/>\r\n"},
                                                     {0x08, "<readonly/>\r\n"},
                                                     {0x10, "<puredisjunctive/>\r\n"},
                                                     {0x20, "<autofactorset/>\r\n"},
                                                     {0x40, "<exportedset/>\r\n"},
                                                     {0x80, "<emptyset/>\r\n"}}};

// Every value other than 0 and 1 is written as "Difference", so a newly added operation needs its
// own case here.
const char* OperationName(std::int32_t operation)
{
    switch (operation) {
    case 0: return "Union";
    case 1: return "Intersection";
    default: return "Difference";
    }
}

void WriteFilter(std::ostream& out, AnalysisSet& set, std::int32_t index, AnalysisSetList& sets)
{
    // These receive the filter's values through the out parameters. The result of GetFilter is
    // discarded, so the initial values make sure that nothing undefined is written whatever the
    // call fills in.
    std::int32_t columnId = 0;
    float lower = 0, upper = 0, parameter = 0;
    bool inverted = false, applied = false, disjunctive = false;
    std::vector<std::int32_t> groups;
    // The index runs over the set's conditions.
    static_cast<void>(
        set.GetFilter(index, &columnId, &lower, &upper, &inverted, &applied, groups, &disjunctive, &parameter));
    // A filter of no known parameter cannot come from the program's own
    // sets; it is written with an empty name.
    const RangeParameter* range = sets.GetRangeParameter(columnId);
    out << "<filter id='";
    // The id is the filter's position within its set, starting at 0 in each set, and not the
    // column id. It therefore changes when filters are reordered.
    StreamWriteInt(out, index) << "' name='" << XmlEscape(range != nullptr ? range->title : std::string()) << "'>\r\n";
    out << "<range from='";
    StreamWriteFloat(out, lower) << "' to='";
    StreamWriteFloat(out, upper) << "' />\r\n<inverted>";
    StreamWriteBool(out, inverted) << "</inverted>\r\n<applied>";
    StreamWriteBool(out, applied) << "</applied>\r\n<disjunctive>";
    StreamWriteBool(out, disjunctive) << "</disjunctive>\r\n<param>";
    StreamWriteFloat(out, parameter) << "</param>\r\n";
    for (const std::int32_t group : groups) {
        out << "<group>";
        StreamWriteInt(out, group) << "</group>\r\n";
    }
    out << "</filter>\r\n";
}

}  // namespace

std::ostream& WriteSettingsXml(std::ostream& out, CoreSettings& settings)
{
    out << "<?xml version='1.0'?>" << "\r\n<tabs>\r\n";
    WriteSettingsXmlTabs(out, settings);
    // The option lists leave the line-break mode on.
    StreamSetTextMode(out, TextModeToken::Reset);
    return out << "</tabs>";
}

std::ostream& WriteAnalysisSetsXml(std::ostream& out, const std::string& experimentName, AnalysisSetList& sets)
{
    out << "<?xml version='1.0'?>" << "\r\n<analysissets>\r\n";
    out << "<experiment name='" << XmlEscape(experimentName) << "'/>\r\n";
    const int count = sets.SetCount();
    for (int i = 0; i < count; ++i) {
        AnalysisSet* set = sets.SetAt(i);
        // A null entry is skipped without a trace, so the document can hold fewer sets than
        // SetCount reports.
        if (set == nullptr)
            continue;
        out << "<analysisset " << "name=" << "'" << XmlEscape(set->Name()) << "'" << " id='";
        StreamWriteInt(out, set->Id()) << "' >\r\n<description>";
        StreamWriteMultilineText(out, set->Description()) << "</description>\r\n<color>";
        const RgbColour colour = set->Colour();
        StreamWriteColour(out, colour.red, colour.green, colour.blue) << "</color>\r\n<flags>\r\n";
        for (const FlagElement& flag : kFlagElements) {
            // Bits are tested independently: flags 0x05 give hasfilters and then usermodified,
            // while 0x06 gives usermodified alone.
            if ((set->Flags() & flag.bit) != 0)
                out << flag.element;
        }
        out << "</flags>\r\n";
        // A first operand of 0 means that the set has no logical operation, and the element is
        // left out. The second operand is written as it stands, without a test.
        if (set->Operand1() != 0) {
            out << "<logicalop op='" << OperationName(set->Operation()) << "' setid1='";
            StreamWriteInt(out, set->Operand1()) << "' setid2='";
            StreamWriteInt(out, set->Operand2()) << "' />\r\n";
        }
        for (std::int32_t f = 0; f < set->FilterCount(); ++f)
            WriteFilter(out, *set, f, sets);
        out << "</analysisset>\r\n";
    }
    return out << "</analysissets>";
}

bool WriteSettingsXmlFile(const std::filesystem::path& file, CoreSettings& settings, std::string& error)
{
    OutputFile out(file.string());
    WriteSettingsXml(out.Stream(), settings);
    // Commit has to come last, after the whole document has been streamed. Its result is the only
    // sign of failure passed on, since the stream's state is not tested here.
    return out.Commit(error);
}

bool WriteAnalysisSetsXmlFile(const std::filesystem::path& file, const std::string& experimentName,
                              AnalysisSetList& sets, std::string& error)
{
    OutputFile out(file.string());
    WriteAnalysisSetsXml(out.Stream(), experimentName, sets);
    // As with the settings, nothing may be streamed after this call, and the caller learns of a
    // failed write only from its result and `error`.
    return out.Commit(error);
}
