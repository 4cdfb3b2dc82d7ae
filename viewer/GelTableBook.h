#pragma once

#include "gui/widgets/ToggleNotebook.h"

class Gel;
class GelView;

// GelTableBook: a book of gel views, one per page, tabs at the bottom, each
// tab named after its gel and marked with its group's colour. TAB returns to
// the page shown before. Adding a page sends 1007 up the parents, removing
// one 1008.
class GelTableBook : public ToggleNotebook {
public:
    explicit GelTableBook(wxWindow* parent);

    GelView* GetView(int page) const;
    // A page for the view titled with the gel's name, with the colour of its
    // group (or the colour of no group); the view is kept alive (ViewPanel),
    // so that its tools, which hide it while they exchange its windows, leave
    // its page shown.
    void AddGelComponent(GelView& view, Gel* gel);
    // Adds the view as the last page with a 10 x 10 swatch of the colours,
    // selects it and sends 1007.
    void AddPageWithSwatch(wxWindow& view, const wxString& title, const wxColour& colour, const wxColour& second);
    // Deletes the page of the view (1008).
    void RemoveView(wxWindow& view);
    // Deletes every page (1008).
    void RemoveAllPages();
    // RemoveView for every page of the gel.
    void RemoveGelPages(const Gel* gel);

private:
    void NotifyParent(int id);
};
