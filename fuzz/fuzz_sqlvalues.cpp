// SQL values through the embedded client: the input's lines are bound to a
// row of a number, a text and a date column, the row is read back, and each
// value is read as SQLGETFIELD reads it: a number reads as a number whole
// (all of its text parses back, and it fits a script string).
#include "Zeloracle.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

int32_t Connection() {
    static const int32_t slot = [] {
        std::string folder = std::string(std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp") +
                             "/qorvane-fuzz-XXXXXX";
        if (::mkdtemp(folder.data()) == nullptr) std::abort();
        ZELoracle& db = ZELoracle::Instance();
        const ZELociLibrary* library = db.Library("", "libzelsqlite.so");
        int32_t slot = -1;
        bool created = false;
        if (library == nullptr || !db.Allocate(library, slot, created) || !created) std::abort();
        if (db.Logon(slot, "", "", ZELstring((folder + "/values.db").c_str())) != ZELoracle::Ok) std::abort();
        db.Prepare(slot, 0, true, "CREATE TABLE t (n NUMBER, s VARCHAR2(4000), d DATE)");
        if (db.Execute(slot, 0) != ZELoracle::Ok) std::abort();
        return slot;
    }();
    return slot;
}

ZELstring Line(const std::uint8_t*& at, const std::uint8_t* end) {
    const std::uint8_t* start = at;
    while (at < end && *at != '\n') ++at;
    ZELstring line;
    line.SetBytes(start, int32_t(std::min<std::ptrdiff_t>(at - start, ZELstring::MaxLength)));
    if (at < end) ++at;
    return line;
}

void CheckNumber(const std::string& text) {
    if (text.empty()) return;
    if (text.size() > size_t(ZELstring::MaxLength)) std::abort();
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size()) std::abort();
    (void)value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ZELoracle& db = ZELoracle::Instance();
    const int32_t slot = Connection();
    const std::uint8_t* at = data;
    const std::uint8_t* end = data + size;
    const ZELstring number = Line(at, end);
    const ZELstring text = Line(at, end);
    const ZELstring date = Line(at, end);

    db.Prepare(slot, 1, true, "DELETE FROM t");
    db.Execute(slot, 1);
    db.Prepare(slot, 2, true, "INSERT INTO t VALUES (?, ?, ?)");
    db.BindByPos(slot, 2, 1, number);
    db.BindByPos(slot, 2, 2, text);
    db.BindByPos(slot, 2, 3, date);
    if (db.Execute(slot, 2) != ZELoracle::Ok) return 0;
    db.Prepare(slot, 3, true, "SELECT n, s, d FROM t");
    bool row = false;
    if (db.Execute(slot, 3) != ZELoracle::Ok || db.Fetch(slot, 3, row) != ZELoracle::Ok || !row) return 0;
    std::string value;
    db.ColumnValue(slot, 3, 1, value);
    CheckNumber(value);
    value.clear();
    db.ColumnValue(slot, 3, 3, value);
    return 0;
}
