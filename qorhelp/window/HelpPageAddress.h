// Which pages the help program shows when its client asks for one by
// address: its own installed help pages and the documentation servers of its
// settings file, nothing else. A client that could name any address could
// have the window show the user's private files (file:///etc/shadow) or run
// script in the page (javascript:, data:).
#pragma once

#include <QString>
#include <string>
#include <vector>

namespace qorhelp {

// The longest address accepted: help pages and search addresses are far
// shorter, and a huge one would hold up the window while it is parsed.
constexpr int kMaxPageAddressLength = 4096;

// The folders that hold the installed help pages of the program in
// `programFolder`: help/ beside it or share/qorvane/help of its prefix, and
// in the build tree the main program's folder (each program is built in a
// folder of its own). None without a program folder.
std::vector<std::string> HelpPageFolders(const std::string& programFolder);

// True for a file: address of a file inside one of `pageFolders` (after
// links and ".." are resolved), and for an http or https address on the
// scheme, host and port of one of `servers`.
bool IsShowablePage(const QString& address, const std::vector<std::string>& pageFolders,
                    const std::vector<std::string>& servers);

}  // namespace qorhelp
