/*
 * Turns a variable-table row into a heap object that reads and writes one value in an image's live
 * data as text. Create checks the row's offset and kind and builds a scalar or an array watch;
 * array watches hand out scalar watches for their elements. A scalar's text passes from GetValue
 * or SetValue through ReadText or WriteText to the function pair in its kind's row. Watches enter
 * the shared registry on construction and leave it on destruction; invalidation clears their data
 * pointer, so it is tested under the registry's lock before use.
 */
#include "Zelwatch.h"
#include "Zelcomon_truth.h"

#include "LittleEndian.h"
#include "Zelcomon_array.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int32_t WordSize = 4;
using zeltruth::True;
using zeltruth::False;

// The leading decimal number of a text (optional sign, digits), wrapping as
// script integers do; 0 when the text does not start with one.
int32_t LeadingInteger(const ZELstring& text) {
    int32_t i = 0;
    bool negative = false;
    if (text.CharAt(0) == '-' || text.CharAt(0) == '+') {
        negative = text.CharAt(0) == '-';
        i = 1;
    }
    // Unsigned, because signed overflow would be undefined: "4294967297" wraps to 1, and "-12abc"
    // gathers 12, stops at the letter and gives 0 - 12, which converts to -12.
    uint32_t value = 0;
    for (; i < text.Length() && text.CharAt(i) >= '0' && text.CharAt(i) <= '9'; ++i)
        value = value * 10u + uint32_t(text.CharAt(i) - '0');
    return int32_t(negative ? 0u - value : value);
}

}  // namespace

// ---------------------------------------------------------------- registry

void ZELwatchregistry::Invalidate(const memblock* image) {
    // Cleared watches stay in the list until their owners delete them. The image pointer is just
    // compared here, never followed.
    std::lock_guard guard(lock_);
    for (ZELvariable* watch : watches_)
        if (watch->image_ == image) watch->data_ = nullptr;
}

void ZELwatchregistry::InvalidateAll() {
    std::lock_guard guard(lock_);
    for (ZELvariable* watch : watches_) watch->data_ = nullptr;
}

// ---------------------------------------------------------------- base

ZELvariable::ZELvariable(const std::shared_ptr<ZELwatchregistry>& registry, const memblock* image,
                         unsigned char* data, int32_t extent)
    : data_(data), extent_(extent), image_(image), registry_(registry) {
    // The derived part is not built yet when the watch becomes visible to other threads; that is
    // enough for the registry, which touches just data_ and image_, both already set.
    std::lock_guard guard(registry_->lock_);
    registry_->watches_.push_back(this);
}

ZELvariable::~ZELvariable() {
    // The guard unlocks at the end of this body, before the member registry_ is released, so the
    // mutex outlives the unlock even when this watch holds the last reference.
    std::lock_guard guard(registry_->lock_);
    auto& watches = registry_->watches_;
    watches.erase(std::remove(watches.begin(), watches.end(), this), watches.end());
}

bool ZELvariable::IsValid() {
    // The answer can be out of date as soon as the lock is released; GetValue and SetValue
    // therefore test the pointer again themselves.
    std::lock_guard guard(registry_->lock_);
    return data_ != nullptr;
}

bool ZELvariable::GetValue(ZELstring& out) {
    std::lock_guard guard(registry_->lock_);
    return data_ != nullptr && ReadText(out);
}

bool ZELvariable::SetValue(const ZELstring& text) {
    std::lock_guard guard(registry_->lock_);
    return data_ != nullptr && WriteText(text);
}

ZELvariable* ZELvariable::GetElement(const int32_t[]) { return nullptr; }

int32_t ZELvariable::GetBounds(int32_t[], int32_t[]) { return dimensions; }

// ---------------------------------------------------------------- scalars

namespace {

bool ReadInteger(const unsigned char* data, int32_t, ZELstring& out) {
    out.SetInteger(platform::ReadInt32LE(data));
    return true;
}

bool WriteInteger(unsigned char* data, int32_t, const ZELstring& text) {
    // Text without a leading number stores 0 and still succeeds, unlike WriteBoolean, which
    // refuses words it does not know and leaves the data as it was.
    platform::WriteInt32LE(data, LeadingInteger(text));
    return true;
}

bool ReadBoolean(const unsigned char* data, int32_t, ZELstring& out) {
    out = platform::ReadInt32LE(data) != 0 ? "TRUE" : "FALSE";
    return true;
}

bool WriteBoolean(unsigned char* data, int32_t, const ZELstring& text) {
    const ZELstring word = text.Upper();
    int32_t value;
    if (word.Equals("TRUE") || word.Equals("OK") || word.Equals("ON"))
        value = True;
    else if (word.Equals("FALSE") || word.Equals("FAIL") || word.Equals("OFF"))
        value = False;
    else
        return false;
    platform::WriteInt32LE(data, value);
    return true;
}

// The stored length is outside input: a length the bytes cannot hold shows
// as far as they reach.
bool ReadString(const unsigned char* data, int32_t extent, ZELstring& out) {
    // The length word and the closing NUL are taken off the extent. With 20 bytes at most 15
    // characters show: a stored length of 400 reads as 15, and -3 as 0.
    const int32_t room = std::max<int32_t>(0, std::min<int32_t>(ZELstring::MaxLength, extent - WordSize - 1));
    const int32_t length = std::clamp<int32_t>(platform::ReadInt32LE(data), 0, room);
    out.SetBytes(data + WordSize, length);
    return true;
}

bool WriteString(unsigned char* data, int32_t extent, const ZELstring& text) {
    // A text that does not fit is refused whole, not cut: "abc" needs 4 + 3 + 1 = 8 bytes. The
    // test comes before the first write, so a refusal changes nothing.
    if (WordSize + text.Length() + 1 > extent) return false;
    platform::WriteInt32LE(data, text.Length());
    std::memcpy(data + WordSize, text.Data(), size_t(text.Length()));
    data[WordSize + text.Length()] = '\0';
    return true;
}

}  // namespace

// One row per scalar kind: its letter in the variable table, its type names,
// the bytes it needs at least and at most, and how its text is read and
// written. An array kind is its element kind's letter in upper case.
struct ZELscalarvariable::Kind {
    char letter;
    const char* typeName;
    const char* arrayTypeName;
    // For a string the least is the length word and a NUL, an empty text. The readers and writers
    // of the other kinds ignore their extent and rely on this minimum having been checked.
    int32_t leastExtent;
    int32_t mostExtent;
    bool (*read)(const unsigned char* data, int32_t extent, ZELstring& out);
    bool (*write)(unsigned char* data, int32_t extent, const ZELstring& text);
};

namespace {

// Watches keep a reference to their row, so the table must last as long as any watch; at namespace
// scope it does.
const ZELscalarvariable::Kind kScalarKinds[] = {
    {'i', "INTEGER", "ARRAY OF INTEGER", WordSize, WordSize, ReadInteger, WriteInteger},
    {'b', "BOOLEAN", "ARRAY OF BOOLEAN", WordSize, WordSize, ReadBoolean, WriteBoolean},
    {'s', "STRING", "ARRAY OF STRING", WordSize + 1, int32_t(sizeof(ZELstring)), ReadString, WriteString},
};

const ZELscalarvariable::Kind* ScalarKind(char letter) {
    for (const auto& kind : kScalarKinds)
        if (kind.letter == letter) return &kind;
    return nullptr;
}

// A watch of the scalar at `data` with `room` bytes up to the end of the
// data; null when they cannot hold it.
ZELvariable* NewScalarWatch(const std::shared_ptr<ZELwatchregistry>& registry, const memblock* image,
                            const ZELscalarvariable::Kind& kind, unsigned char* data, int32_t room) {
    if (room < kind.leastExtent) return nullptr;
    // The room runs to the end of the data, past this value, so it is capped: an integer with 100
    // bytes left gets an extent of 4.
    auto* watch = new ZELscalarvariable(registry, image, data, std::min(room, kind.mostExtent), kind);
    watch->typeName = kind.typeName;
    return watch;
}

}  // namespace

ZELscalarvariable::ZELscalarvariable(const std::shared_ptr<ZELwatchregistry>& registry, const memblock* image,
                                     unsigned char* data, int32_t extent, const Kind& kind)
    : ZELvariable(registry, image, data, extent), kind_(kind) {}

// GetValue already holds the lock and has tested data_; the same goes for WriteText under
// SetValue.
bool ZELscalarvariable::ReadText(ZELstring& out) { return kind_.read(data_, extent_, out); }

bool ZELscalarvariable::WriteText(const ZELstring& text) { return kind_.write(data_, extent_, text); }

ZELvariable* ZELvariable::Create(const std::shared_ptr<ZELwatchregistry>& registry,
                                 const memblock* image, const ZELnamerecord& row,
                                 unsigned char* dataBase, int32_t dataSize) {
    // Checked before the pointer is formed; an offset equal to dataSize is refused too, so room
    // below is at least 1.
    if (row.offset < 0 || row.offset >= dataSize) return nullptr;
    unsigned char* data = dataBase + row.offset;
    const int32_t room = dataSize - row.offset;
    const bool isArray = row.kind >= 'A' && row.kind <= 'Z';
    // Upper case is folded to find the element's row: 'S' becomes 's'. A letter without a row ends
    // in null.
    const ZELscalarvariable::Kind* kind = ScalarKind(isArray ? char(row.kind - 'A' + 'a') : row.kind);
    if (kind == nullptr) return nullptr;
    ZELvariable* watch = nullptr;
    if (!isArray) {
        watch = NewScalarWatch(registry, image, *kind, data, room);
        if (watch == nullptr) return nullptr;
    } else {
        const ZELarray array(data, size_t(room));
        if (!array.IsValid()) return nullptr;
        watch = new ZELarrayvariable(registry, image, data, room, kind->letter);
        watch->typeName = kind->arrayTypeName;
        // Kept in the watch so that GetBounds can still give the count after the image is gone.
        watch->dimensions = array.Dimensions();
    }
    watch->name = row.Name();
    // GetElement cuts exactly these two characters off again, so both places must change together.
    if (isArray) watch->name.Append("[]");
    watch->file = row.fileId;
    watch->line = row.scopeOrLine;
    return watch;
}

// ---------------------------------------------------------------- arrays

ZELarrayvariable::ZELarrayvariable(const std::shared_ptr<ZELwatchregistry>& registry,
                                   const memblock* image, unsigned char* data, int32_t extent,
                                   char elementKind)
    : ZELvariable(registry, image, data, extent), elementKind_(elementKind) {}

int32_t ZELarrayvariable::GetBounds(int32_t lower[], int32_t upper[]) {
    std::lock_guard guard(registry_->lock_);
    // Once invalidated, the count still comes back but lower and upper stay unfilled.
    if (data_ == nullptr) return dimensions;
    const ZELarray array(data_, size_t(extent_));
    if (lower != nullptr && upper != nullptr) {
        for (int32_t d = 0; d < array.Dimensions(); ++d) {
            lower[d] = array.LowerBound(d);
            upper[d] = array.UpperBound(d);
        }
    }
    return array.Dimensions();
}

ZELvariable* ZELarrayvariable::GetElement(const int32_t indices[]) {
    std::lock_guard guard(registry_->lock_);
    if (data_ == nullptr || indices == nullptr) return nullptr;
    const ZELarray array(data_, size_t(extent_));
    const int32_t count = array.Dimensions();
    // The count comes from the array's head in the live data, so the caller must supply at least
    // that many indices.
    char* element = array.ElementAt(std::span<const int32_t>(indices, size_t(count)));
    if (element == nullptr) return nullptr;

    unsigned char* at = reinterpret_cast<unsigned char*>(element);
    const int32_t room = int32_t(data_ + extent_ - at);
    // Constructing the element's watch locks the registry again on this thread, which is why the
    // mutex is recursive. ScalarKind cannot give null here, since Create passed on a letter taken
    // from the table.
    ZELvariable* watch = NewScalarWatch(registry_, image_, *ScalarKind(elementKind_), at, room);
    if (watch == nullptr) return nullptr;
    ZELstring elementName = name;
    // "a[]" with indices 2 and 3 becomes "a[2,3]".
    elementName.Truncate(name.Length() - 2);
    elementName.Append("[");
    for (int32_t k = 0; k < count; ++k) {
        ZELstring index;
        index.SetInteger(indices[k]);
        if (k > 0) elementName.Append(",");
        elementName.Append(index);
    }
    elementName.Append("]");
    watch->name = elementName;
    watch->file = file;
    watch->line = line;
    watch->dimensions = 0;
    return watch;
}
