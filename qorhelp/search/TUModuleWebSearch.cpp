/*
 * Keeps where a vendor's server is and runs the steps that make a module ready to search.
 * SetINIFilename reads host, path and script; Authorise then loads the subsets, from the settings
 * or else from the server's list page, picks one and shows the start page. Hooking routes the
 * browser's completion event to DocumentComplete until it is undone.
 */
#include "TUModuleWebSearch.h"

#include "PathNames.h"
#include "TVelmundIniFile.h"

namespace qorhelp {

void TUModuleWebSearch::SetHost(const std::string& value) {
    if (value.empty() || value == host_) return;
    host_ = value;
    ExchangeSubsets.Clear();
    SetExchangeSubset("");
}

void TUModuleWebSearch::SetPath(const std::string& value) {
    if (!value.empty()) path_ = value;
}

void TUModuleWebSearch::SetScript(const std::string& value) {
    if (!value.empty()) script_ = value;
}

bool TUModuleWebSearch::SetINIFilename(const std::string& path) {
    if (path.empty()) return false;
    const std::string file = platform::ResolvePath(path);
    if (!platform::PathExists(file)) return false;
    iniFilename_ = path;
    const platform::TVelmundIniFile ini(file);
    // A missing key gives "", which these setters ignore, so a value from an earlier file stays.
    SetHost(ini.ReadString(ExchangeVendor, "UMODULEBASEDIRMAP", ""));
    SetPath(ini.ReadString(ExchangeVendor, "UMODULEDEFAULTPATH", ""));
    SetScript(ini.ReadString(ExchangeVendor, "UMODULEDEFAULTSCRIPT", ""));
    iniFileLoaded_ = !(host_.empty() && path_.empty() && script_.empty());
    return iniFileLoaded_;
}

void TUModuleWebSearch::Reset() {
    host_.clear();
    path_.clear();
    script_.clear();
    iniFilename_.clear();
    iniFileLoaded_ = false;
}

bool TUModuleWebSearch::IsReady() const {
    if (ExchangeSubsets.Empty()) return false;
    return !GetExchangeSubset().empty();
}

bool TUModuleWebSearch::NavigateAndWait(const std::string& url) {
    IE->Navigate(url);
    return IE->WaitForDocument(kPageWaitMs);
}

bool TUModuleWebSearch::Authorise() {
    if (IE == nullptr) return false;
    if (!iniFileLoaded_ && !iniFilename_.empty() && !SetINIFilename(iniFilename_)) return false;
    // A request handled inside one of this authorisation's page waits.
    if (busy_) return false;
    // From here each way out has to clear busy_ and show the browser again, or later calls would
    // be refused; on failure FailAuthorisation does both.
    busy_ = true;
    IE->SetVisible(false);

    bool found = LoadSubsetsFromINI();
    if (!found && NavigateAndWait(host_ + ExchangeListURL)) {
        if (const auto document = IE->Document()) found = ParseExchangeList(document->links);
    }
    if (!found) {
        FailAuthorisation();
        return false;
    }
    // The list is sorted, so the default is the first name in case-blind order.
    if (GetExchangeSubset().empty()) SetExchangeSubset(ExchangeSubsets.Name(0));
    ShowStartPage();
    busy_ = false;
    IE->SetVisible(true);
    return true;
}

void TUModuleWebSearch::FailAuthorisation() {
    IE->Stop();
    IE->Navigate("about:" + ExchangeVendor +
                 " Initialisation Error.  Probable Cause: Unable to authorise or bad INI setting [UMODULEBASEDIRMAP]");
    busy_ = false;
    IE->SetVisible(true);
}

void TUModuleWebSearch::DocumentComplete(BrowserPort&, const std::string&) {}

void TUModuleWebSearch::HookBrowserEvents() {
    if (IE == nullptr) {
        hooked_ = false;
        return;
    }
    if (hooked_) return;
    // The earlier handler is put aside and not called while hooked; the test above keeps a second
    // call from saving this module's own handler in its place. The lambda holds this, so the
    // module must outlive the hook.
    savedDocumentComplete_ = IE->OnDocumentComplete;
    IE->OnDocumentComplete = [this](BrowserPort& sender, const std::string& url) { DocumentComplete(sender, url); };
    hooked_ = true;
}

void TUModuleWebSearch::UnhookBrowserEvents() {
    if (IE != nullptr) IE->OnDocumentComplete = savedDocumentComplete_;
    savedDocumentComplete_ = nullptr;
    hooked_ = false;
}

std::optional<std::string> DatabaseValue(const std::string& upperCasedQuery) {
    const std::size_t at = upperCasedQuery.find("DB=");
    if (at == std::string::npos) return std::nullopt;
    // In "A=1&DB=XY&C=2" the match is at 4, the value starts at 7 and the "&" is at 9, which gives
    // the 2 characters "XY". A "DB=" with nothing behind it gives an empty text, not nullopt.
    const std::size_t start = at + 3;
    const std::size_t end = upperCasedQuery.find('&', start);
    return upperCasedQuery.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace qorhelp
