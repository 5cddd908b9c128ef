// ConsoleHost: the script host of the console program `zel`. Besides the base
// host's reports on its streams, it serves the console keywords on a text
// terminal: CLRSCR and DRAW as ANSI sequences on its output, INPUT and INKEY
// (and PROMPT) read from its input. A checked run-time error is told to the
// operator in the system's words and remembered, so the program can end with
// a failure status.
#pragma once

#include "zel.h"

#include <cstdint>
#include <cstdio>

class ConsoleHost : public ZEL {
public:
    explicit ConsoleHost(int32_t engineKind = EngineZel, int32_t registerCount = MinRegisters);

    // Where the console keywords read and write; the base host's reports go
    // to `out` and `err` as well.
    void SetConsole(std::FILE* out, std::FILE* err, std::FILE* in);

    bool HostRequest(int32_t group, const ZELstring& keyword, int32_t count) override;
    void RuntimeError(int32_t fileId, int32_t line, bool check, bool trapArmed, bool& stop) override;

    // A checked run-time error stopped the script, or a fault ended the run.
    bool RunFailed() const;

private:
    bool ClearScreen();
    bool Input();
    bool InputKey();
    bool Draw();
    bool DrawBox();

    std::FILE* out_ = stdout;
    std::FILE* err_ = stderr;
    std::FILE* in_ = stdin;
    bool runtimeError_ = false;
};
