/*
 * Keeps one process-wide map from caller-held address to object, guarded by a single mutex.
 * Lookups match both address and kind, and destruction removes the entry before deleting the
 * object. Owners release their children through the same path, so a child's address stops
 * resolving when its owner goes.
 */
#include "SqliteObjects.h"

#include <cstdio>
#include <mutex>
#include <unordered_map>

namespace zelsqlite {

namespace {

std::mutex& RegistryLock() {
    static std::mutex lock;
    return lock;
}

std::unordered_map<const void*, Object*>& Registry() {
    static std::unordered_map<const void*, Object*> objects;
    return objects;
}

}  // namespace

void Register(Object* object) {
    std::lock_guard guard(RegistryLock());
    Registry()[object->Key()] = object;
}

// The lock covers only the lookup, so the caller must keep the object from being destroyed while
// using the result.
Object* Find(const void* pointer, Kind kind) {
    if (pointer == nullptr) return nullptr;
    std::lock_guard guard(RegistryLock());
    const auto found = Registry().find(pointer);
    return found != Registry().end() && found->second->kind == kind ? found->second : nullptr;
}

bool Destroy(void* pointer, Kind kind) {
    Object* object = nullptr;
    {
        std::lock_guard guard(RegistryLock());
        const auto found = Registry().find(pointer);
        if (found == Registry().end() || found->second->kind != kind) return false;
        object = found->second;
        Registry().erase(found);
    }
    // Deleted after the lock is released, because destructors such as Statement's call Destroy
    // again and the mutex is not recursive.
    delete object;
    return true;
}

// Code 942 gives the prefix "SQL-00942: ". The error status is returned even when the pointer is
// no live error handle.
zeloci::Status Fail(void* error, int32_t code, const std::string& message) {
    if (auto* handle = As<ErrorHandle>(error, Kind::Error)) {
        handle->code = code;
        char prefix[32];
        std::snprintf(prefix, sizeof prefix, "SQL-%05d: ", int(code));
        handle->message = prefix + message;
        handle->set = true;
    }
    return zeloci::Error;
}

zeloci::Status FailSqlite(void* error, sqlite3* db) {
    // The mask reduces an extended result code to its primary one: 2067 becomes 19.
    return Fail(error, sqlite3_errcode(db) & 0xFF, sqlite3_errmsg(db));
}

bool BeginIfNeeded(sqlite3* db) {
    // Autocommit is off inside a transaction, where a second BEGIN would fail.
    return sqlite3_get_autocommit(db) == 0 || sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
}

Environment::~Environment() {
    for (auto& [name, type] : types) Destroy(type, Kind::TypeObject);
}

ServiceContext::~ServiceContext() {
    // A context freed without logoff rolls back what it did not commit.
    if (db != nullptr) sqlite3_close_v2(db);
}

Statement::~Statement() {
    Finalize();
    ClearBinds();
    ClearDefines();
    ClearColumns();
}

// Finalizing null does nothing, so repeated calls are harmless.
void Statement::Finalize() {
    sqlite3_finalize(compiled);
    compiled = nullptr;
    executed = rowPending = finished = false;
}

void Statement::ClearBinds() {
    for (Bind* bind : binds) Destroy(bind, Kind::Bind);
    binds.clear();
}

void Statement::ClearDefines() {
    for (auto& [position, define] : defines) Destroy(define, Kind::Define);
    defines.clear();
}

void Statement::ClearColumns() {
    for (Parameter* column : columns) Destroy(column, Kind::Parameter);
    columns.clear();
}

MessageObject::~MessageObject() {
    if (message.text != nullptr) Destroy(message.text, Kind::Text);
}

}  // namespace zelsqlite
