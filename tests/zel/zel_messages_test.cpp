/*
 * Drives a host's message table through GetMessageText and AddMessage. Built-in codes must give
 * exact texts, codes in the gaps between the ranges give a fallback text that carries the number,
 * and the application may add texts from code 1000 upwards. The table belongs to one host and is
 * built when it is first needed. The last test adds and reads on the same host from two threads at
 * once.
 */
#include "test_engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>

namespace {

// Compares the whole fallback text, number included, so a fallback that names the wrong code does
// not count as unknown.
bool IsUnknown(ZEL& host, int32_t code) {
    return host.GetMessageText(code) ==
           ZELstring(("ZEL: Unknown error (" + std::to_string(code) + "?)").c_str());
}

TEST(ZELMessageTable, BuiltInTextsAreExact) {
    TestEngineHost host;
    const std::pair<int32_t, const char*> samples[] = {
        {0, "ZEL: An error occurred - no other information supplied"},
        {1, "Array bounds must be constant integer expressions"},
        {14, "@constant must be followed by keyword 'integer', 'boolean', or 'string' to define "
             "type of constant"},
        {34, "'$' must be followed by 2 hex digits"},
        {45, "Expresssion does not return required type"},
        {67, "Invalid character following '\\'"},
        {72, "@library must be the first command in a library file."},
        {101, "Number not within ASCII character range of 0-255"},
        {102, "Nesting too deep"},
        {300, "@debug removed by compiler"},
        {313, "Use @eosub in preference to !$$$$!"},
        {500, "ZEL: Fatal Internal Error : NOP called"},
        {521, "ZEL: Argument outside allowable range"},
        {523, "ZEL: Expected hex digits in parameter"},
        {600, "ZEL: File name empty"},
        {654, "ZEL: No match found"},
        {701, "ZEL: Session variable does not exist"},
        {756, "ZEL: @baud failure - is there an active serial connection?"},
        {802, "ZEL: Oracle maximum connections already established"},
        {900, "ZEL: Messaging not implemented"},
        {953, "KAI: Function requires an empty parameter set, i.e. '()'"},
    };
    for (const auto& [code, text] : samples) EXPECT_STREQ(host.GetMessageText(code).c_str(), text) << code;
}

// Every code of the built-in ranges has a text; every code between them has none.
TEST(ZELMessageTable, RangesAreCompleteAndGapsUnknown) {
    TestEngineHost host;
    const std::pair<int32_t, int32_t> ranges[] = {
        {0, 102},   {300, 313}, {500, 523}, {600, 603}, {650, 654}, {700, 701},
        {750, 756}, {800, 805}, {900, 902}, {950, 953},
    };
    int known = 0;
    // Starts below zero and runs past 1000, so negative codes and application codes that nobody
    // has added are checked along with the gaps.
    for (int32_t code = -5; code < 1100; ++code) {
        bool inRange = false;
        for (const auto& [first, last] : ranges) inRange = inRange || (code >= first && code <= last);
        EXPECT_EQ(!IsUnknown(host, code), inRange) << code;
        known += inRange;
    }
    // The range sizes add up as 103 + 14 + 24 + 4 + 5 + 2 + 7 + 6 + 3 + 4 = 172. The fixed total
    // catches a range edited in the list above to match a changed table.
    EXPECT_EQ(known, 172);
    EXPECT_STREQ(host.GetMessageText(103).c_str(), "ZEL: Unknown error (103?)");
    EXPECT_STREQ(host.GetMessageText(-1).c_str(), "ZEL: Unknown error (-1?)");
    EXPECT_STREQ(host.GetMessageText(INT32_MIN).c_str(), "ZEL: Unknown error (-2147483648?)");
}

TEST(ZELMessageTable, OnlyApplicationCodesCanBeAdded) {
    TestEngineHost host;
    EXPECT_TRUE(host.AddMessage(1000, "first"));
    EXPECT_STREQ(host.GetMessageText(1000).c_str(), "first");
    // Adding a code again replaces its text and still reports success.
    EXPECT_TRUE(host.AddMessage(1000, "second"));
    EXPECT_STREQ(host.GetMessageText(1000).c_str(), "second");

    EXPECT_FALSE(host.AddMessage(999, "text"));
    EXPECT_FALSE(host.AddMessage(500, "text"));
    EXPECT_FALSE(host.AddMessage(-1, "text"));
    // The code is allowed here, so the null text alone causes the refusal. Code 1001 must still
    // read as unknown afterwards.
    EXPECT_FALSE(host.AddMessage(1001, nullptr));
    EXPECT_TRUE(IsUnknown(host, 999));
    EXPECT_STREQ(host.GetMessageText(500).c_str(), "ZEL: Fatal Internal Error : NOP called");
    EXPECT_TRUE(IsUnknown(host, 1001));

    // A text longer than 255 characters is accepted and cut: of the 300 characters, the first 255
    // come back.
    const std::string longText(300, 'x');
    EXPECT_TRUE(host.AddMessage(1002, longText.c_str()));
    EXPECT_EQ(std::string(host.GetMessageText(1002).c_str()), longText.substr(0, 255));
    // An application code added with an empty text still reads as unknown.
    EXPECT_TRUE(host.AddMessage(1003, ""));
    EXPECT_TRUE(IsUnknown(host, 1003));
}

TEST(ZELMessageTable, EachHostHasItsOwnTable) {
    TestEngineHost first;
    TestEngineHost second;
    EXPECT_EQ(first.Messages, nullptr);  // built on first use only
    first.AddMessage(1000, "only here");
    EXPECT_NE(first.Messages, nullptr);
    EXPECT_TRUE(IsUnknown(second, 1000));
}

}  // namespace

namespace {

// The script thread reads texts while the GUI thread adds the application's
// own; the table must stay whole for both.
TEST(ZELMessageTable, TextsAddedWhileAnotherThreadReads) {
    TestEngineHost host;
    std::atomic<bool> adding{true};
    std::thread reader([&] {
        while (adding) {
            EXPECT_EQ(host.GetMessageText(654), ZELstring("ZEL: No match found"));
            // The result is dropped because both answers are right here: code 1500 reads as
            // unknown until the main thread has added it, and as the application's text
            // afterwards.
            host.GetMessageText(1500);
        }
    });
    for (int32_t code = 1000; code < 6000; ++code) host.AddMessage(code, "application text");
    // Must be cleared before the join, since the reader loops until it sees false and the join
    // would otherwise wait forever.
    adding = false;
    reader.join();
    EXPECT_EQ(host.GetMessageText(5999), ZELstring("application text"));
}

}  // namespace
