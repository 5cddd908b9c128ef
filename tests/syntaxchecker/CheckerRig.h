// Runs the checker over a small command file written to a temporary folder
// and collects what it shows, formatted as the window lists it.
#pragma once

#include <string>
#include <vector>

#include "TempFolder.h"
#include "checker.h"

// CheckText writes the text to a file, runs a new checker over it and returns the formatted
// messages with the counts. Error and Warning build expected messages with the same formatter, so
// tests can compare whole strings.
struct CheckOptions {
    int mode = kasyntax::kModeKAI;
    bool warnings = true;
    bool compat = false;
    bool y2k = false;
    bool caret = false;
};

// The counts come from the checker and may exceed the size of shown, since hidden warnings are
// counted too.
struct CheckResult {
    std::vector<std::string> shown;
    int errors = 0;
    int warnings = 0;
};

inline void ApplyOptions(kasyntax::checker& c, const CheckOptions& options) {
    c.checkmode = options.mode;
    c.showwarnings = options.warnings;
    c.showcompat = options.compat;
    c.showy2k = options.y2k;
    c.convertcaret = options.caret;
}

inline CheckResult CheckText(const std::string& text, const CheckOptions& options = {}) {
    TempFolder folder;
    const std::string file = folder.WriteFile("check.cmd", text);
    kasyntax::checker c;
    ApplyOptions(c, options);
    CheckResult result;
    // Set before syntaxcheck, because messages arrive during the check, in the order the tests
    // compare.
    c.OnMessage = [&](const kasyntax::checkmessage& m) { result.shown.push_back(kasyntax::formatmessage(m)); };
    c.syntaxcheck(file);
    result.errors = c.errorcount;
    result.warnings = c.warningcount;
    return result;
}

inline std::string Error(int line, const std::string& text) {
    return kasyntax::formatmessage({line, kasyntax::messagekind::error, text});
}
inline std::string Warning(int line, const std::string& text) {
    return kasyntax::formatmessage({line, kasyntax::messagekind::warning, text});
}
