// The parser of one command line: the commands with their own syntax, the
// parameter lists and the label definitions and references.
#include <cstdio>
#include <new>

#include "chartypes.h"
#include "checker.h"

namespace kasyntax {

namespace {

// Subtracted from a token id to give the index into kSyntaxCommands: 214 becomes 14, the entry of
// parseif.
constexpr int kFirstSyntaxId = 200;

// A token that came from the keyword table (the word operators among them).
bool iskeyword(const token& t) {
    // Word operators carry their table row as value, while operators made of symbols are pushed
    // with -1. So AND counts as a keyword here and "+" does not.
    return (t.kind >= kCommand && t.kind <= kReserved) || (t.kind == kOperator && t.value >= 0);
}

std::string format(const char* pattern, const char* text) {
    // A longer message is cut at 255 characters, not written past the buffer.
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, pattern, text);
    return buffer;
}

}  // namespace

// The position is the meaning: an entry must stand at its id less 200, so none may be inserted or
// left out without changing the ids. Handlers with a null end text empty the ring themselves.
const checker::syntaxcommandentry checker::kSyntaxCommands[kSyntaxCommandCount] = {
    {&checker::parseuncheckable, nullptr},                                          // 200
    {&checker::parseonoff, "End of line"},                                          // 201 check
    {&checker::parsecntrld, "End of line"},                                         // 202 cntrld
    {&checker::parseuncheckable, nullptr},                                          // 203
    {&checker::parseuncheckable, nullptr},                                          // 204
    {&checker::parseuncheckable, nullptr},                                          // 205
    {&checker::parsedraw, "End of line"},                                           // 206 draw
    {&checker::parseelse, "End of line"},                                           // 207 else
    {&checker::parseuncheckable, nullptr},                                          // 208
    {&checker::parseendfor, "End of line"},                                         // 209 endfor
    {&checker::parseonoff, "End of line"},                                          // 210 esckey
    {&checker::parsefor, "End of line"},                                            // 211 for
    {&checker::parsejump, "End of line after label name"},                          // 212 gosub
    {&checker::parsejump, "End of line after label name"},                          // 213 goto
    {&checker::parseif, "End of line after @if condition then command"},           // 214 if
    {&checker::parseiferror, "End of line after @iferror then command"},           // 215 iferror
    {&checker::parseinput, "End of line"},                                          // 216 inkey
    {&checker::parseinput, "End of line"},                                          // 217 input
    {&checker::parselabel, "End of line"},                                          // 218 label
    {&checker::parsenext, "End of line"},                                           // 219 next
    {&checker::parseordered, "End of line"},                                        // 220 ordered
    {&checker::parseonoff, "End of line"},                                          // 221 paramiss
    {&checker::parseonoff, "End of line"},                                          // 222 printer
    {&checker::parseonoff, "End of line"},                                          // 223 report
    {&checker::parseset, "End of line after 'set VARIABLE = EXPRESSION'"},          // 224 set
    {&checker::parsesetreply, "End of line"},                                       // 225 setreply
    {&checker::parseuncheckable, nullptr},                                          // 226 uppercaseinput
    {&checker::parsewaitfor, "End of line"},                                        // 227 waitfor
    {&checker::parsesubstituted, nullptr},                                          // 228 substituted name
    {&checker::parsewindow, "End of line"},                                         // 229 window
};

// Checks one command from its name to the end of the line. IF, IFERROR and ELSE call it again for
// the command they carry, so both the inner and the outer call check for the end of the line.
void checker::ParseCommand() {
    token command;
    fifo_.gettoken(command);
    if (command.kind == kCommand) {
        // With a maximum of 0 the parameters are not parsed, and a bracket after such a command is
        // reported as a missing end of line.
        if (keywordmax(command.value) != 0) ParseParams(command.value);
        // The end of a line has id 0. tokenise pushes no token for it, so this relies on an empty
        // ring reading as id 0.
        expecttoken(0, "End of line");
        return;
    }
    if (command.kind == kSyntaxCommand) {
        const int index = command.id - kFirstSyntaxId;
        // An id without an entry must not index the table; the line is given up with a warning.
        if (index < 0 || index >= kSyntaxCommandCount) {
            parseuncheckable(command);
            return;
        }
        const syntaxcommandentry& entry = kSyntaxCommands[index];
        (this->*entry.parse)(command);
        if (entry.endtext != nullptr) expecttoken(0, entry.endtext);
        return;
    }
    reporterror("Command expected");
}

// Takes the token even when it is the wrong one. In "set a 5" the 5 is taken in place of "=", and
// the expression after it then finds nothing and reports a bad operand as well.
bool checker::expecttoken(int id, const std::string& text) {
    token t;
    fifo_.gettoken(t);
    if (t.id == id) return true;
    reporterror(text + " expected");
    return false;
}

int checker::peekid() {
    token t;
    fifo_.peektoken(t);
    return t.id;
}

// For optional tokens: nothing is taken or reported when the next one differs.
bool checker::takeif(int id) {
    if (peekid() != id) return false;
    token t;
    fifo_.gettoken(t);
    return true;
}

// The wrong word is taken as well, so after "(yes" the closing bracket still matches and there is
// one error, not two.
bool checker::takechoice(std::initializer_list<int> ids, const std::string& error) {
    token t;
    fifo_.gettoken(t);
    for (int id : ids)
        if (t.id == id) return true;
    reporterror(error);
    return false;
}

// For optional commas only. Where a comma is required, callers use expecttoken and call
// continueline themselves.
bool checker::takecomma() {
    if (!takeif(tok::kComma)) return false;
    continueline();
    return true;
}

void checker::addreference(const std::string& name) {
    // Running out of memory costs this reference but not the check, which goes on after the
    // report.
    try {
        references_.addreference(name, currentline);
    } catch (const std::bad_alloc&) {
        reporterror("Internal error adding label to label list - probably out of memory");
    }
}

// --- commands with their own syntax -------------------------------------

void checker::parseonoff(const token&) {
    expecttoken(tok::kOpen, "(");
    takechoice({tok::kOn, tok::kOff}, "ON or OFF expected");
    expecttoken(tok::kClose, ")");
}

void checker::parsecntrld(const token&) {
    // The brackets are optional, but once opened they must hold WAIT.
    if (!takeif(tok::kOpen)) return;
    expecttoken(tok::kWait, "WAIT");
    expecttoken(tok::kClose, ")");
}

void checker::parsedraw(const token&) {
    expecttoken(tok::kOpen, "(");
    if (takeif(tok::kClose)) return;
    for (;;) {
        const int before = fifo_.tokencount();
        token item;
        fifo_.peektoken(item);
        // Meets a comma where an item should start. In "(a,,b)" the first comma is taken after a,
        // the second is reported here, and b is then checked as usual.
        if (item.id == tok::kComma) {
            fifo_.gettoken(item);
            reporterror("Extra comma between parameters");
            continue;
        }
        // These words are taken before ParseExpression sees them, because it would warn that each
        // is a variable named like a reserved word.
        const bool drawword = item.kind == kReserved && (item.id == tok::kCup || item.id == tok::kHigh ||
                                                         item.id == tok::kLow || item.id == tok::kInv ||
                                                         item.id == tok::kBox);
        if (drawword)
            fifo_.gettoken(item);
        else
            ParseExpression(kNoContext);

        token after;
        fifo_.peektoken(after);
        if (after.id == tok::kComma) {
            takecomma();
            // Looked at after takecomma, so a closing bracket that opens the continuation line is
            // found too. It is taken here so that the end-of-line check does not trip over it.
            if (peekid() == tok::kClose) {
                reporterror("Parameter should follow comma");
                takeif(tok::kClose);
                return;
            }
            continue;
        }
        if (takeif(tok::kClose)) return;
        // A list goes on to the next line only after a comma, so the end of the tokens here also
        // ends the list.
        if (after.kind == kEnd) {
            reporterror("A comma is needed to continue this line");
            return;
        }
        reporterror("Parameters must be separated by commas");
        // Go on with the next item; stop when nothing was taken at all.
        if (fifo_.tokencount() == before) return;
    }
}

void checker::parseelse(const token&) {
    if (!(ifline + 1 >= currentline)) reporterror("@else must follow @if, @else if, or @iferror as next command line");
    // Cleared before the carried command is parsed, so that a second ELSE is refused while an IF
    // behind this ELSE can set it again.
    ifline = -1;
    ParseCommand();
}

void checker::parseendfor(const token&) {
    // The label is optional, and so is what the brackets hold: "()" passes without a message. Only
    // a plain name is kept for the cross-reference.
    if (!takeif(tok::kOpen)) return;
    token next;
    fifo_.peektoken(next);
    if (next.id == tok::kName) {
        fifo_.gettoken(next);
        addreference(next.text);
    } else if (next.id != tok::kClose) {
        reportwarning("Non constant label names cannot be cross referenced");
        ParseExpression(kNoContext);
    }
    expecttoken(tok::kClose, ")");
}

void checker::parsefor(const token&) {
    // The id must be that of a plain name, so a keyword is an error here, while parseset accepts
    // one with a warning.
    expecttoken(tok::kName, "Variable name");
    expecttoken(tok::kEqual, "=");
    ParseExpression(kNoContext);
    takechoice({tok::kTo, tok::kDownto}, "Keyword 'to' or keyword 'downto' expected");
    ParseExpression(kNoContext);
    token more;
    fifo_.peektoken(more);
    // Only this mode knows STEP. In the other one, anything after the limit is left for the
    // end-of-line check to report.
    if (checkmode == kModeKAI && more.kind != kEnd) {
        expecttoken(tok::kStep, "step");
        ParseExpression(kNoContext);
    }
}

void checker::parsejump(const token&) {
    token target;
    fifo_.peektoken(target);
    // A keyword can be a label name too. For "goto set" the token text is lower case "set", and
    // the reference still matches a label SET because labelkey upper-cases it.
    if (iskeyword(target) || target.id == tok::kName) {
        fifo_.gettoken(target);
        addreference(target.text);
        return;
    }
    reportwarning("Non constant label names cannot be cross referenced");
    ParseExpression(kNoContext);
}

void checker::parseif(const token&) {
    ifline = currentline;
    // The expression stops in front of a reserved word without taking it, which leaves THEN to be
    // checked next.
    ParseExpression(kNoContext);
    expecttoken(tok::kThen, "THEN");
    ParseCommand();
}

void checker::parseiferror(const token&) {
    ifline = currentline;
    expecttoken(tok::kThen, "THEN");
    ParseCommand();
}

void checker::parseinput(const token& command) {
    // The limits come from the table row of the command itself, which lets one handler serve both
    // inkey and input.
    parsevarparams(keywordmin(command.value), keywordmax(command.value));
}

void checker::parselabel(const token&) {
    token name;
    fifo_.gettoken(name);
    const std::string text = name.text;
    // A keyword is accepted with a warning and skips the length and character tests below.
    if (iskeyword(name)) {
        reportwarning(format("Label %s is also a reserved word", name.text));
    } else if (name.kind == kEnd) {
        // An end token with text comes from a scanner that failed and has reported it already.
        // Only an empty one means that the name is missing.
        if (text.empty()) reporterror("Label name expected");
        return;
    } else {
        // A name of 32 characters passes and one of 33 is refused without being added. labelkey
        // would cut it, and two long names could then fall together.
        if (text.size() > label::kNameSize) {
            reporterror("Label must be 32 chars or less");
            return;
        }
        // Numbers, strings and symbols can stand where a name is wanted, so their text is tested
        // character by character: a quoted text with a blank in it is refused.
        if (name.id != tok::kName) {
            for (char c : text) {
                if (!isalnum(c) && c != '_') {
                    reporterror("Label must contain only alphanumeric or underscore characters");
                    return;
                }
            }
        }
    }
    try {
        // From 0 up this is the line of the first definition, which stays in force; -1 means that
        // the label is new.
        const int earlier = labels_.addlabel(text, currentline);
        if (earlier >= 0) {
            char message[128];
            std::snprintf(message, sizeof message, "Label %s previously defined on line %05d", labelkey(text).c_str(),
                          earlier);
            if (convertcaret)
                reportwarning(message);
            else
                reporterror(message);
        }
    } catch (const std::bad_alloc&) {
        reporterror("Internal error adding label to label tree - probably out of memory");
    }
}

// The variable is not matched against that of a FOR; only its form is checked.
void checker::parsenext(const token&) { expecttoken(tok::kName, "Variable name"); }

void checker::parseordered(const token&) {
    expecttoken(tok::kOpen, "(");
    takechoice({tok::kOn, tok::kOff, tok::kAll}, "ON, OFF or ALL expected");
    expecttoken(tok::kClose, ")");
}

void checker::parseset(const token&) {
    token variable;
    // Taken whatever it is, so that after a wrong variable the check goes on at the equals sign.
    fifo_.gettoken(variable);
    if (iskeyword(variable))
        reportwarning(format("Variable %s is also a reserved word", variable.text));
    else if (variable.id != tok::kName && variable.id != tok::kSubstitutedName)
        reporterror("Variable name expected");
    expecttoken(tok::kEqual, "=");
    ParseExpression(kNoContext);
}

void checker::parsesetreply(const token&) {
    expecttoken(tok::kOpen, "(");
    takechoice({tok::kOk, tok::kFail}, "OK or FAIL expected");
    // The next line may only be brought in when a comma was really there; without one the
    // expression must come from the tokens left.
    if (expecttoken(tok::kComma, ",")) continueline();
    ParseExpression(kNoContext);
    expecttoken(tok::kClose, ")");
}

// The rest of a line that cannot be checked is passed over, not reported
// token by token.
void checker::parseuncheckable(const token&) {
    reportwarning("Error in ParseCommand or name includes a variable substitution");
    // With the ring empty, the end-of-line check of an IF or ELSE around this command passes as
    // well.
    fifo_.cleartokens();
}

void checker::parsewaitfor(const token&) {
    // In this mode several bracketed groups may follow each other, as in "(a,b),(c)". In the
    // other, a comma after the first group is left for the end-of-line check.
    do {
        if (parserangeparams(1, 3) < 0) reporterror("Bad or missing parameters or missing )");
    } while (checkmode == kModeKAI && takecomma());
}

void checker::parsewindow(const token&) {
    token next;
    fifo_.gettoken(next);
    // The brackets may be absent, empty, or hold ON or OFF.
    if (next.id == tok::kOpen) {
        if (takeif(tok::kClose)) return;
        takechoice({tok::kOn, tok::kOff}, "ON or OFF expected");
        expecttoken(tok::kClose, ")");
    } else if (next.kind != kEnd) {
        reporterror("( expected");
    }
}

void checker::parsesubstituted(const token&) {
    reportwarning("Variable substituted commands cannot be syntax checked");
    fifo_.cleartokens();
}

// --- parameter lists ------------------------------------------------------

int checker::ParseParams(int row) {
    const int min = keywordmin(row);
    const int max = keywordmax(row);
    // A negative limit means that the row does not describe a parameter list, so nothing is taken
    // from the ring.
    if (min < 0 || max < 0) {
        reporterror("Internal error - ParseParams called with bad parameter");
        return -1;
    }
    const int count = min == max ? parseexactparams(min) : parserangeparams(min, max);
    // This general message comes on top of any that the expressions reported.
    if (count < 0) reporterror("Bad or missing parameters or missing )");
    return count;
}

int checker::parseexactparams(int n) {
    // The missing bracket has been reported, and 0 instead of a negative count keeps ParseParams
    // from adding its own message.
    if (!expecttoken(tok::kOpen, "(")) return 0;
    int count = 0;
    while (count < n) {
        if (ParseExpression(kNoContext) < 0) break;
        ++count;
        // Nothing is looked for after the last parameter, so a comma too many becomes the token
        // tested as the closing bracket. With n = 2, "(a,b)" returns 2, "(a)" fails on the count
        // and "(a,b,c)" on the second comma.
        if (count == n || !takecomma()) break;
    }
    token close;
    fifo_.gettoken(close);
    return close.id == tok::kClose && count == n ? n : -1;
}

int checker::parserangeparams(int min, int max) {
    // Tested before the bracket is demanded, since with no required parameters the whole list may
    // be absent.
    if (min == 0 && peekid() != tok::kOpen) {
        if (checkmode == kModeKAI) reportwarning("Commands/Functions taking optional parameters should still have ()");
        return 0;
    }
    if (!expecttoken(tok::kOpen, "(")) return -1;
    int count = 0;
    if (!takeif(tok::kClose)) {
        for (;;) {
            // The result is not used: the token after the expression decides whether the list goes
            // on, and a bad parameter still counts.
            ParseExpression(kNoContext);
            ++count;
            token next;
            fifo_.gettoken(next);
            if (next.id == tok::kClose) break;
            if (next.id != tok::kComma) return -1;
            continueline();
        }
    }
    // The count is judged after the closing bracket, so with limits 1 and 3 a list of four is
    // taken completely before -1 is returned.
    return count >= min && count <= max ? count : -1;
}

int checker::parsevarparams(int min, int max) {
    // A maximum of 0 is refused as well, because the variable in front already counts as one
    // parameter.
    if (min < 0 || max <= 0) {
        reporterror("Internal error in table - notify Qorvane support");
        return -1;
    }
    if (min == 0 && peekid() != tok::kOpen) return 0;
    if (!expecttoken(tok::kOpen, "(")) return -1;

    token variable;
    // The first parameter is a single token, not an expression, as it must name a variable. A
    // keyword is let through with a warning because a variable may share its name.
    fifo_.gettoken(variable);
    if (variable.kind == kCommand || variable.kind == kSyntaxCommand)
        reportwarning("Command keyword found, assuming a variable of the same name");
    else if (variable.kind >= kBoolFunction && variable.kind <= kTextFunction)
        reportwarning("Function keyword found, assuming a variable of the same name");
    else if (variable.kind == kReserved)
        reportwarning("Reserved word found, assuming a variable of the same name");
    else if (variable.kind != kIdentifier)
        reporterror("String variable expected as first parameter");

    // Starts at 1 for the variable just taken, so "(v, a)" gives 2.
    int count = 1;
    for (;;) {
        token next;
        fifo_.gettoken(next);
        if (next.id == tok::kClose) break;
        // Unlike parserangeparams, this method reports each failure itself, so parseinput can
        // ignore the result.
        if (next.id != tok::kComma) {
            reporterror("Required parameter(s) missing");
            return -1;
        }
        continueline();
        ++count;
        ParseExpression(kNoContext);
    }
    if (count > max) {
        reporterror("Too many parameters");
        return -1;
    }
    if (count < min) {
        reporterror("Required parameter(s) missing");
        return -1;
    }
    return count;
}

}  // namespace kasyntax
