// The exported calls of the embedded client: environments, handles and
// descriptors, logon, statements, transactions and the queue calls, each with
// the argument list of the call interface (Zeloci.h) and carried out on SQLite.
#include "SqliteObjects.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

// Unmangled names with default visibility let a program find these calls by name in the loaded
// library, even when the rest is built with hidden symbols.
#define ZELSQLITE_EXPORT extern "C" __attribute__((visibility("default")))

using zeloci::Status;
using namespace zelsqlite;

namespace {

// Client error codes, numbered as the call interface numbers the same faults.
constexpr int32_t NotConnected = 3114;
constexpr int32_t InvalidSql = 900;
// Covers an empty placeholder name, position 0, a name the statement does not have and a position
// above its parameter count.
constexpr int32_t IllegalVariable = 1036;
constexpr int32_t NotAllBound = 1008;
constexpr int32_t NotPrepared = 24337;
constexpr int32_t NotExecuted = 24338;
constexpr int32_t NoDescriptor = 24334;
constexpr int32_t BadArgument = 21560;
constexpr int32_t DateFormat = 1861;
constexpr int32_t BadAttribute = 24315;

// The length is taken as int64_t so that both the signed and the unsigned lengths of the interface
// fit unchanged. A null pointer or a length of zero or less gives an empty string; zero bytes
// inside the text are kept.
std::string Text(const unsigned char* text, int64_t length) {
    if (text == nullptr || length <= 0) return {};
    return std::string(reinterpret_cast<const char*>(text), size_t(length));
}

// The statement type from the first word of the text.
uint16_t StatementType(const std::string& text) {
    // Blanks and opening brackets are skipped first and the word is upper-cased as it is read, so
    // "  (select 1)" gives SELECT and type 1. The word ends at the first character that is not a
    // letter.
    size_t start = 0;
    while (start < text.size() && (std::isspace(static_cast<unsigned char>(text[start])) || text[start] == '('))
        ++start;
    std::string word;
    while (start < text.size() && std::isalpha(static_cast<unsigned char>(text[start])))
        word += char(std::toupper(static_cast<unsigned char>(text[start++])));
    static const std::pair<const char*, uint16_t> kTypes[] = {
        {"SELECT", 1}, {"WITH", 1}, {"UPDATE", 2}, {"DELETE", 3}, {"INSERT", 4},
        {"CREATE", 5}, {"DROP", 6},   {"ALTER", 7},  {"BEGIN", 8},  {"DECLARE", 9},
    };
    for (const auto& [name, type] : kTypes)
        if (word == name) return type;
    return 0;
}

// Column types as the call interface codes them.
constexpr uint16_t ColumnCharacters = 1;
constexpr uint16_t ColumnNumber = 2;
constexpr uint16_t ColumnDate = 12;

// Picks the type from parts of the declared type's name, date words before number words: DATETIME
// gives ColumnDate, BIGINT gives ColumnNumber, and VARCHAR(20) matches neither and gives
// characters. An expression such as count(*) has no declared type in SQLite, so the value in the
// pending row decides; without a row it counts as characters.
uint16_t ColumnType(sqlite3_stmt* statement, int column, bool rowPending) {
    const char* declared = sqlite3_column_decltype(statement, column);
    if (declared != nullptr) {
        std::string upper(declared);
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
        if (upper.find("DATE") != std::string::npos || upper.find("TIME") != std::string::npos) return ColumnDate;
        for (const char* numeric : {"INT", "NUM", "REAL", "FLOA", "DOUB", "DEC"})
            if (upper.find(numeric) != std::string::npos) return ColumnNumber;
        return ColumnCharacters;
    }
    if (rowPending) {
        const int type = sqlite3_column_type(statement, column);
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) return ColumnNumber;
    }
    return ColumnCharacters;
}

// Rebuilds the column descriptors that OCIParamGet hands out and OCIAttrGet reads. It needs a
// compiled statement with rowPending already set, since ColumnType uses both. The old descriptors
// go first, or a second run would append its columns to those of the first.
void Describe(Statement& s) {
    s.ClearColumns();
    const int count = sqlite3_column_count(s.compiled);
    for (int i = 0; i < count; ++i) {
        auto* column = Create<Parameter>();
        const char* name = sqlite3_column_name(s.compiled, i);
        column->name = name != nullptr ? name : "";
        column->dataType = ColumnType(s.compiled, i, s.rowPending);
        // A number reports 22 bytes, a date the 7 that DateBytes builds, and text 4000. These
        // sizes are fixed by type and say nothing about the length of the values in the column.
        column->dataSize = column->dataType == ColumnNumber ? 22 : column->dataType == ColumnDate ? 7 : 4000;
        column->displaySize = column->dataSize;
        s.columns.push_back(column);
    }
}

// "YYYY-MM-DD HH:MM:SS" (or its date alone) as the 7-byte date.
bool DateBytes(const char* text, unsigned char out[7]) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The scan must fill three fields or all six: "2024-03-05" gives 3 and "2024-03-05 14:30:00"
    // gives 6, while "2024-03-05 14:30" gives 5 and is refused. Text after the sixth field, such
    // as a fraction of a second, is ignored.
    const int fields = std::sscanf(text, "%4d-%2d-%2d%*[ T]%2d:%2d:%2d", &year, &month, &day, &hour, &minute, &second);
    if (fields != 3 && fields != 6) return false;
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 ||
        second > 59)
        return false;
    // Century and year carry an offset of 100 and the time parts an offset of 1, so 2024-03-05
    // 14:30:00 becomes 120, 124, 3, 5, 15, 31, 1. A date alone has zero time parts and ends in 1,
    // 1, 1.
    out[0] = static_cast<unsigned char>(year / 100 + 100);
    out[1] = static_cast<unsigned char>(year % 100 + 100);
    out[2] = static_cast<unsigned char>(month);
    out[3] = static_cast<unsigned char>(day);
    out[4] = static_cast<unsigned char>(hour + 1);
    out[5] = static_cast<unsigned char>(minute + 1);
    out[6] = static_cast<unsigned char>(second + 1);
    return true;
}

// Writes the current row's column into a define. False with the error set.
bool StoreColumn(Statement& s, int column, Define& d, void* error, bool& cut) {
    // The length goes out through a 16-bit field, so larger counts are held at 65535 instead of
    // wrapping.
    const auto length = [&](int32_t n) {
        if (d.returnedLength != nullptr) *d.returnedLength = static_cast<uint16_t>(std::min(n, int32_t(UINT16_MAX)));
    };
    // A define beyond the statement's last column is treated as NULL, not as an error. For NULL
    // the value buffer stays as it was; the caller learns of it from indicator -1, or without an
    // indicator sees just a length of 0.
    const bool null = column >= sqlite3_column_count(s.compiled) || sqlite3_column_type(s.compiled, column) == SQLITE_NULL;
    if (d.indicator != nullptr) *d.indicator = null ? -1 : 0;
    if (d.returnCode != nullptr) *d.returnCode = 0;
    if (null) {
        length(0);
        return true;
    }
    switch (d.type) {
    case zeloci::TypeFloat: {
        if (d.size < int32_t(sizeof(double))) return Fail(error, BadArgument, "define buffer too small"), false;
        const double value = sqlite3_column_double(s.compiled, column);
        std::memcpy(d.value, &value, sizeof value);
        length(sizeof value);
        return true;
    }
    case zeloci::TypeDate: {
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(s.compiled, column));
        unsigned char date[7];
        if (text == nullptr || d.size < 7 || !DateBytes(text, date))
            return Fail(error, DateFormat, "literal does not match format string"), false;
        std::memcpy(d.value, date, 7);
        length(7);
        return true;
    }
    case zeloci::TypeCharacters:
    case zeloci::TypeTerminatedString: {
        // The text is fetched before its byte count, because sqlite3_column_text may convert the
        // value and sqlite3_column_bytes then counts the converted form.
        const auto* text = sqlite3_column_text(s.compiled, column);
        const int32_t n = sqlite3_column_bytes(s.compiled, column);
        const bool terminated = d.type == zeloci::TypeTerminatedString;
        // One byte is kept back for the terminator: a terminated define of 5 bytes receives "abcd"
        // and a zero from "abcdef", with length 4, return code 1406 and `cut` set, which the fetch
        // turns into SuccessWithInfo. With a size of 0 or less nothing is written.
        const int32_t room = std::max(d.size - (terminated ? 1 : 0), int32_t(0));
        const int32_t kept = std::min(n, room);
        if (kept > 0) std::memcpy(d.value, text, size_t(kept));
        if (terminated && d.size > 0) static_cast<char*>(d.value)[kept] = '\0';
        length(kept);
        if (kept < n) {
            cut = true;
            if (d.returnCode != nullptr) *d.returnCode = 1406;
        }
        return true;
    }
    default:
        Fail(error, BadArgument, "data type not supported by this client");
        return false;
    }
}

// Hands one bind to SQLite during the execute, which is when the caller's buffer and indicator are
// read, so both must stay valid until then. A negative indicator gives NULL whatever the type.
// False means a type outside the three cases, a float buffer shorter than a double, or a refusal
// by SQLite.
bool BindValue(sqlite3_stmt* statement, int index, const Bind& b) {
    if (b.indicator != nullptr && *b.indicator < 0) return sqlite3_bind_null(statement, index) == SQLITE_OK;
    const char* value = static_cast<const char*>(b.value);
    switch (b.type) {
    case zeloci::TypeFloat: {
        double number = 0;
        // Past this check `value` cannot be null, as NewBind turns away a null value with a size
        // above zero.
        if (b.size < int32_t(sizeof number)) return false;
        std::memcpy(&number, value, sizeof number);
        return sqlite3_bind_double(statement, index, number) == SQLITE_OK;
    }
    case zeloci::TypeTerminatedString: {
        // The size bounds the search for the terminator, so an unterminated buffer is read no
        // further than its stated end. SQLITE_TRANSIENT then makes SQLite copy the text, and the
        // caller may reuse the buffer after the execute.
        const size_t n = value != nullptr ? strnlen(value, size_t(std::max(b.size, int32_t(0)))) : 0;
        return sqlite3_bind_text(statement, index, value != nullptr ? value : "", int(n), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    case zeloci::TypeCharacters:
        return sqlite3_bind_text(statement, index, value != nullptr ? value : "", std::max(b.size, int32_t(0)),
                                 SQLITE_TRANSIENT) == SQLITE_OK;
    default: return false;
    }
}

// Records a bind on the statement without touching SQLite. An empty name marks a bind by position;
// a named one carries position 0. The arguments are checked before an earlier bind is removed, so
// a refused call leaves that one in force.
Status NewBind(Statement* s, void** handle, void* error, std::string name, uint32_t position, void* value,
               int32_t size, uint16_t type, void* indicator) {
    if (s == nullptr) return zeloci::InvalidHandle;
    if (value == nullptr && size > 0) return Fail(error, BadArgument, "bind value missing");
    // A new bind of the same placeholder replaces the earlier one.
    std::erase_if(s->binds, [&](Bind* b) {
        // Named and positional binds are kept apart: position 2 replaces an earlier position 2 but
        // no named bind.
        const bool same = name.empty() ? b->name.empty() && b->position == position : b->name == name;
        if (same) Destroy(b, Kind::Bind);
        return same;
    });
    auto* bind = Create<Bind>();
    bind->name = std::move(name);
    bind->position = position;
    bind->value = value;
    bind->size = size;
    bind->type = type;
    bind->indicator = static_cast<const int16_t*>(indicator);
    s->binds.push_back(bind);
    if (handle != nullptr) *handle = bind;
    return zeloci::Success;
}

// The bind index of a placeholder name, with or without its leading colon.
int PlaceholderIndex(sqlite3_stmt* statement, const std::string& name) {
    // SQLite's parameter names include their prefix. The name is tried as given first, which also
    // finds "@id" or "$id"; a bare "id" is then tried as ":id". An index of 0 means not found,
    // since SQLite counts parameters from 1.
    if (int index = sqlite3_bind_parameter_index(statement, name.c_str())) return index;
    if (!name.empty() && name[0] != ':') return sqlite3_bind_parameter_index(statement, (":" + name).c_str());
    return 0;
}

}  // namespace

// ---------------------------------------------------------------- handles

ZELSQLITE_EXPORT Status OCIEnvCreate(void** environment, uint32_t, void*, void* (*)(void*, size_t),
                                     void* (*)(void*, void*, size_t), void (*)(void*, void*), size_t extra,
                                     void** userMemory) {
    if (environment == nullptr) return zeloci::InvalidHandle;
    auto* env = Create<Environment>();
    env->userMemory.resize(extra);
    // The caller's extra memory lives inside the environment object and goes with it; a request
    // for 0 bytes gives a null pointer.
    if (userMemory != nullptr) *userMemory = extra > 0 ? env->userMemory.data() : nullptr;
    *environment = env;
    return zeloci::Success;
}

ZELSQLITE_EXPORT Status OCIHandleAlloc(const void* parent, void** handle, uint32_t type, size_t extra,
                                       void** userMemory) {
    // The parent has to be an environment, whatever type is asked for. No database is opened for a
    // service context made here; among these calls that is the work of OCILogon.
    if (handle == nullptr || Find(parent, Kind::Environment) == nullptr) return zeloci::InvalidHandle;
    Object* object = nullptr;
    switch (type) {
    case zeloci::HandleError: object = Create<ErrorHandle>(); break;
    case zeloci::HandleServiceContext: object = Create<ServiceContext>(); break;
    case zeloci::HandleStatement: object = Create<Statement>(); break;
    case zeloci::HandleServer: object = Create<Server>(); break;
    default: return zeloci::InvalidHandle;
    }
    object->userMemory.resize(extra);
    if (userMemory != nullptr) *userMemory = extra > 0 ? object->userMemory.data() : nullptr;
    *handle = object;
    return zeloci::Success;
}

ZELSQLITE_EXPORT Status OCIHandleFree(void* handle, uint32_t type) {
    // The type number is cast straight to Kind, so the values of Kind must match the type numbers
    // of the interface; OCIDescriptorFree relies on the same match. A handle that Destroy does not
    // accept as that kind gives InvalidHandle.
    return Destroy(handle, static_cast<Kind>(type)) ? zeloci::Success : zeloci::InvalidHandle;
}

ZELSQLITE_EXPORT Status OCIDescriptorAlloc(const void* parent, void** descriptor, uint32_t type, size_t,
                                           void** userMemory) {
    if (descriptor == nullptr || Find(parent, Kind::Environment) == nullptr) return zeloci::InvalidHandle;
    // Extra memory is not provided for descriptors, so the caller's pointer is cleared rather than
    // left undefined.
    if (userMemory != nullptr) *userMemory = nullptr;
    switch (type) {
    case zeloci::DescriptorEnqueueOptions: *descriptor = Create<EnqueueOptions>(); break;
    case zeloci::DescriptorDequeueOptions: *descriptor = Create<DequeueOptions>(); break;
    case zeloci::DescriptorMessageProperties: *descriptor = Create<MessageProperties>(); break;
    default: return zeloci::InvalidHandle;
    }
    return zeloci::Success;
}

ZELSQLITE_EXPORT Status OCIDescriptorFree(void* descriptor, uint32_t type) {
    // Column descriptors belong to their statement.
    if (type == zeloci::DescriptorParameter) return zeloci::Success;
    return Destroy(descriptor, static_cast<Kind>(type)) ? zeloci::Success : zeloci::InvalidHandle;
}

ZELSQLITE_EXPORT Status OCIErrorGet(void* handle, uint32_t record, unsigned char* sqlState, int32_t* code,
                                    unsigned char* buffer, uint32_t size, uint32_t type) {
    auto* error = type == zeloci::HandleError ? As<ErrorHandle>(handle, Kind::Error) : nullptr;
    if (error == nullptr) return zeloci::InvalidHandle;
    // An error handle reports one error, so record 2 gives NoData, which ends a caller's loop over
    // the records.
    if (!error->set || record != 1) return zeloci::NoData;
    if (sqlState != nullptr) std::memcpy(sqlState, "HY000", 6);
    if (code != nullptr) *code = error->code;
    if (buffer != nullptr && size > 0) {
        // The message is cut to leave room for the terminator: with size 10, a longer message
        // gives 9 bytes and a zero.
        const size_t n = std::min(error->message.size(), size_t(size - 1));
        std::memcpy(buffer, error->message.data(), n);
        buffer[n] = '\0';
    }
    return zeloci::Success;
}

// ---------------------------------------------------------------- attributes

ZELSQLITE_EXPORT Status OCIAttrSet(void* target, uint32_t type, void* value, uint32_t size, uint32_t attribute,
                                   void* error) {
    // Reads up to four bytes of the caller's value; a size of 0 counts as the full four, and a
    // null value gives 0.
    const auto integer = [&]() {
        int32_t v = 0;
        if (value != nullptr) std::memcpy(&v, value, std::min<size_t>(size == 0 ? 4 : size, sizeof v));
        return v;
    };
    switch (type) {
    case zeloci::HandleServiceContext: {
        auto* service = As<ServiceContext>(target, Kind::ServiceContext);
        if (service == nullptr) return zeloci::InvalidHandle;
        // Leaving the switch by `break`, here and in the cases below, leads to the BadAttribute
        // error at the end, whereas a target of the wrong kind has already returned InvalidHandle.
        if (attribute != zeloci::AttrServer) break;
        service->server = As<Server>(value, Kind::Server);
        return service->server != nullptr ? zeloci::Success : zeloci::InvalidHandle;
    }
    case zeloci::HandleStatement:
        if (Find(target, Kind::Statement) == nullptr) return zeloci::InvalidHandle;
        if (attribute == zeloci::AttrPrefetchRows) return zeloci::Success;  // every fetch reads one row
        break;
    case zeloci::DescriptorMessageProperties: {
        auto* p = As<MessageProperties>(target, Kind::MessageProperties);
        if (p == nullptr) return zeloci::InvalidHandle;
        switch (attribute) {
        case zeloci::AttrCorrelation: p->correlation = Text(static_cast<unsigned char*>(value), size); return 0;
        case zeloci::AttrPriority: p->priority = integer(); return zeloci::Success;
        case zeloci::AttrDelay: p->delay = integer(); return zeloci::Success;
        case zeloci::AttrExpiration: p->expiration = integer(); return zeloci::Success;
        }
        break;
    }
    case zeloci::DescriptorDequeueOptions: {
        auto* o = As<DequeueOptions>(target, Kind::DequeueOptions);
        if (o == nullptr) return zeloci::InvalidHandle;
        switch (attribute) {
        case zeloci::AttrCorrelation: o->correlation = Text(static_cast<unsigned char*>(value), size); return 0;
        case zeloci::AttrNavigation: o->navigation = uint32_t(integer()); return zeloci::Success;
        case zeloci::AttrDequeueMode: o->mode = uint32_t(integer()); return zeloci::Success;
        case zeloci::AttrWait: o->wait = integer(); return zeloci::Success;
        }
        break;
    }
    default: return zeloci::InvalidHandle;
    }
    return Fail(error, BadAttribute, "attribute not supported by this client");
}

ZELSQLITE_EXPORT Status OCIAttrGet(const void* target, uint32_t type, void* value, uint32_t* size,
                                   uint32_t attribute, void* error) {
    if (value == nullptr) return Fail(error, BadArgument, "attribute buffer missing");
    if (type == zeloci::HandleStatement) {
        auto* s = As<Statement>(target, Kind::Statement);
        if (s == nullptr) return zeloci::InvalidHandle;
        if (attribute == zeloci::AttrStatementType) {
            std::memcpy(value, &s->statementType, sizeof s->statementType);
            return zeloci::Success;
        }
        if (attribute == zeloci::AttrParameterCount) {
            // The count is 0 from OCIStmtPrepare until a successful execute, because the columns
            // are filled by Describe at the end of that call. The caller's buffer must hold 4
            // bytes.
            const uint32_t count = uint32_t(s->columns.size());
            std::memcpy(value, &count, sizeof count);
            return zeloci::Success;
        }
    } else if (type == zeloci::DescriptorParameter) {
        auto* p = As<Parameter>(target, Kind::Parameter);
        if (p == nullptr) return zeloci::InvalidHandle;
        switch (attribute) {
        case zeloci::AttrDataType: std::memcpy(value, &p->dataType, 2); return zeloci::Success;
        case zeloci::AttrDataSize: std::memcpy(value, &p->dataSize, 2); return zeloci::Success;
        case zeloci::AttrDisplaySize: std::memcpy(value, &p->displaySize, 2); return zeloci::Success;
        case zeloci::AttrPrecision: std::memcpy(value, &p->precision, 2); return zeloci::Success;
        case zeloci::AttrScale: std::memcpy(value, &p->scale, 1); return zeloci::Success;
        case zeloci::AttrIsNull: std::memcpy(value, &p->nullable, 1); return zeloci::Success;
        case zeloci::AttrName: {
            // The caller gets a pointer to the descriptor's own string, not a copy. It must not be
            // freed, and it lasts no longer than the descriptor.
            const char* name = p->name.c_str();
            std::memcpy(value, &name, sizeof name);
            if (size != nullptr) *size = uint32_t(p->name.size());
            return zeloci::Success;
        }
        }
    } else {
        return zeloci::InvalidHandle;
    }
    return Fail(error, BadAttribute, "attribute not supported by this client");
}

ZELSQLITE_EXPORT Status OCIParamGet(const void* handle, uint32_t type, void* error, void** parameter,
                                    uint32_t position) {
    auto* s = type == zeloci::HandleStatement ? As<Statement>(handle, Kind::Statement) : nullptr;
    if (s == nullptr || parameter == nullptr) return zeloci::InvalidHandle;
    // Positions count from 1, so position 1 is columns[0]. Before an execute there are no columns
    // and every position is refused. The next execute rebuilds the descriptors, so a caller has to
    // ask for them again then.
    if (position < 1 || position > s->columns.size()) return Fail(error, NoDescriptor, "no descriptor for this position");
    *parameter = s->columns[position - 1];
    return zeloci::Success;
}

// ---------------------------------------------------------------- sessions

ZELSQLITE_EXPORT Status OCIServerAttach(void* server, void* error, const unsigned char* link, int32_t length,
                                        uint32_t) {
    auto* s = As<Server>(server, Kind::Server);
    if (s == nullptr) return zeloci::InvalidHandle;
    // Attaching keeps the link text and opens nothing; OCILogon opens the file named in its own
    // database argument.
    s->link = Text(link, length);
    return Find(error, Kind::Error) != nullptr ? zeloci::Success : zeloci::InvalidHandle;
}

ZELSQLITE_EXPORT Status OCIServerDetach(void* server, void*, uint32_t) {
    return Find(server, Kind::Server) != nullptr ? zeloci::Success : zeloci::InvalidHandle;
}

// The database string names the SQLite file, created when missing.
ZELSQLITE_EXPORT Status OCILogon(void* environment, void* error, void** serviceContext, const unsigned char*,
                                 uint32_t, const unsigned char*, uint32_t, const unsigned char* database,
                                 uint32_t databaseLength) {
    if (Find(environment, Kind::Environment) == nullptr || Find(error, Kind::Error) == nullptr ||
        serviceContext == nullptr)
        return zeloci::InvalidHandle;
    const std::string path = Text(database, databaseLength);
    // Refused here because SQLite would take an empty name as a request for a temporary database
    // that vanishes on closing.
    if (path.empty()) return Fail(error, 12162, "no database file named in the connect string");
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // SQLite usually hands back a connection even when opening fails, and the message has to
        // be read from it before the close. A null db means it could not allocate one, and
        // sqlite3_close_v2 accepts null.
        const Status status = db != nullptr ? FailSqlite(error, db) : Fail(error, NotConnected, "cannot open " + path);
        sqlite3_close_v2(db);
        return status;
    }
    // A locked database is retried for up to 5 seconds before a call fails as busy.
    sqlite3_busy_timeout(db, 5000);
    // Write-ahead logging lets readers go on while another connection writes. The result is not
    // tested, so a file that cannot change its journal mode is used as it is.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    auto* service = Create<ServiceContext>();
    service->db = db;
    *serviceContext = service;
    return zeloci::Success;
}

// Ending a session commits its open transaction.
ZELSQLITE_EXPORT Status OCILogoff(void* serviceContext, void* error) {
    auto* service = As<ServiceContext>(serviceContext, Kind::ServiceContext);
    if (service == nullptr) return zeloci::InvalidHandle;
    Status status = zeloci::Success;
    // SQLite leaves autocommit mode while a transaction is open, so 0 means there is something to
    // commit. The error is taken from the connection before Destroy, and the context is destroyed
    // even when the commit fails.
    if (service->db != nullptr && sqlite3_get_autocommit(service->db) == 0 &&
        sqlite3_exec(service->db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        status = FailSqlite(error, service->db);
    Destroy(service, Kind::ServiceContext);
    return status;
}

ZELSQLITE_EXPORT Status OCITransCommit(void* serviceContext, void* error, uint32_t) {
    auto* service = As<ServiceContext>(serviceContext, Kind::ServiceContext);
    if (service == nullptr) return zeloci::InvalidHandle;
    if (service->db == nullptr) return Fail(error, NotConnected, "not connected");
    // Without an open transaction SQLite would reject the COMMIT, so the call succeeds at once.
    // Transactions are opened by OCIStmtExecute when a writing statement needs one.
    if (sqlite3_get_autocommit(service->db) != 0) return zeloci::Success;
    return sqlite3_exec(service->db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK ? zeloci::Success
                                                                                       : FailSqlite(error, service->db);
}

ZELSQLITE_EXPORT Status OCITransRollback(void* serviceContext, void* error, uint32_t) {
    auto* service = As<ServiceContext>(serviceContext, Kind::ServiceContext);
    if (service == nullptr) return zeloci::InvalidHandle;
    if (service->db == nullptr) return Fail(error, NotConnected, "not connected");
    // As in OCITransCommit, nothing open counts as success, because SQLite would reject a ROLLBACK
    // here.
    if (sqlite3_get_autocommit(service->db) != 0) return zeloci::Success;
    return sqlite3_exec(service->db, "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK
               ? zeloci::Success
               : FailSqlite(error, service->db);
}

// ---------------------------------------------------------------- statements

ZELSQLITE_EXPORT Status OCIStmtPrepare(void* statement, void* error, const unsigned char* text, uint32_t length,
                                       uint32_t, uint32_t) {
    auto* s = As<Statement>(statement, Kind::Statement);
    if (s == nullptr) return zeloci::InvalidHandle;
    // Everything from the previous text goes, binds included, so values must be bound again after
    // a new prepare. Executing the same text again keeps its binds.
    s->Finalize();
    s->ClearBinds();
    s->ClearDefines();
    s->ClearColumns();
    // No connection is given to this call, so the text is just kept, and a syntax error comes to
    // light in OCIStmtExecute. An empty text leaves the statement unprepared.
    s->text = Text(text, length);
    s->prepared = !s->text.empty();
    s->statementType = StatementType(s->text);
    return s->prepared ? zeloci::Success : Fail(error, InvalidSql, "invalid SQL statement");
}

ZELSQLITE_EXPORT Status OCIBindByName(void* statement, void** bind, void* error, const unsigned char* placeholder,
                                      int32_t placeholderLength, void* value, int32_t size, uint16_t type,
                                      void* indicator, uint16_t*, uint16_t*, uint32_t, uint32_t*, uint32_t) {
    // A negative length says that the placeholder is zero-terminated, so it must not be null in
    // that case.
    const std::string name =
        placeholderLength < 0 ? std::string(reinterpret_cast<const char*>(placeholder))
                              : Text(placeholder, placeholderLength);
    if (name.empty() || name == ":") return Fail(error, IllegalVariable, "illegal variable name/number");
    return NewBind(As<Statement>(statement, Kind::Statement), bind, error, name, 0, value, size, type, indicator);
}

ZELSQLITE_EXPORT Status OCIBindByPos(void* statement, void** bind, void* error, uint32_t position, void* value,
                                     int32_t size, uint16_t type, void* indicator, uint16_t*, uint16_t*, uint32_t,
                                     uint32_t*, uint32_t) {
    if (position < 1) return Fail(error, IllegalVariable, "illegal variable name/number");
    return NewBind(As<Statement>(statement, Kind::Statement), bind, error, {}, position, value, size, type,
                   indicator);
}

ZELSQLITE_EXPORT Status OCIDefineByPos(void* statement, void** define, void* error, uint32_t position, void* value,
                                       int32_t size, uint16_t type, void* indicator, uint16_t* returnedLength,
                                       uint16_t* returnCode, uint32_t) {
    auto* s = As<Statement>(statement, Kind::Statement);
    if (s == nullptr) return zeloci::InvalidHandle;
    if (position < 1 || value == nullptr) return Fail(error, BadArgument, "define position or buffer missing");
    auto found = s->defines.find(position);
    // A second define of the same position refills the existing object, so a handle given out
    // earlier stays usable.
    Define* d = found != s->defines.end() ? found->second : (s->defines[position] = Create<Define>());
    // Buffers are kept as pointers and filled by OCIStmtFetch2, so they must outlive the fetches.
    d->value = value;
    d->size = size;
    d->type = type;
    d->indicator = static_cast<int16_t*>(indicator);
    d->returnedLength = returnedLength;
    d->returnCode = returnCode;
    if (define != nullptr) *define = d;
    return zeloci::Success;
}

// Compiles the text, binds the values, and runs it to its first row: a query
// keeps that row for the first fetch, anything else runs to its end. Writes
// join the session's open transaction.
ZELSQLITE_EXPORT Status OCIStmtExecute(void* serviceContext, void* statement, void* error, uint32_t, uint32_t,
                                       const void*, void*, uint32_t) {
    auto* service = As<ServiceContext>(serviceContext, Kind::ServiceContext);
    auto* s = As<Statement>(statement, Kind::Statement);
    if (service == nullptr || s == nullptr) return zeloci::InvalidHandle;
    if (service->db == nullptr) return Fail(error, NotConnected, "not connected");
    if (!s->prepared) return Fail(error, NotPrepared, "statement handle not prepared");
    sqlite3* db = service->db;
    // The binds stay, but the defines go with the previous run, so a caller has to make its
    // defines after the execute and before the fetch.
    s->Finalize();
    s->ClearDefines();
    s->ClearColumns();
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, s->text.c_str(), int(s->text.size()), &s->compiled, &tail) != SQLITE_OK)
        return FailSqlite(error, db);
    // SQLite compiles a blank or comment-only text to no statement and still reports success.
    if (s->compiled == nullptr) return Fail(error, InvalidSql, "invalid SQL statement");
    for (const Bind* b : s->binds) {
        const int index = b->name.empty() ? int(b->position) : PlaceholderIndex(s->compiled, b->name);
        // SQLite gives a repeated name one index, so a text with :a, :b and :a again has 2
        // parameters, and a bind at position 3 is refused.
        if (index < 1 || index > sqlite3_bind_parameter_count(s->compiled)) {
            s->Finalize();
            return Fail(error, IllegalVariable, "illegal variable name/number");
        }
        if (!BindValue(s->compiled, index, *b)) {
            s->Finalize();
            return Fail(error, BadArgument, "bind value of an unsupported type");
        }
    }
    // SQLite would run an unbound parameter as NULL; this pass makes it an error instead. For a
    // missing :id the message is "not all variables bound: :id", while a plain ? has no name to
    // add.
    for (int i = 1; i <= sqlite3_bind_parameter_count(s->compiled); ++i) {
        const char* name = sqlite3_bind_parameter_name(s->compiled, i);
        const bool bound = std::any_of(s->binds.begin(), s->binds.end(), [&](const Bind* b) {
            return b->name.empty() ? int(b->position) == i : PlaceholderIndex(s->compiled, b->name) == i;
        });
        if (!bound) {
            // The name belongs to the compiled statement: read it before that goes.
            const std::string message = std::string("not all variables bound") + (name ? ": " : "") + (name ? name : "");
            s->Finalize();
            return Fail(error, NotAllBound, message);
        }
    }
    // A read-only statement runs without opening a transaction. One that can change the database
    // gets a transaction first, so its changes wait for a commit, a rollback or the logoff.
    if (!sqlite3_stmt_readonly(s->compiled) && !BeginIfNeeded(db)) {
        const Status status = FailSqlite(error, db);
        s->Finalize();
        return status;
    }
    const int rc = sqlite3_step(s->compiled);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        // The error is recorded before Finalize, which works on the same connection and could
        // replace its message. No rollback is issued here: ending the transaction is left to the
        // caller.
        const Status status = FailSqlite(error, db);
        s->Finalize();
        return status;
    }
    s->executed = true;
    s->rowPending = rc == SQLITE_ROW;
    s->finished = rc == SQLITE_DONE;
    // Comes after the step and the flags, because a column without a declared type takes its type
    // from the waiting row.
    Describe(*s);
    return zeloci::Success;
}

ZELSQLITE_EXPORT Status OCIStmtFetch2(void* statement, void* error, uint32_t rows, uint16_t, int32_t, uint32_t) {
    auto* s = As<Statement>(statement, Kind::Statement);
    if (s == nullptr) return zeloci::InvalidHandle;
    if (!s->executed || s->compiled == nullptr) return Fail(error, NotExecuted, "statement handle not executed");
    // Asking for 0 rows succeeds without moving; any other count reads one row.
    if (rows == 0) return zeloci::Success;
    // Tested before stepping, because SQLite would start a finished statement over on another
    // step.
    if (s->finished) return zeloci::NoData;
    // For a query of two rows, the execute has stepped to the first, so the first fetch serves it
    // without a step, the second steps to the next row, and the third finds the end and sets
    // `finished`.
    if (!s->rowPending) {
        const int rc = sqlite3_step(s->compiled);
        if (rc == SQLITE_DONE) {
            s->finished = true;
            return zeloci::NoData;
        }
        if (rc != SQLITE_ROW) return FailSqlite(error, sqlite3_db_handle(s->compiled));
    }
    // Cleared before the columns are stored, so a row whose conversion fails counts as read and
    // the next fetch moves on.
    s->rowPending = false;
    bool cut = false;
    // Define positions count from 1, SQLite columns from 0. The first define that fails ends the
    // fetch, while cut text lets the others go on and changes the final status.
    for (auto& [position, define] : s->defines)
        if (!StoreColumn(*s, int(position) - 1, *define, error, cut)) return zeloci::Error;
    return cut ? zeloci::SuccessWithInfo : zeloci::Success;
}

// ---------------------------------------------------------------- objects and queues

ZELSQLITE_EXPORT Status OCITypeByName(void* environment, void* error, const void* serviceContext,
                                      const unsigned char* schema, uint32_t schemaLength, const unsigned char* type,
                                      uint32_t typeLength, const unsigned char*, uint32_t, uint16_t, int,
                                      void** typeObject) {
    auto* env = As<Environment>(environment, Kind::Environment);
    if (env == nullptr || Find(serviceContext, Kind::ServiceContext) == nullptr || typeObject == nullptr)
        return zeloci::InvalidHandle;
    const std::string typeName = Text(type, typeLength);
    if (typeName.empty()) return Fail(error, BadArgument, "type name missing");
    const std::string schemaName = Text(schema, schemaLength);
    const std::string name = schemaName.empty() ? typeName : schemaName + "." + typeName;
    // A new name gets a null entry that is filled below, so repeated calls in one environment
    // return the same object. The type is not looked up in a database; its name is what OCIAQEnq
    // passes on.
    TypeObject*& pinned = env->types[name];
    if (pinned == nullptr) {
        pinned = Create<TypeObject>();
        pinned->name = name;
    }
    *typeObject = pinned;
    return zeloci::Success;
}

ZELSQLITE_EXPORT Status OCIStringAssignText(void* environment, void*, const unsigned char* text, uint32_t length,
                                            void** string) {
    if (Find(environment, Kind::Environment) == nullptr || string == nullptr) return zeloci::InvalidHandle;
    auto* target = As<TextObject>(*string, Kind::Text);
    if (target == nullptr) {
        // The caller must initialize *string: null asks for a new object, a live text object is
        // reused with its contents replaced, and anything else is refused.
        if (*string != nullptr) return zeloci::InvalidHandle;
        target = Create<TextObject>();
        *string = target;
    }
    target->text = Text(text, length);
    return zeloci::Success;
}

ZELSQLITE_EXPORT unsigned char* OCIStringPtr(void*, const void* string) {
    auto* text = As<TextObject>(string, Kind::Text);
    // The pointer leads into the object's own storage, so the next assignment to the string, or
    // freeing it, ends its validity.
    return text != nullptr ? reinterpret_cast<unsigned char*>(text->text.data()) : nullptr;
}

// Type objects stay pinned until their environment goes; strings and
// dequeued payloads are freed here.
ZELSQLITE_EXPORT Status OCIObjectFree(void*, void*, void* instance, uint16_t) {
    if (Find(instance, Kind::TypeObject) != nullptr) return zeloci::Success;
    // Destroy refuses an object of another kind, so trying both kinds in turn frees whichever the
    // instance is.
    if (Destroy(instance, Kind::Text) || Destroy(instance, Kind::MessageObject)) return zeloci::Success;
    return zeloci::InvalidHandle;
}

ZELSQLITE_EXPORT Status OCIAQEnq(void* serviceContext, void* error, const unsigned char* queue, void*,
                                 void* properties, void* payloadType, void** payload, void** indicator, void**,
                                 uint32_t) {
    auto* service = As<ServiceContext>(serviceContext, Kind::ServiceContext);
    auto* p = As<MessageProperties>(properties, Kind::MessageProperties);
    auto* type = As<TypeObject>(payloadType, Kind::TypeObject);
    if (service == nullptr || p == nullptr || type == nullptr || payload == nullptr || *payload == nullptr)
        return zeloci::InvalidHandle;
    if (service->db == nullptr) return Fail(error, NotConnected, "not connected");
    const auto* message = static_cast<const zeloci::Message*>(*payload);
    const auto* nulls = indicator != nullptr ? static_cast<const zeloci::MessageIndicator*>(*indicator) : nullptr;
    // A negative indicator for the object or for its text makes the message text null, and
    // message->text is then not read. Without an indicator the text is looked up as it stands.
    const bool isNull = nulls != nullptr && (nulls->object < 0 || nulls->text < 0);
    const auto* text = isNull ? nullptr : As<TextObject>(message->text, Kind::Text);
    const std::string name = queue != nullptr ? reinterpret_cast<const char*>(queue) : "";
    if (name.empty()) return Fail(error, BadArgument, "queue name missing");
    return EnqueueMessage(service, error, name, *p, type->name, text);
}

ZELSQLITE_EXPORT Status OCIAQDeq(void* serviceContext, void* error, const unsigned char* queue, void* options,
                                 void* properties, void* payloadType, void** payload, void** indicator, void**,
                                 uint32_t) {
    auto* service = As<ServiceContext>(serviceContext, Kind::ServiceContext);
    auto* o = As<DequeueOptions>(options, Kind::DequeueOptions);
    auto* p = As<MessageProperties>(properties, Kind::MessageProperties);
    if (service == nullptr || o == nullptr || Find(payloadType, Kind::TypeObject) == nullptr || payload == nullptr)
        return zeloci::InvalidHandle;
    if (service->db == nullptr) return Fail(error, NotConnected, "not connected");
    const std::string name = queue != nullptr ? reinterpret_cast<const char*>(queue) : "";
    if (name.empty()) return Fail(error, BadArgument, "queue name missing");
    std::string text;
    const Status status = DequeueMessage(service, error, name, *o, p, text);
    // Any status but Success goes back with the payload and the indicator untouched.
    if (status != zeloci::Success) return status;
    // A payload recognized as a message object is filled again; otherwise a new one is made and
    // the address of its message part handed out. The caller releases it with OCIObjectFree.
    auto* instance = As<MessageObject>(*payload, Kind::MessageObject);
    if (instance == nullptr) {
        instance = Create<MessageObject>();
        *payload = &instance->message;
    }
    if (instance->message.text == nullptr) instance->message.text = Create<TextObject>();
    static_cast<TextObject*>(instance->message.text)->text = text;
    // The indicator is optional; when supplied, both its fields become 0, which marks the object
    // and its text as present.
    if (indicator != nullptr && *indicator != nullptr)
        *static_cast<zeloci::MessageIndicator*>(*indicator) = zeloci::MessageIndicator{0, 0};
    return zeloci::Success;
}
