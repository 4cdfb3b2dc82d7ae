/*
 * Writes the picked spots of a job's command gel as an XML document and supplies what an export
 * needs around it: a date text, a temporary file and a target folder. WriteBrukerSpotList takes a
 * stream and a ready date text, so it neither opens files nor reads the clock. The XML is put
 * together by hand from top to bottom, so an element opened early must be closed further down in
 * the same function.
 */
#include "export/BrukerSpotList.h"

#include "core/base/ConfigStore.h"
#include "core/gel/Gel.h"
#include "core/gel/GelInfo.h"
#include "core/helpers/ExecutableFolder.h"
#include "core/helpers/XmlText.h"
#include "core/multimatch/SuperSpot.h"
#include "core/spot/Spot.h"
#include "export/PickList.h"
#include "export/PickListWriters.h"
#include "model/results/ColumnValues.h"

#include <ctime>
#include <locale>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kEol = "\r\n";

}  // namespace

void WriteBrukerSpotList(std::ostream& out, PickListJob& job, const std::string& dateText)
{
    // Integers such as the spot id go straight into the stream, where another locale could insert
    // digit grouping. The stream keeps this locale after the return.
    out.imbue(std::locale::classic());
    Gel& gel = *job.commandGel;
    const bool hasPi = HasIsoelectricAxis(gel);
    const bool hasMw = HasMwAxis(gel);
    out << "<?xml version=\"1.0\"?>" << kEol;
    out << "<brukergelspotlist>" << kEol;
    out << "      <fileinfo version=\"1.0\" type=\"brukergelspotlist\" date=\"" << dateText
        << "\" appname=\"Tessarune\" appversion=\"2.0\"/>" << kEol;
    out << "      <gels>" << kEol;
    out << "        <gel id=\"" << gel.DatabaseId() << "\" origimagepath=\"" << XmlEscape(gel.Info().SourcePath())
        << "\">" << kEol;
    out << "          <description>" << XmlEscape(gel.Info().Annotation()) << "</description>" << kEol;
    out << "          <spots>" << kEol;
    for (Spot* spot : job.spots) {
        float x = 0.0f;
        float y = 0.0f;
        // x and y come back in cutter coordinates, while pi and mw below are looked up at the
        // gel's own spot->x and spot->y. The two pairs must not be swapped.
        GetCutterPosition(job, *spot, x, y);
        const SuperSpot* superSpot = spot->GetSuperSpot();
        out << "            <spot id=\"" << spot->id << "\" ";
        out << "spot_euid=\"" << results::GetSpotEuid(spot) << "\" ";
        out << "superspot_id=\"" << (superSpot != nullptr ? SuperSpot::FormatId(superSpot, nullptr) : "N.A.") << "\" ";
        out << "superspot_euid=\"" << (superSpot != nullptr ? results::GetSuperSpotEuid(superSpot) : "N.A.") << "\" ";
        out << "x=\"" << FormatFixed(x, 6) << "\" ";
        out << "y=\"" << FormatFixed(y, 6) << "\" ";
        out << "area=\"" << FormatFixed(spot->r, 6) << "\" ";
        out << "intensity=\"" << FormatFixed(spot->GetNormalizedIntensity(), 6) << "\" ";
        // Without the axis the attribute is still written, as pi="", so each spot line has the
        // same set of attributes; mw follows the same rule.
        out << "pi=\"" << (hasPi ? FormatFixed(IsoelectricPointAt(gel, spot->x, spot->y), 6) : "") << "\" ";
        out << "mw=\"" << (hasMw ? FormatFixed(MolecularWeightAt(gel, spot->x, spot->y), 6) : "") << "\" ";
        out << "active=\"" << (spot->active ? 1 : 0) << "\" ";
        out << "flags=\"" << static_cast<int32_t>(spot->flags) << "\" ";
        out << "/>" << kEol;
    }
    out << "          </spots>" << kEol << "        </gel>" << kEol << "      </gels>" << kEol
        << "</brukergelspotlist>" << kEol;
}

std::string BrukerDateText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[128];
    const std::size_t n = std::strftime(buffer, sizeof buffer, "%c", &local);
    // strftime returns 0 when the text does not fit and leaves the buffer unspecified; building
    // the string from n then gives an empty text.
    return std::string(buffer, n);
}

BrukerTemporaryFile::BrukerTemporaryFile()
{
    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error)
        folder = "/tmp";
    std::string pattern = (folder / "brukerXXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    // mkstemp replaces the six X characters in place, so it needs a writable, null-terminated copy
    // of the pattern.
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    path_ = std::filesystem::path(name.data());
    if (fd >= 0) {
        // Only the name is kept; the empty file stays on disk to be opened again through Path().
        close(fd);
        created_ = true;
    }
}

BrukerTemporaryFile::~BrukerTemporaryFile()
{
    // When mkstemp failed, path_ does not name a file made by this object, so nothing may be
    // deleted.
    if (created_) {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
}

std::filesystem::path ProteineerExportFolder()
{
    const std::string configured = GetConfigStore().ReadString(kProteineerFolderSetting, "");
    if (!configured.empty())
        return configured;
    return std::filesystem::path(GetExecutableFolder()) / "Export";
}
