// Database keywords: log on through the process-wide ZELoracle, run SQL
// statements and read their rows, commit and roll back, and send and receive
// queue messages. Every keyword takes exactly its arguments and pushes its
// result also when it fails. Without a client library every keyword raises
// 801; on a handle that is no open connection, 800. A failure the client
// reports is raised as 100000 + the client's error code, whose text (the
// client's message) joins the host's message table.
#include "Zelmci.h"

#include "Zelcomon_truth.h"
#include "Zelmagic_opcodes.h"
#include "Zeloracle.h"
#include "Zelenginehost.h"

#include <algorithm>
#include <array>
#include <string>

namespace {


using zeltruth::False;
using zeltruth::True;

// Keeps client codes apart from the engine's own numbers: a client code of 942 is raised as 100942
// and cannot be taken for 800 or 801.
constexpr int32_t ClientErrorBase = 100000;

int32_t Truth(bool value) { return value ? True : False; }


// The client library this host's settings name, or null with 801 raised.
const ZELociLibrary* DatabaseLibrary(ZELmci& vm) {
    // Both settings are read from the host on each call, so nothing about the choice of library is
    // remembered in this code.
    const ZELociLibrary* library = ZELoracle::Instance().Library(vm.Host().DatabaseClient, vm.Host().DatabaseEmbedded);
    if (library == nullptr) vm.SetError(ZELerror::DatabaseClientMissing);
    return library;
}

// The checks every keyword but SQLLOGIN makes before its operation.
bool DatabaseConnection(ZELmci& vm, int32_t connection) {
    // The library is checked before the handle, so without a client the script gets 801 even when
    // its handle is bad as well. DatabaseLibrary has already raised that error, so only false is
    // returned here.
    if (DatabaseLibrary(vm) == nullptr) return false;
    if (ZELoracle::Instance().Connected(connection)) return true;
    vm.SetError(ZELerror::DatabaseNotLoggedOn);
    return false;
}

// Raises an operation's failure; true when there was none.
bool DatabaseResult(ZELmci& vm, int32_t connection, int32_t result) {
    if (result == ZELoracle::Ok) return true;
    // A result that is neither Ok nor ClientFailed is itself an error number of the engine and is
    // raised as it stands, without asking the client for a text.
    if (result != ZELoracle::ClientFailed) {
        vm.SetError(result);
        return false;
    }
    std::string text;
    int32_t code = 0;
    ZELoracle::Instance().ErrorText(connection, text, code);
    // The text is registered under the number before the number is raised, so a message exists by
    // the time anything looks it up. Both calls must use the same sum.
    vm.Host().AddMessage(ClientErrorBase + code, text.c_str());
    vm.SetError(ClientErrorBase + code);
    return false;
}

// The optional variables after a string array: the text's length, the
// elements used, the length of the last one (-1 where not given).
std::array<int32_t, 3> PopTextVariables(ZELmci& vm, int32_t optionalWords) {
    std::array<int32_t, 3> variables = {-1, -1, -1};
    // Every optional word is popped, even beyond the third, so the stack stays balanced; surplus
    // words are dropped. With 2 words the third entry stays -1, and with 0 or fewer nothing is
    // popped.
    for (int32_t i = 0; i < optionalWords; ++i) {
        const int32_t variable = vm.Pop();
        if (i < 3) variables[size_t(i)] = variable;
    }
    return variables;
}

// A column value or queue text into a string array, 255 characters per
// element, and the optional variables filled.
void StoreDatabaseText(ZELmci& vm, ZELarray& array, const std::string& text, const std::array<int32_t, 3>& variables) {
    int32_t elements = 0, lastLength = 0;
    array.SetText(text.data(), int32_t(text.size()), &elements, &lastLength);
    // The order must match the one in which PopTextVariables fills its array. The first value
    // comes from the source text, the other two from SetText. A text of 300 characters in an array
    // with room for it gives 300, 2 and 45.
    const int32_t values[] = {int32_t(text.size()), elements, lastLength};
    for (size_t i = 0; i < 3; ++i)
        if (variables[i] >= 0) vm.WriteInteger(variables[i], values[i]);
}

// ---------------------------------------------------------------- sessions

void mci_SQLLOGIN(ZELmci& vm) {
    // All four arguments are taken before the first check, so each early return leaves the stack
    // without leftovers.
    const int32_t variable = vm.Pop();
    const ZELstring user = vm.PopString();
    const ZELstring password = vm.PopString();
    const ZELstring connect = vm.PopString();
    // Only the library is checked, because there is no handle yet that DatabaseConnection could
    // test. When this fails the script's variable is left as it was.
    const ZELociLibrary* library = DatabaseLibrary(vm);
    if (library == nullptr) {
        vm.Push(False);
        return;
    }
    ZELoracle& db = ZELoracle::Instance();
    int32_t slot = -1;
    bool created = false;
    // Two separate outcomes: the return value tells whether a slot was found, created whether the
    // client side of it could be set up.
    const bool allocated = db.Allocate(library, slot, created);
    // Written before the log on is tried, so the variable holds the slot number even when Logon
    // then reports a failure. It is -1 when no slot was found or its setup failed.
    vm.WriteInteger(variable, created ? slot : -1);
    if (!allocated) {
        vm.SetError(ZELerror::DatabaseConnectionsExhausted);
        vm.Push(False);
        return;
    }
    // A slot was found but the client failed to set it up. The script sees -1, yet the slot number
    // is still needed here to fetch the client's error text.
    if (!created) {
        DatabaseResult(vm, slot, ZELoracle::ClientFailed);
        vm.Push(False);
        return;
    }
    vm.Push(Truth(DatabaseResult(vm, slot, db.Logon(slot, user, password, connect))));
}

void mci_SQLLOGOUT(ZELmci& vm) {
    const int32_t connection = vm.Pop();
    if (!DatabaseConnection(vm, connection)) {
        vm.Push(False);
        return;
    }
    vm.Push(Truth(DatabaseResult(vm, connection, ZELoracle::Instance().Free(connection))));
}

void mci_SQLCOMMIT(ZELmci& vm) {
    const int32_t connection = vm.Pop();
    // The && carries the order: Commit runs only on an open connection, and when the first check
    // fails its error is already raised. The other one-line keywords follow the same pattern.
    vm.Push(Truth(DatabaseConnection(vm, connection) &&
               DatabaseResult(vm, connection, ZELoracle::Instance().Commit(connection))));
}

void mci_SQLROLLBACK(ZELmci& vm) {
    const int32_t connection = vm.Pop();
    vm.Push(Truth(DatabaseConnection(vm, connection) &&
               DatabaseResult(vm, connection, ZELoracle::Instance().Rollback(connection))));
}

// ---------------------------------------------------------------- statements

void mci_SQLPARSE(ZELmci& vm) {
    // Each argument is popped into its own local because C++ does not fix the order in which call
    // arguments are evaluated; pops written inside the Prepare call could come off the stack in
    // the wrong order.
    const int32_t connection = vm.Pop();
    const int32_t statement = vm.Pop();
    const bool fresh = vm.Pop() != 0;
    const ZELstring text = vm.PopString();
    vm.Push(Truth(DatabaseConnection(vm, connection) &&
               DatabaseResult(vm, connection, ZELoracle::Instance().Prepare(connection, statement, fresh, text))));
}

void mci_SQLBINDBYNAME(ZELmci& vm) {
    const int32_t connection = vm.Pop();
    const int32_t statement = vm.Pop();
    const ZELstring placeholder = vm.PopString();
    // This local ends with the keyword, while execution is a separate keyword, so BindByName must
    // not rely on its address afterwards.
    const ZELstring value = vm.PopString();
    vm.Push(Truth(DatabaseConnection(vm, connection) &&
               DatabaseResult(vm, connection,
                              ZELoracle::Instance().BindByName(connection, statement, placeholder, value))));
}

void mci_SQLBINDBYPOS(ZELmci& vm) {
    const int32_t connection = vm.Pop();
    const int32_t statement = vm.Pop();
    const int32_t position = vm.Pop();
    const ZELstring value = vm.PopString();
    vm.Push(Truth(DatabaseConnection(vm, connection) &&
               DatabaseResult(vm, connection, ZELoracle::Instance().BindByPos(connection, statement, position, value))));
}

void mci_SQLEXECUTE(ZELmci& vm) {
    const int32_t connection = vm.Pop();
    const int32_t statement = vm.Pop();
    vm.Push(Truth(DatabaseConnection(vm, connection) &&
               DatabaseResult(vm, connection, ZELoracle::Instance().Execute(connection, statement))));
}

// The end of the rows is FALSE without an error.
void mci_SQLNEXT(ZELmci& vm) {
    const int32_t connection = vm.Pop();
    const int32_t statement = vm.Pop();
    bool row = false;
    // Fetch sets row in the left operand, and && guarantees that it is read only afterwards. At
    // the end of the rows the result is Ok with row still false, hence FALSE and no error.
    vm.Push(Truth(DatabaseConnection(vm, connection) &&
               DatabaseResult(vm, connection, ZELoracle::Instance().Fetch(connection, statement, row)) && row));
}

// The array is emptied before anything else; a NULL or a column outside the
// row reads as an empty text.
void mci_SQLGETFIELD(ZELmci& vm) {
    const int32_t count = vm.Pop();
    const int32_t connection = vm.Pop();
    const int32_t statement = vm.Pop();
    const int32_t column = vm.Pop();
    ZELarray array = vm.ArrayAt(vm.Pop());
    // Four words are fixed: connection, statement, column and array. A count of 7 therefore means
    // all three optional variables were given, a count of 4 none.
    const std::array<int32_t, 3> variables = PopTextVariables(vm, count - 4);
    // Clearing ahead of the connection check keeps a script that ignores the FALSE from reading
    // the previous row's value. The optional variables are not touched on that path.
    array.Clear();
    if (!DatabaseConnection(vm, connection)) {
        vm.Push(False);
        return;
    }
    std::string text;
    // No result is examined: text starts empty, and whatever it holds afterwards is stored and
    // answered with TRUE.
    ZELoracle::Instance().ColumnValue(connection, statement, column, text);
    StoreDatabaseText(vm, array, text, variables);
    vm.Push(True);
}

void mci_SQLGETFIELDNAME(ZELmci& vm) {
    const int32_t connection = vm.Pop();
    const int32_t statement = vm.Pop();
    const int32_t column = vm.Pop();
    const int32_t variable = vm.Pop();
    // Emptied first for the same reason as the array in SQLGETFIELD: no earlier name survives a
    // failure.
    vm.StoreString(variable, ZELstring());
    if (!DatabaseConnection(vm, connection)) {
        vm.Push(False);
        return;
    }
    std::string name;
    ZELoracle::Instance().ColumnName(connection, statement, column, name);
    ZELstring value;
    // A ZELstring holds at most MaxLength characters, so a longer name is cut to that length.
    value.SetBytes(name.data(), int32_t(std::min(name.size(), size_t(ZELstring::MaxLength))));
    vm.StoreString(variable, value);
    vm.Push(True);
}

void mci_SQLGETFIELDCOUNT(ZELmci& vm) {
    const int32_t connection = vm.Pop();
    const int32_t statement = vm.Pop();
    // On a closed connection the 0 comes together with a raised error, which tells it apart from a
    // count of 0.
    vm.Push(DatabaseConnection(vm, connection) ? ZELoracle::Instance().ColumnCount(connection, statement) : 0);
}

// ---------------------------------------------------------------- queue messages

// A text that would take the message past 4000 characters is FALSE without
// an error, the message unchanged.
void PushQueueText(ZELmci& vm, int32_t connection, bool fresh, const std::string& text) {
    if (!DatabaseConnection(vm, connection)) {
        vm.Push(False);
        return;
    }
    // Stays false unless PushString reports a fit, so FALSE has two sources: a raised error, or an
    // Ok result with a text that was too long.
    bool fitted = false;
    const int32_t result = ZELoracle::Instance().PushString(connection, fresh, text, fitted);
    vm.Push(Truth(DatabaseResult(vm, connection, result) && fitted));
}

void mci_SQLAQPUSHSTRING(ZELmci& vm) {
    const int32_t connection = vm.Pop();
    const bool fresh = vm.Pop() != 0;
    const ZELstring text = vm.PopString();
    // Built from pointer and length, so a zero byte inside the text does not end it early.
    PushQueueText(vm, connection, fresh, std::string(text.Data(), size_t(text.Length())));
}

void mci_SQLAQPUSHSTRARR(ZELmci& vm) {
    const int32_t connection = vm.Pop();
    const ZELarray array = vm.ArrayAt(vm.Pop());
    std::string text(size_t(array.TextLength()), '\0');
    // The buffer is sized by TextLength and then shrunk to the count GetText returns, so no unused
    // filler bytes reach the message.
    text.resize(size_t(array.GetText(text.data(), int32_t(text.size()))));
    // The array's text goes over as one piece and either fits whole or not at all. The fresh flag
    // is fixed to true here, where SQLAQPUSHSTRING takes it from the script.
    PushQueueText(vm, connection, true, text);
}

void mci_SQLEQMESSAGE(ZELmci& vm) {
    const int32_t connection = vm.Pop();
    const ZELstring schema = vm.PopString();
    const ZELstring queue = vm.PopString();
    const ZELstring type = vm.PopString();
    const ZELstring correlation = vm.PopString();
    const int32_t priority = vm.Pop();
    const int32_t delay = vm.Pop();
    const int32_t expiration = vm.Pop();
    vm.Push(Truth(DatabaseConnection(vm, connection) &&
               DatabaseResult(vm, connection, ZELoracle::Instance().Enqueue(connection, schema, queue, type, correlation,
                                                                        priority, delay, expiration))));
}

// No message within the wait is FALSE without an error.
void mci_SQLDQMESSAGE(ZELmci& vm) {
    const int32_t connection = vm.Pop();
    const ZELstring schema = vm.PopString();
    const ZELstring queue = vm.PopString();
    const ZELstring type = vm.PopString();
    const bool browse = vm.Pop() != 0;
    const ZELstring correlation = vm.PopString();
    const int32_t wait = vm.Pop();
    if (!DatabaseConnection(vm, connection)) {
        vm.Push(False);
        return;
    }
    ZELoracle& db = ZELoracle::Instance();
    const int32_t result = db.Dequeue(connection, schema, queue, type, browse, correlation, wait);
    // The timeout has to be caught before DatabaseResult, which would raise it like any other
    // client failure.
    if (result == ZELoracle::ClientFailed) {
        std::string text;
        int32_t code = 0;
        db.ErrorText(connection, text, code);
        if (code == zeloci::ErrorDequeueTimeout) {
            vm.Push(False);
            return;
        }
    }
    // For other client failures DatabaseResult calls ErrorText a second time, so this relies on
    // the first reading leaving the error in place.
    vm.Push(Truth(DatabaseResult(vm, connection, result)));
}

void mci_SQLAQPOPSTRING(ZELmci& vm) {
    const int32_t count = vm.Pop();
    const int32_t connection = vm.Pop();
    ZELarray array = vm.ArrayAt(vm.Pop());
    // Connection and array are the two fixed words, so a count of 5 means all three optional
    // variables were given.
    const std::array<int32_t, 3> variables = PopTextVariables(vm, count - 2);
    if (!DatabaseConnection(vm, connection)) {
        vm.Push(False);
        return;
    }
    std::string text;
    // This PopString belongs to ZELoracle, not to the value stack, and reports only success or
    // failure. The failure is turned into ClientFailed so that DatabaseResult fetches the client's
    // error. Array and variables then keep their earlier contents, unlike in SQLGETFIELD.
    if (!ZELoracle::Instance().PopString(connection, text)) {
        DatabaseResult(vm, connection, ZELoracle::ClientFailed);
        vm.Push(False);
        return;
    }
    StoreDatabaseText(vm, array, text, variables);
    vm.Push(True);
}

}  // namespace

// Links each opcode to its handler; the handlers are local to this unit, so a new keyword needs a
// row here to be reachable. The table is static because the returned span only points at it and
// must stay valid after the call.
std::span<const ZELmcirow> zelmci::DatabaseKeywords() {
    static const ZELmcirow rows[] = {
        {OP_SQLLOGIN, mci_SQLLOGIN},
        {OP_SQLLOGOUT, mci_SQLLOGOUT},
        {OP_SQLPARSE, mci_SQLPARSE},
        {OP_SQLBINDBYNAME, mci_SQLBINDBYNAME},
        {OP_SQLBINDBYPOS, mci_SQLBINDBYPOS},
        {OP_SQLEXECUTE, mci_SQLEXECUTE},
        {OP_SQLNEXT, mci_SQLNEXT},
        {OP_SQLGETFIELD, mci_SQLGETFIELD},
        {OP_SQLGETFIELDNAME, mci_SQLGETFIELDNAME},
        {OP_SQLGETFIELDCOUNT, mci_SQLGETFIELDCOUNT},
        {OP_SQLCOMMIT, mci_SQLCOMMIT},
        {OP_SQLROLLBACK, mci_SQLROLLBACK},
        {OP_SQLAQPUSHSTRING, mci_SQLAQPUSHSTRING},
        {OP_SQLAQPUSHSTRARR, mci_SQLAQPUSHSTRARR},
        {OP_SQLEQMESSAGE, mci_SQLEQMESSAGE},
        {OP_SQLDQMESSAGE, mci_SQLDQMESSAGE},
        {OP_SQLAQPOPSTRING, mci_SQLAQPOPSTRING},
    };
    return rows;
}
