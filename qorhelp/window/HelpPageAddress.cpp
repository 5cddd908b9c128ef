/*
 * Decides whether an address may be shown. IsShowablePage sorts it by scheme and passes it to
 * IsInstalledPage, which compares resolved file paths, or to IsOnHelpServer, which compares
 * scheme, host and port; an address with another scheme is refused.
 */
#include "HelpPageAddress.h"

#include <QFileInfo>
#include <QUrl>

#include "AppFolders.h"
#include "Latin1.h"

namespace qorhelp {
namespace {

// A server listed without a port thus matches an address that names the default one, such as 80
// for http.
int PortOf(const QUrl& url) { return url.port(url.scheme() == "https" ? 443 : 80); }

bool IsInstalledPage(const QUrl& url, const std::vector<std::string>& pageFolders) {
    if (!url.host().isEmpty() && url.host() != "localhost") return false;
    const QFileInfo page(url.toLocalFile());
    if (!page.isFile()) return false;
    const QString path = page.canonicalFilePath();
    for (const std::string& folder : pageFolders) {
        const QString canonical = QFileInfo(platform::FromLatin1(folder)).canonicalFilePath();
        // The added "/" keeps a folder "help2" from passing as "help". A folder that does not
        // exist resolves to an empty path, and its prefix "/" would match every absolute path.
        if (!canonical.isEmpty() && path.startsWith(canonical + '/')) return true;
    }
    return false;
}

bool IsOnHelpServer(const QUrl& url, const std::vector<std::string>& servers) {
    if (url.host().isEmpty()) return false;
    for (const std::string& server : servers) {
        const QUrl known(platform::FromLatin1(server), QUrl::StrictMode);
        if (known.isValid() && known.scheme().compare(url.scheme(), Qt::CaseInsensitive) == 0 &&
            known.host().compare(url.host(), Qt::CaseInsensitive) == 0 && PortOf(known) == PortOf(url))
            return true;
    }
    return false;
}

}  // namespace

std::vector<std::string> HelpPageFolders(const std::string& programFolder) {
    if (programFolder.empty()) return {};
    return {platform::AppFolders::ProgramFile(programFolder, "help"), programFolder + "/../qorvane/help"};
}

bool IsShowablePage(const QString& address, const std::vector<std::string>& pageFolders,
                    const std::vector<std::string>& servers) {
    if (address.size() > kMaxPageAddressLength) return false;
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == "file") return IsInstalledPage(url, pageFolders);
    if (scheme == "http" || scheme == "https") return IsOnHelpServer(url, servers);
    return false;
}

}  // namespace qorhelp
