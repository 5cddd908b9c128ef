// Queue messages kept in one table of the database file. An enqueue is part
// of the session's transaction (others see the message after commit); a
// dequeue in remove mode deletes it within the transaction; browse reads it
// and leaves it. Messages are taken by priority (lower first), then in the
// order they came; a delay holds a message back, an expiration drops it from
// view that many seconds after it became visible.
#include "SqliteObjects.h"

#include <chrono>
#include <thread>

namespace zelsqlite {

namespace {

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS zel_queue_messages ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, queue TEXT NOT NULL, correlation TEXT NOT NULL DEFAULT '', "
    "priority INTEGER NOT NULL, ready_at REAL NOT NULL, expires_at REAL, payload_type TEXT, payload TEXT)";

constexpr auto kPollInterval = std::chrono::milliseconds(50);

double Now() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// A prepared statement that finalizes itself.
class Query {
public:
    Query(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr); }
    ~Query() { sqlite3_finalize(statement_); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    explicit operator bool() const { return statement_ != nullptr; }
    sqlite3_stmt* get() const { return statement_; }
    void Text(int index, const std::string& text) {
        sqlite3_bind_text(statement_, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
    }

private:
    sqlite3_stmt* statement_ = nullptr;
};

bool EnsureTable(sqlite3* db) { return sqlite3_exec(db, kCreateTable, nullptr, nullptr, nullptr) == SQLITE_OK; }

// The first visible message, or 0 (with `failed` set on a database error).
int64_t FindMessage(sqlite3* db, const std::string& queue, const DequeueOptions& options, int64_t after,
                    std::string& text, std::string& correlation, int32_t& priority, bool& failed) {
    Query find(db,
               "SELECT id, payload, correlation, priority FROM zel_queue_messages WHERE queue = ?1 AND "
               "ready_at <= ?2 AND (expires_at IS NULL OR expires_at > ?2) AND (?3 = '' OR correlation = ?3) "
               "AND id > ?4 ORDER BY priority, id LIMIT 1");
    if (!find) {
        failed = true;
        return 0;
    }
    find.Text(1, queue);
    sqlite3_bind_double(find.get(), 2, Now());
    find.Text(3, options.correlation);
    sqlite3_bind_int64(find.get(), 4, after);
    const int rc = sqlite3_step(find.get());
    if (rc != SQLITE_ROW) {
        failed = rc != SQLITE_DONE;
        return 0;
    }
    const auto* payload = reinterpret_cast<const char*>(sqlite3_column_text(find.get(), 1));
    const auto* correlationText = reinterpret_cast<const char*>(sqlite3_column_text(find.get(), 2));
    text = payload != nullptr ? payload : "";
    correlation = correlationText != nullptr ? correlationText : "";
    priority = sqlite3_column_int(find.get(), 3);
    return sqlite3_column_int64(find.get(), 0);
}

}  // namespace

zeloci::Status EnqueueMessage(ServiceContext* service, void* error, const std::string& queue,
                              const MessageProperties& properties, const std::string& type,
                              const TextObject* text) {
    sqlite3* db = service->db;
    if (!BeginIfNeeded(db) || !EnsureTable(db)) return FailSqlite(error, db);
    Query insert(db,
                 "INSERT INTO zel_queue_messages (queue, correlation, priority, ready_at, expires_at, "
                 "payload_type, payload) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    if (!insert) return FailSqlite(error, db);
    const double ready = Now() + (properties.delay > 0 ? properties.delay : 0);
    insert.Text(1, queue);
    insert.Text(2, properties.correlation);
    sqlite3_bind_int(insert.get(), 3, properties.priority);
    sqlite3_bind_double(insert.get(), 4, ready);
    if (properties.expiration >= 0)
        sqlite3_bind_double(insert.get(), 5, ready + properties.expiration);
    else
        sqlite3_bind_null(insert.get(), 5);
    insert.Text(6, type);
    if (text != nullptr)
        insert.Text(7, text->text);
    else
        sqlite3_bind_null(insert.get(), 7);
    return sqlite3_step(insert.get()) == SQLITE_DONE ? zeloci::Success : FailSqlite(error, db);
}

zeloci::Status DequeueMessage(ServiceContext* service, void* error, const std::string& queue,
                              DequeueOptions& options, MessageProperties* properties, std::string& text) {
    sqlite3* db = service->db;
    if (!EnsureTable(db)) return FailSqlite(error, db);
    const bool browse = options.mode == zeloci::DequeueBrowse;
    // Browsing walks on from the message browsed last unless told to start
    // from the first; a removal always takes the first.
    const int64_t after = browse && options.navigation != zeloci::NavigationFirst ? options.lastBrowsed : 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.wait > 0 ? options.wait : 0);
    for (;;) {
        std::string correlation;
        int32_t priority = 0;
        bool failed = false;
        const int64_t id = FindMessage(db, queue, options, after, text, correlation, priority, failed);
        if (failed) return FailSqlite(error, db);
        if (id != 0) {
            if (browse) {
                options.lastBrowsed = id;
            } else {
                if (!BeginIfNeeded(db)) return FailSqlite(error, db);
                Query remove(db, "DELETE FROM zel_queue_messages WHERE id = ?1");
                if (!remove) return FailSqlite(error, db);
                sqlite3_bind_int64(remove.get(), 1, id);
                if (sqlite3_step(remove.get()) != SQLITE_DONE) return FailSqlite(error, db);
                options.lastBrowsed = 0;
            }
            if (properties != nullptr) {
                properties->correlation = correlation;
                properties->priority = priority;
            }
            return zeloci::Success;
        }
        const bool forever = options.wait == zeloci::WaitForever;
        if (!forever && std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(kPollInterval);
    }
    return Fail(error, zeloci::ErrorDequeueTimeout, "timeout or end-of-fetch during message dequeue");
}

}  // namespace zelsqlite
