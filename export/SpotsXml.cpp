/*
 * Streams an experiment as an XML report and its author's details as a small HTML page. Elements
 * are written straight to the stream with no tree in between, so the order of calls is the order
 * of the document: author, time, metadata, groups with their gels and spots, then super spots with
 * their subspots and statistics. Groups come from the experiment, while super spots and statistics
 * follow the rows and columns of the analysis table, whose column visibility is changed during the
 * writing and put back afterwards. The two file functions wrap the stream functions and report the
 * outcome through Commit.
 */
#include "export/SpotsXml.h"

#include "core/base/OutputFile.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/Gel.h"
#include "core/helpers/ColourModels.h"
#include "core/helpers/XmlText.h"
#include "core/multimatch/GelComparison.h"
#include "core/multimatch/SuperSpot.h"
#include "core/spot/Spot.h"
#include "core/spot/SpotOutline.h"
#include "export/ReportSelection.h"
#include "model/metadata/MetadataRegistry.h"
#include "model/metadata/MetadataXml.h"
#include "model/results/AnalysisSetList.h"
#include "model/results/CellColour.h"
#include "model/results/SuperSpotGridTable.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

// These go to WriteMetadataXml beside an id and tell it which sort of object the id belongs to, so
// each call must pair the id with its own kind.
constexpr int kExperimentEntity = 2;
constexpr int kGroupEntity = 3;
constexpr int kGelEntity = 4;
constexpr int kSuperSpotEntity = 5;

void WriteColourElement(std::ostream& out, const char* name, const RgbColour& colour)
{
    out << '<' << name << '>';
    StreamWriteColour(out, colour.red, colour.green, colour.blue) << "</" << name << ">\r\n";
}

std::string FormatTime(const char* format, const std::tm& now)
{
    std::array<char, 128> text{};
    // strftime returns 0 when the text does not fit into the 128 bytes, which gives an empty
    // string here. Day and month names depend on the C locale, hence the escaping.
    const std::size_t length = std::strftime(text.data(), text.size(), format, &now);
    return XmlEscape(std::string_view(text.data(), length));
}

// Only the day of the year and the year are shifted from the tm fields; month and weekday go out
// as tm counts them, from 0. On 1 March of a leap year tm_mon is 2 and tm_yday is 60, so month is
// 2 and dayofyear is 61, while isodate has 03 for the month.
void WriteTimestamp(std::ostream& out, const std::tm& now)
{
    out << "<timestamp>\r\n<day>";
    StreamWriteInt(out, now.tm_mday) << "</day>\r\n<dayofweek>";
    StreamWriteInt(out, now.tm_wday) << "</dayofweek>\r\n<dayofweekname>" << FormatTime("%A", now)
                                     << "</dayofweekname>\r\n<dayofyear>";
    StreamWriteInt(out, now.tm_yday + 1) << "</dayofyear>\r\n<month>";
    StreamWriteInt(out, now.tm_mon) << "</month>\r\n<monthname>" << FormatTime("%B", now) << "</monthname>\r\n<year>";
    StreamWriteInt(out, now.tm_year + 1900) << "</year>\r\n<minute>";
    StreamWriteInt(out, now.tm_min) << "</minute>\r\n<hour>";
    StreamWriteInt(out, now.tm_hour) << "</hour>\r\n<second>";
    StreamWriteInt(out, now.tm_sec) << "</second>\r\n<isodate>" << FormatTime("%Y-%m-%d", now)
                                    << "</isodate>\r\n<isotime>" << FormatTime("%H:%M:%S", now)
                                    << "</isotime>\r\n</timestamp>\r\n";
}

void WriteLineBreakText(std::ostream& out, const char* tag, const std::string& text)
{
    out << '<' << tag << '>';
    // The mode belongs to the stream, not to one write, so it has to be reset before anything else
    // is written.
    StreamSetTextMode(out, TextModeToken::LineBreak);
    StreamWriteText(out, XmlEscapeMultiline(text));
    StreamSetTextMode(out, TextModeToken::Reset);
    out << "</" << tag << '>';
}

// The table group position of the experiment's group; the group count when
// the table does not show it.
int TableGroupOf(const SuperSpotGridTable& table, const GelGroup* group)
{
    for (int t = 0; t < table.GetGroupCount(); ++t) {
        if (table.GetGroup(t) == group)
            return t;
    }
    return table.GetGroupCount();
}

// Writes the group's sample gel with the outlines of its spots as an image map. tableGroup names
// the picture, and scale turns gel coordinates into pixels of that picture.
void WriteSampleGel(std::ostream& out, Gel& sample, int tableGroup, float scale)
{
    out << "<samplegel name='" << XmlEscape(sample.GetName()) << "' idindb='";
    StreamWriteInt(out, sample.DatabaseId()) << "'>gelgroup_";
    StreamWriteInt(out, tableGroup) << ".png</samplegel>\r\n";
    SpotList& spots = sample.Spots();
    for (int i = 0; i < spots.GetCount(); ++i) {
        Spot& spot = spots[i];
        // A link of 0 means the spot belongs to no super spot, so its outline would have nothing
        // to refer to.
        if (!spot.selected || spot.superSpotLink == 0)
            continue;
        out << "<samplegelmap superspot='" << XmlEscape(SuperSpot::FormatId(nullptr, &spot)) << "'>\r\n";
        for (const OutlinePoint& point : spot.GetOutline(&sample).points) {
            out << "<pos>";
            // Scaled as float and then cut to a whole pixel, not rounded: x = 403 at a scale of
            // 0.25 is 100.75 and is written as 100.
            StreamWriteInt(out, static_cast<int>(static_cast<float>(point.x) * scale)) << ',';
            StreamWriteInt(out, static_cast<int>(static_cast<float>(point.y) * scale)) << "</pos>\r\n";
        }
        out << "</samplegelmap>\r\n";
    }
}

void WriteGelSpots(std::ostream& out, Gel& gel)
{
    out << "<spots>\r\n";
    SpotList& spots = gel.Spots();
    for (int i = 0; i < spots.GetCount(); ++i) {
        const Spot& spot = spots[i];
        if (!spot.selected)
            continue;
        out << "<spot id='";
        StreamWriteInt(out, spot.id) << "'>\r\n<selected/>\r\n<xpos>";
        // Position and radius stay in the gel's own coordinates here; only the outlines of the
        // sample gel are scaled.
        StreamWriteFloat(out, spot.x) << "</xpos>\r\n<ypos>";
        StreamWriteFloat(out, spot.y) << "</ypos>\r\n<radius>";
        StreamWriteFloat(out, spot.r) << "</radius>\r\n<intensity>";
        StreamWriteFloat(out, spot.GetNormalizedIntensity()) << "</intensity>\r\n<active>";
        StreamWriteBool(out, spot.active) << "</active>\r\n</spot>\r\n";
    }
    out << "</spots>\r\n";
}

void WriteGroups(std::ostream& out, AnalysisSetList& list, Experiment& experiment, std::span<const float> scales)
{
    const SuperSpotGridTable& table = list.Table();
    out << "<groups>\r\n";
    int skipped = 0;
    for (int g = 0; g < experiment.GetCount(); ++g) {
        GelGroup& group = *experiment.Item(g);
        // Must come before the group's name, annotation and gels are read below.
        group.EnsureLoaded();
        // Two numberings are in play: g is the position in the experiment and becomes the group's
        // number, while t is the position in the table and selects the image and its scale.
        const int t = TableGroupOf(table, &group);
        out << "<group number='";
        StreamWriteInt(out, g) << "' name='" << XmlEscape(group.Name()) << "' idindb='";
        StreamWriteInt(out, group.Id()) << "'>\r\n<description>";
        StreamWriteMultilineText(out, group.Annotation()) << "</description>\r\n";
        WriteMetadataXml(out, group.Id(), experiment.DatabaseId(), kGroupEntity);
        const RgbColour colour = GetGroupColour(&group);
        WriteColourElement(out, "groupcolor", colour);
        WriteColourElement(out, "groupcolorbright", MakeShadedColour(colour));
        WriteColourElement(out, "groupcolordark", ScaleColour(colour, 0.7));
        // The image of the group is the one of its table position; a group
        // the table does not show has none, and so no sample gel element.
        const float scale = t < static_cast<int>(scales.size()) ? scales[static_cast<std::size_t>(t)] : -1.0f;
        // The scale is -1 when t lies beyond the scales given, and a scale of 0 is refused as
        // well, so a caller can leave a group's picture out by passing 0 or less.
        if (Gel* sample = SelectSampleGel(list, g); sample != nullptr && scale > 0.0f)
            WriteSampleGel(out, *sample, t, scale);
        for (int i = 0; i < group.GetCount(); ++i) {
            Gel& gel = *group.Item(i);
            if (!gel.InAnalysis()) {
                ++skipped;
                continue;
            }
            out << "<gel id='";
            StreamWriteInt(out, gel.DatabaseId() - skipped) << "' name='" << XmlEscape(gel.GetName())
                                                           << "' >\r\n<description>";
            StreamWriteMultilineText(out, gel.Info().Annotation()) << "</description>\r\n";
            WriteMetadataXml(out, gel.DatabaseId(), experiment.DatabaseId(), kGelEntity);
            WriteGelSpots(out, gel);
            out << "</gel>\r\n";
        }
        out << "</group>\r\n";
    }
    out << "</groups>\r\n";
}

// Every spot column visible while the statistics are written; the hidden
// columns come back when it goes.
class AllSpotColumnsShown {
public:
    // The hidden ids are read in the initializer list, before the body shows the columns; read
    // later, the list would have lost the spot columns and they would stay visible.
    explicit AllSpotColumnsShown(SuperSpotGridTable& table) : table_(table), hidden_(table.GetHiddenColumnIds())
    {
        for (const int id : table_.GetSpotColumnIds())
            table_.SetColumnVisible(id, true);
        // The column count has to follow the change of visibility, because WriteStatistics loops
        // up to GetNumberCols.
        table_.UpdateColumnCount();
    }
    // Being a destructor, this also restores the user's columns when writing ends in an exception.
    ~AllSpotColumnsShown()
    {
        table_.SetHiddenColumns(hidden_);
        table_.UpdateColumnCount();
    }
    // A copy would restore the columns a second time, possibly while the first object still needs
    // them shown.
    AllSpotColumnsShown(const AllSpotColumnsShown&) = delete;
    AllSpotColumnsShown& operator=(const AllSpotColumnsShown&) = delete;

    // Answers for the time before this object showed everything, which the table itself can no
    // longer tell.
    bool WasHidden(int id) const { return std::find(hidden_.begin(), hidden_.end(), id) != hidden_.end(); }

private:
    SuperSpotGridTable& table_;
    std::vector<int> hidden_;
};

int GroupPositionOf(Gel* gel)
{
    return gel != nullptr && gel->Group() != nullptr ? gel->Group()->GetIndex() : -1;
}

// Writes the gels that have a spot first, then those where a position can only be interpolated.
// Both loops use the same k in imgref, so the picture number is the gel's place in the comparison
// and not its place in this list.
void WriteSubspots(std::ostream& out, const ComparedSuperSpot& superSpot, const std::string& textId)
{
    out << "<subspots>\r\n";
    // The strongest spot must be known before the first element is written, since every local
    // intensity is a percentage of it.
    float maximum = 0.0f;
    for (int k = 0; k < superSpot.GetGelCount(); ++k) {
        if (const Spot* spot = superSpot.SpotOnGel(k))
            maximum = std::max(maximum, spot->GetNormalizedIntensity());
    }
    for (int k = 0; k < superSpot.GetGelCount(); ++k) {
        Gel* gel = superSpot.GetGel(k);
        const Spot* spot = superSpot.SpotOnGel(k);
        if (gel == nullptr || spot == nullptr)
            continue;
        // With a maximum of 200, a spot of 50 gives 50 * 100 / 200 = 25; fractions are cut off. A
        // maximum of 0 gives 0 instead of a division by zero.
        const int local =
            maximum > 0.0f ? static_cast<int>(spot->GetNormalizedIntensity() * 100.0f / maximum) : 0;
        GelGroup* group = gel->Group();
        out << "<subspot id='";
        StreamWriteInt(out, spot->id) << "' gel='";
        StreamWriteInt(out, gel->DatabaseId()) << "' group='";
        StreamWriteInt(out, group != nullptr ? group->Id() : 0)
            << "' imgref='" << XmlEscape(textId) << '_' << k << ".png' groupname='"
            << XmlEscape(group != nullptr ? group->Name() : std::string()) << "' gelname ='"
            << XmlEscape(gel->GetName()) << "' localintensity='";
        StreamWriteInt(out, local) << "'/>\r\n";
    }
    for (int k = 0; k < superSpot.GetGelCount(); ++k) {
        Gel* gel = superSpot.GetGel(k);
        if (gel == nullptr || superSpot.SpotOnGel(k) != nullptr)
            continue;
        // Gels without a spot get id 0, intensity 0 and the interpolated coordinates. Where no
        // position can be derived, the gel is left out altogether.
        const std::optional<InterpolatedPosition> position = InterpolateSuperSpot(superSpot, k);
        if (!position)
            continue;
        GelGroup* group = gel->Group();
        out << "<subspot id='0' gel='";
        StreamWriteInt(out, gel->DatabaseId()) << "' group='";
        StreamWriteInt(out, group != nullptr ? group->Id() : 0)
            << "' imgref='" << XmlEscape(textId) << '_' << k << ".png' groupname='"
            << XmlEscape(group != nullptr ? group->Name() : std::string()) << "' interpolated_x='";
        StreamWriteFloat(out, position->x) << "' interpolated_y='";
        StreamWriteFloat(out, position->y) << "' gelname ='" << XmlEscape(gel->GetName())
                                           << "' localintensity='0'/>\r\n";
    }
    out << "</subspots>\r\n";
}

void WriteStatistics(std::ostream& out, const SuperSpotGridTable& table, const ComparedSuperSpot& superSpot,
                     int row, const AllSpotColumnsShown& columns)
{
    out << "<stats>\r\n";
    // Kept across columns: one that belongs to neither a gel nor a group repeats the number of the
    // column before it, and -1 stands until the first number is found.
    int groupNumber = -1;
    for (int c = 0; c < table.GetNumberCols(); ++c) {
        // Row 0 is used only to find out what column c shows; the values are read further down
        // from the row of the super spot.
        const CellLocation cell = table.LocateCell(0, c);
        if (cell.column == nullptr)
            continue;
        if (cell.gel >= 0) {
            groupNumber = GroupPositionOf(superSpot.GetGel(cell.gel));
        } else if (cell.group >= 0) {
            // A group column takes its number from the group's last gel: with first gel 4 and
            // three gels that is 4 + 3 - 1 = 6.
            const int last = table.GetGroupFirstGel(cell.group) + table.GetGroupGelCount(cell.group) - 1;
            groupNumber = GroupPositionOf(superSpot.GetGel(last));
        }
        const bool spotColumn = cell.column->kind == ColumnKind::Spot;
        out << "<column labelvalue= '" << table.GetColLabelValue(c) << "' name='" << cell.column->shortTitle
            << "' group='" << groupNumber << "' gel='" << (spotColumn ? cell.gel : -1) << '\'';
        if (spotColumn) {
            Gel* gel = superSpot.GetGel(cell.gel);
            out << " geldbid='" << (gel != nullptr ? gel->DatabaseId() : 0) << '\'';
        }
        out << ">\r\n<value>";
        // Grid row 0 comes before the data, so super spot row 3 is read from grid row 4.
        StreamWriteMultilineText(out, table.GetValue(row + 1, c)) << "</value>\r\n";
        // All spot columns are visible by now, so the choice made before the export comes from the
        // saved list of hidden ids.
        out << (columns.WasHidden(cell.column->id) ? "<disselected/>" : "<selected/>") << "\r\n";
        if (spotColumn)
            out << "<gelcolumn/>\r\n";
        out << "</column>\r\n";
    }
    out << "</stats>\r\n";
}

void WriteSuperSpots(std::ostream& out, SuperSpotGridTable& table)
{
    // Created once around the whole loop, so the columns are switched and restored a single time
    // and not for each row.
    const AllSpotColumnsShown columns(table);
    for (int i = 0; i < table.GetRowCount(); ++i) {
        const std::optional<ComparedSuperSpot> compared = table.GetRowSuperSpot(i);
        // A single unselected spot leaves out the whole super spot. The number written is the
        // table row, so it can have gaps: if row 1 is skipped, the numbers run 0, 2.
        if (!compared || !compared->AreAllSpotsSelected())
            continue;
        SuperSpot& superSpot = compared->Get();
        const std::string textId = SuperSpot::FormatId(&superSpot, nullptr);
        out << "<superspot number='" << i << "' >\r\n";
        WriteMetadataXml(out, superSpot.GetDisplayId(), 0, kSuperSpotEntity);
        WriteSubspots(out, *compared, textId);
        out << "<name>" << XmlEscape(textId) << "</name>\r\n<url>" << XmlEscape(superSpot.Url())
            << "</url>\r\n<active>";
        StreamWriteBool(out, superSpot.IsActive()) << "</active>\r\n<selected/><visible>";
        StreamWriteBool(out, compared->HasActiveSpot()) << "</visible>\r\n";
        WriteStatistics(out, table, *compared, i, columns);
        out << "</superspot>\r\n";
    }
}

}  // namespace

// The labels are written as they are because they already contain an entity, while the author's
// texts are escaped first. Line break mode is switched on and off around each entry, so the
// surrounding tags are written in the normal mode.
std::ostream& WriteAuthorPage(std::ostream& out, const ReportAuthor& author)
{
    out << "<html><body style='background-color:transparent;border:0;margin:0;padding:0'>";
    // Holds pointers to the author's fields, not copies, which is enough because the array does
    // not outlive this call.
    const std::array<std::pair<const char*, const std::string*>, 4> entries{{{"Name:&#160;", &author.name},
                                                                              {"Jobtitle:&#160;", &author.job},
                                                                              {"Address:&#160;", &author.address},
                                                                              {"Mail:&#160;", &author.mail}}};
    for (const auto& [label, text] : entries) {
        StreamSetTextMode(out, TextModeToken::LineBreak);
        out << label;
        StreamWriteText(out, XmlEscapeMultiline(*text)) << "<br/>";
        StreamSetTextMode(out, TextModeToken::Reset);
    }
    // The link text is the homepage as escaped text too: written raw it
    // could carry markup into the page.
    StreamSetTextMode(out, TextModeToken::LineBreak);
    out << "<a href='";
    StreamWriteText(out, XmlEscapeMultiline(author.home)) << "'>";
    StreamWriteText(out, XmlEscapeMultiline(author.home)) << "</a><br/>";
    StreamSetTextMode(out, TextModeToken::Reset);
    return out << "</body></html>";
}

std::ostream& WriteSpotsXml(std::ostream& out, AnalysisSetList& list, const ReportAuthor& author,
                            const std::tm& now, std::span<const float> groupScales)
{
    // The experiment may be null. The document then still has all its outer elements, with an
    // empty name, an empty description and an empty groups element.
    Experiment* experiment = list.Comparison().GetExperiment();
    out << "<?xml version='1.0'?>\r\n<experiment name='"
        << XmlEscape(experiment != nullptr ? experiment->Name() : std::string()) << "'>\r\n";
    out << "<authorfield>\r\n";
    WriteLineBreakText(out, "authorname", author.name);
    WriteLineBreakText(out, "jobtitle", author.job);
    WriteLineBreakText(out, "address", author.address);
    WriteLineBreakText(out, "mail", author.mail);
    WriteLineBreakText(out, "homepage", author.home);
    out << "</authorfield>\r\n<description>";
    StreamWriteMultilineText(out, experiment != nullptr ? experiment->Attributes().Annotation() : std::string())
        << "</description>\r\n";
    WriteTimestamp(out, now);
    if (experiment != nullptr) {
        // Set before the first WriteMetadataXml call, and left in place for the groups, gels and
        // super spots that follow.
        if (Core* core = experiment->GetOwnerCore())
            SetMetadataCore(core);
        WriteMetadataXml(out, experiment->DatabaseId(), experiment->DatabaseId(), kExperimentEntity);
        WriteGroups(out, list, *experiment, groupScales);
    } else {
        out << "<groups>\r\n</groups>\r\n";
    }
    // Written with or without an experiment. This takes GetTable, not the const Table used for the
    // groups, because the column visibility is altered on the way.
    WriteSuperSpots(out, list.GetTable());
    return out << "</experiment>";
}

bool WriteAuthorPageFile(const std::filesystem::path& file, const ReportAuthor& author, std::string& error)
{
    OutputFile out(file.string());
    WriteAuthorPage(out.Stream(), author);
    // Commit has to come after all the writing; its result and the error text are the only account
    // of success the caller gets.
    return out.Commit(error);
}

bool WriteSpotsXmlFile(const std::filesystem::path& file, AnalysisSetList& list, const ReportAuthor& author,
                       const std::tm& now, std::span<const float> groupScales, std::string& error)
{
    // The stream belongs to this local object, so the whole report must be written and committed
    // before the function returns.
    OutputFile out(file.string());
    WriteSpotsXml(out.Stream(), list, author, now, groupScales);
    return out.Commit(error);
}
