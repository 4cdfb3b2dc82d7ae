// The report's pictures: the group image scaled to 400 pixels with the
// selected superspots' outlines in red, and the spot crops, on generated
// gels (the wx image handlers need the GUI library).
#include "core/spot/Spot.h"
#include "export/ReportImages.h"
#include "tests/export/ReportGuiFixture.h"

#include <gtest/gtest.h>

#include <wx/image.h>

namespace {

namespace fs = std::filesystem;

bool IsRed(const wxImage& image, int x, int y)
{
    return image.GetRed(x, y) == 255 && image.GetGreen(x, y) == 0 && image.GetBlue(x, y) == 0;
}

class ReportImagesGui : public ReportGuiFixture {};

TEST_F(ReportImagesGui, AWideGelGivesA400PixelImageWithItsSpotCircleOnThePixels)
{
    GelGroup& group = AddGroup(1, "wide", RgbColour{10, 20, 30});
    Gel& gel = AddGel(group, 1, "wide", false, 2000, 1500);
    const int spot = AddSpot(gel, 100.7f, 50.2f, 6.5f, 10.0f, false);
    AddSuperSpot(3, {{&gel, spot}});
    AnalysisSetList& list = MakeList();

    std::vector<std::string> failures;
    const std::vector<float> scales = CreateClickableGelImages(list, dir_.Path() / "report", failures);
    EXPECT_TRUE(failures.empty()) << failures.front();
    ASSERT_EQ(scales.size(), 1u);
    EXPECT_FLOAT_EQ(scales[0], 0.2f);
    wxImage image(wxString((dir_.Path() / "report" / "img" / "gelgroup_0.png").string()), wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(image.IsOk());
    EXPECT_EQ(image.GetWidth(), 400);
    EXPECT_EQ(image.GetHeight(), 300);
    // Centre (20, 10), radius ceil(6.5 x 0.2) = 2.
    for (const auto& [x, y] : {std::pair{22, 10}, {18, 10}, {20, 12}, {20, 8}})
        EXPECT_TRUE(IsRed(image, x, y)) << x << "," << y;
    EXPECT_FALSE(IsRed(image, 20, 10)) << "the circle is not filled";
}

TEST_F(ReportImagesGui, CropsShowTheSpotAndGreyOutsideTheGelAndAPositionWhereItWouldBe)
{
    MakeStandardExperiment();
    const std::vector<std::string> failures = WriteSpotDetails(*list_, dir_.Path() / "report");
    EXPECT_TRUE(failures.empty()) << failures.front();
    const fs::path images = dir_.Path() / "report" / "img";
    for (const char* name : {"5_0.png", "5_1.png", "5_2.png", "5_3.png", "9_0.png", "9_2.png", "9_3.png"})
        EXPECT_TRUE(fs::is_regular_file(images / name)) << name;
    EXPECT_FALSE(fs::exists(images / "9_1.png")) << "a3 has no match to a gel with the spot";
    EXPECT_FALSE(fs::exists(images / "11_3.png")) << "superspot 11 is not selected";
    wxImage crop(wxString((images / "5_0.png").string()), wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(crop.IsOk());
    EXPECT_EQ(crop.GetWidth(), 150);
    EXPECT_EQ(crop.GetHeight(), 150);
    EXPECT_EQ(crop.GetRed(0, 0), 160) << "outside the gel: neutral grey";
    EXPECT_EQ(crop.GetGreen(0, 0), 160);
    // The outline (57, 48) .. (63, 52) shifted by the corner (-14.5, -24.75),
    // cut toward zero.
    EXPECT_TRUE(IsRed(crop, 71, 72));
    EXPECT_TRUE(IsRed(crop, 77, 76));
    // A crop inside the gel shows the gel, not the grey.
    wxImage inside(wxString((images / "9_0.png").string()), wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(inside.IsOk());
    EXPECT_NE(inside.GetRed(0, 0), 160);
}

}  // namespace
