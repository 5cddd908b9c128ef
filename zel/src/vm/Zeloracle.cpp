/*
 * Runs database sessions in numbered slots through a client library whose functions are looked up
 * by name at run time. Library picks the client, Allocate takes a slot and creates its environment
 * and error handle, Logon adds the server, statements and queue descriptors, and Free takes it all
 * down. SQL goes through Prepare, the binds, Execute, Fetch and ColumnValue in that order; queue
 * messages go through PushString then Enqueue, or Dequeue then PopString. Calls look the
 * connection up under slotsLock_ and then work under the connection's own lock. Client results are
 * recorded in the connection's status, which Status reads back, while ErrorText asks the client
 * for the message.
 */
#include "Zeloracle.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace {

// The size told to the client; ErrorText's array has one byte more, kept zero, so the message ends
// even when it fills the buffer.
constexpr int32_t ErrorBufferSize = 498;
// Set anew on the statement by each Prepare, so the client brings several rows per round trip
// although Fetch asks for one.
constexpr uint32_t PrefetchRows = 4;
// Extra memory asked for with the error handle.
constexpr size_t ErrorHandleExtra = 52;

// Column data types by how their values are read.
constexpr uint16_t kCharacterTypes[] = {1,   5,   6,   9,   10,  15,  23,  24,  91,  94,  96,  97, 102,
                                        105, 106, 108, 110, 112, 113, 114, 115, 116, 122, 155};
// Columns of these types are fetched as a double whatever their stored form, so ColumnValue has a
// single numeric case.
constexpr uint16_t kNumericTypes[] = {2, 3, 4, 7, 8, 11, 68, 95, 104};
// Fetched as the seven-byte date, which ColumnValue takes apart byte by byte.
constexpr uint16_t kDateTypes[] = {12, 156};

// N is deduced from the table passed in, so a type code can be added to a table without a separate
// count to keep in step.
template <size_t N>
bool IsIn(const uint16_t (&types)[N], uint16_t type) {
    return std::find(std::begin(types), std::end(types), type) != std::end(types);
}

// A number as "%f" writes it, whole, when that fits a script string; a
// larger one in exponent form with as many digits as tell the value apart.
std::string NumberText(double value) {
    // DBL_MAX_10_EXP is 308, so this is 340 bytes; the longest text needs 318: a sign, 309 digits,
    // the point, six decimals and the terminator.
    char fixed[DBL_MAX_10_EXP + 32];  // the largest double with its six decimals
    const int length = std::snprintf(fixed, sizeof fixed, "%f", value);
    // The length snprintf returns leaves out the terminator, and so does the string built from it.
    // A negative result or one over the limit falls through to the exponent form.
    if (length >= 0 && length <= ZELstring::MaxLength) return std::string(fixed, size_t(length));
    char exponent[32];
    // Without a precision to_chars writes the shortest digits that read back as the same double,
    // at most 17 of them, so 32 bytes are enough. It adds no terminator; written.ptr marks the
    // end.
    const auto written = std::to_chars(exponent, exponent + sizeof exponent, value, std::chars_format::scientific);
    return std::string(exponent, written.ptr);
}

// Only changes the pointer type and copies nothing, so the text must outlive the client's use of
// the address. The length has to be passed separately.
const unsigned char* Bytes(const ZELstring& text) { return reinterpret_cast<const unsigned char*>(text.Data()); }
const unsigned char* Bytes(const std::string& text) { return reinterpret_cast<const unsigned char*>(text.data()); }

}  // namespace

// ---------------------------------------------------------------- library

std::unique_ptr<ZELociLibrary> ZELociLibrary::Load(const std::string& name) {
    // The table of entry points owns the opened library, so the pointers in it live exactly as
    // long as the code they point to stays loaded.
    auto client = std::make_unique<ZELociLibrary>();
    client->library = platform::DynamicLibrary::Open(name);
    if (!client->library) return nullptr;
    const platform::DynamicLibrary& l = *client->library;
    bool complete = true;
    // The function type is taken from the member being filled, so each symbol gets the signature
    // declared for it. Nothing checks that signature against the library: a wrong declaration
    // would show only when the function is called.
    auto bind = [&](auto& entry, const char* symbol) {
        entry = l.Lookup<std::remove_reference_t<decltype(entry)>>(symbol);
        // One missing symbol is enough to reject the library, since the rest of the code calls the
        // entries without testing them for null.
        complete = complete && entry != nullptr;
    };
    bind(client->EnvCreate, "OCIEnvCreate");
    bind(client->Logon, "OCILogon");
    bind(client->ServerAttach, "OCIServerAttach");
    bind(client->ServerDetach, "OCIServerDetach");
    bind(client->Logoff, "OCILogoff");
    bind(client->AttrGet, "OCIAttrGet");
    bind(client->AttrSet, "OCIAttrSet");
    bind(client->DescriptorAlloc, "OCIDescriptorAlloc");
    bind(client->DescriptorFree, "OCIDescriptorFree");
    bind(client->HandleAlloc, "OCIHandleAlloc");
    bind(client->HandleFree, "OCIHandleFree");
    bind(client->ParamGet, "OCIParamGet");
    bind(client->BindByName, "OCIBindByName");
    bind(client->BindByPos, "OCIBindByPos");
    bind(client->DefineByPos, "OCIDefineByPos");
    bind(client->StmtExecute, "OCIStmtExecute");
    bind(client->StmtFetch2, "OCIStmtFetch2");
    bind(client->StmtPrepare, "OCIStmtPrepare");
    bind(client->AQDeq, "OCIAQDeq");
    bind(client->AQEnq, "OCIAQEnq");
    bind(client->TransCommit, "OCITransCommit");
    bind(client->TransRollback, "OCITransRollback");
    bind(client->ObjectFree, "OCIObjectFree");
    bind(client->TypeByName, "OCITypeByName");
    bind(client->StringPtr, "OCIStringPtr");
    bind(client->StringAssignText, "OCIStringAssignText");
    bind(client->ErrorGet, "OCIErrorGet");
    // The move has to be written out because a conditional expression does not move a local by
    // itself. On the null branch the table is destroyed and its library handle with it.
    return complete ? std::move(client) : nullptr;
}

// ---------------------------------------------------------------- records

struct ZELoracle::Statement {
    // Allocated by Logon and freed by Release; null in between only if Logon stopped before
    // reaching this statement.
    void* handle = nullptr;
    // The SQL text built by SQLPARSE; `prepared` only while the client holds
    // exactly this text. A piece refused for length leaves the statement
    // unprepared until a fresh text starts.
    std::string text;
    bool prepared = false;
    // Set when a piece is refused for length and cleared only by a fresh text, so a later short
    // piece cannot slip in behind the missing one.
    bool overflowed = false;
    // Held by pointer so that a record keeps its address: Define hands the client addresses inside
    // each record, and every fetch writes there.
    std::vector<std::unique_ptr<DescribeRec>> columns;
    // Copied from the columns by a successful Execute, at most MaxColumnNames of them, so this
    // list can be shorter than the columns.
    std::vector<std::string> names;
    // The bound values by placeholder ("name" or "#position"). The client
    // reads them at execution, so each lives until the statement is prepared
    // again, the same placeholder is bound again, or the connection ends.
    std::map<std::string, std::unique_ptr<char[]>> bound;
};

// Everything one slot owns. A handle is null until it is created and again after it is freed,
// which lets Release run on a connection that was only partly built.
struct ZELoracle::Connection {
    // Held for the length of each call on the connection, because the handles, the statement
    // records and the status are shared by all of them.
    platform::RecursiveLock lock;
    // Borrowed: the library map in ZELoracle owns it, and Release still needs it for every handle
    // it frees.
    const ZELociLibrary* client = nullptr;
    void* environment = nullptr;
    void* error = nullptr;
    void* serviceContext = nullptr;
    void* server = nullptr;
    // Indexed from 0, unlike slots and columns, which count from 1.
    std::array<Statement, MaxStatements> statements;
    void* enqueueProperties = nullptr;
    void* dequeueProperties = nullptr;
    void* enqueueOptions = nullptr;
    void* dequeueOptions = nullptr;
    void* payloadType = nullptr;
    void* userMemory = nullptr;
    // The queue message being built.
    std::string message;
    // The result of the last client call that was recorded, not a history: the next recorded call
    // overwrites it.
    zeloci::Status status = zeloci::Success;
    // The string object inside is made on the first PushString and assigned again for later
    // messages; Release frees it.
    zeloci::Message enqueuePayload{nullptr};
    zeloci::MessageIndicator enqueueIndicator{0, 0};
    // Filled by the client in Dequeue, read by PopString and freed by Release. The same pointer is
    // handed in again at the next dequeue.
    void* dequeuePayload = nullptr;
    void* dequeueIndicator = nullptr;
    bool failed = false;  // the client reported a failure in the current operation

    // Records a call's status; false when it failed.
    bool Step(zeloci::Status s) {
        // Only 0 counts as success, so SuccessWithInfo (1) and NoData (100) both give false.
        // Fetch, where those two are normal results, sets the status itself instead.
        status = s;
        return s == zeloci::Success;
    }
};

// Never destroyed: connections a script left open stay with the process to
// its end, and the client's end of a session (a logoff commits) is never run
// for them from an exit handler; their uncommitted work is not kept.
ZELoracle& ZELoracle::Instance() {
    static ZELoracle* const instance = new ZELoracle();
    return *instance;
}

const ZELociLibrary* ZELoracle::Library(const std::string& client, const std::string& embedded) {
    // Held while a library is being loaded too, so two threads asking for the same name cannot
    // both load it.
    std::lock_guard guard(librariesLock_);
    // A name is tried once: every keyword asks, and a missing library is not
    // looked for again on each call.
    for (const std::string& name : {client, embedded}) {
        if (name.empty()) continue;
        // The entry is inserted as null before the load. A failed load leaves that null behind,
        // and its presence is what stops a second attempt; the loop then goes on to the next name.
        auto [entry, first] = libraries_.try_emplace(name);
        if (first) entry->second = ZELociLibrary::Load(name);
        // The map keeps ownership, and connections store this plain pointer, so an entry must not
        // be removed while a connection uses it.
        if (entry->second) return entry->second.get();
    }
    return nullptr;
}

std::shared_ptr<ZELoracle::Connection> ZELoracle::Get(int32_t slot) {
    // Valid slots run from 1 to MaxConnections and index the table directly, so the table needs
    // MaxConnections + 1 entries and entry 0 is never handed out.
    if (slot < 1 || slot > MaxConnections) return nullptr;
    std::lock_guard guard(slotsLock_);
    // Returns a shared copy, so the connection object stays in memory for a caller even if Free
    // empties the slot in the meantime.
    return slots_[size_t(slot)];
}

// Tells only that the slot is taken: it is already true after Allocate, before any logon.
bool ZELoracle::Connected(int32_t slot) { return Get(slot) != nullptr; }

ZELoracle::Statement* ZELoracle::StatementOf(Connection& c, int32_t statement) {
    // Null for a number out of range, which the callers turn into BadStatement or an empty result.
    // The pointer is into the connection, so it is valid only while the caller keeps its shared
    // pointer.
    return statement >= 0 && statement < MaxStatements ? &c.statements[size_t(statement)] : nullptr;
}

int32_t ZELoracle::Status(int32_t slot) {
    auto c = Get(slot);
    // An empty slot reports Success, so this value alone does not show that a connection exists.
    if (!c) return zeloci::Success;
    std::lock_guard guard(c->lock);
    return c->status;
}

void ZELoracle::ErrorText(int32_t slot, std::string& text, int32_t& code) {
    std::string message = "Unspecified Oracle Error - possibly logoff or attach problem";
    if (auto c = Get(slot)) {
        std::lock_guard guard(c->lock);
        unsigned char buffer[ErrorBufferSize + 1] = {};
        int32_t clientCode = 0;
        // The error handle is missing if Allocate or Release got no further than that. The general
        // text then stays, and code keeps whatever the caller put in it.
        if (c->error != nullptr &&
            c->client->ErrorGet(c->error, 1, nullptr, &clientCode, buffer, ErrorBufferSize,
                                zeloci::HandleError) == zeloci::Success) {
            message = reinterpret_cast<const char*>(buffer);
            code = clientCode;
        }
    }
    text = "ZEL - ORACLE: " + message;
}

// ---------------------------------------------------------------- connections

bool ZELoracle::Allocate(const ZELociLibrary* library, int32_t& slot, bool& created) {
    // The return value says whether a slot was found; created says whether its handles were made.
    // A false created with a true return means the client refused, and the slot has been emptied
    // again although its number is still reported.
    slot = -1;
    created = false;
    std::lock_guard guard(slotsLock_);
    for (int32_t i = 1; i <= MaxConnections; ++i) {
        if (slots_[size_t(i)]) continue;
        slot = i;
        auto c = std::make_shared<Connection>();
        c->client = library;
        slots_[size_t(i)] = c;
        // Object mode is needed for the queue payloads. The error handle is allocated from the
        // environment, so the environment must come first; the && leaves the status at whichever
        // call failed.
        created = c->Step(library->EnvCreate(&c->environment, zeloci::ModeObject, nullptr, nullptr, nullptr,
                                             nullptr, 0, nullptr)) &&
                  c->Step(library->HandleAlloc(c->environment, &c->error, zeloci::HandleError, ErrorHandleExtra,
                                               &c->userMemory));
        // Free takes slotsLock_ while this function still holds it, so that lock must allow the
        // same thread to enter twice.
        if (!created) Free(i);
        return true;
    }
    return false;
}

int32_t ZELoracle::Logon(int32_t slot, const ZELstring& user, const ZELstring& password, const ZELstring& connect) {
    auto c = Get(slot);
    if (!c) return ClientFailed;
    std::lock_guard guard(c->lock);
    const ZELociLibrary& l = *c->client;
    // Each step needs the one before: a server handle to attach, then a service context to put
    // that server on. The first failure stops the chain, so the status stays that of the failing
    // call.
    bool ok = c->Step(l.HandleAlloc(c->environment, &c->server, zeloci::HandleServer, 0, nullptr)) &&
              c->Step(l.ServerAttach(c->server, c->error, Bytes(connect), connect.Length(), zeloci::ModeDefault)) &&
              c->Step(l.HandleAlloc(c->environment, &c->serviceContext, zeloci::HandleServiceContext, 0, nullptr)) &&
              c->Step(l.AttrSet(c->serviceContext, zeloci::HandleServiceContext, c->server, 0, zeloci::AttrServer,
                                c->error));
    for (Statement& s : c->statements) {
        // Statements after a failure keep a null handle, and Release passes over them.
        if (!ok) break;
        ok = c->Step(l.HandleAlloc(c->environment, &s.handle, zeloci::HandleStatement, 0, nullptr));
    }
    ok = ok &&
         c->Step(l.DescriptorAlloc(c->environment, &c->dequeueOptions, zeloci::DescriptorDequeueOptions, 0,
                                   nullptr)) &&
         c->Step(l.DescriptorAlloc(c->environment, &c->enqueueOptions, zeloci::DescriptorEnqueueOptions, 0,
                                   nullptr)) &&
         c->Step(l.DescriptorAlloc(c->environment, &c->dequeueProperties, zeloci::DescriptorMessageProperties, 0,
                                   nullptr)) &&
         c->Step(l.DescriptorAlloc(c->environment, &c->enqueueProperties, zeloci::DescriptorMessageProperties, 0,
                                   nullptr));
    // Nothing is undone here. What was created stays in the connection until Free, and the error
    // handle stays usable for ErrorText.
    if (!ok) return ClientFailed;
    // The logon hands back a service context of its own, and a failed one
    // none: the one allocated above is freed rather than lost.
    void* allocated = c->serviceContext;
    // The client writes its own context into the same member, which is why the earlier pointer was
    // saved first.
    ok = c->Step(l.Logon(c->environment, c->error, &c->serviceContext, Bytes(user), uint32_t(user.Length()),
                         Bytes(password), uint32_t(password.Length()), Bytes(connect), uint32_t(connect.Length())));
    if (allocated != nullptr && (!ok || c->serviceContext != allocated))
        l.HandleFree(allocated, zeloci::HandleServiceContext);
    // The allocated context has just been freed, so the member must not keep its address: Release
    // would log off through it.
    if (!ok) c->serviceContext = nullptr;
    return ok ? Ok : ClientFailed;
}

// Every step runs, each only on what was created; the first failure decides
// the result.
int32_t ZELoracle::Release(Connection& c) {
    const ZELociLibrary& l = *c.client;
    bool ok = true;
    // The argument is evaluated before the lambda runs, so the client call is made even after an
    // earlier failure; only the recording is skipped. The status therefore keeps the first failure
    // and later successes do not hide it.
    auto step = [&](zeloci::Status s) {
        if (ok) ok = c.Step(s);
    };
    // The session ends first, while the server attachment and the error handle it relies on still
    // exist.
    if (c.serviceContext != nullptr) step(l.Logoff(c.serviceContext, c.error));
    c.serviceContext = nullptr;
    if (c.enqueuePayload.text != nullptr)
        step(l.ObjectFree(c.environment, c.error, c.enqueuePayload.text, zeloci::ObjectFreeForce));
    if (c.dequeuePayload != nullptr)
        step(l.ObjectFree(c.environment, c.error, c.dequeuePayload, zeloci::ObjectFreeForce));
    c.enqueuePayload.text = c.dequeuePayload = c.dequeueIndicator = nullptr;
    for (Statement& s : c.statements) {
        if (s.handle != nullptr) step(l.HandleFree(s.handle, zeloci::HandleStatement));
        // Drops the text, columns and bound buffers only after the handle is gone, since the
        // client held addresses in them until then.
        s = Statement{};
    }
    if (c.server != nullptr) {
        // Detaching needs both the server handle and the error handle, so it comes before either
        // is freed.
        step(l.ServerDetach(c.server, c.error, zeloci::ModeDefault));
        step(l.HandleFree(c.server, zeloci::HandleServer));
    }
    if (c.payloadType != nullptr)
        step(l.ObjectFree(c.environment, c.error, c.payloadType, zeloci::ObjectFreeForce));
    c.server = c.payloadType = nullptr;
    // Freed once the last call that reports through it is done; the descriptors and the
    // environment below are released without an error handle.
    if (c.error != nullptr) step(l.HandleFree(c.error, zeloci::HandleError));
    c.error = nullptr;
    const std::pair<void**, uint32_t> descriptors[] = {
        {&c.enqueueOptions, zeloci::DescriptorEnqueueOptions},
        {&c.dequeueOptions, zeloci::DescriptorDequeueOptions},
        {&c.dequeueProperties, zeloci::DescriptorMessageProperties},
        {&c.enqueueProperties, zeloci::DescriptorMessageProperties},
    };
    for (const auto& [descriptor, type] : descriptors) {
        if (*descriptor != nullptr) step(l.DescriptorFree(*descriptor, type));
        *descriptor = nullptr;
    }
    // Last, because the handles and descriptors above were allocated from this environment.
    if (c.environment != nullptr) step(l.HandleFree(c.environment, zeloci::HandleEnvironment));
    c.environment = nullptr;
    return ok ? Ok : ClientFailed;
}

int32_t ZELoracle::Free(int32_t slot) {
    // Declared before the lock guard below, so it is destroyed after it: the connection's lock is
    // released before the connection that contains it can go away.
    std::shared_ptr<Connection> c;
    {
        std::lock_guard guard(slotsLock_);
        if (slot < 1 || slot > MaxConnections || !slots_[size_t(slot)]) return ClientFailed;
        // Emptying the slot first makes new lookups fail at once. The inner block then drops this
        // function's hold on slotsLock_ before the client calls, and the connection lock waits for
        // a call already running.
        c = std::move(slots_[size_t(slot)]);
    }
    std::lock_guard guard(c->lock);
    return Release(*c);
}

// ---------------------------------------------------------------- statements

int32_t ZELoracle::Prepare(int32_t slot, int32_t statement, bool fresh, const ZELstring& text) {
    auto c = Get(slot);
    if (!c) return ClientFailed;
    std::lock_guard guard(c->lock);
    Statement* s = StatementOf(*c, statement);
    if (s == nullptr) return BadStatement;
    // A fresh text replaces the old one; otherwise the piece is added to it. The whole text so far
    // is prepared each time, so "select a" followed by " from t" is prepared twice, the second
    // time as "select a from t".
    if (fresh) {
        s->text.clear();
        s->overflowed = false;
    }
    // A statement is never run cut short: a piece that would pass the limit
    // is refused, and so is every further piece until a fresh text.
    if (s->overflowed || s->text.size() + size_t(text.Length()) > size_t(MaxText)) {
        // The pieces taken so far stay in the text, but Execute answers NotPrepared until a fresh
        // text has been accepted.
        s->overflowed = true;
        s->prepared = false;
        return TextTooLong;
    }
    s->text.append(text.Data(), size_t(text.Length()));
    const ZELociLibrary& l = *c->client;
    uint32_t prefetch = PrefetchRows;
    // The statement counts as prepared only if both calls succeed, so a refused prefetch setting
    // also keeps Execute from running it.
    s->prepared = c->Step(l.StmtPrepare(s->handle, c->error, Bytes(s->text), uint32_t(s->text.size()),
                                        zeloci::SyntaxNative, zeloci::ModeDefault)) &&
                  c->Step(l.AttrSet(s->handle, zeloci::HandleStatement, &prefetch, sizeof prefetch,
                                    zeloci::AttrPrefetchRows, c->error));
    // The client dropped its binds with the old text; their buffers go too.
    s->bound.clear();
    return s->prepared ? Ok : ClientFailed;
}

int32_t ZELoracle::Bind(Connection& c, Statement& s, const std::string& key, const ZELstring& value,
                        const ZELstring* placeholder, int32_t position) {
    // A new buffer for each bind, because the client keeps the address and reads it at execution.
    // BoundValueSize must be larger than the longest value a ZELstring can hold, as the copy below
    // does not check.
    auto buffer = std::make_unique<char[]>(BoundValueSize);
    std::memcpy(buffer.get(), value.Data(), size_t(value.Length()));
    buffer[size_t(value.Length())] = '\0';
    const ZELociLibrary& l = *c.client;
    void* bind = nullptr;
    // The terminator is counted because the value is bound as a terminated string: "abc" is passed
    // with size 4.
    const int32_t size = value.Length() + 1;
    // A null placeholder selects binding by position, and the position is used only then.
    const bool ok =
        placeholder != nullptr
            ? c.Step(l.BindByName(s.handle, &bind, c.error, Bytes(*placeholder), placeholder->Length(),
                                  buffer.get(), size, zeloci::TypeTerminatedString, nullptr, nullptr, nullptr, 0,
                                  nullptr, zeloci::ModeDefault))
            : c.Step(l.BindByPos(s.handle, &bind, c.error, uint32_t(position), buffer.get(), size,
                                 zeloci::TypeTerminatedString, nullptr, nullptr, nullptr, 0, nullptr,
                                 zeloci::ModeDefault));
    // Once the client holds the new address the old buffer of the same
    // placeholder is no longer read; until then it stays.
    if (ok) s.bound[key] = std::move(buffer);
    return ok ? Ok : ClientFailed;
}

int32_t ZELoracle::BindByName(int32_t slot, int32_t statement, const ZELstring& placeholder, const ZELstring& value) {
    auto c = Get(slot);
    if (!c) return ClientFailed;
    std::lock_guard guard(c->lock);
    Statement* s = StatementOf(*c, statement);
    if (s == nullptr) return BadStatement;
    return Bind(*c, *s, std::string(placeholder.Data(), size_t(placeholder.Length())), value, &placeholder, 0);
}

int32_t ZELoracle::BindByPos(int32_t slot, int32_t statement, int32_t position, const ZELstring& value) {
    auto c = Get(slot);
    if (!c) return ClientFailed;
    std::lock_guard guard(c->lock);
    Statement* s = StatementOf(*c, statement);
    if (s == nullptr) return BadStatement;
    // The "#" keeps positions apart from names in the map: position 3 is stored under "#3".
    // Binding position 3 again replaces just that buffer.
    return Bind(*c, *s, "#" + std::to_string(position), value, nullptr, position);
}

int32_t ZELoracle::Describe(Connection& c, Statement& s) {
    const ZELociLibrary& l = *c.client;
    // Discards the records of the previous run together with the buffers its rows were fetched
    // into.
    s.columns.clear();
    uint32_t count = 0;
    // A statement without result columns gives a count of 0, so the loop is skipped and the call
    // still succeeds.
    if (!c.Step(l.AttrGet(s.handle, zeloci::HandleStatement, &count, nullptr, zeloci::AttrParameterCount, c.error)))
        return ClientFailed;
    for (uint32_t i = 1; i <= count; ++i) {
        void* parameter = nullptr;
        if (!c.Step(l.ParamGet(s.handle, zeloci::HandleStatement, c.error, &parameter, i))) return ClientFailed;
        auto column = std::make_unique<DescribeRec>();
        // The client writes straight through these addresses, so each DescribeRec field must have
        // the width the interface uses for its attribute. Only the name needs a size, as the
        // others have a fixed width.
        auto get = [&](void* value, uint32_t attribute, uint32_t* size = nullptr) {
            return c.Step(l.AttrGet(parameter, zeloci::DescriptorParameter, value, size, attribute, c.error));
        };
        const unsigned char* name = nullptr;
        uint32_t nameLength = 0;
        if (!(get(&column->dataType, zeloci::AttrDataType) && get(&column->dataSize, zeloci::AttrDataSize) &&
              get(&column->precision, zeloci::AttrPrecision) && get(&column->scale, zeloci::AttrScale) &&
              get(&name, zeloci::AttrName, &nameLength) && get(&column->displaySize, zeloci::AttrDisplaySize) &&
              get(&column->nullAllowed, zeloci::AttrIsNull)))
            return ClientFailed;
        // The name belongs to the client and comes with a length rather than a terminator, so it
        // is copied out by that length.
        if (name != nullptr) column->name.assign(reinterpret_cast<const char*>(name), nameLength);
        s.columns.push_back(std::move(column));
    }
    return Ok;
}

int32_t ZELoracle::Define(Connection& c, Statement& s) {
    const ZELociLibrary& l = *c.client;
    for (size_t i = 0; i < s.columns.size(); ++i) {
        DescribeRec& column = *s.columns[i];
        // Text and date columns share this buffer; only numbers are sent elsewhere. valueText must
        // hold at least MaxText + 1 bytes, the size told to the client.
        void* buffer = column.valueText;
        int32_t size = MaxText + 1;
        uint16_t external = 0;
        if (IsIn(kCharacterTypes, column.dataType)) {
            external = zeloci::TypeCharacters;
        } else if (IsIn(kNumericTypes, column.dataType)) {
            buffer = &column.numericValue;
            size = sizeof column.numericValue;
            external = zeloci::TypeFloat;
        } else if (IsIn(kDateTypes, column.dataType)) {
            external = zeloci::TypeDate;
        } else {
            continue;  // read as "Data Type not Implemented"
        }
        void* define = nullptr;
        // The client stores these addresses and writes to them on every fetch: the value, the null
        // indicator, the length and the column's return code. Positions count from 1, so column
        // index 0 is defined as 1.
        if (!c.Step(l.DefineByPos(s.handle, &define, c.error, uint32_t(i + 1), buffer, size, external,
                                  &column.indicator, &column.returnedLength, &column.returnCode, zeloci::ModeDefault)))
            return ClientFailed;
        // ColumnValue tests this flag before it reads the buffer; a column of an unlisted type
        // never gets it.
        column.defined = true;
    }
    return Ok;
}

int32_t ZELoracle::Execute(int32_t slot, int32_t statement) {
    auto c = Get(slot);
    if (!c) return ClientFailed;
    std::lock_guard guard(c->lock);
    Statement* s = StatementOf(*c, statement);
    if (s == nullptr) return BadStatement;
    if (!s->prepared) return NotPrepared;
    const ZELociLibrary& l = *c->client;
    // Cleared before anything can fail, so names from the previous run are not reported for this
    // one.
    s->names.clear();
    uint16_t type = 0;
    if (!c->Step(l.AttrGet(s->handle, zeloci::HandleStatement, &type, nullptr, zeloci::AttrStatementType, c->error)))
        return ClientFailed;
    // A query is executed with 0 iterations, which fetches nothing yet and leaves the first row to
    // Fetch. Other statements need 1 to take effect at all.
    const uint32_t iterations = type == zeloci::StatementSelect ? 0 : 1;
    if (!c->Step(l.StmtExecute(c->serviceContext, s->handle, c->error, iterations, 0, nullptr, nullptr,
                               zeloci::ModeDefault))) {
        s->columns.clear();
        return ClientFailed;
    }
    // The columns are known only after execution, and the buffers have to be in place before the
    // first Fetch.
    if (Describe(*c, *s) != Ok || Define(*c, *s) != Ok) return ClientFailed;
    for (size_t i = 0; i < s->columns.size() && i < size_t(MaxColumnNames); ++i) s->names.push_back(s->columns[i]->name);
    return Ok;
}

int32_t ZELoracle::Fetch(int32_t slot, int32_t statement, bool& row) {
    row = false;
    auto c = Get(slot);
    if (!c) return ClientFailed;
    std::lock_guard guard(c->lock);
    Statement* s = StatementOf(*c, statement);
    if (s == nullptr) return BadStatement;
    const zeloci::Status status =
        c->client->StmtFetch2(s->handle, c->error, 1, zeloci::FetchNext, 0, zeloci::ModeDefault);
    // The end of the rows is not an error: NoData (100) is stored as 0 and gives Ok with row
    // false. SuccessWithInfo (1) is stored as 0 with row true, and Error (-1) is kept and gives
    // ClientFailed.
    c->status = status == zeloci::NoData || status == zeloci::SuccessWithInfo ? zeloci::Success : status;
    row = status == zeloci::Success || status == zeloci::SuccessWithInfo;
    return c->status == zeloci::Success ? Ok : ClientFailed;
}

void ZELoracle::ColumnValue(int32_t slot, int32_t statement, int32_t column, std::string& text) {
    auto c = Get(slot);
    if (!c) return;
    std::lock_guard guard(c->lock);
    Statement* s = StatementOf(*c, statement);
    // Columns count from 1. For a bad slot, statement or column the caller's text is left as it
    // was.
    if (s == nullptr || column < 1 || size_t(column) > s->columns.size()) return;
    const DescribeRec& d = *s->columns[size_t(column - 1)];
    if (!d.defined) {
        text = "Data Type not Implemented";
        return;
    }
    // A negative indicator means the column is null. The text is left untouched, so the caller has
    // to start with the value it wants to see for null.
    if (d.indicator < 0) return;
    if (IsIn(kCharacterTypes, d.dataType)) {
        // The returned length, never the buffer's old bytes behind it.
        text.assign(d.valueText, std::min<size_t>(d.returnedLength, size_t(MaxText)));
    } else if (IsIn(kNumericTypes, d.dataType)) {
        text = NumberText(d.numericValue);
    } else {
        // Read as unsigned because the bytes go past 127: the year 2028 is stored as 120 and 128,
        // and the second would turn negative as a signed char.
        const auto* b = reinterpret_cast<const unsigned char*>(d.valueText);
        char formatted[64];
        // Century and year are stored with 100 added, the time parts with 1 added. The bytes 120,
        // 124, 3, 15, 14, 31, 46 give 120 * 100 + 124 - 10100 = 2024, and with the rest
        // 20240315133045.
        std::snprintf(formatted, sizeof formatted, "%d%.2d%.2d%.2d%.2d%.2d", b[0] * 100 + b[1] - 10100, b[2], b[3],
                      b[4] - 1, b[5] - 1, b[6] - 1);
        text = formatted;
    }
}

void ZELoracle::ColumnName(int32_t slot, int32_t statement, int32_t column, std::string& text) {
    auto c = Get(slot);
    if (!c) return;
    std::lock_guard guard(c->lock);
    Statement* s = StatementOf(*c, statement);
    // Checked against the names rather than the columns, so a column beyond MaxColumnNames has a
    // value but no name, and the text stays unchanged.
    if (s != nullptr && column >= 1 && size_t(column) <= s->names.size()) text = s->names[size_t(column - 1)];
}

int32_t ZELoracle::ColumnCount(int32_t slot, int32_t statement) {
    auto c = Get(slot);
    if (!c) return 0;
    std::lock_guard guard(c->lock);
    Statement* s = StatementOf(*c, statement);
    // Counts every described column, including those without a name entry or with an unsupported
    // type.
    return s != nullptr ? int32_t(s->columns.size()) : 0;
}

int32_t ZELoracle::Commit(int32_t slot) {
    auto c = Get(slot);
    if (!c) return ClientFailed;
    std::lock_guard guard(c->lock);
    // Works on the service context, so it covers the work of all statements of this connection,
    // not that of one statement.
    return c->Step(c->client->TransCommit(c->serviceContext, c->error, 0)) ? Ok : ClientFailed;
}

int32_t ZELoracle::Rollback(int32_t slot) {
    auto c = Get(slot);
    if (!c) return ClientFailed;
    std::lock_guard guard(c->lock);
    return c->Step(c->client->TransRollback(c->serviceContext, c->error, 0)) ? Ok : ClientFailed;
}

// ---------------------------------------------------------------- queues

int32_t ZELoracle::PushString(int32_t slot, bool fresh, const std::string& text, bool& fitted) {
    fitted = false;
    auto c = Get(slot);
    if (!c) return ClientFailed;
    std::lock_guard guard(c->lock);
    // The part of the old message to keep. With "abc" stored, pushing "de" keeps 3 and gives
    // "abcde"; a fresh push keeps 0 and gives "de".
    const size_t kept = fresh ? 0 : c->message.size();
    // A message that would be too long is not a client error: the result is Ok with fitted false,
    // and the stored message is unchanged.
    if (kept + text.size() > size_t(MaxText)) return Ok;
    fitted = true;
    c->message.resize(kept);
    c->message += text;
    // The whole message is assigned each time, not just the new piece, since the call replaces the
    // content of the string object.
    return c->Step(c->client->StringAssignText(c->environment, c->error, Bytes(c->message),
                                               uint32_t(c->message.size()), &c->enqueuePayload.text))
               ? Ok
               : ClientFailed;
}

bool ZELoracle::PopString(int32_t slot, std::string& text) {
    auto c = Get(slot);
    if (!c) return false;
    std::lock_guard guard(c->lock);
    // The object left by the last Dequeue. Reading does not use it up, so a second call returns
    // the same text.
    const auto* payload = static_cast<const zeloci::Message*>(c->dequeuePayload);
    if (payload == nullptr || payload->text == nullptr) return false;
    const unsigned char* chars = c->client->StringPtr(c->environment, payload->text);
    if (chars == nullptr) return false;
    // Copied, because the characters belong to the client's string object. The copy stops at the
    // first NUL.
    text = reinterpret_cast<const char*>(chars);
    return true;
}

int32_t ZELoracle::TypeFor(Connection& c, const ZELstring& schema, const ZELstring& type) {
    // The type object stays pinned by the client for the session; the one
    // found last is the one freed at logout.
    return c.Step(c.client->TypeByName(c.environment, c.error, c.serviceContext, Bytes(schema),
                                       uint32_t(schema.Length()), Bytes(type), uint32_t(type.Length()), nullptr, 0,
                                       zeloci::DurationSession, zeloci::TypeGetAll, &c.payloadType))
               ? Ok
               : ClientFailed;
}

// Every property is set for every message, so none carries over from the
// message sent before.
int32_t ZELoracle::Enqueue(int32_t slot, const ZELstring& schema, const ZELstring& queue, const ZELstring& type,
                           const ZELstring& correlation, int32_t priority, int32_t delay, int32_t expiration) {
    auto c = Get(slot);
    if (!c) return ClientFailed;
    std::lock_guard guard(c->lock);
    const ZELociLibrary& l = *c->client;
    // Zero marks both the object and its text field as not null. The text itself is whatever
    // PushString last assigned.
    c->enqueueIndicator = {0, 0};
    if (TypeFor(*c, schema, type) != Ok) return ClientFailed;
    // Values of 0 or less select defaults: priority 0, delay -5 and expiration 0 are sent as 1, 0
    // and -1, the last meaning no expiration.
    int32_t priorityValue = priority > 0 ? priority : 1;
    int32_t delayValue = delay > 0 ? delay : 0;
    int32_t expirationValue = expiration > 0 ? expiration : zeloci::NoExpiration;
    auto set = [&](void* value, uint32_t size, uint32_t attribute) {
        return c->Step(l.AttrSet(c->enqueueProperties, zeloci::DescriptorMessageProperties, value, size, attribute,
                                 c->error));
    };
    // A local copy, because AttrSet takes a pointer to non-const data and the parameter is const.
    ZELstring correlationText = correlation;
    const bool ok = set(correlationText.Data(), uint32_t(correlationText.Length()), zeloci::AttrCorrelation) &&
                    set(&delayValue, sizeof delayValue, zeloci::AttrDelay) &&
                    set(&priorityValue, sizeof priorityValue, zeloci::AttrPriority) &&
                    set(&expirationValue, sizeof expirationValue, zeloci::AttrExpiration);
    if (!ok) return ClientFailed;
    // The client expects the address of a pointer to the payload and to the indicator, hence these
    // two locals.
    void* payload = &c->enqueuePayload;
    void* indicator = &c->enqueueIndicator;
    return c->Step(l.AQEnq(c->serviceContext, c->error, Bytes(queue), c->enqueueOptions, c->enqueueProperties,
                           c->payloadType, &payload, &indicator, nullptr, 0))
               ? Ok
               : ClientFailed;
}

int32_t ZELoracle::Dequeue(int32_t slot, const ZELstring& schema, const ZELstring& queue, const ZELstring& type,
                           bool browse, const ZELstring& correlation, int32_t wait) {
    auto c = Get(slot);
    if (!c) return ClientFailed;
    std::lock_guard guard(c->lock);
    const ZELociLibrary& l = *c->client;
    // The type is looked up for every message, as each call may name another one, and the payload
    // cannot be read without it.
    if (TypeFor(*c, schema, type) != Ok) return ClientFailed;
    auto set = [&](void* value, uint32_t size, uint32_t attribute) {
        return c->Step(
            l.AttrSet(c->dequeueOptions, zeloci::DescriptorDequeueOptions, value, size, attribute, c->error));
    };
    uint32_t navigation = zeloci::NavigationFirst;
    // Browsing leaves the message in the queue; otherwise it is removed as it is read.
    uint32_t mode = browse ? zeloci::DequeueBrowse : zeloci::DequeueRemove;
    // Passed on unchanged, so WaitForever (-1) blocks until a message comes. The connection's lock
    // is held for that time, and other calls on the same slot wait with it.
    int32_t waitValue = wait;
    ZELstring correlationText = correlation;
    // A correlation asks for the first message that carries it; none clears
    // the filter an earlier dequeue set.
    bool ok = (correlation.IsEmpty() || set(&navigation, sizeof navigation, zeloci::AttrNavigation)) &&
              set(correlationText.Data(), uint32_t(correlationText.Length()), zeloci::AttrCorrelation) &&
              set(&mode, sizeof mode, zeloci::AttrDequeueMode) && set(&waitValue, sizeof waitValue, zeloci::AttrWait);
    if (!ok) return ClientFailed;
    // A wait that runs out also ends as ClientFailed; ErrorText then supplies the client's code,
    // which tells a timeout from a real failure.
    ok = c->Step(l.AQDeq(c->serviceContext, c->error, Bytes(queue), c->dequeueOptions, c->dequeueProperties,
                         c->payloadType, &c->dequeuePayload, &c->dequeueIndicator, nullptr, 0));
    return ok ? Ok : ClientFailed;
}
