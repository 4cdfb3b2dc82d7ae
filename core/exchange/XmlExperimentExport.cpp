/*
 * Writes an experiment as one XML document that carries its own document type, or passes it to the
 * package exporter when the path does not end in xml. The exporter opens the output file, Document
 * streams its text into it through XmlOut, and the commit at the end decides success. Superspots
 * stand before the gels in the document, yet their euids are built from the gels' spots, so a
 * first pass over the gels fills shared maps of links, members and spot ids. The superspot, group
 * and match writers then read from these maps.
 */
#include "core/exchange/XmlExperimentExport.h"

#include "core/experiment/Core.h"
#include "core/base/OutputFile.h"
#include "core/database/DatabaseManager.h"
#include "core/helpers/Euid.h"
#include "core/experiment/Experiment.h"
#include "core/exchange/ExperimentPackage.h"
#include "core/gel/Gel.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/GelLists.h"
#include "core/match/MatchRows.h"
#include "core/exchange/PackageMetadata.h"
#include "core/exchange/PackageRows.h"
#include "core/spot/SpotList.h"
#include "core/helpers/XmlText.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

namespace {

// Describes what the writers below produce. An element, attribute or change of order there needs
// the same change here, or the document no longer matches its own type.
constexpr const char* kDocumentType[] = {
    "<!DOCTYPE Experiment [",
    "<!ELEMENT Experiment (ExperimentName,Metadata?,Superspots,GelGroups,MatchMatrix)>",
    "<!ATTLIST Experiment id ID #REQUIRED>",
    "<!ELEMENT ExperimentName (#PCDATA)>",
    "",
    "<!ELEMENT Superspots (Superspot*)>",
    "<!ELEMENT Superspot (Metadata*)>",
    "<!ATTLIST Superspot id ID #REQUIRED>",
    "<!ATTLIST Superspot euid CDATA #REQUIRED>",
    "",
    "<!ELEMENT GelGroups (Group*)>",
    "<!ELEMENT Group (GroupName,Metadata?,Gel*)>",
    "<!ELEMENT GroupName (#PCDATA)>",
    "<!ELEMENT Gel (Metadata?,SpotSet)>",
    "<!ATTLIST Gel id ID #REQUIRED>",
    "<!ELEMENT SpotSet (Spot*)>",
    "",
    "<!ELEMENT Spot (Xpos,Ypos,Radius,Intensity,Active,Flags)>",
    "<!ATTLIST Spot id ID #REQUIRED>",
    "<!ATTLIST Spot superspot IDREF #REQUIRED>",
    "<!ATTLIST Spot isPicked CDATA  #IMPLIED>",
    "<!ATTLIST Spot euid CDATA #REQUIRED>",
    "<!ELEMENT Xpos (#PCDATA)>",
    "<!ELEMENT Ypos (#PCDATA)>",
    "<!ELEMENT Radius (#PCDATA)>",
    "<!ELEMENT Intensity (#PCDATA)>",
    "<!ELEMENT Active (#PCDATA)>",
    "<!ELEMENT Flags (#PCDATA)>",
    "",
    "<!ELEMENT MatchMatrix (Match*)>",
    "<!ELEMENT Match (Vector*)>",
    "<!ATTLIST Match gel0id IDREF #REQUIRED>",
    "<!ATTLIST Match gel1id IDREF #REQUIRED>",
    "<!ELEMENT Vector EMPTY>",
    "<!ATTLIST Vector spot0id IDREF #REQUIRED>",
    "<!ATTLIST Vector spot1id IDREF #REQUIRED>",
    "",
    "<!ELEMENT Metadata (key*)>",
    "<!ELEMENT key (annot*)>",
    "<!ATTLIST key name CDATA #IMPLIED>",
    "<!ATTLIST key prefix CDATA #IMPLIED>",
    "<!ELEMENT annot (value,comment,suffix)>",
    // The three texts are written as multi-line texts, their line breaks as
    // <br/>: mixed content, so that the document is valid against its own
    // document type.
    "<!ELEMENT value (#PCDATA|br)*>",
    "<!ELEMENT comment (#PCDATA|br)*>",
    "<!ELEMENT suffix (#PCDATA|br)*>",
    "<!ELEMENT br EMPTY>",
    "]>",
};

// "%f" of the C locale, whatever locale the program runs in.
std::string Fixed(double value)
{
    // The largest double has 309 digits before the point; with sign, point and six decimals that
    // makes 317 characters, so 400 are enough. 1.5 becomes "1.500000".
    char text[400];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    return result.ec == std::errc() ? std::string(text, result.ptr) : std::string("0.000000");
}

// An XML ID must not start with a digit and must be unique in the whole document, so the kind goes
// in front: gel 12 is "Gel.12" and superspot 12 is "Superspot.12".
std::string Id(const char* kind, int a)
{
    return std::string(kind) + "." + std::to_string(a);
}

// The gel is part of the id, so equal spot numbers in two gels stay apart: spot 7 of gel 3 is
// "Spot.3.7".
std::string SpotId(int gel, int spot)
{
    return "Spot." + std::to_string(gel) + "." + std::to_string(spot);
}

// The document's text, written through one checked file.
class XmlOut {
public:
    explicit XmlOut(OutputFile& file) : file_(file) {}
    // Gives nothing back to the writers; Export learns the outcome from Commit.
    void operator()(const std::string& text) { file_.Write(text.data(), text.size()); }

private:
    OutputFile& file_;
};

class Document {
public:
    // The experiment must have an open database, as the pointer is dereferenced here; Export
    // checks this first. The experiment and the output are held by reference and must outlive the
    // document.
    Document(Experiment& experiment, XmlOut& out)
        : experiment_(experiment), db_(*experiment.GetOpenDatabase()), out_(out), metadata_(GetPackageMetadata())
    {
    }

    void Write()
    {
        experiment_.EnsureLoaded();
        const int id = experiment_.DatabaseId();
        out_("<?xml version=\"1.0\"?>\n");
        for (const char* line : kDocumentType)
            out_(std::string(line) + "\n");
        out_("<Experiment id=\"" + Id("Experiment", id) + "\">\n");
        out_("  <ExperimentName>" + XmlEscape(experiment_.Name()) + "</ExperimentName>\n");
        Metadata(id, id, PackageMetadata::kExperiment);
        // Has to come before the three writers below, which read the maps it fills.
        CollectSpots();
        WriteSuperSpots();
        WriteGroups();
        WriteMatches();
        out_("</Experiment>\n");
    }

private:
    // Without a metadata provider the element is left out, which the document type allows wherever
    // Metadata appears.
    void Metadata(int objectId, int experimentId, int entity)
    {
        if (metadata_ != nullptr)
            out_(metadata_->MetadataXml(objectId, experimentId, entity));
    }

    // The superspot of every spot and the members of every superspot of the
    // current set.
    void CollectSpots()
    {
        PackageRows rows(db_);
        current_ = rows.CurrentSuperSpotIds(experiment_.DatabaseId());
        for (Gel* gel : CollectExperimentGels(experiment_)) {
            // The key is the Gel object itself, so WriteGel finds these links only when it is
            // given the same object.
            auto& links = links_[gel];
            // Takes the gel's own experiment id, which need not be that of the experiment being
            // exported, while the filter is the exported experiment's current set.
            links = rows.SpotSuperSpots(gel->GetExperimentId(), gel->DatabaseId(), current_);
            std::set<int>& ids = spotIds_[gel->DatabaseId()];
            for (const Spot& spot : gel->Spots().Spots()) {
                // Every spot is noted, linked or not, because a match vector may refer to a spot
                // without a superspot.
                ids.insert(spot.id);
                const auto link = links.find(spot.id);
                if (link != links.end())
                    members_[link->second].push_back({gel->GetEuid(), spot.x, spot.y, true, gel->IsAverageGel()});
            }
        }
    }

    void WriteSuperSpots()
    {
        out_("<Superspots>\n");
        // The superspot attribute of a spot is a required IDREF, so spots without a superspot need
        // an element to point to. This entry is that target and is written even when the current
        // set is empty.
        out_("  <Superspot id=\"Superspot.0\" euid=\"EU-NONE\"\n/>");
        for (int32_t id : current_) {
            const auto found = members_.find(id);
            // A superspot of the current set may have no spot in the gels; its euid is then
            // formatted from this empty list.
            const std::vector<SuperSpotEuidMember> none;
            const std::string euid = FormatSuperSpotEuid(found != members_.end() ? &found->second : &none);
            out_("  <Superspot id=\"" + Id("Superspot", id) + "\" euid=\"" + XmlEscape(euid) + "\">\n");
            Metadata(id, 0, PackageMetadata::kSuperSpot);
            out_("  </Superspot>\n");
        }
        out_("</Superspots>\n");
    }

    void WriteGroups()
    {
        out_("  <GelGroups>\n");
        for (int g = 0; g < experiment_.GetCount(); ++g) {
            GelGroup& group = *experiment_.Item(g);
            // Loaded before its name, metadata and gels are read.
            group.EnsureLoaded();
            out_("    <Group>\n");
            out_("      <GroupName>" + XmlEscape(group.Name()) + "</GroupName>\n");
            Metadata(group.Id(), experiment_.DatabaseId(), PackageMetadata::kGroup);
            for (int i = 0; i < group.GetCount(); ++i)
                WriteGel(*group.Item(i));
            out_("    </Group>\n");
        }
        out_("  </GelGroups>\n");
    }

    void WriteGel(Gel& gel)
    {
        out_("      <Gel id=\"" + Id("Gel", gel.DatabaseId()) + "\">\n");
        Metadata(gel.DatabaseId(), experiment_.DatabaseId(), PackageMetadata::kGel);
        out_("        <SpotSet>\n");
        const auto& links = links_[&gel];
        for (const Spot& spot : gel.Spots().Spots()) {
            const auto link = links.find(spot.id);
            // 0 leads to "Superspot.0", the entry WriteSuperSpots puts first. Links to superspots
            // outside the current set were already dropped while collecting, so every other number
            // has its element too.
            const int superSpot = link == links.end() ? 0 : link->second;
            const std::string euid = FormatSpotEuid(&gel.GetEuid(), spot.x, spot.y);
            out_("          <Spot id=\"" + SpotId(gel.DatabaseId(), spot.id) + "\" superspot=\"" +
                 Id("Superspot", superSpot) + "\" isPicked=\"" + ((spot.flags & Spot::kPicked) != 0 ? "1" : "0") +
                 "\" euid=\"" + XmlEscape(euid) + "\">\n");
            out_("            <Xpos>" + Fixed(spot.x) + "</Xpos>\n");
            out_("            <Ypos>" + Fixed(spot.y) + "</Ypos>\n");
            out_("            <Radius>" + Fixed(spot.r) + "</Radius>\n");
            out_("            <Intensity>" + Fixed(spot.GetNormalizedIntensity()) + "</Intensity>\n");
            out_("            <Active>" + std::to_string(spot.active ? 1 : 0) + "</Active>\n");
            // The complete flags as a signed number, including the picked bit that isPicked shows
            // on its own.
            out_("            <Flags>" + std::to_string(static_cast<int32_t>(spot.flags)) + "</Flags>\n");
            out_("          </Spot>\n");
        }
        out_("        </SpotSet>\n");
        out_("      </Gel>\n");
    }

    // False for an unknown gel as well as for an unknown spot. Uses find, so a question about a
    // gel adds no entry to the map.
    bool HasSpot(int gelId, int spotId) const
    {
        const auto found = spotIds_.find(gelId);
        return found != spotIds_.end() && found->second.count(spotId) != 0;
    }

    void WriteMatches()
    {
        out_("  <MatchMatrix>\n");
        MatchRowStore rows(db_);
        for (const OrderedMatch& match : CollectMatchesInGelOrder(experiment_, db_)) {
            const int a = match.gel0->DatabaseId();
            const int b = match.gel1->DatabaseId();
            out_("    <Match gel0id=\"" + Id("Gel", a) + "\" gel1id=\"" + Id("Gel", b) + "\">\n");
            std::vector<StoredVector> vectors;
            // A refusal is reported and fails a batch line.
            static_cast<void>(rows.LoadVectors(match.matchId, vectors));
            for (const StoredVector& v : vectors) {
                // Both ends must have been written as spots, or the IDREFs would point nowhere. A
                // vector from spot 4 to spot 9 between gels 2 and 3 becomes "Spot.2.4" and
                // "Spot.3.9" only if gel 2 has spot 4 and gel 3 has spot 9; otherwise it is left
                // out and the match stays.
                if (HasSpot(a, v.spot0Id) && HasSpot(b, v.spot1Id))
                    out_("      <Vector spot0id=\"" + SpotId(a, v.spot0Id) + "\" spot1id=\"" + SpotId(b, v.spot1Id) +
                         "\"/>\n");
            }
            out_("    </Match>\n");
        }
        out_("  </MatchMatrix>\n");
    }

    Experiment& experiment_;
    DatabaseManager& db_;
    XmlOut& out_;
    // May be null; Metadata checks it before each use.
    PackageMetadata* metadata_;
    // Superspot ids in member order, which is also the order of the Superspot elements.
    std::vector<int32_t> current_;
    // For each gel, spot id to superspot id.
    std::map<const Gel*, std::unordered_map<int32_t, int32_t>> links_;
    // Superspot id to its member spots from all gels; a superspot without spots has no entry.
    std::map<int32_t, std::vector<SuperSpotEuidMember>> members_;
    // Gel database id to the ids of its spots.
    std::map<int, std::set<int>> spotIds_;
};

}  // namespace

// This format is only written, so an import always answers false.
bool XmlExperimentExporter::Import(const std::string&, Experiment&, int)
{
    return false;
}

bool XmlExperimentExporter::Export(Experiment& experiment, const std::string& path)
{
    // Checked before the output file is created, so an experiment without a database leaves the
    // path untouched.
    if (experiment.GetOpenDatabase() == nullptr)
        return false;
    // Written beside the path and put under it only when whole.
    OutputFile file(path);
    // Can be null; a failure is then told only by the return value.
    Core* core = experiment.GetOwnerCore();
    if (!file.IsOpen()) {
        if (core != nullptr)
            core->Ask("Cannot open " + path + " for saving\n(" + file.Error() + ")", true, false);
        return false;
    }
    XmlOut out(file);
    Document(experiment, out).Write();
    // Write has no result of its own, so this is where a failed save shows.
    if (!file.Commit()) {
        if (core != nullptr)
            core->Ask("Cannot save " + path + "\n(" + file.Error() + ")", true, false);
        return false;
    }
    return true;
}

bool ExportExperiment(Core& core, Experiment& experiment, const std::string& path)
{
    if (path.empty())
        return false;
    const std::size_t dot = path.rfind('.');
    // Without a dot the whole path counts as the extension. The search covers folders too:
    // "/data.v2/run" gives "v2/run", which is not "xml" and goes to the package exporter.
    std::string extension = dot == std::string::npos ? path : path.substr(dot + 1);
    // Lower case makes "Run.XML" an XML export. The parameter is unsigned char because tolower is
    // undefined for negative values, which a plain char can hold for non-ASCII bytes.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == "xml")
        return XmlExperimentExporter().Export(experiment, path);
    return ExpExchanger(core).Export(experiment, path);
}
