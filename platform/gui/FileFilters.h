// File-dialog filters written as "Description|patterns|Description|patterns"
// (patterns separated by ';') become Qt name filters. Patterns match either
// letter case, as on the file system the filters were written for: "*.TXT"
// finds "notes.txt" and "NOTES.Txt". "*.*" means every file, also one
// without a dot.
#pragma once

#include <QString>
#include <QStringList>
#include <string>

class QFileDialog;
class QWidget;

namespace platform {

// One Qt filter per description/pattern pair. Each reads
// "Description (patterns)" with the case-blind patterns in the last
// parentheses; dialogs show only the description (HideNameFilterDetails).
QStringList QtNameFilters(const std::string& pipeFilter);

// A pattern that matches either letter case: "*.TXT" -> "*.[tT][xX][tT]".
QString CaseBlindPattern(const QString& pattern);

// Puts the filters, the default extension (appended when a typed name has
// none) and the non-native dialog (so it can be driven like any widget) on
// the dialog.
void ApplyFileFilter(QFileDialog& dialog, const std::string& pipeFilter, const std::string& defaultExtension);

// Modal open and save dialogs with the settings above; an empty result means
// the operator cancelled. The names are the file system's own (UTF-8 paths
// become bytes as the file functions expect).
std::string AskOpenFileName(QWidget* parent, const std::string& title, const std::string& pipeFilter,
                            const std::string& defaultExtension, const std::string& initialName = {});
std::string AskSaveFileName(QWidget* parent, const std::string& title, const std::string& pipeFilter,
                            const std::string& defaultExtension, const std::string& initialName = {});

}  // namespace platform
