/*
 * Turns an export's gel, spots and plates into a request document, sends it to an identification
 * server, and reads sample replies back as hits. Export and import run inside RunExchange, which
 * supplies the connection and the timeout and turns exceptions into false with a text. The
 * connection test has handlers of its own because it puts a fixed line before the reason. Export
 * and import both call GetServerInfo, Transact and Disconnect in that order.
 */
#include "export/IdServerOperations.h"

#include "core/base/Log.h"
#include "core/helpers/Base64.h"
#include "export/CMVIdServerConnection.h"
#include "export/CMVIdServerExport.h"
#include "export/CMVXmlNode.h"
#include "scanfile/CMVException.h"
#include "scanfile/SfuText.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr const char* kUnknownError = "Unknown export error.";
constexpr const char* kNoResponse = "Expected 'response' node not found in response document.";
constexpr const char* kMissingJpegText = "jpeg data here";

// Shared by all exchanges and read when one starts, so a change takes effect with the next
// exchange.
int g_timeoutSeconds = 60;

// The value must have exactly the type the format names, such as long for "%ld", because the
// compiler cannot check a format passed as a parameter. Results longer than 63 characters are cut.
template <typename T>
std::string Format(const char* format, T value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// A number with `digits` decimals and a full stop whatever the process's
// locale (the window toolkit may set one from the environment).
std::string Fixed(float value, int digits)
{
    // Large enough for every float at the precisions used here: the largest has 39 digits before
    // the point, so with a sign, the point and two decimals it takes 43 characters. 12.5 with two
    // digits gives "12.50".
    char buffer[64];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value), std::chars_format::fixed, digits);
    return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

void AddTextChild(CMVXmlNode& parent, const char* name, const std::string& text)
{
    parent.AddChild(name)->SetText(text);
}

// The Base64 text of the JPEG at `path`. A copy that is gone (a cleaner of
// the temporary folder took it) does not stop the plates and spots from
// going: the server gets the text "jpeg data here" in its place, and the log
// says why the gel has no picture there.
std::string JpegBase64(const std::string& path)
{
    std::error_code error;
    // The error code separates a file that is gone from a check that failed. Only the first sends
    // the substitute text; after a failed check the code goes on to open the file, and throws if
    // that does not work.
    if (!std::filesystem::exists(path, error) && !error) {
        LogWarning("The temporary JPEG of the gel is gone, so its picture was not sent to the identification "
                   "server: " +
                   path);
        return kMissingJpegText;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw CMVException("Unable to open jpeg file.\n" + path);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw CMVException("Unable to open jpeg file.\n" + path);
    return Base64Encode(bytes);
}

void AddGelElement(const CMVIdServerExport& data, CMVXmlNode& gels)
{
    const IdServerGelInfo& info = data.Gel();
    CMVXmlNode* gel = gels.AddChild("gel");
    gel->AddAttribute("gel_id", info.userId);
    AddTextChild(*gel, "name", info.name);
    AddTextChild(*gel, "type", "2D Gel");
    AddTextChild(*gel, "width", Format("%d", info.width));
    AddTextChild(*gel, "height", Format("%d", info.height));
    AddTextChild(*gel, "units", "pixel");
    if (!info.imagePath.empty()) {
        CMVXmlNode* image = gel->AddChild("image");
        image->AddAttribute("content_type", "image/jpeg");
        // May throw for an unreadable file, which abandons the whole request and not just the
        // picture.
        image->SetText(JpegBase64(info.imagePath));
    }
    CMVXmlNode* spots = gel->AddChild("gel_spots");
    for (const IdServerGelSpot& spot : data.GelSpots()) {
        CMVXmlNode* node = spots->AddChild("gel_spot");
        node->AddAttribute("gel_spot_id", spot.id);
        AddTextChild(*node, "name", Format("%ld", spot.number));
        AddTextChild(*node, "x_center", Fixed(spot.x, 2));
        AddTextChild(*node, "y_center", Fixed(spot.y, 2));
        // A spot has a single size here, so it goes out as both the horizontal and the vertical
        // extent.
        AddTextChild(*node, "x_size", Fixed(spot.size, 2));
        AddTextChild(*node, "y_size", Fixed(spot.size, 2));
        AddTextChild(*node, "quantity_raw", Fixed(spot.quantityRaw, 2));
        AddTextChild(*node, "quantity_norm", Fixed(spot.quantityNorm, 2));
        // Zero stands for no value in both mr and pi: the element is left out, so the server does
        // not receive 0.0 as a measurement.
        if (spot.mr != 0)
            AddTextChild(*node, "mr", Fixed(spot.mr, 1));
        if (spot.pi != 0)
            AddTextChild(*node, "pi", Fixed(spot.pi, 2));
    }
}

void AddPlates(const CMVIdServerExport& data, CMVXmlNode& experiment)
{
    CMVXmlNode* plates = experiment.AddChild("plates");
    // Columns come before rows: 12 columns and 8 rows give "Microtiter Plate_12_8".
    const std::string type = "Microtiter Plate_" + std::to_string(data.PlateColumns()) + "_" +
                             std::to_string(data.PlateRows());
    for (const auto& plate : data.Plates()) {
        CMVXmlNode* node = plates->AddChild("plate");
        AddTextChild(*node, "name", plate->name);
        AddTextChild(*node, "type", type);
        AddTextChild(*node, "barcode", plate->barcode);
        CMVXmlNode* wells = node->AddChild("wells");
        for (const IdServerWell& well : plate->wells) {
            CMVXmlNode* wellNode = wells->AddChild("well");
            // Positions are sent one higher than they are held, so row 0, column 11 goes out as
            // row 1, column 12.
            wellNode->AddIntAttribute("row", well.row + 1);
            wellNode->AddIntAttribute("column", well.column + 1);
            CMVXmlNode* sample = wellNode->AddChild("excised_samples")->AddChild("excised_sample");
            // One id serves as the sample's own id and as its reference to the gel spot, which
            // links the well to the spot list sent with the gel.
            const std::string spotId = data.FindSpotId(well.number);
            sample->AddAttribute("excised_sample_id", spotId);
            // Gives names such as "17 (Gel A)". ParseSampleNumber reads the number back from the
            // front of such a name, so the number must stay first and be followed by a blank or a
            // bracket.
            AddTextChild(*sample, "name", Format("%ld", well.number) + " (" + data.Gel().name + ")");
            AddTextChild(*sample, "gel_spot_id", spotId);
        }
    }
}

// Status and number are filled for every sample, the hit fields only from the first curated hit.
// Further hits merely leave a mark: two hits whose first entry is "ABC" give "ABC (more hits)".
IdServerHit ReadHit(const CMVXmlNode& sample)
{
    IdServerHit hit;
    hit.sampleId = sample.GetAttribute("sample_id");
    hit.status = sample.GetChildText("status");
    hit.number = ParseSampleNumber(sample.GetChildText("name"));
    std::vector<const CMVXmlNode*> found;
    if (const CMVXmlNode* curated = sample.FindChild("curated_sample_hits"))
        curated->FindChildren("curated_sample_hit", found);
    if (!found.empty()) {
        hit.hasHit = true;
        hit.hitId = found.front()->GetChildText("hit_id");
        hit.entry = found.front()->GetChildText("entry");
        hit.description = found.front()->GetChildText("description");
        if (found.size() > 1)
            hit.entry += " (more hits)";
    }
    return hit;
}

// Runs one exchange: false with the failure's text ("Unknown export
// error." for a failure that has none of its own).
template <typename Exchange>
bool RunExchange(std::string& message, Exchange exchange)
{
    // Cleared first so that a successful exchange does not leave the text of an earlier failure
    // behind.
    message.clear();
    try {
        // Created inside the try block, so a failure to set it up is reported like any other, and
        // it is destroyed on every way out.
        CMVIdServerConnection connection;
        connection.SetTimeout(g_timeoutSeconds);
        return exchange(connection);
    } catch (const CMVException& e) {
        message = e.What();
    } catch (...) {
        message = kUnknownError;
    }
    return false;
}

}  // namespace

int GetIdServerTimeout()
{
    return g_timeoutSeconds;
}

void SetIdServerTimeout(int seconds)
{
    g_timeoutSeconds = seconds;
}

long ParseSampleNumber(const std::string& name)
{
    char cut[32];
    sfu_copy_ellipsis(cut, name.c_str(), sizeof cut, false);
    std::string text(cut);
    // The argument is a set of characters, not a sequence: the cut falls at whichever of the two
    // comes first. "204 (Gel A)" becomes "204", and "(12)" becomes empty and so reads as 0.
    const std::size_t end = text.find_first_of(" (");
    if (end != std::string::npos)
        text.resize(end);
    return std::strtol(text.c_str(), nullptr, 10);
}

// Gel spots are written before the plates, whose wells refer to them by id. No connection is
// needed, so the document can be built and inspected by itself.
void BuildImportSamplesRequest(const CMVIdServerExport& data, CMVXmlDocument& request)
{
    CMVXmlNode* command = AddRequestCommand(request, IdServerCommand::Import2dGelSamples);
    CMVXmlNode* experiment = command->AddChild("experiment");
    experiment->AddIntAttribute("experiment_id", data.ExperimentId());
    AddTextChild(*experiment, "name", data.ExperimentName());
    AddTextChild(*experiment, "description", data.ExperimentDescription());
    AddGelElement(data, *experiment->AddChild("gels"));
    AddPlates(data, *experiment);
}

bool TestIdServer(const std::string& host, const std::string& port, std::string& message)
{
    CMVIdServerConnection connection;
    connection.SetTimeout(g_timeoutSeconds);
    try {
        // Asking for the server information is the whole test; no request document is sent.
        connection.GetServerInfo(host, port);
        message = "Server title: " + connection.GetServerTitle();
        return true;
    } catch (const CMVException& e) {
        message = "Unable to connect to specified server.\n" + e.What();
    } catch (...) {
        message = "Unable to connect to specified server.\n";
    }
    return false;
}

bool ExportToIdServer(const CMVIdServerExport& data, const std::string& host, const std::string& port,
                      std::string& message)
{
    return RunExchange(message, [&](CMVIdServerConnection& connection) {
        CMVXmlDocument request;
        // Built before the server is asked for anything, so an unreadable JPEG fails the export
        // without a request having gone out.
        BuildImportSamplesRequest(data, request);
        CMVXmlDocument reply;
        connection.GetServerInfo(host, port);
        connection.Transact(request, reply);
        connection.Disconnect();
        return true;
    });
}

bool ImportIdServerHits(CMVIdServerExport& data, const std::string& gelUserId, const std::string& host,
                        const std::string& port, std::string& message)
{
    // Happens before the exchange, so after a failed import the list is empty and does not show
    // hits of an earlier one.
    data.Hits().clear();
    return RunExchange(message, [&](CMVIdServerConnection& connection) {
        CMVXmlDocument request;
        AddRequestCommand(request, IdServerCommand::ListSamples)->AddChild("gel_user_defined_id")->SetText(gelUserId);
        CMVXmlDocument reply;
        connection.GetServerInfo(host, port);
        const CMVXmlNode* response = connection.Transact(request, reply);
        connection.Disconnect();
        if (!response)
            throw CMVException(kNoResponse);
        const CMVXmlNode* samples = response->FindChild("samples");
        // A response without a "samples" element counts as success with no hits, whereas a missing
        // response is a failure.
        if (!samples)
            return true;
        std::vector<const CMVXmlNode*> found;
        samples->FindChildren("sample", found);
        std::vector<IdServerHit> hits;
        for (const CMVXmlNode* sample : found)
            hits.push_back(ReadHit(*sample));
        // Hits are gathered in a local list and moved over whole, so an exception while reading
        // one sample leaves the export's list empty and not half filled.
        data.Hits() = std::move(hits);
        return true;
    });
}
