/*
 * Looks up GTK and GLib functions by name among the libraries already loaded into the process and
 * keeps their addresses in one shared, constant table. Get() fills the table on its first call and
 * returns the same one afterwards. The table is either complete or wholly null, and Minimum()
 * relies on that when it tests Usable() before its call.
 */
#include "gui/GtkCalls.h"

#include <type_traits>

#include <dlfcn.h>

const GtkCalls& GtkCalls::Get()
{
    // A lookup that failed is kept as well: later calls get the same empty table and do not search
    // again.
    static const GtkCalls calls = [] {
        GtkCalls found;
        // The cast takes its type from the member passed in, so the signature declared in the
        // struct has to match the C function; dlsym yields a bare address.
        const auto find = [](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(RTLD_DEFAULT, name));
            return function != nullptr;
        };
        const bool all =
            find(found.preferredSize, "gtk_widget_get_preferred_size") &&
            find(found.getSizeRequest, "gtk_widget_get_size_request") &&
            find(found.setSizeRequest, "gtk_widget_set_size_request") &&
            find(found.getVisible, "gtk_widget_get_visible") && find(found.setVisible, "gtk_widget_set_visible") &&
            find(found.getChildVisible, "gtk_widget_get_child_visible") &&
            find(found.setChildVisible, "gtk_widget_set_child_visible") &&
            find(found.getParent, "gtk_widget_get_parent") && find(found.destroy, "gtk_widget_destroy") &&
            find(found.notebookType, "gtk_notebook_get_type") &&
            find(found.scrolledWindowType, "gtk_scrolled_window_get_type") &&
            find(found.isA, "g_type_check_instance_is_a") && find(found.notebookNew, "gtk_notebook_new") &&
            find(found.appendPage, "gtk_notebook_append_page") &&
            find(found.getTabPos, "gtk_notebook_get_tab_pos") && find(found.setTabPos, "gtk_notebook_set_tab_pos") &&
            find(found.getShowBorder, "gtk_notebook_get_show_border") &&
            find(found.setShowBorder, "gtk_notebook_set_show_border") &&
            find(found.getShowTabs, "gtk_notebook_get_show_tabs") &&
            find(found.setShowTabs, "gtk_notebook_set_show_tabs") &&
            find(found.pageCount, "gtk_notebook_get_n_pages") && find(found.nthPage, "gtk_notebook_get_nth_page") &&
            find(found.tabLabel, "gtk_notebook_get_tab_label") &&
            find(found.scrolledWindowNew, "gtk_scrolled_window_new") &&
            find(found.getPolicy, "gtk_scrolled_window_get_policy") &&
            find(found.setPolicy, "gtk_scrolled_window_set_policy") &&
            find(found.getShadowType, "gtk_scrolled_window_get_shadow_type") &&
            find(found.setShadowType, "gtk_scrolled_window_set_shadow_type") &&
            find(found.setOverlayScrolling, "gtk_scrolled_window_set_overlay_scrolling") &&
            find(found.labelNew, "gtk_label_new") && find(found.fixedNew, "gtk_fixed_new") &&
            find(found.offscreenWindowNew, "gtk_offscreen_window_new") &&
            find(found.containerAdd, "gtk_container_add");
        // preferredSize is looked up first, so a partly filled table would still pass Usable();
        // one missing name therefore discards everything found.
        return all ? found : GtkCalls();
    }();
    return calls;
}

GtkCalls::Requisition GtkCalls::Minimum(void* widget) const
{
    // Stays as it is when GTK is not asked, also for a null widget.
    Requisition minimum{-1, -1};
    if (Usable() && widget != nullptr)
        preferredSize(widget, &minimum, nullptr);
    return minimum;
}
