/*
 * Turns a command into a search address and maps subset names to server directories, keeping the
 * chosen directory as the path and no name beside it. ParseExchangeList fills ExchangeSubsets,
 * SetExchangeSubset takes a directory from it, and BuildSearchURL gives an address only while the
 * path matches a listed subset. When a result page completes, DocumentComplete tries
 * FollowSingleResult first and falls back to ReplaceResultForm.
 */
#include "TS12Search.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace qorhelp {

const char* const kAlcatelSearchHelp =
    "Alcatel Help will only return hits on items containing ALL keywords searched for.  If searches are returning "
    "nothing, broaden your search by removing a keyword.\n\nSearches on numeric commands should be formatted using 5 "
    "significant digits (eg. A search for \"19\" should be formatted \"00019\")\n\nSearches on descriptive commands "
    "should be formatted without the hyphens (eg. A search for DISPLAY-ACTIVE-ALARMS should be formatted \"DISPLAY "
    "ACTIVE ALARMS\")\n\n";

namespace {

// The whole text as a 32-bit integer (decimal with an optional sign, or
// hexadecimal after "$"), 0 when it is not one.
long WholeNumber(const std::string& text) {
    if (text.empty()) return 0;
    const bool hex = text[0] == '$';
    const char* start = text.c_str() + (hex ? 1 : 0);
    if (*start == '\0' || *start == ' ') return 0;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(start, &end, hex ? 16 : 10);
    // strtol stops at the first character it cannot use, so "12A" leaves end on "A" and gives 0.
    // The range test matters where long has 64 bits.
    if (errno != 0 || *end != '\0' || value < INT_MIN || value > INT_MAX) return 0;
    return value;
}

}  // namespace

TS12Search::TS12Search() {
    ExchangeVendor = "ALCATEL";
    SearchHelp = kAlcatelSearchHelp;
    // Item 0 is the slot of the search text: GetSearchText and SetSearchText use that index, and
    // Put throws when it is missing. The list is unsorted, which keeps "and" behind it.
    QueryParams.Add("");
    QueryParams.Add("and");
    ExchangeListURL = "/sasdocs/system_12_select.htm";
}

std::string TS12Search::GetSearchText() const { return QueryParams[0]; }

void TS12Search::SetSearchText(const std::string& text) { QueryParams.Put(0, text); }

std::string TS12Search::GetExchangeSubset() const {
    // The root directory counts as no subset chosen, even if the list has an entry for it.
    if (path_ == "/") return {};
    for (std::size_t i = 0; i < ExchangeSubsets.Count(); ++i) {
        if (ExchangeSubsets.ValueFromIndex(i) == path_) return ExchangeSubsets.Name(i);
    }
    return {};
}

void TS12Search::SetExchangeSubset(const std::string& name) {
    if (!name.empty()) {
        const std::string directory = ExchangeSubsets.Value(name);
        if (!directory.empty()) {
            SetPath(directory);
            return;
        }
    }
    // An empty or unknown name keeps a current subset that is still listed; the first one is taken
    // only when the path matches none.
    if (GetExchangeSubset().empty() && !ExchangeSubsets.Empty()) SetPath(ExchangeSubsets.ValueFromIndex(0));
}

bool TS12Search::BuildSearchURL(const std::string& text, std::string& url) {
    if (!IsReady()) return false;
    std::string command = text;
    if (!command.empty() && command.back() == ';') command.pop_back();
    // Numeric commands are indexed with five digits, descriptive ones
    // without their hyphens.
    if (WholeNumber(command) != 0 && command.size() < 5) {
        // "19;" has lost its semicolon by now, so 2 characters get 5 - 2 = 3 zeros: "00019".
        SetSearchText(std::string(5 - command.size(), '0') + command);
    } else {
        for (char& c : command) {
            if (c == '-') c = ' ';
        }
        SetSearchText(command);
    }
    url = host_ + path_ + script_ + QueryParams.Join("&");
    return true;
}

void TS12Search::ShowStartPage() {
    if (GetExchangeSubset().empty() && !ExchangeSubsets.Empty()) SetExchangeSubset(ExchangeSubsets.Name(0));
    if (IE != nullptr) NavigateAndWait(host_ + path_ + "index.htm");
    targetFrame_.clear();
}

bool TS12Search::ParseExchangeList(const std::vector<BrowserLink>& links) {
    // Collected apart, so a page without a match leaves the subsets already known in place.
    StringList found(true);
    for (const BrowserLink& link : links) {
        if (link.text.find("System 12") == std::string::npos || link.text.find("Hardware") != std::string::npos) {
            continue;
        }
        const std::size_t slash = link.pathname.rfind('/');
        std::string directory = slash == std::string::npos ? std::string() : link.pathname.substr(0, slash + 1);
        // "docs/r5/index.htm" is cut after its last slash to "docs/r5/" and becomes "/docs/r5/"; a
        // name without a slash becomes "/". The closing slash is needed because page names are
        // appended directly to the path.
        if (directory.empty() || directory[0] != '/') directory.insert(0, "/");
        found.Add(link.text + "=" + directory);
    }
    if (found.Empty()) return false;
    ExchangeSubsets.Assign(found);
    return true;
}

void TS12Search::DocumentComplete(BrowserPort&, const std::string& url) {
    if (url.find("searchit.htm") == std::string::npos) return;
    if (!FollowSingleResult()) ReplaceResultForm();
}

bool TS12Search::FollowSingleResult() {
    if (IE == nullptr) return false;
    const auto document = IE->Document();
    if (!document || document->links.size() != 2) return false;
    IE->Navigate(document->links[1].href);
    return true;
}

void TS12Search::ReplaceResultForm() {
    if (IE != nullptr) IE->RemoveForm(1);
}

}  // namespace qorhelp
