/*
 * Checks ZELarray as a view over bytes the caller owns: a 92-byte head with the shape, then
 * elements that are 4-byte integers or 260-byte strings of up to 255 characters. ArrayBytes
 * supplies storage of the exact size, and the helpers fill and read elements from raw bytes, so
 * results can be checked without the method under test. The text methods treat the string elements
 * along one dimension, from index 1, as a single text cut into pieces of 255. Shapes, damaged
 * heads and views come first, then the text operations, mostly as tables of edge cases.
 */
#include "Zelcomon_array.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

// An array laid out in a byte buffer of exactly its storage size, so that any
// read or write outside it shows under AddressSanitizer.
class ArrayBytes {
public:
    // Bounds are lower and upper pairs, so half their number is the dimension count. The shape
    // must be one that StorageSize accepts: its -1 for a refusal would become an enormous vector
    // size.
    ArrayBytes(int32_t elementSize, std::vector<int32_t> bounds)
        : bytes_(size_t(ZELarray::StorageSize(int32_t(bounds.size() / 2), elementSize, bounds))),
          array_(bytes_.data(), bytes_.size(), int32_t(bounds.size() / 2), elementSize, bounds) {}
    // A copy's array_ would still point into the bytes of the original.
    ArrayBytes(const ArrayBytes&) = delete;
    ArrayBytes& operator=(const ArrayBytes&) = delete;

    ZELarray& operator*() { return array_; }
    ZELarray* operator->() { return &array_; }
    std::vector<unsigned char>& Bytes() { return bytes_; }

private:
    // Must be declared before array_, which is constructed from this buffer's address and size.
    std::vector<unsigned char> bytes_;
    ZELarray array_;
};

// Returned without a copy or move, which the deleted copy constructor would not allow; the view's
// pointer therefore stays right.
ArrayBytes Strings(int32_t lower, int32_t upper) {
    return ArrayBytes(ZELarray::StringElementSize, {lower, upper});
}

int32_t Int32At(const unsigned char* p) {
    int32_t v;
    // Copied rather than cast, because an address inside a byte buffer need not be aligned for an
    // int32_t.
    std::memcpy(&v, p, 4);
    return v;
}

// The stored string at an element, read from its bytes.
std::string StringAt(const char* element) {
    // The length is used as found, so the element must hold a valid one.
    int32_t length;
    std::memcpy(&length, element, 4);
    return std::string(element + 4, size_t(length));
}

// Writes one element without going through SetText, so a test can leave an empty element between
// two filled ones.
void PutString(char* element, const std::string& text) {
    ZELstring value;
    value.SetBytes(text.data(), int32_t(text.size()));
    std::memcpy(element, &value, sizeof value);
}

// The buffer gets the full capacity along dimension d and is then cut to the count GetText
// returns. An array without text capacity gives an empty string.
std::string Text(const ZELarray& array, int32_t d = 0) {
    std::string text(size_t(array.TextCapacity(d)), '\0');
    text.resize(size_t(array.GetText(text.data(), int32_t(text.size()), d)));
    return text;
}

// For arrays of one dimension: ElementAt refuses a single index on any other, and StringAt needs a
// real element.
std::vector<int32_t> ElementLengths(const ZELarray& array) {
    std::vector<int32_t> lengths;
    for (int32_t i = array.LowerBound(0); i <= array.UpperBound(0); ++i) {
        lengths.push_back(int32_t(StringAt(array.ElementAt(std::array{i})).size()));
    }
    return lengths;
}

// The alphabet repeats every 26 letters and 255 is no multiple of 26, so the second element starts
// with 'v', not 'a'. A piece stored in the wrong element is noticed.
std::string Letters(size_t n) {
    std::string text;
    for (size_t i = 0; i < n; ++i) text += char('a' + i % 26);
    return text;
}

void SetText(ZELarray& array, const std::string& text) {
    array.SetText(text.data(), int32_t(text.size()));
}

}  // namespace

TEST(ZELarray, HeadIsStoredFieldByFieldAtItsOffsets) {
    // Filled with a value other than zero, so that head fields which Init failed to write would
    // show.
    std::vector<unsigned char> bytes(ZELarray::HeadSize + 24, 0xAA);
    const std::vector<int32_t> bounds{1, 3, 0, 1};
    ZELarray array(bytes.data(), bytes.size(), 2, ZELarray::IntegerElementSize, bounds);
    ASSERT_TRUE(array.IsValid());
    EXPECT_EQ(ZELarray::StorageSize(2, 4, bounds), 92 + 24);
    EXPECT_EQ(Int32At(&bytes[0]), 2);
    EXPECT_EQ(Int32At(&bytes[4]), 4);
    // Element bytes without the head: 3 * 2 elements of 4 bytes.
    EXPECT_EQ(Int32At(&bytes[8]), 24);
    EXPECT_EQ(Int32At(&bytes[12]), 1);
    EXPECT_EQ(Int32At(&bytes[16]), 3);
    EXPECT_EQ(Int32At(&bytes[20]), 0);
    EXPECT_EQ(Int32At(&bytes[24]), 1);
    // The head has room for ten pairs of bounds, 12 + 10 * 8 = 92 bytes. The eight unused pairs
    // start at 28 and must be zeroed.
    for (size_t at = 28; at < 92; at += 4) EXPECT_EQ(Int32At(&bytes[at]), 0) << "offset " << at;
    EXPECT_EQ(bytes[92], 0xAA) << "Init leaves the elements alone";
    EXPECT_EQ(array.DimSize(0), 3);
    EXPECT_EQ(array.DimSize(1), 2);
    // Dimensions count from 0, so 2 is one past the last and has size 0.
    EXPECT_EQ(array.DimSize(2), 0);

    // A second view reads the same head back.
    ZELarray again(bytes.data(), bytes.size());
    ASSERT_TRUE(again.IsValid());
    EXPECT_EQ(again.Dimensions(), 2);
    EXPECT_EQ(again.TotalSize(), 24);
    EXPECT_EQ(again.LowerBound(1), 0);
    EXPECT_EQ(again.UpperBound(0), 3);
}

TEST(ZELarray, ElementAtChecksEveryIndexAgainstItsBounds) {
    ArrayBytes array(ZELarray::IntegerElementSize, {1, 3, 0, 1});
    char* data = reinterpret_cast<char*>(array.Bytes().data()) + ZELarray::HeadSize;
    struct Case {
        std::array<int32_t, 2> indices;
        int32_t element;  // -1: none
    };
    // The first index runs fastest: {1, 1} is element (1 - 1) + 3 * (1 - 0) = 3. The extreme
    // values would overflow if a bound were subtracted before the range check.
    const Case cases[] = {
        {{1, 0}, 0}, {{3, 0}, 2}, {{1, 1}, 3}, {{3, 1}, 5},  {{0, 0}, -1},
        {{4, 0}, -1}, {{1, -1}, -1}, {{1, 2}, -1}, {{INT32_MIN, 0}, -1}, {{1, INT32_MAX}, -1},
    };
    for (const Case& c : cases) {
        char* element = array->ElementAt(c.indices);
        if (c.element < 0) {
            EXPECT_EQ(element, nullptr) << c.indices[0] << "," << c.indices[1];
        } else {
            EXPECT_EQ(element, data + 4 * c.element) << c.indices[0] << "," << c.indices[1];
        }
    }
    EXPECT_EQ(array->ElementAt(std::array{1}), nullptr) << "too few indices";
    EXPECT_EQ(array->ElementAt(std::array{1, 0, 0}), nullptr) << "too many indices";
}

TEST(ZELarray, TenDimensionsEachBoundedOnBothSides) {
    std::vector<int32_t> bounds;
    for (int32_t k = 0; k < 10; ++k) {
        bounds.push_back(-1);
        bounds.push_back(k % 2);  // extents 2 and 3 alternate
    }
    ArrayBytes array(ZELarray::IntegerElementSize, bounds);
    ASSERT_TRUE(array->IsValid());
    // Five extents of 2 and five of 3 give 7776 elements, 31104 bytes.
    EXPECT_EQ(array->TotalSize(), 4 * 2 * 3 * 2 * 3 * 2 * 3 * 2 * 3 * 2 * 3);

    std::array<int32_t, 10> last;
    // The upper bound in every dimension must address the last four bytes of the storage.
    for (int32_t k = 0; k < 10; ++k) last[size_t(k)] = bounds[size_t(2 * k + 1)];
    EXPECT_EQ(array->ElementAt(last),
              reinterpret_cast<char*>(array.Bytes().data()) + array.Bytes().size() - 4);

    for (int32_t k = 0; k < 10; ++k) {
        // Index 0 lies within all these bounds, so dimension k alone is out of range and its own
        // check must refuse it.
        std::array<int32_t, 10> indices{};
        indices[size_t(k)] = bounds[size_t(2 * k)] - 1;
        EXPECT_EQ(array->ElementAt(indices), nullptr) << "below dimension " << k;
        indices[size_t(k)] = bounds[size_t(2 * k + 1)] + 1;
        EXPECT_EQ(array->ElementAt(indices), nullptr) << "above dimension " << k;
    }
}

TEST(ZELarray, ShapesThatCannotBeStoredAreRefused) {
    struct Case {
        const char* what;
        int32_t dimensions;
        int32_t elementSize;
        std::vector<int32_t> bounds;
    };
    // The size cases overflow at different places: 100000 * 100000 elements, an extent of 2^32,
    // and 260 * 10000000 bytes. In the last case the elements alone still fit 32 bits, and adding
    // the 92-byte head goes over.
    const Case cases[] = {
        {"no dimension", 0, 4, {}},
        {"eleven dimensions", 11, 4, std::vector<int32_t>(22, 1)},
        {"unknown element size", 1, 8, {1, 2}},
        {"upper below lower", 1, 4, {2, 1}},
        {"bounds missing", 2, 4, {1, 2}},
        {"total beyond 32 bits", 2, 4, {1, 100000, 1, 100000}},
        {"extent of the whole integer range", 1, 4, {INT32_MIN, INT32_MAX}},
        {"string elements beyond 32 bits", 1, 260, {1, 10000000}},
        {"head and elements beyond 32 bits", 1, 4, {1, (INT32_MAX - 92) / 4 + 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZELarray::StorageSize(c.dimensions, c.elementSize, c.bounds), -1) << c.what;
        // The pattern shows whether a refused shape wrote any part of its head.
        std::vector<unsigned char> bytes(200, 0x5A);
        ZELarray array(bytes.data(), bytes.size(), c.dimensions, c.elementSize, c.bounds);
        EXPECT_FALSE(array.IsValid()) << c.what;
        EXPECT_EQ(bytes, std::vector<unsigned char>(200, 0x5A)) << c.what << ": nothing written";
    }
    // The largest integer array that fits: 536870888 elements take 2147483552 bytes, 2147483644
    // with the head. One more element is refused above.
    EXPECT_EQ(ZELarray::StorageSize(1, 4, std::vector<int32_t>{1, (INT32_MAX - 92) / 4}),
              92 + (INT32_MAX - 92) / 4 * 4);
}

TEST(ZELarray, InitRefusesAnArrayLargerThanItsBytesAndKeepsTheOldShape) {
    // Room for the head and exactly three integers.
    std::vector<unsigned char> bytes(ZELarray::HeadSize + 12);
    ZELarray array(bytes.data(), bytes.size(), 1, 4, std::vector<int32_t>{1, 3});
    ASSERT_TRUE(array.IsValid());
    const std::vector<unsigned char> before = bytes;
    // Four integers need 108 bytes and there are 104. Init must find this out before it writes, or
    // the old shape would be lost.
    EXPECT_FALSE(array.Init(1, 4, std::vector<int32_t>{1, 4}));
    EXPECT_EQ(bytes, before);
    EXPECT_EQ(array.UpperBound(0), 3);
    // One byte short of a head is refused, however small the shape.
    EXPECT_FALSE(ZELarray(bytes.data(), ZELarray::HeadSize - 1, 1, 4, std::vector<int32_t>{1, 1}).IsValid());
}

TEST(ZELarray, DamagedHeadsGiveAnInvalidViewWithoutElementsOrText) {
    struct Case {
        const char* what;
        size_t offset;
        int32_t value;
    };
    // Offsets 0, 4 and 8 are the dimension count, element size and total; 16 is the first upper
    // bound. Each case changes one field of a good {1, 2} string array, whose total is 520, so the
    // field must contradict the rest of the head.
    const Case cases[] = {
        {"dimension count 0", 0, 0},     {"dimension count 11", 0, 11},
        {"element size 5", 4, 5},        {"total too large", 8, 2 * 260 + 260},
        {"total too small", 8, 260},     {"negative total", 8, -1},
        {"upper below lower", 16, -5},   {"upper bound huge", 16, INT32_MAX},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so damage does not add up.
        ArrayBytes good(ZELarray::StringElementSize, {1, 2});
        std::memcpy(good.Bytes().data() + c.offset, &c.value, 4);
        ZELarray damaged(good.Bytes().data(), good.Bytes().size());
        EXPECT_FALSE(damaged.IsValid()) << c.what;
        EXPECT_EQ(damaged.ElementAt(std::array{1}), nullptr) << c.what;
        EXPECT_EQ(damaged.TextLength(), 0) << c.what;
        // Starts at -1 to show that SetText reports 0 elements even when it refuses.
        int32_t count = -1;
        damaged.SetText("abc", 3, &count);
        EXPECT_EQ(count, 0) << c.what;
        // No result to compare: on an invalid view these calls must simply touch no memory.
        damaged.Clear();
        damaged.Truncate(0);
    }
    ArrayBytes good(ZELarray::IntegerElementSize, {1, 2});
    // The head is intact, but the total it states reaches one byte past the size given.
    EXPECT_FALSE(ZELarray(good.Bytes().data(), good.Bytes().size() - 1).IsValid()) << "elements cut off";
    EXPECT_FALSE(ZELarray(nullptr, 1000).IsValid());
}

TEST(ZELarray, ViewKeepsTheHeadItCheckedWhenTheBytesChangeLater) {
    ArrayBytes array(ZELarray::IntegerElementSize, {1, 2});
    const int32_t huge = 1000000;
    // Overwrites the stored upper bound after the view was made. The view must go on using the
    // bounds it checked: index 1000000 stays refused, though the bytes now allow it, and index 2
    // stays valid.
    std::memcpy(array.Bytes().data() + 16, &huge, 4);
    EXPECT_EQ(array->ElementAt(std::array{huge}), nullptr);
    EXPECT_NE(array->ElementAt(std::array{2}), nullptr);
}

TEST(ZELarray, ClearZeroesEveryElement) {
    ArrayBytes array(ZELarray::StringElementSize, {1, 2, 0, 1});
    // Fills whole elements, including bytes that no string length covers, so clearing the lengths
    // alone would not pass.
    std::fill(array.Bytes().begin() + ZELarray::HeadSize, array.Bytes().end(), 0x33);
    array->Clear();
    for (size_t i = ZELarray::HeadSize; i < array.Bytes().size(); ++i) ASSERT_EQ(array.Bytes()[i], 0);
    EXPECT_EQ(Int32At(array.Bytes().data()), 2) << "the head stays";
}

TEST(ZELarray, SetTextFillsElementsOf255AndDropsWhatDoesNotFit) {
    struct Case {
        int32_t upper;
        int32_t elements;
        int32_t last;
        std::vector<int32_t> lengths;
    };
    // 600 letters fill two elements and put 90 in a third; the rest become empty. With two
    // elements the capacity is 510 and the last 90 letters are dropped.
    const Case cases[] = {
        {5, 3, 90, {255, 255, 90, 0, 0}},
        {2, 2, 255, {255, 255}},
    };
    const std::string text = Letters(600);
    for (const Case& c : cases) {
        ArrayBytes array = Strings(1, c.upper);
        int32_t elements = -1;
        int32_t last = -1;
        array->SetText(text.data(), int32_t(text.size()), &elements, &last);
        EXPECT_EQ(elements, c.elements) << c.upper;
        EXPECT_EQ(last, c.last) << c.upper;
        EXPECT_EQ(ElementLengths(*array), c.lengths) << c.upper;
        // The reported counts must describe the stored text: (3 - 1) * 255 + 90 = 600.
        EXPECT_EQ(Text(*array), text.substr(0, size_t(c.elements - 1) * 255 + size_t(c.last)));
    }

    ArrayBytes array = Strings(1, 3);
    SetText(*array, "old text");
    int32_t elements = -1;
    // An arbitrary value that shows whether the call wrote to it.
    int32_t last = 77;
    // Setting an empty text still erases the old one.
    array->SetText("", 0, &elements, &last);
    EXPECT_EQ(elements, 0);
    EXPECT_EQ(last, 77) << "no element written, last length untouched";
    EXPECT_EQ(array->TextLength(), 0);
}

TEST(ZELarray, TextLengthCountsBehindAnEmptyElementGetTextStopsThere) {
    ArrayBytes array = Strings(1, 3);
    // Element 2 stays empty between two filled ones. TextLength adds up all elements, 3 + 2 = 5,
    // while GetText ends at the gap and returns 3.
    PutString(array->ElementAt(std::array{1}), "abc");
    PutString(array->ElementAt(std::array{3}), "xy");
    EXPECT_EQ(array->TextLength(), 5);
    char buffer[8] = {};
    EXPECT_EQ(array->GetText(buffer, 8), 3);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    EXPECT_EQ(array->GetText(buffer, 2), 2) << "max bytes";
    EXPECT_EQ(array->GetText(buffer, 0), 0);
}

TEST(ZELarray, DamagedStringLengthIsReadWithinItsElement) {
    ArrayBytes array = Strings(1, 2);
    // A length above 255 is read as 255 and a negative one as 0, so the two elements together
    // count 255.
    const int32_t lengths[] = {100000, -7};
    std::memcpy(array->ElementAt(std::array{1}), &lengths[0], 4);
    std::memcpy(array->ElementAt(std::array{2}), &lengths[1], 4);
    EXPECT_EQ(array->TextLength(), 255);
    EXPECT_EQ(Text(*array).size(), 255u);
}

TEST(ZELarray, AppendArrayFillsTheFirstElementThatIsNotFull) {
    ArrayBytes target = Strings(1, 5);
    ArrayBytes source = Strings(1, 2);
    const std::string head = Letters(100);
    const std::string tail = std::string(300, 'Z');
    SetText(*target, head);
    SetText(*source, tail);
    target->AppendArray(&*source);
    // The first element holds 100 letters and takes 155 more from the source; the remaining 145 go
    // into the second.
    EXPECT_EQ(ElementLengths(*target), (std::vector<int32_t>{255, 145, 0, 0, 0}));
    EXPECT_EQ(Text(*target), head + tail);
    EXPECT_EQ(Text(*source), tail) << "the source keeps its text";

    *target += *target;
    // The source changes while it is read when both are the same array, yet the text must double
    // exactly once, from 400 to 800.
    EXPECT_EQ(Text(*target), head + tail + head + tail) << "appended to itself";
    *target += *target;
    // Doubling again would need 1600 characters and five elements hold 1275, so the end of the
    // second copy is lost.
    const std::string twice = head + tail + head + tail;
    EXPECT_EQ(target->TextLength(), 5 * 255) << "what does not fit is dropped";
    EXPECT_EQ(Text(*target), (twice + twice).substr(0, 5 * 255));

    // A null source leaves the text as it is.
    target->AppendArray(nullptr);
    EXPECT_EQ(target->TextLength(), 5 * 255);
}

TEST(ZELarray, AppendTextExtendsTheText) {
    ArrayBytes array = Strings(1, 3);
    SetText(*array, Letters(250));
    const std::string more(600, 'Q');
    int32_t elements = 0;
    int32_t last = 0;
    array->AppendText(more.data(), int32_t(more.size()), &elements, &last);
    // The counts describe the whole text, not the appended piece. Five characters top up the first
    // element, the other two fill, and 85 of the 850 are dropped.
    EXPECT_EQ(elements, 3);
    EXPECT_EQ(last, 255);
    EXPECT_EQ(Text(*array), (Letters(250) + more).substr(0, 765));
}

TEST(ZELarray, MoveTextHandsTheStartOfTheTextOver) {
    struct Case {
        std::string text;
        int32_t n;
        int32_t moved;
        std::string destination;
        std::string kept;
    };
    // A successful move replaces the destination's text and removes the moved part from the
    // source. A count above the length moves all there is; zero or a negative count leaves both
    // sides alone, so "old" remains.
    const Case cases[] = {
        {"abcd", 10, 4, "abcd", ""},
        {"abcdef", 3, 3, "abc", "def"},
        {"abcdef", 6, 6, "abcdef", ""},
        {"abcdef", 0, 0, "old", "abcdef"},
        {"abcdef", -1, 0, "old", "abcdef"},
    };
    for (const Case& c : cases) {
        ArrayBytes source = Strings(1, 2);
        ArrayBytes destination = Strings(1, 2);
        SetText(*source, c.text);
        SetText(*destination, "old");
        EXPECT_EQ(source->MoveText(&*destination, c.n), c.moved) << c.text << " " << c.n;
        EXPECT_EQ(Text(*destination), c.destination) << c.text << " " << c.n;
        EXPECT_EQ(Text(*source), c.kept) << c.text << " " << c.n;
    }

    ArrayBytes source = Strings(1, 3);
    SetText(*source, Letters(600));
    ArrayBytes small = Strings(1, 1);
    // The result counts what left the source, not what arrived: 300 are taken, 255 stored and 45
    // lost.
    EXPECT_EQ(source->MoveText(&*small, 300), 300);
    EXPECT_EQ(Text(*small), Letters(255)) << "what the destination cannot hold is dropped";
    EXPECT_EQ(Text(*source), Letters(600).substr(300));

    ArrayBytes integers(ZELarray::IntegerElementSize, {1, 2});
    // A destination that cannot hold text is refused before anything is taken, so the source keeps
    // its 300 characters.
    EXPECT_EQ(source->MoveText(&*integers, 10), 0) << "no text buffer to move into";
    EXPECT_EQ(source->TextLength(), 300);
}

TEST(ZELarray, SubTextCopiesAPieceOrRefuses) {
    struct Case {
        int32_t start;
        int32_t count;
        int32_t result;
        std::string destination;
    };
    // Start counts from 1, so 6 is the last letter of "abcdef". A count of 0 is a valid empty copy
    // that clears the destination; a refusal also returns 0 but leaves "old". With INT32_MAX as
    // count, start + count would overflow, so the count has to be limited by what remains.
    const Case cases[] = {
        {1, 3, 3, "abc"},  {6, 10, 1, "f"},  {2, INT32_MAX, 5, "bcdef"}, {3, 0, 0, ""},
        {0, 3, 0, "old"},  {7, 1, 0, "old"}, {1, -1, 0, "old"},          {INT32_MIN, 1, 0, "old"},
    };
    ArrayBytes source = Strings(1, 2);
    SetText(*source, "abcdef");
    for (const Case& c : cases) {
        ArrayBytes destination = Strings(1, 2);
        SetText(*destination, "old");
        EXPECT_EQ(source->SubText(&*destination, c.start, c.count), c.result) << c.start << "," << c.count;
        EXPECT_EQ(Text(*destination), c.destination) << c.start << "," << c.count;
    }
    EXPECT_EQ(source->SubText(nullptr, 1, 1), 0);
    // A negative dimension is refused like a null destination, and the source text survives for
    // the next check.
    EXPECT_EQ(source->SubText(&*source, 1, 1, -1), 0);
    // The piece has to be read before the array is overwritten with it.
    EXPECT_EQ(source->SubText(&*source, 3, 2), 2) << "into itself";
    EXPECT_EQ(Text(*source), "cd");
}

TEST(ZELarray, TrimRemovesSetMembersFromTheEnds) {
    struct Case {
        // A member pointer lets one table drive all three trims.
        void (ZELarray::*trim)(const char*);
        std::string text;
        const char* set;
        std::string result;
    };
    // The set is a list of single characters in any order, not a string to match. The last case
    // shows that zero bytes at the ends go even when the set does not name them.
    const Case cases[] = {
        {&ZELarray::Trim, "  ab  ", " ", "ab"},
        {&ZELarray::Trim, "    ", " ", ""},
        {&ZELarray::TrimLeft, "  ab  ", " ", "ab  "},
        {&ZELarray::TrimRight, "  ab  ", " ", "  ab"},
        {&ZELarray::Trim, "-=ab=-", "=-", "ab"},
        {&ZELarray::Trim, "ab", "x", "ab"},
        {&ZELarray::Trim, std::string("\0ab\0", 4), "x", "ab"},
    };
    for (const Case& c : cases) {
        ArrayBytes array = Strings(1, 3);
        SetText(*array, c.text);
        ((*array).*c.trim)(c.set);
        EXPECT_EQ(Text(*array), c.result) << '"' << c.text << "\" set \"" << c.set << '"';
    }

    ArrayBytes padded = Strings(1, 3);
    // The 501 characters span two elements and the one that stays lies in the second, so it has to
    // move to the front and the second must be emptied.
    SetText(*padded, std::string(300, ' ') + "x" + std::string(200, ' '));
    padded->Trim(" ");
    EXPECT_EQ(Text(*padded), "x");
    EXPECT_EQ(ElementLengths(*padded), (std::vector<int32_t>{1, 0, 0}));

    ArrayBytes untouched = Strings(1, 3);
    // With element 2 empty the text ends after "ab". Storing "ab" again would clear element 3, so
    // its survival proves that a trim with nothing to remove writes nothing.
    PutString(untouched->ElementAt(std::array{1}), "ab");
    PutString(untouched->ElementAt(std::array{3}), "behind a gap");
    untouched->Trim(" ");
    untouched->Trim(nullptr);
    EXPECT_EQ(StringAt(untouched->ElementAt(std::array{3})), "behind a gap")
        << "nothing trimmed, nothing stored again";
}

TEST(ZELarray, TruncateKeepsTheStartOfTheText) {
    struct Case {
        int32_t n;
        std::string result;
    };
    const std::string text = Letters(600);
    // A negative length acts as 0 and one beyond the text changes nothing. 300 cuts inside the
    // second element, after 45 of its characters.
    const Case cases[] = {{0, ""}, {-5, ""}, {300, text.substr(0, 300)}, {600, text}, {1000, text}};
    for (const Case& c : cases) {
        ArrayBytes array = Strings(1, 3);
        SetText(*array, text);
        array->Truncate(c.n);
        EXPECT_EQ(Text(*array), c.result) << c.n;
    }
}

TEST(ZELarray, TextBufferStaysInsideArraysWithOtherBounds) {
    struct Case {
        const char* what;
        std::vector<int32_t> bounds;
        int32_t capacity;
        std::vector<std::vector<int32_t>> elements;  // indices of the buffer's elements in order
    };
    // Only indices from 1 up carry text, so lower ones add no capacity and a dimension that starts
    // above 1 or ends below it has none. The other dimension is held at 0 where its bounds allow,
    // otherwise at its lower bound.
    const Case cases[] = {
        {"1..3", {1, 3}, 3 * 255, {{1}, {2}, {3}}},
        {"0..3 skips index 0", {0, 3}, 3 * 255, {{1}, {2}, {3}}},
        {"-2..2 uses 1 and 2", {-2, 2}, 2 * 255, {{1}, {2}}},
        {"2..5 has no index 1", {2, 5}, 0, {}},
        {"-3..-1 has no index 1", {-3, -1}, 0, {}},
        {"second dimension with 0", {1, 2, 0, 1}, 2 * 255, {{1, 0}, {2, 0}}},
        {"second dimension without 0", {1, 2, 1, 3}, 2 * 255, {{1, 1}, {2, 1}}},
        {"second dimension below 0", {1, 2, -4, -2}, 2 * 255, {{1, -4}, {2, -4}}},
    };
    for (const Case& c : cases) {
        ArrayBytes array(ZELarray::StringElementSize, c.bounds);
        EXPECT_EQ(array->TextCapacity(), c.capacity) << c.what;
        // More than the largest capacity here, 765, so the arrays are filled to their end and any
        // further write would leave the buffer's elements.
        const std::string text = Letters(1000);
        int32_t elements = -1;
        array->SetText(text.data(), int32_t(text.size()), &elements);
        EXPECT_EQ(elements, int32_t(c.elements.size())) << c.what;
        EXPECT_EQ(Text(*array), text.substr(0, size_t(c.capacity))) << c.what;
        for (size_t k = 0; k < c.elements.size(); ++k) {
            // Piece k starts at k * 255, which ties the order of the elements to the order of the
            // text.
            EXPECT_EQ(StringAt(array->ElementAt(c.elements[k])), text.substr(k * 255, 255)) << c.what;
        }
    }

    ArrayBytes columns(ZELarray::StringElementSize, {0, 1, 1, 3});
    // Along the first dimension only index 1 carries text, so 255 letters land in {1, 1} and the
    // elements with first index 0 stay empty.
    SetText(*columns, Letters(600));
    EXPECT_EQ(columns->TextLength(1), 0) << "second dimension has 1..3 but the first lacks 0";
    // The last argument chooses the second dimension, so the text runs along {0, 1}, {0, 2} and
    // {0, 3}.
    columns->SetText("abc", 3, nullptr, nullptr, 1);
    EXPECT_EQ(StringAt(columns->ElementAt(std::array{0, 1})), "abc") << "first dimension held at 0";
    EXPECT_EQ(columns->TextLength(5), 0) << "no such dimension";

    ArrayBytes integers(ZELarray::IntegerElementSize, {1, 3});
    // Must neither write nor fail on integer elements; the first one is still 0 afterwards.
    integers->SetText("abc", 3);
    EXPECT_EQ(integers->TextCapacity(), 0);
    EXPECT_EQ(Int32At(integers.Bytes().data() + ZELarray::HeadSize), 0) << "an integer array holds no text";
}
