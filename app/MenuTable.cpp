#include "app/MenuTable.h"

#include "gui/CommandIds.h"

#include <array>

namespace {

constexpr MenuKind I = MenuKind::Item;
constexpr MenuKind C = MenuKind::Check;
constexpr MenuKind R = MenuKind::Radio;
constexpr MenuKind S = MenuKind::Submenu;
const MenuRow kSep{0, 0, "", MenuKind::Separator, ""};

std::vector<MenuRow> FileMenu()
{
    return {
        {0, 1911, "New Experiment...", I, "Create new experiment"},
        {0, 1910, "Open Experiment...\tCtrl+O", I, "Open or create new experiment"},
        {0, 1912, "Close Experiment", I, "Close the experiment"},
        kSep,
        {0, 1913, "Import Experiment...", I, "Import an experiment from .exp file"},
        {0, 1914, "Export Experiment...", I, "Export the experiment to a file"},
        kSep,
        {0, 1920, "Table", S, ""},
        {1, 12409, "Import Superspot Metadata Values...", I, "Import superspot metadata values from .csv file"},
        {1, 1921, "Export Table to File...", I, "Export the whole spots table (or only selected rows) to a file"},
        {1, 1922, "Generate HTML Report...", I, "Generate HTML report for selected spots"},
        {0, 1925, "Spot Picker", S, ""},
        {1, 1926, "Load Picker Image...", I, "Load a spot picker image from file for the selected gel image"},
        {1, 1927, "Acquire Bruker Picker Image...", I, "Scan a spot picker image for the selected gel image"},
        {1, 1928, "Redo Picker Image Matching", I,
         "Recalculate primary and secondory vectors for picker image match"},
        {1, 1929, "Transform Spots to Picker Image", I, "Transform spots from original image to the picker image"},
        {1, 1930, "Export Pick List To", S, ""},
        {2, 1932, "Marvello Cortinel ...", I, "Export the pick list to Marvello Cortinel .csv file format"},
        {2, 1933, "Genetix GelPix...", I, "Export the pick list to Genetix GelPix .csv file format"},
        {2, 1934, "Amersham Ettan...", I, "Export the pick list to Amersham Ettan .txt file format"},
        {2, 1937, "Shimadzu Xcise...", I, "Export the pick list to Shimadzu Xcise .tds file format"},
        {2, 1938, "Genomic Solutions ProPic...", I, "Export the pick list to Genomic Solutions ProPic .tds file format"},
        {2, 1935, "Bruker ProteinScape...", I, "Export the pick list to the Bruker ProteinScape Database"},
        {2, 1936, "Bruker Proteineer SP...", I, "Export to Bruker Proteineer SP"},
        {2, 1931, "Excel via OLE...", I, "Start Microsoft Excel and export the pick list to it"},
        {1, 1939, "Spot Cutter Wizard...", I, ""},
        {0, 1940, "Sarnoquel", S, ""},
        {1, 1941, "Send Plate to Sarnoquel", I, "Send Plate to Sarnoquel"},
        {1, 1942, "Import Identification Data from Sarnoquel", I, "Import Identification Data from Sarnoquel"},
        kSep,
        {0, 1915, "Export Image", S, ""},
        {1, 1916, "To Clipboard", I,
         "Copy the content of the selected zoom window in a screen resolution to the clipboard"},
        {1, 1917, "To File...", I, "Save the content of the selected zoom window in a original resolution to a file"},
        {0, 1919, "Print...", I, ""},
        kSep,
        {0, 12442, "Metadata Keys...", I, ""},
        kSep,
        {0, 1901, "E&xit\tAlt-X", I, ""},
    };
}

std::vector<MenuRow> EditMenu()
{
    return {
        {0, 12414, "Image", S, ""},
        {1, 12415, "Invert", I, "Invert images"},
        {1, 12416, "Rotate...", I, "Rotate images"},
        {1, 12417, "Flip Horizontally", I, "Flip images horizontally"},
        {1, 12418, "Flip Vertically", I, "Flip images vertically"},
        {0, 12454, "Image Loading Wizard...", I, ""},
        {0, 12355, "Delete Gel Images", I, "Remove selected images from the experiment"},
        kSep,
        {0, 12428, "MFA", S, ""},
        {1, 12357, "New MFA Group Set", I, "Add new MFA group set"},
        {1, 12359, "Link MFA Gels", I, "Link selected images to one MFA gel"},
        {1, 12361, "Unlink Images", I, "Remove selected images from any MFA gels"},
        {1, 12360, "Mark as Pooled Standard", I, "Mark selected images as Internal Pooled Standard"},
        kSep,
        {0, 12419, "Crop Polygon", S, ""},
        {1, 12365, "Create", I, "Create a crop polygon"},
        {1, 12368, "Delete", I, "Delete crop polygons"},
        {1, 12420, "Copy", I, "Copy the crop polygon from the selected image"},
        {1, 12366, "Paste", I, "Paste the crop polygon to all selected images"},
        {0, 12436, "Edit Puzzle Info...", I, "Edit the puzzle info"},
        kSep,
        {0, 12421, "Calibration", S, ""},
        {1, 12422, "Edit Points", I, "Edit calibration points"},
        {1, 12424, "Remove All Points", I, "Remove all calibration points"},
        {1, 12425, "Show Points", C, "Show calibration points"},
        {1, 12426, "Copy Points", I, "Copy the calibration points from the selected image"},
        {1, 12427, "Paste Points", I, "Paste the calibration points to all selected images"},
        {0, 1985, "Edit Reference Marker", C, "Adds or delete reference markers"},
        kSep,
        {0, 1980, "Find Spot...\tCtrl+F", I, "Search for a specified spot"},
        {0, 1981, "Select All Spots", I, "Select all spots in choosen gels"},
        {0, 1982, "Deselect All Spots\tEsc", I, "Deselect all spots"},
        {0, 1983, "Invert Spot Selection\t*", I, "Invert the spot selection"},
        kSep,
        {0, 12430, "Deactivate Selected Spots\tDel", I, "Delete selected spots"},
        {0, 12429, "Reactivate Selected Spots\tIns", I, "Make deleted or not active spots active again"},
        kSep,
        {0, 12443, "Metadata...", I, "View and edit annotations"},
    };
}

std::vector<MenuRow> ProcessMenu()
{
    return {
        {0, 12369, "Detect Spots", I, "Detect spots"},
        {0, 12370, "Clear Spots", I, "Clear spots"},
        {0, 12431, "Recalculate Pre-Match Normalization", I, "Recalculate Pre-Match Normalization"},
        kSep,
        {0, 12381, "Clear Match Matrix", I, "Clear the match matrix"},
        {0, 12384, "Clear Selected Match", I, "Clear the selected match"},
        {0, 12385, "Recalculate Primary Vectors", I, "Recreate pair-matches"},
        {0, 12386, "Recalculate Secondary Vectors\tCtrl+R", I, "Rewarp overlays"},
    };
}

std::vector<MenuRow> BrowseMenu()
{
    return {
        {0, 1943, "Take to Zoom View", I, "Take selected images to the zoom view"},
        {0, 1944, "Take to Zoom View and Table", I, "Take selected images to the zoom view and put them in the table"},
        {0, 1947, "Remove from View", I, "Close selected components"},
        {0, 1948, "Remove All from View", I, "Close all shown components"},
        kSep,
        {0, 1945, "Include in Analysis", I, "Include spots from selected gels in analysis"},
        {0, 1946, "Remove from Analysis", I, "Remove spots from selected gels from analysis"},
    };
}

std::vector<MenuRow> ViewMenu()
{
    return {
        {0, 1950, "Toggle Toolbars\tCtrl+T", I, "Show/hide toolbars"},
        {0, 1951, "Toggle Scrollbars\tB", I, "Show/hide scrollbars"},
        {0, 1952, "Show Cross Hair\tC", C, "Show/hide cross hairs"},
        kSep,
        {0, 1956, "Toggle Color Mode\tK", I, "Use either gray value or color display"},
        {0, 12433, "Use Filtered Image\tCtrl+I", C, "Use either raw or median-filtered image data in display"},
        {0, 12434, "Label Properties...", I, "Sets label font and colors..."},
        {0, 1958, "Show Crop Lines\tX", C, "Show the crop polygon"},
        {0, 1959, "Show Spots\tS", C, "Show the spots"},
        {0, 1961, "Show Only Active Spots\tCtrl+S", C, "Show only active spots"},
        {0, 1960, "Show Spot Ids\tI", C, "Show spot names or ids"},
        {0, 1962, "Show Simple Ids\tE", C, "Show simple ids"},
        {0, 1964, "Show Spot Outlines\tO", C, "Show the spot outlines"},
        {0, 1963, "Highlight Picked Spots", C, "Highlight spots that already has been picked"},
        {0, 1955, "Show Transparent 3D\tT", C, ""},
        {0, 1974, "Point Selected Spots\tZ", C, "Point selected spots"},
        kSep,
        {0, 1966, "Vectors", S, ""},
        {1, 1967, "Show Vectors\tV", C, "Show the identification vectors"},
        {1, 1968, "Hide Primary Vectors\tAlt+V", C, "Hide the primary vectors"},
        {1, 1969, "Hide Secondary Vectors\tShift+V", C, "Hide the secondary vectors"},
        {1, 1970, "Hide Hand-Match Vectors\tShift+Alt+V", C, "Hide the hand-match vectors"},
        {0, 1971, "Show Transformation Grids\tG", C, "Show transformation grids"},
        {0, 1972, "Show Overlays\tCtrl+W", C, "Show overlays"},
        {0, 1973, "Spot Colors Filled/Outlined\tD", C, "Color spots by expression ratio"},
        kSep,
        {0, 1957, "Synchronize Color Scheme", C, "Synchronize color scheme"},
        {0, 1954, "Synchronize 3D Views", C, "Synchronize 3D views"},
        {0, 1953, "Animate 3D Views", C, "Animate 3D views"},
        kSep,
        {0, 1978, "Background", S, ""},
        {1, 1975, "No Background", R, "Show no background image"},
        {1, 1976, "Gray Background", R, "Show gray background image"},
        {1, 1977, "Colored Background", R, "Show colored background image"},
        {0, 1979, "Compact Match Matrix", C, "Do not display empty colums for average gels."},
    };
}

std::vector<MenuRow> ToolsMenu()
{
    return {
        {0, 1907, "Operation History / Undo...", I, "Show operations history and optionally restore the old state"},
        kSep,
        {0, 12440, "Histogram...\tH", I, ""},
        {0, 12441, "Color Scheme...\tR", I, ""},
        kSep,
        {0, 12371, "Parameter Wizard...\tJ", I, ""},
        {0, 1924, "Spot Expressions...\tY", I, ""},
        {0, 1923, "Analysis Sets...\tQ", I, ""},
        kSep,
        {0, 1986, "Replicate Quality Test...", I, ""},
    };
}

std::vector<MenuRow> OptionsMenu()
{
    return {
        {0, 12411, "Database Settings...", I, "Change database settings"},
        {0, 12437, "Create Database...", I, "Create a new database"},
        {0, 12438, "Connect to Database...", I, "Provide login and password to connect to the database"},
        {0, 12439, "Import Database...", I, "Import database from an older version of Tessarune"},
        kSep,
        {0, 12410, "Set Default Images Folder...", I, "Set the default images folder"},
        {0, 1908, "Delete Operation History...", I, "Delete operation history up to selected date"},
        kSep,
        {0, 12435, "Setup Sarnoquel Connection...", I, "Setup the connection to the Sarnoquel server."},
        {0, 1906, "Set Bruker ProteinScape Login...", I,
         "Provide login and password to connect to the Bruker ProteinScape database"},
        {0, 12432, "HTML Report Settings...", I, "Edit the user defined settings of the HTML report"},
    };
}

std::vector<MenuRow> HelpMenu()
{
    return {
        {0, 1904, "Dump System Configuration...", I, "Dump the system configuration to file"},
        kSep,
        {0, 1902, "About...", I, "Show the about dialog"},
    };
}

constexpr std::array<int, 4> kInitiallyChecked = {cmd::kShowSpots, cmd::kShowOnlyActiveSpots, cmd::kShowCropLines,
                                                   cmd::kAnimate3DViews};

}  // namespace

const std::vector<MenuSpec>& MainMenus()
{
    static const std::vector<MenuSpec> menus = {
        {"&File", FileMenu()},       {"&Edit", EditMenu()},   {"&Process", ProcessMenu()},
        {"&Browse", BrowseMenu()},   {"V&iew", ViewMenu()},   {"&Tools", ToolsMenu()},
        {"&Options", OptionsMenu()}, {"&Help", HelpMenu()},
    };
    return menus;
}

std::span<const int> InitiallyCheckedItems() { return kInitiallyChecked; }

int BackgroundItemForMode(long mode)
{
    if (mode == 0)
        return cmd::kNoBackground;
    if (mode == 1)
        return cmd::kGrayBackground;
    return cmd::kColoredBackground;
}

const std::vector<ToolRow>& FixedTools()
{
    static const std::vector<ToolRow> tools = {
        {0, cmd::kNewExperiment, "New", "I_NEW", "New experiment", ToolKind::Normal},
        {0, cmd::kOpenExperiment, "Open", "I_OPEN", "Open experiment", ToolKind::Normal},
        {0, cmd::kOperationHistory, "History", "I_HISTORY", "Operation history / Undo", ToolKind::Normal},
    };
    return tools;
}

const std::vector<ToolRow>& StepTools()
{
    static const std::vector<ToolRow> tools = [] {
        const auto view = [](int step) {
            return ToolRow{step, cmd::kTakeToZoomView, "View", "I_ZOOMVIEW", "Take to zoomview", ToolKind::Normal};
        };
        constexpr ToolKind radio = ToolKind::Radio;
        std::vector<ToolRow> rows = {
            view(101),
            view(102),
            {102, cmd::kDetectSpots, "Detect", "I_DETECT", "Detect spots", ToolKind::Normal},
            {102, cmd::kParameterWizard, "Wizard", "I_PARWIZ", "Parameter wizard", ToolKind::Normal},
            view(103),
            {103, cmd::kSelectSpotsTool, "Select", "I_SELECT", "Select spots", radio},
            {103, cmd::kDrawSpotsTool, "Draw", "I_DRAW", "Draw spots", radio},
            {103, cmd::kGrowSpotsTool, "Grow", "I_GROW", "Grow spots", radio},
            {103, cmd::kShrinkSpotsTool, "Shrink", "I_SHRINK", "Shrink spots", radio},
            {103, cmd::kSplitSpotsTool, "Split", "I_SPLIT", "Split spots", radio},
            {103, cmd::kMergeSpotsTool, "Merge", "I_MERGE", "Merge spots", radio},
            {103, cmd::kDeleteSpotsTool, "Delete", "I_DELETE", "Delete spots", radio},
        };
        for (int step : {104, 105, 107, 108, 109, 110, 111})
            rows.push_back(view(step));
        rows.push_back(
            {111, cmd::kAnalysisSets, "Analysis Sets", "I_ANSETS", "Show analysis sets dialog", ToolKind::Normal});
        return rows;
    }();
    return tools;
}
