// The objects behind the embedded client's handles. Every object the client
// hands out is registered under its address and kind; a call checks each
// handle it is given against that registry, so a stale or wrong pointer gets
// the invalid-handle status instead of being followed.
#pragma once

#include "Zeloci.h"

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zelsqlite {

enum class Kind : uint32_t {
    Environment = zeloci::HandleEnvironment,
    Error = zeloci::HandleError,
    ServiceContext = zeloci::HandleServiceContext,
    Statement = zeloci::HandleStatement,
    Server = zeloci::HandleServer,
    Session = zeloci::HandleSession,
    Parameter = zeloci::DescriptorParameter,
    EnqueueOptions = zeloci::DescriptorEnqueueOptions,
    DequeueOptions = zeloci::DescriptorDequeueOptions,
    MessageProperties = zeloci::DescriptorMessageProperties,
    Text = 1000,
    TypeObject,
    MessageObject,
    Bind,
    Define,
};

struct Object {
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
    // The address callers hold for the object.
    virtual const void* Key() const { return this; }
    Kind kind;
    std::vector<unsigned char> userMemory;  // the extra memory a handle was asked for
};

// Registers a new object and returns it.
template <typename T, typename... Args>
T* Create(Args&&... args);
void Register(Object* object);
// Unregisters and deletes; false when the pointer is no live object of the kind.
bool Destroy(void* pointer, Kind kind);
// The live object of that kind at the address, or null.
Object* Find(const void* pointer, Kind kind);
template <typename T>
T* As(const void* pointer, Kind kind) {
    return static_cast<T*>(Find(pointer, kind));
}

template <typename T, typename... Args>
T* Create(Args&&... args) {
    T* object = new T(std::forward<Args>(args)...);
    Register(object);
    return object;
}

struct ErrorHandle : Object {
    ErrorHandle() : Object(Kind::Error) {}
    int32_t code = 0;
    std::string message;
    bool set = false;
};

// Records an error on the handle (when it is one) and answers the error status.
zeloci::Status Fail(void* error, int32_t code, const std::string& message);
// The SQLite connection's last error.
zeloci::Status FailSqlite(void* error, sqlite3* db);

struct TextObject : Object {
    TextObject() : Object(Kind::Text) {}
    std::string text;
};

struct TypeObject : Object {
    TypeObject() : Object(Kind::TypeObject) {}
    std::string name;
};

struct Environment : Object {
    Environment() : Object(Kind::Environment) {}
    ~Environment() override;
    // Type objects stay pinned for the environment's life.
    std::map<std::string, TypeObject*> types;
};

struct Server : Object {
    Server() : Object(Kind::Server) {}
    std::string link;
};

struct ServiceContext : Object {
    ServiceContext() : Object(Kind::ServiceContext) {}
    ~ServiceContext() override;
    sqlite3* db = nullptr;  // owned when the context came from a logon
    Server* server = nullptr;
};

struct Bind : Object {
    Bind() : Object(Kind::Bind) {}
    std::string name;   // empty for a bind by position
    uint32_t position = 0;
    const void* value = nullptr;
    int32_t size = 0;
    uint16_t type = 0;
    const int16_t* indicator = nullptr;
};

struct Define : Object {
    Define() : Object(Kind::Define) {}
    void* value = nullptr;
    int32_t size = 0;
    uint16_t type = 0;
    int16_t* indicator = nullptr;
    uint16_t* returnedLength = nullptr;
    uint16_t* returnCode = nullptr;
};

struct Parameter : Object {
    Parameter() : Object(Kind::Parameter) {}
    std::string name;
    uint16_t dataType = 0;
    uint16_t dataSize = 0;
    uint16_t displaySize = 0;
    int16_t precision = 0;
    int8_t scale = 0;
    uint8_t nullable = 1;
};

struct Statement : Object {
    Statement() : Object(Kind::Statement) {}
    ~Statement() override;
    void Finalize();
    void ClearBinds();
    void ClearDefines();
    void ClearColumns();

    std::string text;
    bool prepared = false;
    uint16_t statementType = 0;
    sqlite3_stmt* compiled = nullptr;
    bool executed = false;
    bool rowPending = false;  // the first row, read by execute, not yet fetched
    bool finished = false;
    std::vector<Bind*> binds;
    std::map<uint32_t, Define*> defines;
    std::vector<Parameter*> columns;
};

struct MessageProperties : Object {
    MessageProperties() : Object(Kind::MessageProperties) {}
    std::string correlation;
    int32_t priority = 1;
    int32_t delay = 0;
    int32_t expiration = zeloci::NoExpiration;
};

struct EnqueueOptions : Object {
    EnqueueOptions() : Object(Kind::EnqueueOptions) {}
};

struct DequeueOptions : Object {
    DequeueOptions() : Object(Kind::DequeueOptions) {}
    std::string correlation;
    uint32_t navigation = zeloci::NavigationNext;
    uint32_t mode = zeloci::DequeueRemove;
    int32_t wait = zeloci::WaitForever;
    int64_t lastBrowsed = 0;
};

// A dequeued payload instance; its first member is the payload's layout.
struct MessageObject : Object {
    MessageObject() : Object(Kind::MessageObject) {}
    ~MessageObject() override;
    const void* Key() const override { return &message; }
    zeloci::Message message{nullptr};
};

// Queue storage (SqliteQueue.cpp).
zeloci::Status EnqueueMessage(ServiceContext* service, void* error, const std::string& queue,
                              const MessageProperties& properties, const std::string& type,
                              const TextObject* text);
// Fills `text` with the message found; the dequeue-timeout error when none
// arrives within the options' wait.
zeloci::Status DequeueMessage(ServiceContext* service, void* error, const std::string& queue,
                              DequeueOptions& options, MessageProperties* properties, std::string& text);

// Starts the implicit transaction that the next write joins, as the call
// interface's sessions work: changes stay uncommitted until commit.
bool BeginIfNeeded(sqlite3* db);

}  // namespace zelsqlite
