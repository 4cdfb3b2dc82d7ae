/*
 * Finds a picture by its resource name in a fixed table that pairs names with compiled-in XPM
 * data, and builds a new bitmap from the entry that matches.
 */
#include "metadata/MetadataBitmaps.h"

#include "resources/bitmaps/mkey_optedit_delete.xpm"
#include "resources/bitmaps/mkey_optedit_delete_disabled.xpm"
#include "resources/bitmaps/mkey_optedit_delete_raised.xpm"
#include "resources/bitmaps/mkey_optedit_delete_selected.xpm"
#include "resources/bitmaps/mkey_optedit_edit.xpm"
#include "resources/bitmaps/mkey_optedit_edit_disabled.xpm"
#include "resources/bitmaps/mkey_optedit_edit_raised.xpm"
#include "resources/bitmaps/mkey_optedit_edit_selected.xpm"
#include "resources/bitmaps/mkey_optedit_new.xpm"
#include "resources/bitmaps/mkey_optedit_new_disabled.xpm"
#include "resources/bitmaps/mkey_optedit_new_raised.xpm"
#include "resources/bitmaps/mkey_optedit_new_selected.xpm"
#include "resources/bitmaps/mkey_tbar_copy.xpm"
#include "resources/bitmaps/mkey_tbar_delete.xpm"
#include "resources/bitmaps/mkey_tbar_edit.xpm"
#include "resources/bitmaps/mkey_tbar_export.xpm"
#include "resources/bitmaps/mkey_tbar_import.xpm"
#include "resources/bitmaps/mkey_tbar_new.xpm"
#include "resources/bitmaps/mkey_tbar_paste.xpm"

#include <array>
#include <utility>

namespace {

// Both members only point at string literals and file-scope arrays, which last as long as the
// program, so the table copies neither text nor pixels.
struct NamedPicture {
    std::string_view name;
    const char* const* xpm;
};

// Seven tools plus three option buttons in four states make the 19 (7 + 3 x 4). The count must
// follow the entries: one entry too many does not compile, but one too few compiles and leaves a
// last element with an empty name and a null picture pointer.
const std::array<NamedPicture, 19> kPictures{{
    {"IDB_MKEY_TBAR_NEW", mkey_tbar_new_xpm},
    {"IDB_MKEY_TBAR_EDIT", mkey_tbar_edit_xpm},
    {"IDB_MKEY_TBAR_COPY", mkey_tbar_copy_xpm},
    {"IDB_MKEY_TBAR_PASTE", mkey_tbar_paste_xpm},
    {"IDB_MKEY_TBAR_DELETE", mkey_tbar_delete_xpm},
    {"IDB_MKEY_TBAR_EXPORT", mkey_tbar_export_xpm},
    {"IDB_MKEY_TBAR_IMPORT", mkey_tbar_import_xpm},
    {"IDB_MKEY_OPTEDIT_NEW", mkey_optedit_new_xpm},
    {"IDB_MKEY_OPTEDIT_EDIT", mkey_optedit_edit_xpm},
    {"IDB_MKEY_OPTEDIT_DELETE", mkey_optedit_delete_xpm},
    {"IDB_MKEY_OPTEDIT_NEW_DISABLED", mkey_optedit_new_disabled_xpm},
    {"IDB_MKEY_OPTEDIT_EDIT_DISABLED", mkey_optedit_edit_disabled_xpm},
    {"IDB_MKEY_OPTEDIT_DELETE_DISABLED", mkey_optedit_delete_disabled_xpm},
    {"IDB_MKEY_OPTEDIT_NEW_SELECTED", mkey_optedit_new_selected_xpm},
    {"IDB_MKEY_OPTEDIT_EDIT_SELECTED", mkey_optedit_edit_selected_xpm},
    {"IDB_MKEY_OPTEDIT_DELETE_SELECTED", mkey_optedit_delete_selected_xpm},
    {"IDB_MKEY_OPTEDIT_NEW_RAISED", mkey_optedit_new_raised_xpm},
    {"IDB_MKEY_OPTEDIT_EDIT_RAISED", mkey_optedit_edit_raised_xpm},
    {"IDB_MKEY_OPTEDIT_DELETE_RAISED", mkey_optedit_delete_raised_xpm},
}};

}  // namespace

wxBitmap MetadataBitmap(std::string_view resourceName)
{
    // The comparison is exact and case-sensitive. No name occurs twice, so the order of the table
    // does not affect the result.
    for (const NamedPicture& picture : kPictures) {
        if (picture.name == resourceName)
            return wxBitmap(picture.xpm);
    }
    return wxBitmap();
}
