// The syntax checker of Kavane command files: one object holds the state of
// one check at a time (options, line counters, token ring, labels) and runs
// the lexical layer (line reader, classifier, tokenizer, keyword look-up)
// and the syntax layer (command parser, parameter lists, expressions, label
// cross-reference). Every finding goes through the three report operations,
// which count it, number it with a line and hand the shown ones to
// OnMessage.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>

#include "Kalabels.h"
#include "keywordtable.h"
#include "mybuffile.h"
#include "tokenfifo.h"

namespace kasyntax {

enum class messagekind { error, warning, compatwarning };

struct checkmessage {
    int line = 0;
    messagekind kind = messagekind::error;
    std::string text;
};

// "Line %05d : ERROR       : %s" or "Line %05d : Warning     : %s".
std::string formatmessage(const checkmessage& message);

class checker {
public:
    // Options; they keep their values between checks.
    int checkmode = kModeKAI;  // 1 Kavane 6.21, 2 the main program's interpreter
    bool showwarnings = false;
    bool showy2k = false;
    bool showcompat = false;
    bool convertcaret = false;  // TAV files: "^" reads as "_"; a label defined twice only warns

    // Counters of the findings of the last check, shown or not.
    int errorcount = 0;
    int warningcount = 0;

    int currentline = 0;  // the line last read, from 1
    int ifline = -1;      // the line of the last IF or IFERROR

    // Called for every finding that is shown: every error, warnings with
    // showwarnings, compatibility warnings with showcompat.
    std::function<void(const checkmessage&)> OnMessage;

    // One whole check of a file. A file that cannot be opened reads as empty.
    void syntaxcheck(const std::string& fileName);

    // Reports, numbered with currentline unless a line is given.
    void reporterror(const std::string& text) { reporterror(currentline, text); }
    void reporterror(int line, const std::string& text);
    void reportwarning(const std::string& text) { reportwarning(currentline, text); }
    void reportwarning(int line, const std::string& text);
    void reportcompatwarning(const std::string& text);

    // --- lexical layer ---------------------------------------------------
    mybuffile& source() { return file_; }
    // The next line of the source without leading blanks and tabs or trailing
    // line-end bytes, blanks and tabs: its length, -1 at the end of the file,
    // -255 for a line of more than 255 characters (the rest of which is
    // skipped).
    int readline(std::string& line, bool convertcaretOn);
    // 0 empty, 1 command, 2 comment, 3 host text.
    int classifyline(const std::string& line);
    void checkhosttext(const std::string& line);
    // Scans a command line into the token ring.
    void tokenise(std::string& line);
    // The scanners start at pos and leave it after what they took.
    int scannumber(const std::string& line, size_t& pos, std::string& text);
    int scanstring(const std::string& line, size_t& pos, std::string& text);
    int scanidentifier(const std::string& line, size_t& pos, std::string& text, int depth);

    int pushtoken(const std::string& text, int kind, int id, int value);
    tokenfifo& tokens() { return fifo_; }

    // The row of a keyword valid in the current mode, with its Y2K and
    // compatibility messages; the name is lower-cased in place, or
    // upper-cased when there is no such row (-1).
    int findkeyword(std::string& name);
    int findkeywordofkind(std::string name, int kind);
    void checkkeywordtable();

    // --- syntax layer ----------------------------------------------------
    // The lines read, continuation lines included.
    int checkfile();
    void ParseCommand();
    bool expecttoken(int id, const std::string& text);
    int ParseParams(int row);
    int parseexactparams(int n);
    int parserangeparams(int min, int max);
    int parsevarparams(int min, int max);
    // kNoContext or tok::kOpen (inside brackets, ends with ")").
    static constexpr int kNoContext = 0;
    int ParseExpression(int context);
    int parsefunction(const token& function, int row);
    void continueline();
    void crossreference();
    void reportunreferenced();

    labeltree& labels() { return labels_; }
    labellist& references() { return references_; }

private:
    using commandparser = void (checker::*)(const token&);

    // Commands with their own syntax by token id from 200: the parser and
    // the end text it expects afterwards (none for those that stop early).
    struct syntaxcommandentry {
        commandparser parse;
        const char* endtext;
    };
    static constexpr int kSyntaxCommandCount = 30;
    static const syntaxcommandentry kSyntaxCommands[kSyntaxCommandCount];

    // Command handlers by token id 200-229.
    void parseonoff(const token&);
    void parsecntrld(const token&);
    void parsedraw(const token&);
    void parseelse(const token&);
    void parseendfor(const token&);
    void parsefor(const token&);
    void parsejump(const token&);
    void parseif(const token&);
    void parseiferror(const token&);
    void parseinput(const token&);
    void parselabel(const token&);
    void parsenext(const token&);
    void parseordered(const token&);
    void parseset(const token&);
    void parsesetreply(const token&);
    void parseuncheckable(const token&);
    void parsewaitfor(const token&);
    void parsewindow(const token&);
    void parsesubstituted(const token&);

    int peekid();
    bool takeif(int id);
    bool takechoice(std::initializer_list<int> ids, const std::string& error);
    // A comma, and the next line when it ended the line.
    bool takecomma();
    void addreference(const std::string& name);

    mybuffile file_;
    tokenfifo fifo_;
    labeltree labels_;
    labellist references_;
};

}  // namespace kasyntax
