// Database keywords: log on through the process-wide ZELoracle, run SQL
// statements and read their rows, commit and roll back, and send and receive
// queue messages. Every keyword takes exactly its arguments and pushes its
// result also when it fails. Without a client library every keyword raises
// 801; on a handle that is no open connection, 800. A failure the client
// reports is raised as 100000 + the client's error code, whose text (the
// client's message) joins the host's message table.
#include "Zelrteng.h"

#include "Zelcomon_truth.h"
#include "Zelmagic_opcodes.h"
#include "Zeloracle.h"
#include "zel.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

const ZELrteng::HandlerRow kDatabaseHandlers[] = {
    {OP_SQLLOGIN, &ZELrteng::Instruction<&ZELrteng::mci_SQLLOGIN>},
    {OP_SQLLOGOUT, &ZELrteng::Instruction<&ZELrteng::mci_SQLLOGOUT>},
    {OP_SQLPARSE, &ZELrteng::Instruction<&ZELrteng::mci_SQLPARSE>},
    {OP_SQLBINDBYNAME, &ZELrteng::Instruction<&ZELrteng::mci_SQLBINDBYNAME>},
    {OP_SQLBINDBYPOS, &ZELrteng::Instruction<&ZELrteng::mci_SQLBINDBYPOS>},
    {OP_SQLEXECUTE, &ZELrteng::Instruction<&ZELrteng::mci_SQLEXECUTE>},
    {OP_SQLNEXT, &ZELrteng::Instruction<&ZELrteng::mci_SQLNEXT>},
    {OP_SQLGETFIELD, &ZELrteng::Instruction<&ZELrteng::mci_SQLGETFIELD>},
    {OP_SQLGETFIELDNAME, &ZELrteng::Instruction<&ZELrteng::mci_SQLGETFIELDNAME>},
    {OP_SQLGETFIELDCOUNT, &ZELrteng::Instruction<&ZELrteng::mci_SQLGETFIELDCOUNT>},
    {OP_SQLCOMMIT, &ZELrteng::Instruction<&ZELrteng::mci_SQLCOMMIT>},
    {OP_SQLROLLBACK, &ZELrteng::Instruction<&ZELrteng::mci_SQLROLLBACK>},
    {OP_SQLAQPUSHSTRING, &ZELrteng::Instruction<&ZELrteng::mci_SQLAQPUSHSTRING>},
    {OP_SQLAQPUSHSTRARR, &ZELrteng::Instruction<&ZELrteng::mci_SQLAQPUSHSTRARR>},
    {OP_SQLEQMESSAGE, &ZELrteng::Instruction<&ZELrteng::mci_SQLEQMESSAGE>},
    {OP_SQLDQMESSAGE, &ZELrteng::Instruction<&ZELrteng::mci_SQLDQMESSAGE>},
    {OP_SQLAQPOPSTRING, &ZELrteng::Instruction<&ZELrteng::mci_SQLAQPOPSTRING>},
};

using zeltruth::False;
using zeltruth::True;

constexpr int32_t ClientErrorBase = 100000;

int32_t Truth(bool value) { return value ? True : False; }

}  // namespace

std::span<const ZELrteng::HandlerRow> ZELrteng::DatabaseHandlers() { return kDatabaseHandlers; }

// The client library this host's settings name, or null with 801 raised.
const ZELociLibrary* ZELrteng::DatabaseLibrary() {
    const ZELociLibrary* library = ZELoracle::Instance().Library(host->DatabaseClient, host->DatabaseEmbedded);
    if (library == nullptr) SetError(ZELerror::DatabaseClientMissing);
    return library;
}

// The checks every keyword but SQLLOGIN makes before its operation.
bool ZELrteng::DatabaseConnection(int32_t connection) {
    if (DatabaseLibrary() == nullptr) return false;
    if (ZELoracle::Instance().Connected(connection)) return true;
    SetError(ZELerror::DatabaseNotLoggedOn);
    return false;
}

// Raises an operation's failure; true when there was none.
bool ZELrteng::DatabaseResult(int32_t connection, int32_t result) {
    if (result == ZELoracle::Ok) return true;
    if (result != ZELoracle::ClientFailed) {
        SetError(result);
        return false;
    }
    std::string text;
    int32_t code = 0;
    ZELoracle::Instance().ErrorText(connection, text, code);
    host->AddMessage(ClientErrorBase + code, text.c_str());
    SetError(ClientErrorBase + code);
    return false;
}

// The optional variables after a string array: the text's length, the
// elements used, the length of the last one (-1 where not given).
std::array<int32_t, 3> ZELrteng::PopTextVariables(int32_t optionalWords) {
    std::array<int32_t, 3> variables = {-1, -1, -1};
    for (int32_t i = 0; i < optionalWords; ++i) {
        const int32_t variable = Pop();
        if (i < 3) variables[size_t(i)] = variable;
    }
    return variables;
}

// A column value or queue text into a string array, 255 characters per
// element, and the optional variables filled.
void ZELrteng::StoreDatabaseText(ZELarray& array, const std::string& text, const std::array<int32_t, 3>& variables) {
    int32_t elements = 0, lastLength = 0;
    array.SetText(text.data(), int32_t(text.size()), &elements, &lastLength);
    const int32_t values[] = {int32_t(text.size()), elements, lastLength};
    for (size_t i = 0; i < 3; ++i)
        if (variables[i] >= 0) WriteInteger(variables[i], values[i]);
}

// ---------------------------------------------------------------- sessions

void ZELrteng::mci_SQLLOGIN() {
    const int32_t variable = Pop();
    const ZELstring user = PopString();
    const ZELstring password = PopString();
    const ZELstring connect = PopString();
    const ZELociLibrary* library = DatabaseLibrary();
    if (library == nullptr) {
        Push(False);
        return;
    }
    ZELoracle& db = ZELoracle::Instance();
    int32_t slot = -1;
    bool created = false;
    const bool allocated = db.Allocate(library, slot, created);
    WriteInteger(variable, created ? slot : -1);
    if (!allocated) {
        SetError(ZELerror::DatabaseConnectionsExhausted);
        Push(False);
        return;
    }
    if (!created) {
        DatabaseResult(slot, ZELoracle::ClientFailed);
        Push(False);
        return;
    }
    Push(Truth(DatabaseResult(slot, db.Logon(slot, user, password, connect))));
}

void ZELrteng::mci_SQLLOGOUT() {
    const int32_t connection = Pop();
    if (!DatabaseConnection(connection)) {
        Push(False);
        return;
    }
    Push(Truth(DatabaseResult(connection, ZELoracle::Instance().Free(connection))));
}

void ZELrteng::mci_SQLCOMMIT() {
    const int32_t connection = Pop();
    Push(Truth(DatabaseConnection(connection) &&
               DatabaseResult(connection, ZELoracle::Instance().Commit(connection))));
}

void ZELrteng::mci_SQLROLLBACK() {
    const int32_t connection = Pop();
    Push(Truth(DatabaseConnection(connection) &&
               DatabaseResult(connection, ZELoracle::Instance().Rollback(connection))));
}

// ---------------------------------------------------------------- statements

void ZELrteng::mci_SQLPARSE() {
    const int32_t connection = Pop();
    const int32_t statement = Pop();
    const bool fresh = Pop() != 0;
    const ZELstring text = PopString();
    Push(Truth(DatabaseConnection(connection) &&
               DatabaseResult(connection, ZELoracle::Instance().Prepare(connection, statement, fresh, text))));
}

void ZELrteng::mci_SQLBINDBYNAME() {
    const int32_t connection = Pop();
    const int32_t statement = Pop();
    const ZELstring placeholder = PopString();
    const ZELstring value = PopString();
    Push(Truth(DatabaseConnection(connection) &&
               DatabaseResult(connection,
                              ZELoracle::Instance().BindByName(connection, statement, placeholder, value))));
}

void ZELrteng::mci_SQLBINDBYPOS() {
    const int32_t connection = Pop();
    const int32_t statement = Pop();
    const int32_t position = Pop();
    const ZELstring value = PopString();
    Push(Truth(DatabaseConnection(connection) &&
               DatabaseResult(connection, ZELoracle::Instance().BindByPos(connection, statement, position, value))));
}

void ZELrteng::mci_SQLEXECUTE() {
    const int32_t connection = Pop();
    const int32_t statement = Pop();
    Push(Truth(DatabaseConnection(connection) &&
               DatabaseResult(connection, ZELoracle::Instance().Execute(connection, statement))));
}

// The end of the rows is FALSE without an error.
void ZELrteng::mci_SQLNEXT() {
    const int32_t connection = Pop();
    const int32_t statement = Pop();
    bool row = false;
    Push(Truth(DatabaseConnection(connection) &&
               DatabaseResult(connection, ZELoracle::Instance().Fetch(connection, statement, row)) && row));
}

// The array is emptied before anything else; a NULL or a column outside the
// row reads as an empty text.
void ZELrteng::mci_SQLGETFIELD() {
    const int32_t count = Pop();
    const int32_t connection = Pop();
    const int32_t statement = Pop();
    const int32_t column = Pop();
    ZELarray array = ArrayAt(Pop());
    const std::array<int32_t, 3> variables = PopTextVariables(count - 4);
    array.Clear();
    if (!DatabaseConnection(connection)) {
        Push(False);
        return;
    }
    std::string text;
    ZELoracle::Instance().ColumnValue(connection, statement, column, text);
    StoreDatabaseText(array, text, variables);
    Push(True);
}

void ZELrteng::mci_SQLGETFIELDNAME() {
    const int32_t connection = Pop();
    const int32_t statement = Pop();
    const int32_t column = Pop();
    const int32_t variable = Pop();
    StoreString(variable, ZELstring());
    if (!DatabaseConnection(connection)) {
        Push(False);
        return;
    }
    std::string name;
    ZELoracle::Instance().ColumnName(connection, statement, column, name);
    ZELstring value;
    value.SetBytes(name.data(), int32_t(std::min(name.size(), size_t(ZELstring::MaxLength))));
    StoreString(variable, value);
    Push(True);
}

void ZELrteng::mci_SQLGETFIELDCOUNT() {
    const int32_t connection = Pop();
    const int32_t statement = Pop();
    Push(DatabaseConnection(connection) ? ZELoracle::Instance().ColumnCount(connection, statement) : 0);
}

// ---------------------------------------------------------------- queue messages

// A text that would take the message past 4000 characters is FALSE without
// an error, the message unchanged.
void ZELrteng::PushQueueText(int32_t connection, bool fresh, const std::string& text) {
    if (!DatabaseConnection(connection)) {
        Push(False);
        return;
    }
    bool fitted = false;
    const int32_t result = ZELoracle::Instance().PushString(connection, fresh, text, fitted);
    Push(Truth(DatabaseResult(connection, result) && fitted));
}

void ZELrteng::mci_SQLAQPUSHSTRING() {
    const int32_t connection = Pop();
    const bool fresh = Pop() != 0;
    const ZELstring text = PopString();
    PushQueueText(connection, fresh, std::string(text.Data(), size_t(text.Length())));
}

void ZELrteng::mci_SQLAQPUSHSTRARR() {
    const int32_t connection = Pop();
    const ZELarray array = ArrayAt(Pop());
    std::string text(size_t(array.TextLength()), '\0');
    text.resize(size_t(array.GetText(text.data(), int32_t(text.size()))));
    PushQueueText(connection, true, text);
}

void ZELrteng::mci_SQLEQMESSAGE() {
    const int32_t connection = Pop();
    const ZELstring schema = PopString();
    const ZELstring queue = PopString();
    const ZELstring type = PopString();
    const ZELstring correlation = PopString();
    const int32_t priority = Pop();
    const int32_t delay = Pop();
    const int32_t expiration = Pop();
    Push(Truth(DatabaseConnection(connection) &&
               DatabaseResult(connection, ZELoracle::Instance().Enqueue(connection, schema, queue, type, correlation,
                                                                        priority, delay, expiration))));
}

// No message within the wait is FALSE without an error.
void ZELrteng::mci_SQLDQMESSAGE() {
    const int32_t connection = Pop();
    const ZELstring schema = PopString();
    const ZELstring queue = PopString();
    const ZELstring type = PopString();
    const bool browse = Pop() != 0;
    const ZELstring correlation = PopString();
    const int32_t wait = Pop();
    if (!DatabaseConnection(connection)) {
        Push(False);
        return;
    }
    ZELoracle& db = ZELoracle::Instance();
    const int32_t result = db.Dequeue(connection, schema, queue, type, browse, correlation, wait);
    if (result == ZELoracle::ClientFailed) {
        std::string text;
        int32_t code = 0;
        db.ErrorText(connection, text, code);
        if (code == zeloci::ErrorDequeueTimeout) {
            Push(False);
            return;
        }
    }
    Push(Truth(DatabaseResult(connection, result)));
}

void ZELrteng::mci_SQLAQPOPSTRING() {
    const int32_t count = Pop();
    const int32_t connection = Pop();
    ZELarray array = ArrayAt(Pop());
    const std::array<int32_t, 3> variables = PopTextVariables(count - 2);
    if (!DatabaseConnection(connection)) {
        Push(False);
        return;
    }
    std::string text;
    if (!ZELoracle::Instance().PopString(connection, text)) {
        DatabaseResult(connection, ZELoracle::ClientFailed);
        Push(False);
        return;
    }
    StoreDatabaseText(array, text, variables);
    Push(True);
}
