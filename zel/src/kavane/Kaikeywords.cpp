// The keyword tables of the Kavane interpreter, in data: the names and their
// ids, and for the ids that need it the parameter signature the dispatcher
// checks, the bracket rule, where the position goes after the handler, and
// whether the keyword is refused or only warned about. Keywords whose handlers
// are not part of this engine yet have no handler: the dispatcher reports them.
#include "Kaikeywords.h"

#include "Kairteng.h"

#include <array>
#include <map>

namespace {

struct NamedKeyword {
    const char* name;
    int32_t id;
};

// In the order the map was always filled; LOGOF and LOGOFF share an id, and
// SAVEDIR is a function listed among the commands.
constexpr NamedKeyword KeywordNames[] = {
    {"RVXPWORD", 1}, {"AUTODIAL", 2}, {"BAUD", 3}, {"BELL", 4},
    {"UMODDIR", 5}, {"BREAK", 6}, {"CAT", 7}, {"CATFILE", 8},
    {"CHDIR", 9}, {"CHECK", 10}, {"CLOSE", 11}, {"CLRSCR", 12},
    {"CMDHIST", 13}, {"CNTRLD", 14}, {"COMMENT", 15}, {"COMMENTTML", 16},
    {"CONNECT", 17}, {"DEC", 18}, {"DEL5MSEC", 19}, {"DELAY", 20},
    {"DELAYSEC", 21}, {"DISCONNECT", 22}, {"DRAW", 23}, {"DTRBREAK", 24},
    {"EDITFILE", 25}, {"ELSE", 26}, {"ENDFOR", 27}, {"!$$$$!", 28},
    {"ERASE", 29}, {"ESCKEY", 30}, {"EVDELETE", 31}, {"EVSETPRI", 32},
    {"EXECUTE", 33}, {"FILECLOSE", 34}, {"FILEEND", 35}, {"FILELNSTART", 36},
    {"FILEOPEN", 37}, {"FILESCANCH", 38}, {"FILESCANLN", 39}, {"FILESEEKCH", 40},
    {"FILESEEKLN", 41}, {"FILESTART", 42}, {"FILEWRITECH", 43}, {"FILEWRITELN", 44},
    {"FLUSHALL", 45}, {"FLUSHVAR", 46}, {"FOR", 47}, {"FORM", 48},
    {"FUNBUSY", 49}, {"FUNKEY", 50}, {"GOSUB", 51}, {"GOTO", 52},
    {"HIDE", 53}, {"HIDECMDHIST", 54}, {"HIDETERM", 55}, {"IFERROR", 56},
    {"IF", 57}, {"INC", 58}, {"INCLUDE", 59}, {"INKEY", 60},
    {"INPUT", 61}, {"KEYTIMEOUT", 62}, {"LABEL", 63}, {"LOG", 64},
    {"LOGOF", 65}, {"LOGOFF", 65}, {"LOGON", 66}, {"MARK", 67},
    {"MENU", 68}, {"MKDIR", 69}, {"MODE", 70}, {"NEXT", 71},
    {"OPENREAD", 72}, {"ORDERED", 73}, {"PARAMISS", 74}, {"PAUSE", 75},
    {"PORTNO", 76}, {"PRINTER", 77}, {"PROMPT", 78}, {"QUIT", 79},
    {"READ", 80}, {"RENAME", 81}, {"REPORT", 82}, {"RESPONSETO", 83},
    {"RESTART", 84}, {"RETURN", 85}, {"RMDIR", 86}, {"SAVEDIR", 239},
    {"SCREENTIMEOUT", 87}, {"SELFILE", 88}, {"SELPRINT", 89}, {"SEND", 90},
    {"SET", 91}, {"SETDEST", 92}, {"SETPASSWORD", 93}, {"SETREPLY", 94},
    {"SETUSERNAME", 95}, {"STOP", 96}, {"SYSPWORD", 97}, {"TITLE", 98},
    {"TRACE", 99}, {"UNHIDE", 100}, {"UNHIDECMDHIST", 101}, {"UNHIDETERM", 102},
    {"UPPERCASEINPUT", 103}, {"VIEWFILE", 104}, {"WAITFOR", 105}, {"WAITREPLY", 106},
    {"WINDEND", 107}, {"WINDOW", 108}, {"WRITE", 109}, {"ADVANCE", 200},
    {"CHR", 201}, {"CONCAT", 202}, {"COPY", 203}, {"DECIMAL", 204},
    {"DISKFREE", 205}, {"EVLOADED", 206}, {"FILECHPOS", 207}, {"FILELNPOS", 208},
    {"FILEREADCH", 209}, {"FILEREADLN", 210}, {"FILETRANS", 211}, {"GETDATE", 212},
    {"GETDEST", 213}, {"GETDIR", 214}, {"GETERRORFLAG", 215}, {"GETHEADER", 216},
    {"GETLOG", 217}, {"GETMODE", 218}, {"GETNAME", 219}, {"GETPASSWORD", 220},
    {"GETPORT", 221}, {"GETPRINT", 222}, {"GETSCHED", 223}, {"GETUSERNAME", 224},
    {"HEX", 225}, {"INHISTORY", 226}, {"INSET", 227}, {"KEYPRESS", 228},
    {"LENGTH", 229}, {"LOWCASE", 230}, {"MACHINEDIR", 231}, {"MEMAVAIL", 232},
    {"ORD", 233}, {"POS", 234}, {"PROGRAMDIR", 235}, {"REGRESS", 236},
    {"REPLY", 237}, {"REPLYLEN", 238}, {"SCAN", 240}, {"SENDWAITFOR", 241},
    {"SESSION", 242}, {"SESSIONDIR", 243}, {"TEXTEVSET", 244}, {"TIMEEVSET", 245},
    {"TRIM", 246}, {"UPCASE", 247}, {"USERDIR", 248}, {"VAREXIST", 249},
    {"VERSION", 250},
};

using B = KAIbrackets;
using A = KAIafter;
using S = KAIspecial;

constexpr KAIkeywordrow KeywordRows[] = {
    // Checked by the dispatcher against a signature.
    {1, "[s]", B::Optional, A::Handler, S::None, nullptr, false, &KAIrteng::mci_RVXPWORD},
    {9, "s", B::Required, A::Handler, S::None, nullptr, false, &KAIrteng::mci_CHDIR},
    {.id = 10, .signature = "`ON`|`OFF`", .handler = &KAIrteng::mci_CHECK},
    {.id = 15, .signature = "{?}", .brackets = B::Optional, .handler = &KAIrteng::mci_COMMENT},
    {.id = 16, .signature = "{?}", .brackets = B::Optional, .handler = &KAIrteng::mci_COMMENTTML},
    {.id = 18, .signature = "I[i]", .handler = &KAIrteng::mci_DEC},
    {23, "(`BOX`iiii)|(`CUP`ii)|`HIGH`|`INV`|`LOW`|s{(`BOX`iiii)|(`CUP`ii)|`HIGH`|`INV`|`LOW`|s}", B::Required,
     A::Handler, S::None, nullptr, false, &KAIrteng::mci_DRAW},
    {44, "s{s}", B::Required, A::Handler, S::None, nullptr, false, &KAIrteng::mci_FILEWRITELN},
    {48, "iii&{iii&}", B::Required, A::Handler, S::None, nullptr, false, &KAIrteng::mci_FORM},
    {.id = 58, .signature = "I[i]", .handler = &KAIrteng::mci_INC},
    {97, "[s]", B::Optional, A::Handler, S::None, nullptr, false, &KAIrteng::mci_SYSPWORD},
    {103, "`ON`|`OFF`", B::Required, A::Handler, S::None, nullptr, false, &KAIrteng::mci_UPPERCASEINPUT},
    {.id = 200, .signature = "ss[`SINGLE`]", .handler = &KAIrteng::mci_ADVANCE},
    {.id = 201, .signature = "i", .handler = &KAIrteng::mci_CHR},
    {.id = 202, .signature = "?{?}", .handler = &KAIrteng::mci_CONCAT},
    {.id = 203, .signature = "sii", .handler = &KAIrteng::mci_COPY},
    {.id = 204, .signature = "s", .handler = &KAIrteng::mci_DECIMAL},
    {205, "[s]", B::Optional, A::Handler, S::None, nullptr, false, &KAIrteng::mci_DISKFREE},
    {206, "[s]", B::Optional, A::Handler, S::None, nullptr, false, &KAIrteng::mci_EVLOADED},
    {207, "s", B::Required, A::Handler, S::None, nullptr, false, &KAIrteng::mci_FILECHPOS},
    {208, "s", B::Required, A::Handler, S::None, nullptr, false, &KAIrteng::mci_FILELNPOS},
    {209, "s[i]", B::Required, A::Handler, S::None, nullptr, false, &KAIrteng::mci_FILEREADCH},
    {210, "s", B::Required, A::Handler, S::None, nullptr, false, &KAIrteng::mci_FILEREADLN},
    {.id = 212, .signature = "[&[&]]", .brackets = B::Dual, .passesWanted = true, .handler = &KAIrteng::mci_GETDATE},
    {213, "", B::Optional, A::Handler, S::None, nullptr, false, &KAIrteng::mci_GETDEST},
    {214, "[&]", B::Dual, A::Handler, S::None, nullptr, true, &KAIrteng::mci_GETDIR},
    {.id = 215, .signature = "[&[&]]", .brackets = B::Dual, .passesWanted = true, .handler = &KAIrteng::mci_GETERRORFLAG},
    {.id = 231, .signature = "[&]", .brackets = B::Dual, .passesWanted = true, .handler = &KAIrteng::mci_MACHINEDIR},
    {.id = 234, .signature = "ss[i|`LAST`]", .handler = &KAIrteng::mci_POS},
    {.id = 235, .signature = "[&]", .brackets = B::Dual, .passesWanted = true, .handler = &KAIrteng::mci_PROGRAMDIR},
    {.id = 236, .signature = "ss", .handler = &KAIrteng::mci_REGRESS},
    {237, "i", B::Required, A::Handler, S::None, nullptr, false, &KAIrteng::mci_REPLY},
    {238, "", B::Optional, A::Handler, S::None, nullptr, false, &KAIrteng::mci_REPLYLEN},
    {239, "[&]", B::Dual, A::Handler, S::None, nullptr, true, &KAIrteng::mci_SAVEDIR},
    {.id = 240, .signature = "s[&]", .handler = &KAIrteng::mci_SCAN},
    {241, "?i?[?]", B::Required, A::Handler, S::None, nullptr, true, &KAIrteng::mci_SENDWAITFOR},
    {.id = 242, .signature = "", .brackets = B::Optional, .handler = &KAIrteng::mci_SESSION},
    {.id = 243, .signature = "[&]", .brackets = B::Dual, .passesWanted = true, .handler = &KAIrteng::mci_SESSIONDIR},
    {244, "ss", B::Required, A::Handler, S::None, nullptr, false, &KAIrteng::mci_TEXTEVSET},
    {245, "ss[s]", B::Required, A::Handler, S::None, nullptr, false, &KAIrteng::mci_TIMEEVSET},
    {.id = 246, .signature = "s", .handler = &KAIrteng::mci_TRIM},
    {.id = 247, .signature = "s", .handler = &KAIrteng::mci_UPCASE},
    {.id = 248, .signature = "[&]", .brackets = B::Dual, .passesWanted = true, .handler = &KAIrteng::mci_USERDIR},
    {.id = 249, .signature = "V", .handler = &KAIrteng::mci_VAREXIST},
    {.id = 250, .signature = "", .brackets = B::Optional, .handler = &KAIrteng::mci_VERSION},
    // Refused, or only warned about.
    {2, nullptr, B::Required, A::Handler, S::Unsupported},
    {7, nullptr, B::Required, A::Handler, S::Unsupported},
    {221, nullptr, B::Required, A::Handler, S::Unsupported},
    {222, nullptr, B::Required, A::Handler, S::Unsupported},
    {5, nullptr, B::Required, A::Handler, S::WarnOnly, "@UMODDIR"},
    {8, nullptr, B::Required, A::Handler, S::WarnOnly, "@CATFILE"},
    {76, nullptr, B::Required, A::Handler, S::WarnOnly, "@PORTNO"},
    {77, nullptr, B::Required, A::Handler, S::WarnOnly, "@PRINTER"},
    {87, nullptr, B::Required, A::Handler, S::WarnOnly, "@SCREENTIMEOUT"},
    {89, nullptr, B::Required, A::Handler, S::WarnOnly, "@SELPRINT"},
    {98, nullptr, B::Required, A::Handler, S::WarnOnly, "@TITLE"},
    {211, nullptr, B::Required, A::Handler, S::WarnOnly, "FILETRANS"},
    // Where the position goes once the handler has run.
    {6, nullptr, B::Required, A::PastName, S::None, nullptr, false, &KAIrteng::mci_BREAK},
    {11, nullptr, B::Required, A::PastName, S::None, nullptr, false, &KAIrteng::mci_CLOSE},
    {12, nullptr, B::Required, A::PastName, S::None, nullptr, false, &KAIrteng::mci_CLRSCR},
    {.id = 96, .after = A::PastName, .handler = &KAIrteng::mci_STOP},
    {100, nullptr, B::Required, A::PastName, S::None, nullptr, false, &KAIrteng::mci_UNHIDE},
    {101, nullptr, B::Required, A::PastName, S::None, nullptr, false, &KAIrteng::mci_UNHIDECMDHIST},
    {102, nullptr, B::Required, A::PastName, S::None, nullptr, false, &KAIrteng::mci_UNHIDETERM},
    {106, nullptr, B::Required, A::PastName, S::None, nullptr, false, &KAIrteng::mci_WAITREPLY},
    {107, nullptr, B::Required, A::PastName, S::None, nullptr, false, &KAIrteng::mci_WINDEND},
    {.id = 28, .after = A::LineEnd, .handler = &KAIrteng::mci_ENDMARKER},
    {.id = 45, .after = A::LineEnd, .handler = &KAIrteng::mci_FLUSHALL},
    {.id = 75, .after = A::LineEnd, .handler = &KAIrteng::mci_PAUSE},
    {.id = 79, .after = A::LineEnd, .handler = &KAIrteng::mci_QUIT},
    {.id = 84, .after = A::LineEnd, .handler = &KAIrteng::mci_RESTART},
    {24, nullptr, B::Required, A::LineEndUnlessError, S::None, nullptr, false, &KAIrteng::mci_DTRBREAK},
    {53, nullptr, B::Required, A::LineEndUnlessError, S::None, nullptr, false, &KAIrteng::mci_HIDE},
    {54, nullptr, B::Required, A::LineEndUnlessError, S::None, nullptr, false, &KAIrteng::mci_HIDECMDHIST},
    {55, nullptr, B::Required, A::LineEndUnlessError, S::None, nullptr, false, &KAIrteng::mci_HIDETERM},
    {65, nullptr, B::Required, A::LineEndUnlessError, S::None, nullptr, false, &KAIrteng::mci_LOGOFF},
    {66, nullptr, B::Required, A::LineEndUnlessError, S::None, nullptr, false, &KAIrteng::mci_LOGON},
    {78, nullptr, B::Required, A::LineEndUnlessError, S::None, nullptr, false, &KAIrteng::mci_PROMPT},
    {.id = 85, .after = A::LineEndUnlessError, .handler = &KAIrteng::mci_RETURN},
    // Labels and jumps.
    {.id = 51, .handler = &KAIrteng::mci_GOSUB},
    {.id = 52, .handler = &KAIrteng::mci_GOTO},
    {.id = 63, .handler = &KAIrteng::mci_LABEL},
    // Loops and conditions.
    {.id = 26, .handler = &KAIrteng::mci_ELSE},
    {.id = 27, .handler = &KAIrteng::mci_ENDFOR},
    {.id = 47, .handler = &KAIrteng::mci_FOR},
    {.id = 56, .handler = &KAIrteng::mci_IFERROR},
    {.id = 57, .handler = &KAIrteng::mci_IF},
    {.id = 71, .handler = &KAIrteng::mci_NEXT},
    // Variables.
    {.id = 46, .handler = &KAIrteng::mci_FLUSHVAR},
    {.id = 91, .handler = &KAIrteng::mci_SET},
    // Script control.
    {.id = 33, .handler = &KAIrteng::mci_EXECUTE},
    {.id = 59, .handler = &KAIrteng::mci_INCLUDE},
    {.id = 99, .handler = &KAIrteng::mci_TRACE},
    // Comms and session keywords that take their own parameter lists.
    {.id = 3, .handler = &KAIrteng::mci_BAUD},
    {.id = 14, .handler = &KAIrteng::mci_CNTRLD},
    {.id = 17, .handler = &KAIrteng::mci_CONNECT},
    {.id = 22, .handler = &KAIrteng::mci_DISCONNECT},
    {.id = 30, .handler = &KAIrteng::mci_ESCKEY},
    {.id = 62, .handler = &KAIrteng::mci_KEYTIMEOUT},
    {.id = 64, .handler = &KAIrteng::mci_LOG},
    {.id = 67, .handler = &KAIrteng::mci_MARK},
    {.id = 70, .handler = &KAIrteng::mci_MODE},
    {.id = 73, .handler = &KAIrteng::mci_ORDERED},
    {.id = 74, .handler = &KAIrteng::mci_PARAMISS},
    {.id = 82, .handler = &KAIrteng::mci_REPORT},
    {.id = 83, .handler = &KAIrteng::mci_RESPONSETO},
    {.id = 90, .handler = &KAIrteng::mci_SEND},
    {.id = 92, .handler = &KAIrteng::mci_SETDEST},
    {.id = 93, .handler = &KAIrteng::mci_SETPASSWORD},
    {.id = 94, .handler = &KAIrteng::mci_SETREPLY},
    {.id = 95, .handler = &KAIrteng::mci_SETUSERNAME},
    {.id = 105, .handler = &KAIrteng::mci_WAITFOR},
    {.id = 216, .handler = &KAIrteng::mci_GETHEADER},
    {.id = 217, .handler = &KAIrteng::mci_GETLOG},
    {.id = 218, .handler = &KAIrteng::mci_GETMODE},
    {.id = 220, .handler = &KAIrteng::mci_GETPASSWORD},
    {.id = 224, .handler = &KAIrteng::mci_GETUSERNAME},
    // Screen, dialog and event keywords that take their own parameter lists.
    {.id = 4, .handler = &KAIrteng::mci_BELL},
    {.id = 13, .handler = &KAIrteng::mci_CMDHIST},
    {.id = 31, .handler = &KAIrteng::mci_EVDELETE},
    {.id = 32, .handler = &KAIrteng::mci_EVSETPRI},
    {.id = 49, .handler = &KAIrteng::mci_FUNBUSY},
    {.id = 50, .handler = &KAIrteng::mci_FUNKEY},
    {.id = 60, .handler = &KAIrteng::mci_INKEY},
    {.id = 61, .handler = &KAIrteng::mci_INPUT},
    {.id = 68, .handler = &KAIrteng::mci_MENU},
    {.id = 108, .handler = &KAIrteng::mci_WINDOW},
    {.id = 223, .handler = &KAIrteng::mci_GETSCHED},
    {.id = 226, .handler = &KAIrteng::mci_INHISTORY},
    {.id = 228, .handler = &KAIrteng::mci_KEYPRESS},
    // File keywords that take their own parameter lists.
    {.id = 25, .handler = &KAIrteng::mci_EDITFILE},
    {.id = 29, .handler = &KAIrteng::mci_ERASE},
    {.id = 34, .handler = &KAIrteng::mci_FILECLOSE},
    {.id = 35, .handler = &KAIrteng::mci_FILEEND},
    {.id = 36, .handler = &KAIrteng::mci_FILELNSTART},
    {.id = 37, .handler = &KAIrteng::mci_FILEOPEN},
    {.id = 38, .handler = &KAIrteng::mci_FILESCANCH},
    {.id = 39, .handler = &KAIrteng::mci_FILESCANLN},
    {.id = 40, .handler = &KAIrteng::mci_FILESEEKCH},
    {.id = 41, .handler = &KAIrteng::mci_FILESEEKLN},
    {.id = 42, .handler = &KAIrteng::mci_FILESTART},
    {.id = 43, .handler = &KAIrteng::mci_FILEWRITECH},
    {.id = 69, .handler = &KAIrteng::mci_MKDIR},
    {.id = 72, .handler = &KAIrteng::mci_OPENREAD},
    {.id = 80, .handler = &KAIrteng::mci_READ},
    {.id = 81, .handler = &KAIrteng::mci_RENAME},
    {.id = 86, .handler = &KAIrteng::mci_RMDIR},
    {.id = 88, .handler = &KAIrteng::mci_SELFILE},
    {.id = 104, .handler = &KAIrteng::mci_VIEWFILE},
    {.id = 109, .handler = &KAIrteng::mci_WRITE},
    // Text functions that read their own lists.
    {.id = 225, .handler = &KAIrteng::mci_HEX},
    {.id = 227, .handler = &KAIrteng::mci_INSET},
    {.id = 229, .handler = &KAIrteng::mci_LENGTH},
    {.id = 230, .handler = &KAIrteng::mci_LOWCASE},
    {.id = 233, .handler = &KAIrteng::mci_ORD},
    // Delays and system values that read their own lists.
    {.id = 19, .handler = &KAIrteng::mci_DEL5MSEC},
    {.id = 20, .handler = &KAIrteng::mci_DELAY},
    {.id = 21, .handler = &KAIrteng::mci_DELAYSEC},
    {.id = 219, .handler = &KAIrteng::mci_GETNAME},
    {.id = 232, .handler = &KAIrteng::mci_MEMAVAIL},
};

bool IsKeywordId(int32_t id) {
    return (id >= 1 && id <= KAIkeywords::LastCommand) ||
           (id >= KAIkeywords::FirstFunction && id <= KAIkeywords::LastFunction);
}

}  // namespace

namespace KAIkeywords {

bool Lookup(const ZELstring& upperName, int32_t& id) {
    static const std::map<ZELstring, int32_t> map = [] {
        std::map<ZELstring, int32_t> names;
        for (const NamedKeyword& keyword : KeywordNames) names.emplace(ZELstring(keyword.name), keyword.id);
        return names;
    }();
    auto found = map.find(upperName);
    if (found == map.end()) return false;
    id = found->second;
    return true;
}

const KAIkeywordrow* Row(int32_t id) {
    static const std::array<KAIkeywordrow, LastFunction + 1> rows = [] {
        std::array<KAIkeywordrow, LastFunction + 1> all{};
        for (int32_t i = 0; i <= LastFunction; ++i) all[size_t(i)].id = i;
        for (const KAIkeywordrow& row : KeywordRows) all[size_t(row.id)] = row;
        return all;
    }();
    return IsKeywordId(id) ? &rows[size_t(id)] : nullptr;
}

}  // namespace KAIkeywords
