// The editor that opens a file for the operator (EDITFILE, VIEWFILE, View Log
// File). The editor of the settings wins; without one it is the user's own:
// $VISUAL, then $EDITOR, then whatever the desktop opens the file with
// (xdg-open). $VISUAL and $EDITOR usually name programs that need a terminal,
// which this program does not have: those are started in the desktop's
// terminal emulator.
#pragma once

#include <string>
#include <vector>

#include "Process.h"

namespace hosts {

// The command lines that may open the file, the one most wanted first: the
// setting's words (alone, when it is set), else $VISUAL and $EDITOR (each as
// `x-terminal-emulator -e ...` unless a desktop entry says the program opens
// its own window), then xdg-open. The file is the last argument of each.
std::vector<std::vector<std::string>> EditorCandidates(const std::string& setting, const std::string& file);

// Whether the program needs a terminal: false only when a desktop entry of
// $XDG_DATA_HOME or $XDG_DATA_DIRS runs it and does not ask for one.
bool NeedsTerminal(const std::string& program);

// Starts the first candidate that starts, without a shell.
platform::StartedProcess StartEditor(const std::string& setting, const std::string& file);

// What the operator is told when no editor could be started.
constexpr const char* kNoEditorCaption = "No Editor";
std::string NoEditorText(const std::string& file);

}  // namespace hosts
