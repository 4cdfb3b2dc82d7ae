#pragma once

#include <wx/bitmap.h>

#include <string_view>

// The 18 x 18 pictures of the metadata keys windows by resource name:
// "IDB_MKEY_TBAR_NEW" ... "IDB_MKEY_TBAR_IMPORT" (the keys window's tools)
// and "IDB_MKEY_OPTEDIT_NEW" ... with the suffixes "_DISABLED", "_SELECTED"
// and "_RAISED" (the option editor's buttons). An unknown name gives an
// invalid bitmap. Built on each call, so that none outlives the GUI library.
wxBitmap MetadataBitmap(std::string_view resourceName);
