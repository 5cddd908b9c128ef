// The watch pane's variable list: order of the two groups, moves between them, ownership.
#include "VariableWatch/WatchList.h"

#include <gtest/gtest.h>

namespace {

// Rows are numbered from 1, and the two groups share one run of numbers: the watched rows first,
// then the listed ones.
std::vector<std::string> Names(const WatchList& list) {
    std::vector<std::string> names;
    for (int row = 1; row <= list.RowCount(); ++row) names.push_back(list.At(row)->Name());
    return names;
}

TEST(WatchList, GroupsAreSortedByFileThenNameThenLine) {
    WatchList list;
    list.AddVariable("b", 1, "/s/main.zls", 4, 0, nullptr);
    list.AddVariable("a", 1, "/s/main.zls", 9, 0, nullptr);
    list.AddVariable("a", 1, "/s/main.zls", 2, 0, nullptr);
    list.AddVariable("z", 2, "/s/lib.zls", 7, 0, nullptr);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Z", "A", "A", "B"}));
    EXPECT_EQ(list.At(2)->Line(), 2);
    EXPECT_EQ(list.WatchCount(), 0);
    EXPECT_EQ(list.ListCount(), 4);

    // Watch B, then A of the same file: A goes above B; the lib file's Z above both.
    int row = list.EnableWatch(4);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(list.At(1)->Name(), "B");
    row = list.EnableWatch(3);  // A of line 2
    EXPECT_EQ(row, 1);
    EXPECT_EQ(list.EnableWatch(3), 1);  // Z
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Z", "A", "B", "A"}));
    EXPECT_EQ(list.WatchCount(), 3);
    // A move shifts the rows in between, so the number each variable holds has to be brought back
    // in step with its place.
    for (int r = 1; r <= list.RowCount(); ++r) EXPECT_EQ(list.At(r)->Row(), r);
    EXPECT_TRUE(list.At(1)->Watched());
    EXPECT_FALSE(list.At(4)->Watched());

    // Already watched: same row, nothing changes. Outside: -1.
    EXPECT_EQ(list.EnableWatch(2), 2);
    EXPECT_EQ(list.EnableWatch(0), -1);
    EXPECT_EQ(list.EnableWatch(5), -1);
    // Row 4 is already a listed one, so it keeps its place, just as enabling a watched row does.
    EXPECT_EQ(list.DisableWatch(4), 4);
    EXPECT_EQ(list.DisableWatch(1), 3);  // Z back among the listed: above the main file's A
    EXPECT_EQ(list.WatchCount(), 2);
    // Both getters take the row number of the whole list, not a place within their group. With two
    // rows watched, row 3 is the first listed one, and the getter of the other group answers null.
    EXPECT_EQ(list.GetWatchVariable(3), nullptr);
    EXPECT_EQ(list.GetListVariable(3)->Name(), "Z");
    EXPECT_EQ(list.GetListVariable(1), nullptr);
}

TEST(WatchList, RemovedRowsBelongToTheCallerAndClearDestroysTheRest) {
    WatchList list;
    int value = 0;
    list.AddVariable("x", 1, "f", 1, 0, &value);
    list.AddVariable("y", 1, "f", 2, 0, nullptr);
    list.AddVariable("w", 2, "g", 3, 0, nullptr);
    list.EnableWatch(1);

    // Taking out a watched row lowers the watch count at once, and the variable's row becomes 0,
    // which is no valid row. Its watched flag survives outside the list, which is what InsertRow
    // goes by below.
    std::unique_ptr<TWatchVar> x = list.RemoveRow(1);
    ASSERT_TRUE(x);
    EXPECT_EQ(x->Row(), 0);
    EXPECT_EQ(list.WatchCount(), 0);
    EXPECT_EQ(list.RemoveRow(9), nullptr);
    // Re-inserted, it goes back into the group its flag names.
    EXPECT_EQ(list.InsertRow(std::move(x)), 1);
    EXPECT_EQ(list.WatchCount(), 1);
    EXPECT_EQ(list.At(1)->Reference(), &value);

    // The index is the second argument of AddVariable. X and Y carry 1 and go together, one
    // watched and one listed; W carries 2 and stays.
    list.ClearVarsWithIndex(1);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"W"}));
    EXPECT_EQ(list.WatchCount(), 0);
    list.Clear();
    EXPECT_EQ(list.RowCount(), 0);
}

TEST(WatchList, ValueIsShownOnlyWhileWatched) {
    WatchList list;
    list.AddVariable("n", 1, "f", 1, 0, nullptr);
    std::vector<std::string> shown;
    // The callback sits on the variable itself, so it is still in place after EnableWatch moves
    // the variable to the other group.
    list.At(1)->OnValueShown = [&](const TWatchVar& var) { shown.push_back(var.Value()); };
    list.At(1)->SetValue("1");
    // Enabling alone shows nothing: neither the 1 set earlier nor the move itself reaches the
    // callback, only the 2 set afterwards.
    list.EnableWatch(1);
    list.At(1)->SetValue("2");
    EXPECT_EQ(list.At(1)->Value(), "2");
    EXPECT_EQ(shown, (std::vector<std::string>{"2"}));
}

TEST(WatchArray, CellNamesAndIndexChecks) {
    EXPECT_EQ(ArrayCellName("GRID", {1, 3}), "GRID[1][3]");
    // An index already in the name is replaced, not extended, so a cell's name can serve as the
    // base for another cell.
    EXPECT_EQ(ArrayCellName("GRID[2]", {5}), "GRID[5]");

    // The bounds are inclusive and given per dimension: 1 to 10 for the first, 0 to 10 for the
    // second. A 0 is therefore refused in the first place and accepted in the second.
    const std::vector<long> lower{1, 0}, upper{10, 10};
    IndexCheck ok = CheckArrayIndices({"1", " 3 "}, lower, upper);
    EXPECT_EQ(ok.message, "");
    EXPECT_EQ(ok.indices, (std::vector<int>{1, 3}));

    IndexCheck letter = CheckArrayIndices({"1", "x"}, lower, upper);
    // failedRow counts dimensions from 1, so the x in the second place gives 2.
    EXPECT_EQ(letter.failedRow, 2);
    EXPECT_EQ(letter.message, "Arrays may only be indexed by integers.\nPlease enter integers for the requested dimensions.");

    IndexCheck high = CheckArrayIndices({"11", "0"}, lower, upper);
    EXPECT_EQ(high.failedRow, 1);
    EXPECT_EQ(high.message, "Element entered outside bounds for Index: 1");
    EXPECT_EQ(CheckArrayIndices({"0", "0"}, lower, upper).failedRow, 1);
    EXPECT_EQ(CheckArrayIndices({"", "0"}, lower, upper).failedRow, 1);
}

}  // namespace
