#pragma once


class wxButton;
class wxDialog;
class wxSizer;

// Layout pieces the key dialogs share.

// Adds the centred row of "OK" (disabled until the dialog's rule enables
// it) and "Cancel" to the column; the OK button.
wxButton* AddOkCancelRow(wxDialog& dialog, wxSizer& column, int okId, int cancelId);
// Makes the column the dialog's sizer and grows the dialog to what its
// controls need: the sizes the dialogs are given suit the classic controls,
// and GTK's are taller, so they grow rather than clip.
void FinishColumnLayout(wxDialog& dialog, wxSizer* column);
