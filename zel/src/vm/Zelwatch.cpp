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
    uint32_t value = 0;
    for (; i < text.Length() && text.CharAt(i) >= '0' && text.CharAt(i) <= '9'; ++i)
        value = value * 10u + uint32_t(text.CharAt(i) - '0');
    return int32_t(negative ? 0u - value : value);
}

}  // namespace

// ---------------------------------------------------------------- registry

void ZELwatchregistry::Invalidate(const memblock* image) {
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
    std::lock_guard guard(registry_->lock_);
    registry_->watches_.push_back(this);
}

ZELvariable::~ZELvariable() {
    std::lock_guard guard(registry_->lock_);
    auto& watches = registry_->watches_;
    watches.erase(std::remove(watches.begin(), watches.end(), this), watches.end());
}

bool ZELvariable::IsValid() {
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

ZELvariable* ZELvariable::Create(const std::shared_ptr<ZELwatchregistry>& registry,
                                 const memblock* image, const ZELnamerecord& row,
                                 unsigned char* dataBase, int32_t dataSize) {
    if (row.offset < 0 || row.offset >= dataSize) return nullptr;
    unsigned char* data = dataBase + row.offset;
    const int32_t room = dataSize - row.offset;
    const int32_t scalarExtent = std::min<int32_t>(room, int32_t(sizeof(ZELstring)));
    ZELvariable* watch = nullptr;
    const char* typeName = nullptr;
    switch (row.kind) {
    case 'i':
        if (room >= WordSize) watch = new ZEL_ivariable(registry, image, data, WordSize);
        typeName = "INTEGER";
        break;
    case 'b':
        if (room >= WordSize) watch = new ZEL_bvariable(registry, image, data, WordSize);
        typeName = "BOOLEAN";
        break;
    case 's':
        if (room >= WordSize + 1) watch = new ZEL_svariable(registry, image, data, scalarExtent);
        typeName = "STRING";
        break;
    case 'I':
        watch = new ZEL_Ivariable(registry, image, data, room);
        typeName = "ARRAY OF INTEGER";
        break;
    case 'B':
        watch = new ZEL_Bvariable(registry, image, data, room);
        typeName = "ARRAY OF BOOLEAN";
        break;
    case 'S':
        watch = new ZEL_Svariable(registry, image, data, room);
        typeName = "ARRAY OF STRING";
        break;
    default:
        return nullptr;
    }
    if (watch == nullptr) return nullptr;
    watch->name = row.Name();
    watch->typeName = typeName;
    watch->file = row.fileId;
    watch->line = row.scopeOrLine;
    if (row.kind == 'I' || row.kind == 'B' || row.kind == 'S') {
        const ZELarray array(data, size_t(room));
        if (!array.IsValid()) {
            delete watch;
            return nullptr;
        }
        watch->dimensions = array.Dimensions();
        watch->name.Append("[]");
    }
    return watch;
}

// ---------------------------------------------------------------- scalars

bool ZEL_ivariable::ReadText(ZELstring& out) {
    out.SetInteger(platform::ReadInt32LE(data_));
    return true;
}

bool ZEL_ivariable::WriteText(const ZELstring& text) {
    platform::WriteInt32LE(data_, LeadingInteger(text));
    return true;
}

bool ZEL_bvariable::ReadText(ZELstring& out) {
    out = platform::ReadInt32LE(data_) != 0 ? "TRUE" : "FALSE";
    return true;
}

bool ZEL_bvariable::WriteText(const ZELstring& text) {
    const ZELstring word = text.Upper();
    int32_t value;
    if (word.Equals("TRUE") || word.Equals("OK") || word.Equals("ON"))
        value = True;
    else if (word.Equals("FALSE") || word.Equals("FAIL") || word.Equals("OFF"))
        value = False;
    else
        return false;
    platform::WriteInt32LE(data_, value);
    return true;
}

// The stored length is outside input: a length the bytes cannot hold shows
// as far as they reach.
bool ZEL_svariable::ReadText(ZELstring& out) {
    const int32_t room = std::max<int32_t>(0, std::min<int32_t>(ZELstring::MaxLength, extent_ - WordSize - 1));
    const int32_t length = std::clamp<int32_t>(platform::ReadInt32LE(data_), 0, room);
    out.SetBytes(data_ + WordSize, length);
    return true;
}

bool ZEL_svariable::WriteText(const ZELstring& text) {
    if (WordSize + text.Length() + 1 > extent_) return false;
    platform::WriteInt32LE(data_, text.Length());
    std::memcpy(data_ + WordSize, text.Data(), size_t(text.Length()));
    data_[WordSize + text.Length()] = '\0';
    return true;
}

// ---------------------------------------------------------------- arrays

ZELarrayvariable::ZELarrayvariable(const std::shared_ptr<ZELwatchregistry>& registry,
                                   const memblock* image, unsigned char* data, int32_t extent,
                                   char elementKind)
    : ZELvariable(registry, image, data, extent), elementKind_(elementKind) {}

int32_t ZELarrayvariable::GetBounds(int32_t lower[], int32_t upper[]) {
    std::lock_guard guard(registry_->lock_);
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
    char* element = array.ElementAt(std::span<const int32_t>(indices, size_t(count)));
    if (element == nullptr) return nullptr;

    unsigned char* at = reinterpret_cast<unsigned char*>(element);
    const int32_t room = int32_t(data_ + extent_ - at);
    ZELvariable* watch;
    const char* typeName;
    switch (elementKind_) {
    case 'i':
        watch = new ZEL_ivariable(registry_, image_, at, WordSize);
        typeName = "INTEGER";
        break;
    case 'b':
        watch = new ZEL_bvariable(registry_, image_, at, WordSize);
        typeName = "BOOLEAN";
        break;
    default:
        watch = new ZEL_svariable(registry_, image_, at, std::min<int32_t>(room, int32_t(sizeof(ZELstring))));
        typeName = "STRING";
        break;
    }
    ZELstring elementName = name;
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
    watch->typeName = typeName;
    watch->file = file;
    watch->line = line;
    watch->dimensions = 0;
    return watch;
}
