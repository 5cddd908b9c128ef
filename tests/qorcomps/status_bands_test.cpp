/*
 * Checks the two pure helpers behind the status bar: wrapping bands into rows by width, and the
 * texts of the log and insert bands.
 */
#include "StatusCoolBar/StatusBands.h"

#include <gtest/gtest.h>

namespace {

TEST(StatusBandsTest, RowsByWidth) {
    const auto& w = StatusBandWidths();
    struct Case { int width; int rows; };
    for (const Case& c : {Case{700, 1}, Case{699, 2}, Case{500, 2}, Case{300, 3}, Case{200, 4}, Case{150, 4},
                          Case{74, 6}, Case{0, 6}}) {
        EXPECT_EQ(CountBandRows(c.width, w), c.rows) << c.width;
    }
    // The first four bands share row 0 and the last two take a row each, so the highest index, 2,
    // agrees with the three rows above.
    EXPECT_EQ(PlaceBandRows(300, w), (std::vector<int>{0, 0, 0, 0, 1, 2}));
    EXPECT_EQ(CountBandRows(10, {}), 1);
}

TEST(StatusBandsTest, LogAndInsertTexts) {
    EXPECT_EQ(LogBandText(""), "Not Logging");
    EXPECT_EQ(LogBandText("C:\\logs\\ne1.log"), "ne1.log");
    EXPECT_EQ(LogBandText("/home/op/logs/ne1.log"), "ne1.log");
    // Nothing follows the last separator, so the name is empty, not "Not Logging".
    EXPECT_EQ(LogBandText("C:\\logs\\"), "");
    EXPECT_EQ(LogBandText("plain"), "plain");
    EXPECT_EQ(LogBandText(std::string(300, 'a')).size(), 255u);
    EXPECT_EQ(InsertBandText(0), "Insert");
    EXPECT_EQ(InsertBandText(1), "OVERWRITE");
    EXPECT_EQ(InsertBandText(2), "     ");
    EXPECT_EQ(InsertBandText(-1), "     ");
}

}  // namespace
