/*
 * Prepares the ground for the web engine: one function edits an environment variable the engine
 * reads as it starts, the other looks on disk for its helper executable. They share no state, and
 * neither needs the other's result.
 */
#include "WebEngineStart.h"

#include <QByteArray>
#include <QFileInfo>
#include <QLibraryInfo>
#include <cstdio>

#include <unistd.h>

namespace qorhelp {

namespace {

constexpr const char* kFlagsVariable = "QTWEBENGINE_CHROMIUM_FLAGS";
constexpr const char* kNoSandbox = "--no-sandbox";

// The helper program the web engine starts for its pages: the one the
// environment names, else the one installed with Qt.
QString HelperProgram() {
    const QString named = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
    if (!named.isEmpty()) return named;
    return QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + "/QtWebEngineProcess";
}

}  // namespace

bool AllowWebEngineAsRoot() {
    if (::geteuid() != 0) return false;
    QByteArray flags = qgetenv(kFlagsVariable);
    // Whole words are compared, so a longer switch containing this text does not count. "--foo"
    // becomes "--foo --no-sandbox", and a second call finds the word and returns false.
    if (flags.split(' ').contains(kNoSandbox)) return false;
    if (!flags.isEmpty()) flags += ' ';
    flags += kNoSandbox;
    qputenv(kFlagsVariable, flags);
    std::fprintf(stderr, "qorhelp: running as root: the embedded browser starts without its sandbox (%s)\n", kNoSandbox);
    return true;
}

std::string WebEngineStartProblem() {
    const QFileInfo helper(HelperProgram());
    if (helper.isFile() && helper.isExecutable()) return {};
    return "The embedded browser cannot start: its helper program " + helper.filePath().toStdString() +
           " is missing or cannot be run.";
}

}  // namespace qorhelp
