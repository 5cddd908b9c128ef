// Watch variables on a paused script: reading and setting scalars and array
// cells, and what is left of a watch once its image is unloaded.
#include "TempFolder.h"
#include "ZelAssembler.h"
#include "ZelTestHost.h"
#include "Zelwatch.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Holds a script that has already run up to its OP_PAUSE, so its variables are live while a test
// reads and sets them. A later Run(1) goes on from the pause and turns two of the values into an
// exit status.
class ZELvariableWatch : public ::testing::Test {
protected:
    ZELvariableWatch() {
        // The first argument is the size of one cell, and the list gives a lower and an upper
        // bound for each dimension. T below has cells of 260 with subscripts 0 to 2.
        grid = program.Array(4, {1, 3, 1, 4});  // A[1..3, 1..4]
        flag = program.Integer(5);
        number = program.Integer(0);
        text = program.String("first");
        lines = program.Array(260, {0, 2});
        // Rows in name order: A, B, I, S, T.
        program.AddVariable("A", 'I', grid, 3);
        // The position in this order is the index Watch() takes, so B is 1 and T is 4. The last
        // argument comes back as the watch's line.
        program.AddVariable("B", 'b', flag, 4);
        program.AddVariable("I", 'i', number, 5);
        program.AddVariable("S", 's', text, 6);
        program.AddVariable("T", 'S', lines, 7);
        // Pause, then quit with A[2,3] + I.
        program.Op(OP_PAUSE).Int(3).Int(2).Op(OP_aiPUSHd, {grid}).Op(OP_iPUSHd, {number}).Op(OP_iADD);
        program.Int(1).Op(OP_QUIT).Op(OP_EOF);
        // EXPECT, because gtest's ASSERT macros return from the function and do not compile in a
        // constructor. After a failed load the Run below is still called.
        EXPECT_TRUE(host.Load(program.Save(folder / "w.zel").c_str()));
        host.Run(1);
    }

    // The caller owns the watch. The result is null for an index without a row and when no script
    // is loaded.
    std::unique_ptr<ZELvariable> Watch(int32_t index) {
        return std::unique_ptr<ZELvariable>(host.GetVariable(index));
    }
    // For reads that must succeed; a read expected to fail calls GetValue directly, since this one
    // would record a failure.
    std::string Value(ZELvariable& watch) {
        ZELstring out;
        EXPECT_TRUE(watch.GetValue(out));
        return out.c_str();
    }

    TempFolder folder;
    ZelTestHost host;
    ZelAssembler program;
    // Offsets into the script's data, added to state.dataBase to reach the stored value.
    int32_t grid, flag, number, text, lines;
};

TEST_F(ZELvariableWatch, ScalarsShowAndParseText) {
    auto i = Watch(2);
    ASSERT_TRUE(i);
    EXPECT_EQ(i->name, ZELstring("I"));
    EXPECT_EQ(i->typeName, ZELstring("INTEGER"));
    EXPECT_EQ(i->line, 5);
    EXPECT_EQ(i->GetBounds(nullptr, nullptr), 0);
    // Leading digits count and the rest is dropped. Text without a leading number still succeeds
    // and stores 0.
    for (const auto& [typed, shown] : std::vector<std::pair<const char*, const char*>>{
             {"12abc", "12"}, {"abc", "0"}, {"-5", "-5"}}) {
        EXPECT_TRUE(i->SetValue(typed));
        EXPECT_EQ(Value(*i), shown) << typed;
    }

    auto b = Watch(1);
    EXPECT_EQ(b->typeName, ZELstring("BOOLEAN"));
    EXPECT_EQ(Value(*b), "TRUE") << "a stored 5 is true";
    EXPECT_TRUE(b->SetValue("off"));
    EXPECT_EQ(Value(*b), "FALSE");
    // An unknown word is refused and leaves the stored value alone, unlike the integer case above,
    // where "abc" becomes 0.
    EXPECT_FALSE(b->SetValue("YES"));
    EXPECT_EQ(Value(*b), "FALSE");
    EXPECT_TRUE(b->SetValue("on"));
    // TRUE is written as -1, although a read takes another nonzero value such as 5 for true as
    // well.
    EXPECT_EQ(platform::ReadInt32LE(host.Vm().state.dataBase + flag), -1);

    auto s = Watch(3);
    EXPECT_EQ(s->typeName, ZELstring("STRING"));
    EXPECT_EQ(Value(*s), "first");
    EXPECT_TRUE(s->SetValue(ZELstring(std::string(255, 'z').c_str())));
    EXPECT_EQ(Value(*s).size(), 255u);

    EXPECT_EQ(Watch(5), nullptr) << "no such row";
    EXPECT_EQ(Watch(-1), nullptr);
}

TEST_F(ZELvariableWatch, ArraysGiveBoundsAndElementWatches) {
    auto a = Watch(0);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->name, ZELstring("A[]"));
    EXPECT_EQ(a->typeName, ZELstring("ARRAY OF INTEGER"));
    EXPECT_EQ(a->dimensions, 2);
    ZELstring ignored;
    // An array has no value as a whole; its cells are reached through GetElement.
    EXPECT_FALSE(a->GetValue(ignored));
    int32_t lower[10], upper[10];
    // The return value is the number of dimensions, and only that many entries of the two buffers
    // are checked. A scalar gives 0 and accepts null buffers.
    EXPECT_EQ(a->GetBounds(lower, upper), 2);
    EXPECT_EQ(lower[0], 1);
    EXPECT_EQ(upper[0], 3);
    EXPECT_EQ(lower[1], 1);
    EXPECT_EQ(upper[1], 4);

    // Subscripts stand in the order of the dimensions: {2, 3} is A[2,3], while {4, 1} fails
    // because the first one ends at 3.
    const int32_t inside[2] = {2, 3}, outside[2] = {4, 1};
    EXPECT_EQ(a->GetElement(outside), nullptr);
    std::unique_ptr<ZELvariable> cell(a->GetElement(inside));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->name, ZELstring("A[2,3]"));
    EXPECT_EQ(cell->typeName, ZELstring("INTEGER"));
    EXPECT_EQ(cell->dimensions, 0);
    EXPECT_TRUE(cell->SetValue("40"));
    EXPECT_TRUE(Watch(2)->SetValue("2"));

    auto t = Watch(4);
    EXPECT_EQ(t->typeName, ZELstring("ARRAY OF STRING"));
    const int32_t one[1] = {1};
    std::unique_ptr<ZELvariable> line(t->GetElement(one));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->name, ZELstring("T[1]"));
    EXPECT_TRUE(line->SetValue("hello"));
    EXPECT_EQ(Value(*line), "hello");

    host.Run(1);  // the script reads what the watches set
    EXPECT_EQ(host.ExitStatus, 42);
}

// An unload invalidates every watch of the image; a watch may outlive the
// engine itself.
TEST_F(ZELvariableWatch, UnloadInvalidatesWatches) {
    auto i = Watch(2);
    auto a = Watch(0);
    // The cell watch is made while the script is loaded, so the unload has to reach watches
    // derived from an array watch too.
    const int32_t inside[2] = {1, 1};
    std::unique_ptr<ZELvariable> cell(a->GetElement(inside));
    ASSERT_TRUE(i->IsValid());
    EXPECT_TRUE(host.Stop());
    ZELstring out;
    EXPECT_FALSE(i->IsValid());
    EXPECT_FALSE(i->GetValue(out));
    EXPECT_FALSE(i->SetValue("1"));
    EXPECT_FALSE(cell->GetValue(out));
    EXPECT_EQ(a->GetElement(inside), nullptr);
    EXPECT_EQ(Watch(2), nullptr) << "nothing loaded";

    // The fixture's host has been stopped by now, so a second engine with a script of its own is
    // needed to be destroyed under a live watch.
    auto survivor = std::make_unique<ZelTestHost>();
    std::unique_ptr<ZELvariable> orphan;
    {
        ZelAssembler p;
        p.AddVariable("I", 'i', p.Integer(3));
        p.Op(OP_PAUSE).Op(OP_EOF);
        ASSERT_TRUE(survivor->Load(p.Save(folder / "o.zel").c_str()));
        survivor->Run(1);
        orphan.reset(survivor->GetVariable(0));
        ASSERT_TRUE(orphan);
        EXPECT_EQ(Value(*orphan), "3");
    }
    // The engine goes first and the watch stays. The read below must fail without reaching into
    // the destroyed host.
    survivor.reset();
    EXPECT_FALSE(orphan->GetValue(out));
}

}  // namespace
