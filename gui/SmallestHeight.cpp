#include "gui/SmallestHeight.h"

#include "gui/GtkCalls.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

#include <wx/bookctrl.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/window.h>

namespace {

// A widget made only to be measured, in a window of its own that GTK draws
// off the screen, so that it is realized and styled as the program's
// widgets are. Both go with this.
class LoneWidget {
public:
    explicit LoneWidget(void* widget) : widget_(widget)
    {
        const GtkCalls& gtk = GtkCalls::Get();
        if (widget_ == nullptr)
            return;
        window_ = gtk.offscreenWindowNew();
        gtk.containerAdd(window_, widget_);
        gtk.setVisible(widget_, 1);
        gtk.setVisible(window_, 1);
    }
    LoneWidget(const LoneWidget&) = delete;
    LoneWidget& operator=(const LoneWidget&) = delete;
    ~LoneWidget()
    {
        // The window takes its child with it.
        if (window_ != nullptr)
            GtkCalls::Get().destroy(window_);
    }
    void* Get() const { return widget_; }

private:
    void* widget_;
    void* window_ = nullptr;
};

// GTK's smallest height of a scrolled window with these scroll bar
// policies and shadow, and without a child: what its scroll bars need. The
// policies and shadow are read from the window measured; its own size
// request would hide the measure, so it is taken on a scrolled window of
// GTK's own, once per kind. Overlaid scroll bars need less while they show
// as thin indicators than when the pointer comes near and they widen to
// full scroll bars: the measure takes full scroll bars.
int ScrolledWindowHeight(void* scrolled)
{
    const GtkCalls& gtk = GtkCalls::Get();
    int horizontal = 0;
    int vertical = 0;
    gtk.getPolicy(scrolled, &horizontal, &vertical);
    const auto kind = std::make_tuple(horizontal, vertical, gtk.getShadowType(scrolled));
    static std::map<decltype(kind), int> measured;
    if (const auto known = measured.find(kind); known != measured.end())
        return known->second;
    const LoneWidget lone(gtk.scrolledWindowNew(nullptr, nullptr));
    gtk.setPolicy(lone.Get(), horizontal, vertical);
    gtk.setShadowType(lone.Get(), std::get<2>(kind));
    gtk.setOverlayScrolling(lone.Get(), 0);
    const int height = std::max(gtk.Minimum(lone.Get()).height, 0);
    measured.emplace(kind, height);
    return height;
}

// The tab row and frame of a notebook of GTK's own with the tab side and
// border of `notebook`, and the height of the tab's label: once per kind.
struct Chrome {
    int withLabel = 0;
    int label = 0;
};

Chrome MeasureChrome(void* notebook)
{
    const GtkCalls& gtk = GtkCalls::Get();
    const auto kind =
        std::make_tuple(gtk.getTabPos(notebook), gtk.getShowBorder(notebook), gtk.getShowTabs(notebook));
    static std::map<decltype(kind), Chrome> measured;
    if (const auto known = measured.find(kind); known != measured.end())
        return known->second;
    const LoneWidget lone(gtk.notebookNew());
    gtk.setTabPos(lone.Get(), std::get<0>(kind));
    gtk.setShowBorder(lone.Get(), std::get<1>(kind));
    gtk.setShowTabs(lone.Get(), std::get<2>(kind));
    // A page that needs nothing, under a tab of one line of text.
    void* page = gtk.fixedNew();
    void* label = gtk.labelNew("Xg");
    gtk.setVisible(page, 1);
    gtk.setVisible(label, 1);
    gtk.appendPage(lone.Get(), page, label);
    const Chrome chrome{std::max(gtk.Minimum(lone.Get()).height, 0), std::max(gtk.Minimum(label).height, 0)};
    measured.emplace(kind, chrome);
    return chrome;
}

int SizerHeight(wxSizer& sizer);

// The height of one item of a sizer with its border, or 0 when hidden.
int ItemHeight(wxSizerItem& item)
{
    if (!item.IsShown())
        return 0;
    int height = 0;
    if (wxWindow* window = item.GetWindow())
        height = SmallestHeight(*window);
    else if (wxSizer* inner = item.GetSizer())
        height = SizerHeight(*inner);
    else
        height = item.GetSpacer().y;
    const int flags = item.GetFlag();
    const int border = item.GetBorder();
    return height + ((flags & wxTOP) != 0 ? border : 0) + ((flags & wxBOTTOM) != 0 ? border : 0);
}

int SizerHeight(wxSizer& sizer)
{
    wxSizerItemList& items = sizer.GetChildren();
    if (auto* flex = dynamic_cast<wxFlexGridSizer*>(&sizer)) {
        // Each row as tall as its tallest item.
        const int columns = std::max(flex->GetEffectiveColsCount(), 1);
        const int rows = std::max(flex->GetEffectiveRowsCount(), 0);
        std::vector<int> heights(static_cast<std::size_t>(rows), 0);
        int index = 0;
        for (wxSizerItem* item : items) {
            const auto row = static_cast<std::size_t>(index++ / columns);
            if (row < heights.size())
                heights[row] = std::max(heights[row], ItemHeight(*item));
        }
        int height = rows > 1 ? (rows - 1) * flex->GetVGap() : 0;
        for (const int row : heights)
            height += row;
        return height;
    }
    if (auto* grid = dynamic_cast<wxGridSizer*>(&sizer)) {
        // Every row as tall as the tallest item.
        const int rows = std::max(grid->GetEffectiveRowsCount(), 0);
        int tallest = 0;
        for (wxSizerItem* item : items)
            tallest = std::max(tallest, ItemHeight(*item));
        return rows * tallest + (rows > 1 ? (rows - 1) * grid->GetVGap() : 0);
    }
    auto* box = dynamic_cast<wxBoxSizer*>(&sizer);
    if (box == nullptr || dynamic_cast<wxStaticBoxSizer*>(&sizer) != nullptr)
        // Sizers this program does not lay its windows out with: their own
        // measure.
        return sizer.GetMinSize().y;
    int height = 0;
    for (wxSizerItem* item : items) {
        const int itemHeight = ItemHeight(*item);
        height = box->GetOrientation() == wxVERTICAL ? height + itemHeight : std::max(height, itemHeight);
    }
    return height;
}

// The height of the window's frame outside its client area.
int FrameHeight(const wxWindow& window) { return std::max(window.GetSize().y - window.GetClientSize().y, 0); }

}  // namespace

int NotebookChromeHeight(const wxBookCtrlBase& book)
{
    const GtkCalls& gtk = GtkCalls::Get();
    void* notebook = book.GetHandle();
    if (!gtk.Is(notebook, gtk.notebookType))
        return std::max(book.CalcSizeFromPage(wxSize(0, 0)).y, 0);
    const Chrome chrome = MeasureChrome(notebook);
    // A tab as tall as the tallest of this notebook's (an image beside the
    // text may make it taller than a line of text).
    int tallestTab = 0;
    const int pages = gtk.pageCount(notebook);
    for (int i = 0; i < pages; ++i) {
        if (void* label = gtk.tabLabel(notebook, gtk.nthPage(notebook, i)))
            tallestTab = std::max(tallestTab, gtk.Minimum(label).height);
    }
    if (pages == 0)
        tallestTab = chrome.label;
    return std::max(chrome.withLabel - chrome.label + tallestTab, 0);
}

int SmallestHeight(const wxWindow& window)
{
    if (const auto* book = dynamic_cast<const wxBookCtrlBase*>(&window)) {
        // Every page, shown or not: any of them may be turned to.
        int tallest = 0;
        for (size_t i = 0; i < book->GetPageCount(); ++i) {
            if (wxWindow* page = book->GetPage(i))
                tallest = std::max(tallest, SmallestHeight(*page));
        }
        return NotebookChromeHeight(*book) + tallest;
    }
    const GtkCalls& gtk = GtkCalls::Get();
    if (gtk.Is(window.GetHandle(), gtk.scrolledWindowType))
        return ScrolledWindowHeight(window.GetHandle());
    if (const auto* splitter = dynamic_cast<const wxSplitterWindow*>(&window)) {
        wxWindow* first = splitter->GetWindow1();
        wxWindow* second = splitter->GetWindow2();
        int panes = first != nullptr ? SmallestHeight(*first) : 0;
        if (second != nullptr) {
            const int other = SmallestHeight(*second);
            panes = splitter->GetSplitMode() == wxSPLIT_HORIZONTAL ? panes + splitter->GetSashSize() + other
                                                                   : std::max(panes, other);
        }
        return FrameHeight(window) + 2 * splitter->GetBorderSize() + panes;
    }
    if (wxSizer* sizer = window.GetSizer())
        return FrameHeight(window) + SizerHeight(*sizer);
    return std::max(window.GetEffectiveMinSize().y, 0);
}
