/*
 * Shows the heading as static texts on screen and draws it separately for paper. The constructor
 * places the texts at fixed positions, while Draw computes its lines from the fonts of the device
 * context. Both take the gel texts and colours from the same helpers, and countText_ links them
 * for the count: UpdateCounts changes it together with the label.
 */
#include "compare/MatchReportHeading.h"

#include "core/base/Image16.h"
#include "core/experiment/Experiment.h"
#include "core/gel/Gel.h"
#include "model/results/CellColour.h"

#include <wx/dc.h>
#include <wx/stattext.h>

namespace {

wxColour GroupColourOf(Gel* gel)
{
    const RgbColour colour = GetGroupColour(gel != nullptr ? gel->Group() : nullptr);
    return wxColour(colour.red, colour.green, colour.blue);
}

// Sizes a static text to its label measured in its own font: GTK measures
// a label before a font change reaches its widget and would wrap the text
// into the smaller size.
void FitToLabel(wxStaticText& text)
{
    const wxSize extent = text.GetTextExtent(text.GetLabelText());
    text.SetSize(extent.x + 4, extent.y + 2);
}

// The text does not resize itself, so its size is set here, after the font, because FitToLabel
// measures in the font the text then has.
wxStaticText* PlaceText(wxWindow* parent, const wxString& label, const wxPoint& at, const wxFont& font)
{
    // Labels here show names as given: "&" is no mnemonic.
    auto* text = new wxStaticText(parent, wxID_ANY, wxControl::EscapeMnemonics(label), at, wxDefaultSize,
                                  wxST_NO_AUTORESIZE);
    text->SetFont(font);
    FitToLabel(*text);
    return text;
}

// The gel's name and size: the core's size description begins with the
// image file's name, which for an image the program stored is its copy
// ("A1_plasma.id14.tif"), not the name the user gave.
wxString SizeDescriptionOf(Gel* gel)
{
    if (gel == nullptr)
        return wxString();
    const Image16& raw = gel->RawImage();
    return wxString::Format("%s ( width = %d, height = %d, num. spots = %d )", wxString::FromUTF8(gel->GetName()),
                            static_cast<int>(raw.width), static_cast<int>(raw.height), gel->ActiveSpotCount());
}

}  // namespace

MatchReportHeading::MatchReportHeading(wxWindow* parent, const wxSize& size, Experiment* experiment, Gel* gelA,
                                       Gel* gelB)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, size, wxBORDER_SUNKEN, "panel"),
      experiment_(experiment),
      gelA_(gelA),
      gelB_(gelB)
{
    SetBackgroundColour(*wxWHITE);
    const wxFont font(10, wxFONTFAMILY_MODERN, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
    // MatchReport reads this font back from the panel and uses it for printed text.
    SetFont(font);
    PlaceText(this, experiment != nullptr ? wxString::FromUTF8(experiment->Name()) : wxString(), wxPoint(10, -1),
              wxFont(12, wxFONTFAMILY_MODERN, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD));
    // The gel rows land at y = 19 and 33, above the count at 56.
    int y = 19;
    for (const auto& [label, gel] : {std::pair{"Gel 1:", gelA}, std::pair{"Gel 2:", gelB}}) {
        // Only the "Gel 1:" or "Gel 2:" label carries the group colour; the description beside it
        // keeps its plain background.
        PlaceText(this, label, wxPoint(10, y), font)->SetBackgroundColour(GroupColourOf(gel));
        PlaceText(this, SizeDescriptionOf(gel), wxPoint(70, y), font);
        y += 14;
    }
    countText_ = "Number of matches: 1000";
    count_ = PlaceText(this, countText_, wxPoint(70, 56), font);
}

void MatchReportHeading::UpdateCounts(int matches)
{
    countText_ = wxString::Format("Number of matches: %d", matches);
    count_->SetLabelText(countText_);
    // A longer number needs a wider text, and the control does not grow by itself.
    FitToLabel(*count_);
}

void MatchReportHeading::Draw(wxDC& dc, int x, int y)
{
    // Two other fonts are selected below, so the caller's is kept and put back at the end.
    const wxFont oldFont = dc.GetFont();
    dc.SetPen(*wxBLACK_PEN);
    dc.SetTextForeground(*wxBLACK);
    dc.SetFont(wxFont(12, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD));
    dc.DrawText("Tessarune Gel Match Report", x, y);
    // The height belongs to the font now selected, so it must be read before the smaller font is
    // set.
    const int t = dc.GetCharHeight();
    dc.SetFont(wxFont(10, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    const int g = dc.GetCharHeight() / 2;
    // With a body height of 16, g is 8 and step is 204 / 10 + 2 = 22. With a title height of 20
    // the experiment line is at y + 26, the gels at y + 48 and y + 70, and the count at y + 92.
    const int step = (24 * g + 12) / 10 + 2;
    const int y1 = y + t * 12 / 10 + 2;
    dc.DrawText("Experiment: " + (experiment_ != nullptr ? wxString::FromUTF8(experiment_->Name()) : wxString()), x,
                y1);
    int line = y1;
    for (const auto& [label, gel] : {std::pair{"Gel1: ", gelA_}, std::pair{"Gel2: ", gelB_}}) {
        line += step;
        // For g = 8 the radius is 5: the dot spans x + 3 to x + 13, centred on half the line's
        // height, and the text starts clear of it at x + 18.
        const int radius = 2 * g / 3;
        dc.SetBrush(wxBrush(GroupColourOf(gel)));
        dc.DrawEllipse(x + g - radius, line + g - radius, 2 * radius, 2 * radius);
        dc.DrawText(label + SizeDescriptionOf(gel), x + 2 * g + 2, line);
    }
    dc.DrawText(countText_, x, line + step);
    dc.SetFont(oldFont);
}

void MatchReportHeading::HideView(bool hide)
{
    Show(!hide);
    // The parent repaints too, since the area the heading covers or uncovers belongs to it.
    if (GetParent() != nullptr)
        GetParent()->Refresh();
}

bool MatchReportHeading::DrawView(wxDC& dc, const wxPoint& origin)
{
    // Draws from the stored gels and count text, not from the child controls, so it does not
    // depend on the heading being shown.
    Draw(dc, origin.x, origin.y);
    return true;
}
