#pragma once

#include <wx/font.h>
#include <wx/grid.h>

class SuperSpotGridTable;

// SpotGridTableAdapter: the superspot table model seen as a wxGrid table:
// values, labels and attributes (colours, bold, alignment, spans, read-only)
// pass through unchanged. The model is not owned.
class SpotGridTableAdapter : public wxGridTableBase {
public:
    explicit SpotGridTableAdapter(SuperSpotGridTable& table) : table_(table) {}

    // The font the model's bold cells are drawn from.
    void SetBaseFont(const wxFont& font) { bold_ = font.Bold(); }

    int GetNumberRows() override;
    int GetNumberCols() override;
    bool IsEmptyCell(int, int) override { return false; }
    wxString GetValue(int row, int col) override;
    void SetValue(int row, int col, const wxString& value) override;
    wxString GetRowLabelValue(int row) override;
    wxString GetColLabelValue(int col) override;
    bool CanHaveAttributes() override { return true; }
    wxGridCellAttr* GetAttr(int row, int col, wxGridCellAttr::wxAttrKind kind) override;

    SuperSpotGridTable& Model() const { return table_; }

private:
    SuperSpotGridTable& table_;
    wxFont bold_;
};
