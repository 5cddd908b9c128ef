/*
 * Holds the sorted keyword rows and answers two kinds of question: which row a name has, and what
 * a row says. lookupkeyword turns a lower-case name into a row number by binary search, and the
 * accessors turn that number into single fields through the bounds check in keywordrowat. A failed
 * lookup, -1, can therefore go straight into an accessor and gives that accessor's default. The
 * search is right only while the rows stay in the order comparenames defines. The table is
 * constant, so no call depends on an earlier one.
 */
#include "keywordtable.h"

#include <cstring>

namespace kasyntax {

namespace {

// mode mask, Y2K, compatibility code, name, minimum, maximum, kind, id
constexpr keywordrow kKeywords[kKeywordCount] = {
    {3, 0, 0, "!$$$$!", 0, 0, 1, 1},
    {3, 1, 0, "advance", 2, 3, 5, 500},
    {3, 0, 0, "all", -1, -1, 6, 616},
    {3, 0, 0, "and", -1, -1, 9, 1018},
    {3, 0, 1, "autodial", 1, 1, 1, 2},
    {3, 0, 0, "baud", 1, 3, 1, 3},
    {3, 0, 0, "box", -1, -1, 6, 612},
    {3, 0, 0, "break", 0, 0, 1, 4},
    {3, 0, 1, "cat", 2, 6, 1, 5},
    {3, 0, 2, "catfile", 1, 1, 1, 6},
    {3, 0, 0, "chdir", 1, 1, 1, 7},
    {3, 0, 0, "check", -1, -1, 2, 201},
    {3, 0, 0, "chr", 1, 1, 5, 501},
    {3, 0, 0, "close", 0, 0, 1, 8},
    {3, 0, 0, "clrscr", 0, 0, 1, 9},
    {3, 0, 0, "cmdhist", 1, 2, 1, 10},
    {3, 0, 0, "cntrld", -1, -1, 2, 202},
    {3, 0, 0, "comment", 0, 255, 1, 11},
    {2, 0, 0, "commenttml", 0, 255, 1, 12},
    {3, 0, 0, "concat", 2, 255, 5, 502},
    {2, 0, 0, "connect", 0, 5, 1, 13},
    {3, 0, 0, "copy", 3, 3, 5, 503},
    {3, 0, 0, "cup", -1, -1, 6, 608},
    {3, 0, 0, "dec", 1, 2, 1, 14},
    {3, 0, 0, "decimal", 1, 1, 4, 400},
    {3, 1, 0, "del5msec", 1, 1, 1, 15},
    {3, 1, 0, "delay", 1, 1, 1, 16},
    {3, 1, 0, "delaysec", 1, 1, 1, 17},
    {2, 0, 0, "disconnect", 0, 1, 1, 18},
    {3, 0, 0, "diskfree", 0, 1, 4, 401},
    {3, 0, 0, "downto", -1, -1, 6, 602},
    {3, 0, 0, "draw", -1, -1, 2, 206},
    {3, 0, 1, "dtrbreak", 0, 0, 1, 19},
    {3, 0, 0, "editfile", 1, 2, 1, 20},
    {3, 0, 0, "else", -1, -1, 2, 207},
    {3, 0, 0, "endfor", -1, -1, 2, 209},
    {3, 0, 0, "erase", 1, 1, 1, 21},
    {3, 0, 0, "esckey", -1, -1, 2, 210},
    {3, 0, 0, "evdelete", 0, 1, 1, 22},
    {3, 0, 0, "evloaded", 0, 1, 3, 300},
    {3, 0, 0, "evsetpri", 0, 1, 1, 23},
    {3, 1, 4, "execute", 1, 1, 1, 24},
    {3, 0, 0, "fail", -1, -1, 6, 614},
    {3, 0, 0, "filechpos", 1, 1, 4, 402},
    {3, 0, 0, "fileclose", 1, 1, 1, 25},
    {3, 0, 0, "fileend", 1, 1, 1, 26},
    {3, 0, 0, "filelnpos", 1, 1, 4, 403},
    {3, 0, 0, "filelnstart", 1, 1, 1, 27},
    {3, 0, 0, "fileopen", 1, 2, 1, 28},
    {3, 0, 0, "filereadch", 1, 2, 5, 504},
    {3, 0, 0, "filereadln", 1, 1, 5, 505},
    {3, 0, 0, "filescanch", 2, 3, 1, 29},
    {3, 0, 0, "filescanln", 2, 2, 1, 30},
    {3, 0, 0, "fileseekch", 2, 2, 1, 31},
    {3, 0, 0, "fileseekln", 2, 2, 1, 32},
    {3, 0, 0, "filestart", 1, 1, 1, 33},
    {3, 0, 1, "filetrans", 3, 3, 4, 404},
    {3, 0, 0, "filewritech", 2, 255, 1, 34},
    {3, 0, 0, "filewriteln", 1, 255, 1, 35},
    {3, 0, 0, "flushall", 0, 0, 1, 36},
    {3, 0, 0, "flushvar", 1, 1, 1, 37},
    {3, 0, 0, "for", -1, -1, 2, 211},
    {3, 0, 0, "form", 1, 255, 1, 38},
    {3, 0, 0, "funbusy", 1, 1, 1, 39},
    {3, 0, 0, "funkey", 1, 4, 1, 40},
    {3, 1, 0, "getdate", 1, 2, 1, 41},
    {3, 1, 0, "getdate", 0, 1, 5, 506},
    {3, 0, 0, "getdest", 0, 0, 5, 507},
    {3, 0, 0, "getdir", 1, 1, 1, 42},
    {3, 0, 0, "getdir", 0, 0, 5, 508},
    {2, 0, 0, "geterrorflag", 2, 2, 1, 43},
    {2, 0, 0, "geterrorflag", 0, 2, 3, 509},
    {3, 0, 0, "getheader", 0, 0, 5, 510},
    {3, 0, 0, "getlog", 0, 1, 5, 511},
    {3, 0, 3, "getmode", 0, 0, 5, 512},
    {3, 0, 0, "getname", 0, 0, 5, 513},
    {2, 0, 0, "getpassword", 0, 1, 5, 514},
    {3, 0, 1, "getport", 0, 0, 4, 405},
    {3, 0, 1, "getprint", 0, 0, 4, 406},
    {3, 1, 0, "getsched", 0, 0, 5, 515},
    {3, 0, 0, "gosub", -1, -1, 2, 212},
    {3, 0, 0, "goto", -1, -1, 2, 213},
    {3, 0, 0, "hex", 1, 2, 5, 516},
    {3, 0, 0, "hide", 0, 0, 1, 44},
    {2, 0, 0, "hidecmdhist", 0, 0, 1, 45},
    {2, 0, 0, "hideterm", 0, 0, 1, 46},
    {3, 0, 0, "high", -1, -1, 6, 609},
    {3, 0, 0, "if", -1, -1, 2, 214},
    {3, 0, 0, "iferror", -1, -1, 2, 215},
    {3, 0, 0, "inc", 1, 2, 1, 47},
    {3, 0, 0, "include", 1, 2, 1, 48},
    {3, 1, 0, "inhistory", 1, 1, 3, 301},
    {3, 0, 0, "inkey", 0, 2, 2, 216},
    {3, 0, 0, "input", 1, 2, 2, 217},
    {3, 0, 0, "inset", 2, 255, 3, 302},
    {3, 0, 0, "inv", -1, -1, 6, 611},
    {3, 0, 0, "keypress", 0, 1, 5, 517},
    {3, 0, 0, "keytimeout", 1, 1, 1, 49},
    {3, 0, 0, "label", -1, -1, 2, 218},
    {3, 0, 0, "last", -1, -1, 6, 607},
    {3, 0, 0, "length", 1, 1, 4, 407},
    {3, 0, 0, "log", 1, 1, 1, 50},
    {3, 0, 0, "logof", 0, 0, 1, 51},
    {3, 0, 0, "logoff", 0, 0, 1, 52},
    {3, 0, 0, "logon", 0, 0, 1, 53},
    {3, 0, 0, "low", -1, -1, 6, 610},
    {3, 0, 0, "lowcase", 1, 1, 5, 518},
    {2, 0, 0, "machinedir", 0, 0, 5, 519},
    {3, 0, 0, "mark", 0, 1, 1, 54},
    {3, 0, 0, "memavail", 0, 0, 4, 408},
    {3, 0, 0, "menu", 3, 255, 1, 55},
    {3, 0, 0, "mkdir", 1, 1, 1, 56},
    {3, 0, 3, "mode", 1, 1, 1, 57},
    {3, 0, 0, "next", -1, -1, 2, 219},
    {3, 0, 0, "not", -1, -1, 9, 1004},
    {3, 0, 0, "off", -1, -1, 6, 605},
    {3, 0, 0, "ok", -1, -1, 6, 613},
    {3, 0, 0, "on", -1, -1, 6, 604},
    {3, 0, 0, "openread", 1, 1, 1, 58},
    {3, 0, 0, "or", -1, -1, 9, 1020},
    {3, 0, 0, "ord", 1, 1, 4, 409},
    {3, 0, 0, "ordered", -1, -1, 2, 220},
    {3, 0, 0, "paramiss", -1, -1, 2, 221},
    {3, 0, 0, "pause", 0, 0, 1, 59},
    {3, 0, 2, "portno", 1, 1, 1, 60},
    {3, 0, 0, "pos", 2, 3, 4, 410},
    {3, 0, 2, "printer", -1, -1, 2, 222},
    {2, 0, 0, "programdir", 0, 0, 5, 520},
    {3, 0, 0, "prompt", 0, 0, 1, 61},
    {3, 0, 0, "quit", 0, 0, 1, 62},
    {3, 0, 0, "read", 1, 1, 1, 63},
    {3, 0, 0, "regress", 2, 2, 5, 521},
    {3, 0, 0, "rename", 2, 2, 1, 64},
    {3, 0, 0, "reply", 1, 1, 5, 522},
    {3, 0, 0, "replylen", 0, 0, 4, 411},
    {3, 0, 0, "report", -1, -1, 2, 223},
    {3, 0, 0, "responseto", 1, 1, 1, 65},
    {3, 0, 0, "restart", 0, 0, 1, 66},
    {3, 0, 0, "return", 0, 0, 1, 67},
    {3, 0, 0, "rmdir", 1, 1, 1, 68},
    {3, 0, 0, "rvxpword", 1, 1, 1, 69},
    {3, 0, 0, "savedir", 1, 1, 1, 70},
    {3, 0, 0, "savedir", 0, 0, 5, 524},
    {3, 0, 0, "scan", 1, 2, 4, 412},
    {3, 1, 2, "screentimeout", 1, 1, 1, 71},
    {3, 0, 0, "selfile", 1, 255, 1, 72},
    {3, 0, 2, "selprint", 1, 1, 1, 73},
    {3, 0, 0, "send", 1, 255, 1, 74},
    {2, 0, 0, "sendwaitfor", 3, 4, 1, 75},
    {2, 0, 0, "sendwaitfor", 3, 4, 4, 413},
    {2, 0, 0, "session", 0, 0, 5, 525},
    {2, 0, 0, "sessiondir", 0, 0, 5, 526},
    {3, 0, 0, "set", -1, -1, 2, 224},
    {3, 0, 0, "setdest", 0, 1, 1, 76},
    {2, 0, 0, "setpassword", 2, 2, 1, 77},
    {3, 0, 0, "setreply", -1, -1, 2, 225},
    {2, 0, 0, "setusername", 2, 2, 1, 78},
    {3, 0, 0, "single", -1, -1, 6, 615},
    {3, 0, 0, "stop", 0, 0, 1, 79},
    {3, 0, 0, "syspword", 1, 1, 1, 80},
    {3, 0, 0, "textevset", 2, 2, 4, 414},
    {3, 0, 0, "then", -1, -1, 6, 600},
    {3, 1, 0, "timeevset", 2, 3, 4, 415},
    {3, 0, 2, "title", 1, 1, 1, 81},
    {3, 0, 0, "to", -1, -1, 6, 601},
    {3, 0, 4, "trace", 0, 1, 1, 82},
    {3, 0, 0, "trim", 1, 1, 5, 527},
    {3, 0, 2, "umoddir", 1, 1, 1, 83},
    {3, 0, 0, "unhide", 0, 0, 1, 84},
    {2, 0, 0, "unhidecmdhist", 0, 0, 1, 85},
    {2, 0, 0, "unhideterm", 0, 0, 1, 86},
    {3, 0, 0, "upcase", 1, 1, 5, 528},
    {2, 0, 0, "uppercaseinput", -1, -1, 2, 226},
    {2, 0, 0, "userdir", 0, 0, 5, 529},
    {3, 0, 0, "varexist", 1, 1, 3, 303},
    {3, 0, 0, "version", 0, 0, 5, 530},
    {3, 0, 0, "viewfile", 1, 1, 1, 87},
    {3, 0, 0, "wait", -1, -1, 6, 606},
    {3, 1, 0, "waitfor", -1, -1, 2, 227},
    {3, 0, 0, "waitreply", 0, 1, 1, 88},
    {3, 0, 0, "windend", 0, 0, 1, 89},
    {3, 0, 4, "window", 0, 1, 2, 229},
    {3, 0, 0, "write", 1, 255, 1, 90},
    {3, 0, 0, "xor", -1, -1, 9, 1019},
};

}  // namespace

// Only the sign of the result counts. A new row has to be placed by this order: '5' is below 'a',
// so del5msec stands before delay, and a name stands before its own extensions, as logof before
// logoff. Neither pointer may be null.
int comparenames(const char* a, const char* b) {
    return std::strcmp(a, b);  // strcmp compares as unsigned char: byte order
}

// The one bounds check that the accessors share. The pointer is into the constant table, stays
// valid for the whole run and is not the caller's to free. The y2k and compat fields have no
// accessor of their own and are read through it.
const keywordrow* keywordrowat(int row) {
    return row >= 0 && row < kKeywordCount ? &kKeywords[row] : nullptr;
}

// Gives an empty string rather than null, so the result can go into a std::string or a %s
// unchecked.
const char* keywordname(int row) {
    const keywordrow* r = keywordrowat(row);
    return r != nullptr ? r->name : "";
}
// A result of -1 has two meanings: no such row, or a row whose syntax the parser handles itself,
// such as goto. Where the difference matters, test keywordrowat for null.
int keywordmin(int row) {
    const keywordrow* r = keywordrowat(row);
    return r != nullptr ? r->minparams : -1;
}
// Limits belong to a row, not to a name: getdate takes 1 to 2 parameters in row 65, the command,
// and 0 to 1 in row 66, the function.
int keywordmax(int row) {
    const keywordrow* r = keywordrowat(row);
    return r != nullptr ? r->maxparams : -1;
}
// No row has kind 0, so 0 here means a row outside the table; it equals kEnd.
int keywordkind(int row) {
    const keywordrow* r = keywordrowat(row);
    return r != nullptr ? r->kind : 0;
}
// Ids are not row numbers and start at 1, so 0 means no row. The two rows of a double name differ
// in id: sendwaitfor is 75 as a command and 413 as a function.
int keywordid(int row) {
    const keywordrow* r = keywordrowat(row);
    return r != nullptr ? r->id : 0;
}
// Test the result by bit, not for equality: 3 is both modes, 2 is kModeKAI alone. Outside the
// table no bit is set, so such a test fails.
int keywordmodemask(int row) {
    const keywordrow* r = keywordrowat(row);
    return r != nullptr ? r->modemask : 0;
}

// The mode mask is not looked at, so a name of one mode only, such as session, is found in either;
// the caller has to test keywordmodemask. A name with an upper-case letter matches no row.
int lookupkeyword(const std::string& lowerName) {
    int low = 0;
    // The bounds are inclusive, and 184 rows take at most 8 probes. kKeywordCount must equal the
    // number of rows written: more rows do not compile, and fewer leave zeroed rows at the end
    // whose null names strcmp cannot take.
    int high = kKeywordCount - 1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const int order = comparenames(lowerName.c_str(), kKeywords[middle].name);
        if (order == 0) {
            // The search can land on either row of a double name, so it steps back to the first.
            // For savedir the probes are 91, 137, 160, 148 and 142; row 142 is the function, row
            // 141 has the same name and row 140 is rvxpword, so the result is 141, the command.
            int row = middle;
            while (row > 0 && comparenames(kKeywords[row - 1].name, kKeywords[middle].name) == 0) --row;
            return row;
        }
        if (order < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return -1;
}

}  // namespace kasyntax
