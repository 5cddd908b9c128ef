// One check over a file: the line loop, continuation lines, the label
// cross-reference and the three report operations.
#include <cstdio>
#include <new>
#include <stdexcept>

#include "checker.h"

namespace kasyntax {

std::string formatmessage(const checkmessage& message) {
    const char* severity = message.kind == messagekind::error ? "ERROR      " : "Warning    ";
    char head[48];
    std::snprintf(head, sizeof head, "Line %05d : %s : ", message.line, severity);
    return head + message.text;
}

void checker::reporterror(int line, const std::string& text) {
    ++errorcount;
    if (OnMessage) OnMessage(checkmessage{line, messagekind::error, text});
}

void checker::reportwarning(int line, const std::string& text) {
    // Counted before the switch is tested, so warningcount includes warnings that showwarnings
    // keeps from OnMessage.
    ++warningcount;
    if (showwarnings && OnMessage) OnMessage(checkmessage{line, messagekind::warning, text});
}

void checker::reportcompatwarning(const std::string& text) {
    ++warningcount;
    if (showcompat && OnMessage) OnMessage(checkmessage{currentline, messagekind::compatwarning, text});
}

void checker::syntaxcheck(const std::string& fileName) {
    checkkeywordtable();
    file_.open(fileName);
    currentline = 0;
    ifline = -1;
    fifo_.cleartokens();
    labels_.clear();
    references_.clear();
    try {
        checkfile();
        // Runs only after the whole file is read, so a reference may stand before its label.
        crossreference();
        reportunreferenced();
    } catch (const std::exception&) {
        // Out of memory, or a fault of the checker itself: the file stays
        // untouched and what was found so far stands.
        reporterror("Runtime error - probably out of memory - aborting check\n");
    }
    // Reached after a caught exception too, so the tables, the queue and the file are released on
    // both paths.
    labels_.clear();
    references_.clear();
    fifo_.cleartokens();
    file_.close();
}

int checker::checkfile() {
    const int first = currentline;
    std::string line;
    for (;;) {
        const int length = readline(line, convertcaret);
        if (length == -1) break;
        if (length == -255) {
            // The line is counted here so that the error carries its number; it is then dropped
            // unclassified and leaves ifline as it was.
            ++currentline;
            reporterror("Line too long");
            continue;
        }
        switch (classifyline(line)) {
            case 1: {
                tokenise(line);
                ParseCommand();
                token extra;
                // Drains the queue, one error for each token left. It must be empty before the
                // next command, because continueline reads nothing while tokens are queued.
                while (fifo_.gettoken(extra)) {
                    char text[256];
                    std::snprintf(text, sizeof text, "Extra token id %d value %s on line after command", extra.id,
                                  extra.text);
                    reporterror(text);
                }
                fifo_.cleartokens();
                break;
            }
            case 3:
                checkhosttext(line);
                break;
            default:
                if (ifline > 0) ++ifline;
                break;
        }
    }
    return currentline - first;
}

// Refills the empty queue from the next line. At end of file it returns with the queue still empty
// and no result, so the caller has to test for a token again.
void checker::continueline() {
    if (fifo_.tokencount() != 0) return;
    std::string line;
    const int length = readline(line, convertcaret);
    if (length == -1) return;
    fifo_.cleartokens();
    // A count of 0 also advances here, unlike in checkfile, where ifline must be above 0.
    if (ifline >= 0) ++ifline;
    if (length == -255) {
        ++currentline;
        reporterror("Line too long");
        return;
    }
    tokenise(line);
}

void checker::crossreference() {
    for (const label& reference : references_.references()) {
        if (labels_.findlabel(reference.name, true) < 0)
            reporterror(reference.line, "Label " + reference.name + " not defined");
    }
}

void checker::reportunreferenced() {
    labels_.walk([this](const label& entry) {
        if (entry.referencecount == 0) reportwarning(entry.line, "Label " + entry.name + " never explicitly referenced");
    });
}

}  // namespace kasyntax
