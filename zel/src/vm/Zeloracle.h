// ZELoracle: the process-wide database object behind the SQL keywords. It
// loads a database client library by name at run time (Zeloci.h declares the
// calls it makes) and owns up to 32 connections, numbered 1 to 32, each with
// its client handles, 32 statements numbered 0 to 31 with their described
// result columns, and its queue-message descriptors and payloads.
//
// Every engine of the process shares the object. The slot table is guarded
// by one lock, each connection by its own: an operation holds its
// connection's lock for its whole run, so two scripts may share a connection
// without interleaving calls on it, and a logout waits for an operation in
// progress on that connection.
#pragma once

#include "DynamicLibrary.h"
#include "RecursiveLock.h"
#include "Zelcomon_string.h"
#include "Zeloci.h"
#include "zel_codes.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// One loaded client library and the entry points the keywords call.
struct ZELociLibrary {
    // Null when the library cannot be loaded or lacks one of the entry points.
    static std::unique_ptr<ZELociLibrary> Load(const std::string& name);

    std::unique_ptr<platform::DynamicLibrary> library;
    zeloci::EnvCreate EnvCreate = nullptr;
    zeloci::Logon Logon = nullptr;
    zeloci::ServerAttach ServerAttach = nullptr;
    zeloci::ServerDetach ServerDetach = nullptr;
    zeloci::Logoff Logoff = nullptr;
    zeloci::AttrGet AttrGet = nullptr;
    zeloci::AttrSet AttrSet = nullptr;
    zeloci::DescriptorAlloc DescriptorAlloc = nullptr;
    zeloci::DescriptorFree DescriptorFree = nullptr;
    zeloci::HandleAlloc HandleAlloc = nullptr;
    zeloci::HandleFree HandleFree = nullptr;
    zeloci::ParamGet ParamGet = nullptr;
    zeloci::BindByName BindByName = nullptr;
    zeloci::BindByPos BindByPos = nullptr;
    zeloci::DefineByPos DefineByPos = nullptr;
    zeloci::StmtExecute StmtExecute = nullptr;
    zeloci::StmtFetch2 StmtFetch2 = nullptr;
    zeloci::StmtPrepare StmtPrepare = nullptr;
    zeloci::AQDeq AQDeq = nullptr;
    zeloci::AQEnq AQEnq = nullptr;
    zeloci::TransCommit TransCommit = nullptr;
    zeloci::TransRollback TransRollback = nullptr;
    zeloci::ObjectFree ObjectFree = nullptr;
    zeloci::TypeByName TypeByName = nullptr;
    zeloci::StringPtr StringPtr = nullptr;
    zeloci::StringAssignText StringAssignText = nullptr;
    zeloci::ErrorGet ErrorGet = nullptr;
};

class ZELoracle {
public:
    static constexpr int32_t MaxConnections = 32;
    static constexpr int32_t MaxStatements = 32;
    static constexpr int32_t MaxColumnNames = 50;
    // The longest SQL text or queue message text, in characters.
    static constexpr int32_t MaxText = 4000;
    static constexpr int32_t BoundValueSize = 512;

    // What an operation ends with: success, a failure the client reported
    // (ErrorText says which), or a failure of this program's own, given as
    // its message code.
    static constexpr int32_t Ok = 0;
    static constexpr int32_t ClientFailed = -1;
    static constexpr int32_t TextTooLong = ZELerror::SqlTextTooLong;
    static constexpr int32_t BadStatement = ZELerror::BadSqlStatement;
    static constexpr int32_t NotPrepared = ZELerror::SqlNotPrepared;

    // One result column.
    struct DescribeRec {
        uint16_t dataSize = 0;
        uint16_t dataType = 0;
        std::string name;
        uint16_t displaySize = 0;
        int16_t precision = 0;
        int16_t scale = 0;
        uint16_t nullAllowed = 0;
        bool defined = false;
        char valueText[MaxText + 1] = {};
        double numericValue = 0;
        int16_t indicator = 0;
        uint16_t returnedLength = 0;
        uint16_t returnCode = 0;
    };

    static ZELoracle& Instance();

    // The client library for a host's settings: the named client library when
    // it loads, else the embedded one; null when neither does. Each name is
    // tried once per process; a loaded library stays loaded.
    const ZELociLibrary* Library(const std::string& client, const std::string& embedded);

    // Takes the first free slot (1..32) for a connection through `library`
    // and creates its environment and error handle; slot is -1 and the answer
    // false when none is free. With `created` false the environment failed
    // and the slot is free again.
    bool Allocate(const ZELociLibrary* library, int32_t& slot, bool& created);
    bool Connected(int32_t slot);

    int32_t Logon(int32_t slot, const ZELstring& user, const ZELstring& password, const ZELstring& connect);
    // Logs off and frees whatever the connection created; the slot is empty.
    int32_t Free(int32_t slot);
    int32_t Prepare(int32_t slot, int32_t statement, bool fresh, const ZELstring& text);
    int32_t BindByName(int32_t slot, int32_t statement, const ZELstring& placeholder, const ZELstring& value);
    int32_t BindByPos(int32_t slot, int32_t statement, int32_t position, const ZELstring& value);
    int32_t Execute(int32_t slot, int32_t statement);
    // Ok with `row` false at the end of the rows.
    int32_t Fetch(int32_t slot, int32_t statement, bool& row);
    // Nothing is written for a column outside 1..count or holding NULL.
    void ColumnValue(int32_t slot, int32_t statement, int32_t column, std::string& text);
    void ColumnName(int32_t slot, int32_t statement, int32_t column, std::string& text);
    int32_t ColumnCount(int32_t slot, int32_t statement);
    int32_t Commit(int32_t slot);
    int32_t Rollback(int32_t slot);
    // False (and nothing changes) when the message would pass 4000 characters.
    int32_t PushString(int32_t slot, bool fresh, const std::string& text, bool& fitted);
    bool PopString(int32_t slot, std::string& text);
    int32_t Enqueue(int32_t slot, const ZELstring& schema, const ZELstring& queue, const ZELstring& type,
                    const ZELstring& correlation, int32_t priority, int32_t delay, int32_t expiration);
    int32_t Dequeue(int32_t slot, const ZELstring& schema, const ZELstring& queue, const ZELstring& type,
                    bool browse, const ZELstring& correlation, int32_t wait);
    // The status of the connection's last client call (0 success).
    int32_t Status(int32_t slot);
    // "ZEL - ORACLE: " and the client's message for the connection's last
    // failure, and the client's error code (0 without a connection).
    void ErrorText(int32_t slot, std::string& text, int32_t& code);

private:
    struct Statement;
    struct Connection;

    ZELoracle() = default;
    std::shared_ptr<Connection> Get(int32_t slot);
    // The statement, or null for a number outside 0..31.
    static Statement* StatementOf(Connection& c, int32_t statement);
    static int32_t Describe(Connection& c, Statement& s);
    static int32_t Define(Connection& c, Statement& s);
    static int32_t Bind(Connection& c, Statement& s, const std::string& key, const ZELstring& value,
                        const ZELstring* placeholder, int32_t position);
    static int32_t TypeFor(Connection& c, const ZELstring& schema, const ZELstring& type);
    static int32_t Release(Connection& c);

    std::mutex librariesLock_;
    // By name; null for a name that did not load.
    std::map<std::string, std::unique_ptr<ZELociLibrary>> libraries_;
    platform::RecursiveLock slotsLock_;
    std::array<std::shared_ptr<Connection>, MaxConnections + 1> slots_;
};
