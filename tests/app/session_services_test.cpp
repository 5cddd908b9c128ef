/*
 * Checks two services for the moment something fails: error entries are appended to a file and
 * read back whole, and the memory reserve's new-handler is called by hand, without using up any
 * memory.
 */
#include "app/MemoryReserve.h"
#include "app/SessionErrorLog.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <new>
#include <regex>
#include <sstream>

namespace {

TEST(SessionErrorLog, EachErrorIsOneEntryTheNextDateFollowingTheText) {
    TempFolder folder;
    ASSERT_TRUE(AppendSessionError(folder.Path(), "first failure"));
    ASSERT_TRUE(AppendSessionError(folder.Path(), "second failure"));
    std::ifstream in(folder / "session.err");
    std::stringstream text;
    text << in.rdbuf();
    const std::string log = text.str();
    // regex_match must cover the whole log. The second date directly follows "first failure", as
    // an entry ends without a line break.
    const std::regex whole("(" + std::string(R"(\d{4}-\d{2}-\d{2} \(\d{2}:\d{2}:\d{2}\)\n(?:[A-Za-z]+:\t\d{11}\n){7}ERROR: )") +
                           "first failure)(" +
                           R"(\d{4}-\d{2}-\d{2} \(\d{2}:\d{2}:\d{2}\)\n(?:[A-Za-z]+:\t\d{11}\n){7}ERROR: )" +
                           "second failure)");
    EXPECT_TRUE(std::regex_match(log, whole)) << log;
    EXPECT_FALSE(AppendSessionError(folder / "missing", "lost"));
}

int lowNotices = 0;

// The first failure frees the reserve and tells once; the next one throws.
TEST(MemoryReserve, FreedOnceThenTheNextFailureThrows) {
    ASSERT_TRUE(memory_reserve::Allocate());
    // The new-handler belongs to the whole process and is null after the throw, so the earlier one
    // is put back for later tests.
    std::new_handler previous = std::get_new_handler();
    memory_reserve::InstallHandler([] { ++lowNotices; });
    std::new_handler handler = std::get_new_handler();
    ASSERT_NE(handler, nullptr);
    handler();  // as operator new calls it on a failure
    EXPECT_FALSE(memory_reserve::Held());
    EXPECT_EQ(lowNotices, 1);
    EXPECT_THROW(handler(), std::bad_alloc);
    EXPECT_EQ(lowNotices, 1);
    EXPECT_EQ(std::get_new_handler(), nullptr);
    std::set_new_handler(previous);
}

}  // namespace
