/*
 * Exercises a message's numbered attributes in memory and through files, then the queue that links
 * messages by their Next pointers. CountingQueue supplies the virtual functions the queue base
 * needs and records releases and wake-up calls, so the tests can see what the base asked for. A
 * message belongs to the queue once Push accepts it, and to the caller again after Pop or Remove.
 * Tests therefore delete what they take out and leave the rest to the queue.
 */
#include "zel_message.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

TEST(ZELmessage, AttributesAreBoundedAndClamped) {
    ZELmessage message(7, 5);
    EXPECT_EQ(message.Type, 7);
    EXPECT_EQ(message.AttributeCount(), 5);

    // Five attributes have the indexes 0 to 4, so these are the nearest ones outside on either
    // side.
    for (int32_t outside : {-1, 5}) {
        char buffer[4];
        EXPECT_EQ(message.SetAttribute(outside, "ab", 2), -1);
        EXPECT_EQ(message.GetAttribute(outside, buffer, 4), -1);
        EXPECT_EQ(message.AttributeLength(outside), -1);
    }

    EXPECT_EQ(message.SetAttribute(0, "abc", 3), 3);
    // Null data counts as empty whatever length is given, and it replaces the "abc" stored before.
    EXPECT_EQ(message.SetAttribute(0, nullptr, 3), 0);
    EXPECT_EQ(message.AttributeLength(0), 0);

    const std::string long300(300, 'q');
    // An attribute holds at most 255 bytes; the return value is the length kept, not the length
    // passed. A negative length below is taken as 0.
    EXPECT_EQ(message.SetAttribute(1, long300.data(), 300), 255);
    EXPECT_EQ(message.SetAttribute(2, "x", -4), 0);

    // Bytes travel unchanged, NULs included; the copy is cut at max, without a NUL.
    const char bytes[4] = {1, 0, 0, char(0x80)};
    EXPECT_EQ(message.SetAttribute(3, bytes, 4), 4);
    char out[8] = {'*', '*', '*', '*', '*', '*', '*', '*'};
    EXPECT_EQ(message.GetAttribute(3, out, 8), 4);
    // The fifth byte must still be the filler, which shows that nothing is written after the four
    // copied bytes.
    EXPECT_EQ(std::string(out, 5), std::string(bytes, 4) + "*");
    // The result is the number of bytes copied, here 2, even though the attribute holds 4.
    EXPECT_EQ(message.GetAttribute(3, out, 2), 2);

    message.Clear();
    EXPECT_EQ(message.Type, 0);
    // A length of 0 rather than -1 shows that the five attributes still exist after Clear and are
    // merely empty.
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(message.AttributeLength(i), 0);
}

// Reads raw bytes, NULs and line ends included. A file that cannot be opened gives an empty string
// as well.
std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Loading "ab", NUL, "cd" keeps 2 bytes, and 300 bytes are cut to 255. High bytes and a final line
// feed are kept as they are.
TEST(ZELmessage, LoadAttributeStopsAtNulEndOrCapacity) {
    TempFolder folder;
    struct Case {
        const char* name;
        std::string content;
        int32_t length;
    } cases[] = {
        {"nul.bin", std::string("ab\0cd", 5), 2},
        {"long.bin", std::string(300, 'z'), 255},
        {"empty.bin", "", 0},
        {"bytes.bin", "\x80\xff\n", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZELmessage message(1, 5);
        // An earlier value makes the empty file a real case: its length must drop from 3 to 0.
        message.SetAttribute(2, "old", 3);
        const std::string path = folder.WriteFile(c.name, c.content);
        EXPECT_EQ(message.LoadAttribute(2, path.c_str()), c.length);
        char out[256];
        EXPECT_EQ(message.GetAttribute(2, out, 256), c.length);
        EXPECT_EQ(std::string(out, size_t(c.length)), c.content.substr(0, size_t(c.length)));
    }

    ZELmessage message(1, 5);
    message.SetAttribute(0, "kept", 4);
    // A file that cannot be read leaves the old value in place, unlike an empty file, which clears
    // it.
    EXPECT_EQ(message.LoadAttribute(0, (folder / "missing.bin").c_str()), -1);
    EXPECT_EQ(message.AttributeLength(0), 4);
    // The file exists here, so the -1 comes from the index alone.
    EXPECT_EQ(message.LoadAttribute(5, folder.WriteFile("x.bin", "x").c_str()), -1);
}

TEST(ZELmessage, SaveAttributeReplacesTheFile) {
    TempFolder folder;
    const std::string path = folder.WriteFile("out.bin", "a much longer earlier content");
    ZELmessage message(1, 5);
    const char bytes[] = {'o', 0, 'k', char(0x80)};
    message.SetAttribute(1, bytes, 4);
    // Saving goes by the stored length and writes past the NUL, whereas loading the same file
    // would stop after the first byte.
    EXPECT_EQ(message.SaveAttribute(1, path.c_str()), 4);
    EXPECT_EQ(FileText(path), std::string(bytes, 4));

    // Names written with backslashes reach the same file.
    EXPECT_EQ(message.SaveAttribute(3, (folder.Path() + "\\out.bin").c_str()), 0);
    EXPECT_EQ(FileText(path), "");

    EXPECT_EQ(message.SaveAttribute(5, path.c_str()), -1);
    // Missing folders are not created; the save fails instead.
    EXPECT_EQ(message.SaveAttribute(1, (folder / "no/such/folder/out.bin").c_str()), -1);
}

// A queue whose pool only counts what it gets back, and which records the
// wake-ups the base asks for.
class CountingQueue : public ZELmessagequeue {
public:
    ZELmessage* NewMessage(int32_t type) override { return new ZELmessage(type, 5); }
    // Takes the pointer by reference and nulls it, so the caller is not left with a deleted
    // message. The type is noted before the delete because it cannot be read afterwards.
    void ReleaseMessage(ZELmessage*& message) override {
        if (message == nullptr) return;
        released.push_back(message->Type);
        delete message;
        message = nullptr;
    }
    // Posting and waiting just report failure here; the tests drive the queue through Push, Pop,
    // Remove and Clear.
    int32_t Post(ZELmessage*&, int32_t) override { return -1; }
    int32_t SendAndWait(ZELmessage*&, int32_t) override { return -1; }
    bool Wait(int32_t) override { return false; }
    void Wake() override { ++wakes; }
    void ResetWake() override { ++resets; }
    bool PostNew(int32_t type, bool allowDuplicate) override {
        ZELmessage* message = NewMessage(type);
        // Push settles the ownership either way: it keeps the message or, for a refused duplicate,
        // hands it to ReleaseMessage. Nothing is left to free here.
        return Push(message, allowDuplicate);
    }

    // The types queued, from head to tail, popped and pushed back in order.
    std::vector<int32_t> Types() {
        std::vector<int32_t> types;
        std::vector<ZELmessage*> held;
        for (ZELmessage* m = nullptr; Pop(m);) {
            types.push_back(m->Type);
            held.push_back(m);
        }
        // Duplicates are allowed on the way back, or a second message of the same type would be
        // released and lost. Emptying and refilling also changes wakes and resets, so a test has
        // to check those counters before it calls Types().
        for (ZELmessage* m : held) Push(m, true);
        return types;
    }

    // Types in the order they were released, which lets a test check the order as well as the
    // number.
    std::vector<int32_t> released;
    int wakes = 0;
    int resets = 0;
};

TEST(ZELmessagequeue, DuplicatesAreRefusedAndReleasedUnlessAllowed) {
    CountingQueue queue;
    EXPECT_TRUE(queue.PostNew(3, false));
    ZELmessage* second = new ZELmessage(3, 5);
    EXPECT_FALSE(queue.Push(second, false));
    // A refused duplicate is released through the virtual function, and the caller's pointer is
    // null afterwards just as after a success.
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(queue.released, std::vector<int32_t>{3});
    EXPECT_EQ(queue.Count(), 1);
    // Only the accepted message woke the queue; the refused one did not.
    EXPECT_EQ(queue.wakes, 1);

    ZELmessage* third = new ZELmessage(3, 5);
    EXPECT_TRUE(queue.Push(third, true));
    EXPECT_EQ(third, nullptr);
    EXPECT_EQ(queue.Count(), 2);
    EXPECT_EQ(queue.wakes, 2);

    ZELmessage* none = nullptr;
    EXPECT_FALSE(queue.Push(none, true));
}

TEST(ZELmessagequeue, PopsInOrderAndResetsWakeOnceWhenEmptied) {
    CountingQueue queue;
    for (int32_t type : {1, 2, 3}) queue.PostNew(type, false);
    ZELmessage* message = nullptr;
    for (int32_t type : {1, 2, 3}) {
        ASSERT_TRUE(queue.Pop(message));
        EXPECT_EQ(message->Type, type);
        EXPECT_EQ(message->Next, nullptr);
        delete message;
    }
    // Three pops give one reset, since only the pop that takes the last message asks for it.
    EXPECT_EQ(queue.resets, 1);
    EXPECT_TRUE(queue.IsEmpty());
    // The pointer still holds the address of the last deleted message, so it is cleared before it
    // is passed and compared again.
    message = nullptr;
    EXPECT_FALSE(queue.Pop(message));
    EXPECT_EQ(message, nullptr);

    // The queue works on after it was emptied.
    queue.PostNew(4, false);
    EXPECT_EQ(queue.Types(), std::vector<int32_t>{4});
}

TEST(ZELmessagequeue, RemoveUnlinksHeadMiddleOrTail) {
    struct Case {
        int32_t type;
        std::vector<int32_t> left;
    } cases[] = {{1, {2, 3}}, {2, {1, 3}}, {3, {1, 2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        CountingQueue queue;
        for (int32_t type : {1, 2, 3}) queue.PostNew(type, false);
        ZELmessage* removed = nullptr;
        ASSERT_TRUE(queue.Remove(removed, c.type));
        EXPECT_EQ(removed->Type, c.type);
        EXPECT_EQ(removed->Next, nullptr);
        delete removed;
        EXPECT_EQ(queue.Count(), 2);
        // Two messages are still waiting, so the wake-up must stay set. This has to come before
        // Types(), which empties the queue and so causes a reset.
        EXPECT_EQ(queue.resets, 0);
        EXPECT_EQ(queue.Types(), c.left);
        // The tail is still the tail: a new message lands after it.
        queue.PostNew(9, false);
        // After removing 3 the expected order is 1, 2, 9. A tail still pointing at the removed
        // message would lose the 9.
        std::vector<int32_t> withNew = c.left;
        withNew.push_back(9);
        EXPECT_EQ(queue.Types(), withNew);
    }
}

TEST(ZELmessagequeue, RemoveFindsTheFirstOfItsTypeOrNothing) {
    CountingQueue queue;
    ZELmessage* a = new ZELmessage(5, 5);
    ZELmessage* b = new ZELmessage(5, 5);
    // Push nulls the pointer it is given, so the address is kept for the comparison below.
    ZELmessage* firstOfType = a;
    queue.Push(a, true);
    queue.Push(b, true);

    // The value is never dereferenced; it only shows that a search without a match sets the
    // pointer to null.
    ZELmessage* removed = reinterpret_cast<ZELmessage*>(&queue);  // anything but null
    EXPECT_FALSE(queue.Remove(removed, 6));
    EXPECT_EQ(removed, nullptr);

    ASSERT_TRUE(queue.Remove(removed, 5));
    EXPECT_EQ(removed, firstOfType);
    delete removed;
    ASSERT_TRUE(queue.Remove(removed, 5));
    delete removed;
    EXPECT_EQ(queue.resets, 1);  // the last one emptied the queue
    EXPECT_TRUE(queue.IsEmpty());
}

// The duplicate check counts the messages of each type: a type is taken
// again only once its last queued message has left, by pop or by removal.
TEST(ZELmessagequeue, ATypeIsTakenAgainOnceItsLastMessageHasLeft) {
    CountingQueue queue;
    queue.PostNew(5, false);
    queue.PostNew(5, true);
    queue.PostNew(6, false);
    // The queue holds 5, 5, 6 here. The removal leaves 5, 6 and the pop leaves 6, so only after
    // both is a new 5 accepted, behind the 6.
    EXPECT_FALSE(queue.PostNew(5, false));
    ZELmessage* message = nullptr;
    ASSERT_TRUE(queue.Remove(message, 5));
    delete message;
    EXPECT_FALSE(queue.PostNew(5, false)) << "one message of the type still waits";
    ASSERT_TRUE(queue.Pop(message));
    EXPECT_EQ(message->Type, 5);
    delete message;
    EXPECT_TRUE(queue.PostNew(5, false));
    EXPECT_FALSE(queue.PostNew(6, false));
    EXPECT_EQ(queue.Types(), (std::vector<int32_t>{6, 5}));
}

TEST(ZELmessagequeue, PushCutsAStaleChainAndRefusesAQueuedMessage) {
    CountingQueue queue;
    // A message fresh from a pool still links the pool's next message.
    ZELmessage* poolRest = new ZELmessage(8, 5);
    ZELmessage* fromPool = new ZELmessage(7, 5);
    fromPool->Next = poolRest;
    // Push nulls fromPool, so this second pointer is needed to look at the message while it is
    // queued.
    ZELmessage* queued = fromPool;
    EXPECT_TRUE(queue.Push(fromPool, false));
    // Had the old link stayed, the pool's next message would have become part of the queue.
    EXPECT_EQ(queued->Next, nullptr);
    EXPECT_EQ(queue.Count(), 1);

    ZELmessage* again = queued;
    // Allowing duplicates concerns equal types, not the same message twice. Releasing it like an
    // ordinary duplicate would delete a message the queue still links to, so the pointer comes
    // back unchanged.
    EXPECT_FALSE(queue.Push(again, true));
    EXPECT_EQ(again, queued);  // still the queue's, not released
    EXPECT_TRUE(queue.released.empty());
    EXPECT_EQ(queue.Types(), std::vector<int32_t>{7});
    // This one never entered the queue, so the test has to delete it; the queued message is left
    // to the queue.
    delete poolRest;
}

TEST(ZELmessagequeue, ClearReleasesEveryMessage) {
    CountingQueue queue;
    for (int32_t type : {1, 2, 3}) queue.PostNew(type, false);
    queue.Clear();
    // Clear hands the messages back from head to tail through ReleaseMessage.
    EXPECT_EQ(queue.released, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_TRUE(queue.IsEmpty());
    // Unlike the last Pop or Remove, Clear empties the queue without asking for a reset.
    EXPECT_EQ(queue.resets, 0);
    queue.PostNew(1, false);  // a cleared queue takes the type again
    EXPECT_EQ(queue.Count(), 1);
}

// When the base destructor runs, the derived part is already gone and a virtual call no longer
// reaches CountingQueue::ReleaseMessage. The base has to free the remaining messages itself, and
// the released list cannot show it.
TEST(ZELmessagequeue, DestructorDeletesWhatIsQueued) {
    // Left queued on purpose: the leak checker of the sanitizer build sees a lost message.
    CountingQueue queue;
    queue.PostNew(1, false);
    queue.PostNew(2, false);
    EXPECT_EQ(queue.Count(), 2);
}

}  // namespace
