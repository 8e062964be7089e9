// Each chart kind drawn from a prepared sheet as the graph menu's "Tegn" draws it, against its
// golden image. TAVLEKALK_WRITE_GOLDEN=1 writes the pictures as the new golden images instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "graph_fixture.h"
#include "graphs/graph_menu.h"
#include "graphs/graph_settings.h"
#include "kit/graphics_screen.h"
#include "kit/surface_image.h"
#include "kit/windows.h"

namespace graphs {

namespace fs = std::filesystem;

namespace {

// The name serves three ends: the stem of the golden image, the stem of the "_actual.png" kept
// after a mismatch, and the ending of the test's own name. It must therefore be unique in the list
// and hold only letters, digits and underscores, as GoogleTest demands.
struct GoldenChart {
    const char* name;
    ChartType type;
    const char* title;
    bool grid, regression;
};

class ChartGolden : public ::testing::TestWithParam<GoldenChart> {
  protected:
    void SetUp() override { StartGraphModule(); }
    void TearDown() override { StopGraphModule(); }
};

// Eight points: x 1..8 (in the pie the labels of column A), y in column B.
void PrepareSheet(ChartType type) {
    const double ys[] = {2, 5, 3, 8, 6, 9, 4, 7};
    const char* labels[] = {"Nord", "Syd", "Øst", "Vest", "Midt", "By", "Land", "Havn"};
    for (int i = 0; i < 8; ++i) {
        // The two-byte UTF-8 letter of "Øst" is replaced by the single byte 9D, its code in code
        // page 865.
        if (type == PieChart)
            PutText(1, 2 + i, std::string(labels[i]) == "Øst" ? "\x9dst" : labels[i]);
        else
            PutNumber(1, 2 + i, i + 1);
        PutNumber(2, 2 + i, core::Real80::FromDouble(ys[i]));
    }
    GraphSettings& g = graphSettings;
    // The eighth point lies in row 2 + 7 = 9. The first x and y cells are not set here and keep
    // their defaults.
    g.lastXCell = "A9";
    // Fixed axes with room around every point: x 1 to 8 within 0 to 9, y 2 to 9 within 0 to 10.
    g.xAxisMin = 0;
    g.xAxisMax = 9;
    g.xAxisUnit = 1;
    g.yAxisMin = 0;
    g.yAxisMax = 10;
    g.yAxisUnit = 2;
}

}  // namespace

TEST_P(ChartGolden, MatchesItsGoldenImage) {
    const GoldenChart& c = GetParam();
    PrepareSheet(c.type);
    graphSettings.chartTitle = c.title;
    graphSettings.gridOn = c.grid;
    graphSettings.regressionOn = c.regression;
    SetChartType(c.type);
    kit::EnterGraphics();
    SetUpChartWindow();
    ASSERT_TRUE(ActOnGraphChoice("T"));
    const std::vector<std::uint8_t> rows = kit::SurfaceRows();
    const int width = kit::SurfaceWidth(), height = kit::SurfaceHeight();
    const std::string golden = std::string(TAVLEKALK_GRAPH_GOLDEN_DIR) + "/" + c.name + ".png";
    if (std::getenv("TAVLEKALK_WRITE_GOLDEN") != nullptr) {
        ASSERT_TRUE(kit::WritePng(golden, rows, width, height));
        // Skipped rather than passed, so that a run that only wrote pictures does not read as a
        // comparison.
        GTEST_SKIP() << "wrote " << golden;
    }
    std::vector<std::uint8_t> expected;
    int goldenWidth = 0, goldenHeight = 0;
    ASSERT_TRUE(kit::ReadPng(golden, expected, goldenWidth, goldenHeight)) << golden;
    ASSERT_EQ(goldenWidth, width);
    ASSERT_EQ(goldenHeight, height);
    // The loop below indexes expected by the size of rows, so a difference in size has to end the
    // test first.
    ASSERT_EQ(expected.size(), rows.size());
    int differing = 0;
    // Counts bytes, not pixels: a byte packs eight pixels, so one differing byte means one to
    // eight wrong pixels.
    for (std::size_t i = 0; i < rows.size(); ++i) differing += rows[i] != expected[i];
    if (differing > 0) {
        const fs::path actual = fs::temp_directory_path() / (std::string(c.name) + "_actual.png");
        kit::WritePng(actual, rows, width, height);
        ADD_FAILURE() << differing << " bytes differ from " << golden << "; the chart drawn is in "
                      << actual;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ChartGolden,
    ::testing::Values(GoldenChart{"line_chart", LineChart, "Linier med regression", true, true},
                      GoldenChart{"point_chart", PointChart, "Punkter", false, true},
                      GoldenChart{"bar_chart", BarChart, "S\x9bjler", true, false},
                      GoldenChart{"pie_chart", PieChart, "Cirkel", false, false}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace graphs
