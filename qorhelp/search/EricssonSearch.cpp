/*
 * Turns a search text and a chosen exchange subset into request addresses, with the differences
 * between servers held in data. QueryParams is the working state: the getters read the search text
 * and the subset back from its PA and DB items instead of from fields of their own.
 * ExchangeSubsets maps subset names to databases, and the two loading methods replace it only when
 * they found at least one entry. A subset can be selected only once that list is filled.
 */
#include "EricssonSearch.h"

#include <cstdio>

#include "PathNames.h"
#include "TVelmundIniFile.h"
#include "UrlCoding.h"

namespace qorhelp {

const char* const kEricssonSearchHelp =
    "When using Ericsson Help the \"*\" character acts as a wildcard - \"alst*\" will return information on ALSTE, "
    "ALSTI and ALSTP.\n\nSearches that do not resolve to one hit will return a list of possible topics.  Hyperlinks "
    "to help for each of these topics will be to the right of their descriptions - ensure that your browser window "
    "is wide enough to see them.\n\n";

const EricssonServer kAxeServer{
    "ERICSSON", "/alexserv", "127.0.0.1:9229", "AXENAME%04d", "AXESEARCH%04d",
    {"AC=Search", "ST=Combined", "PA=", "SS=Database", "UZ=127.0.0.1:9229", "DB="},
    true};

// The GSM query has no "DB" item until a subset is first set; its "ID" item
// is never filled.
const EricssonServer kGsmServer{
    "ERICSSONGSM", "/alexgsm", "127.0.0.1:9231", "GSMNAME%04d", "GSMSEARCH%04d",
    {"AC=Search", "ST=Combined", "PA=", "SS=Database", "UZ=127.0.0.1:9231", "ID="},
    false};

namespace {

std::string NumberedKey(const char* pattern, int number) {
    // The pattern pads to four digits: "AXENAME%04d" with 7 gives "AXENAME0007".
    char key[64];
    std::snprintf(key, sizeof key, pattern, number);
    return key;
}

}  // namespace

// Only a reference to the server data is kept, so that data must outlive this object.
TEricssonSearch::TEricssonSearch(const EricssonServer& server) : server_(server) {
    ExchangeVendor = server.vendorId;
    SearchHelp = kEricssonSearchHelp;
    for (const std::string& item : server.queryParams) QueryParams.Add(item);
    ExchangeListURL = server.exchangeListUrl;
}

std::string TEricssonSearch::GetSearchText() const { return UrlDecode(QueryParams.Value("PA")); }

// If the coded text is empty, SetValue drops the PA item from the query altogether.
void TEricssonSearch::SetSearchText(const std::string& text) { QueryParams.SetValue("PA", UrlEncode(text)); }

std::string TEricssonSearch::GetExchangeSubset() const {
    const std::string database = QueryParams.Value("DB");
    if (database.empty()) return {};
    for (std::size_t i = 0; i < ExchangeSubsets.Count(); ++i) {
        // This is a reverse lookup with an exact comparison; when two names share a database, the
        // first in the list is returned.
        if (ExchangeSubsets.ValueFromIndex(i) == database) return ExchangeSubsets.Name(i);
    }
    return {};
}

void TEricssonSearch::SetExchangeSubset(const std::string& name) {
    if (!name.empty()) {
        const std::string database = ExchangeSubsets.Value(name);
        if (!database.empty()) {
            QueryParams.SetValue("DB", database);
            return;
        }
    }
    // An empty or unknown name leaves a current subset that is still in the list alone. Otherwise
    // the first entry becomes the current one.
    if (GetExchangeSubset().empty() && !ExchangeSubsets.Empty()) {
        QueryParams.SetValue("DB", ExchangeSubsets.ValueFromIndex(0));
    }
}

bool TEricssonSearch::BuildSearchURL(const std::string& text, std::string& url) {
    // When not ready, url is left untouched.
    if (!IsReady()) return false;
    std::string command = text;
    // Just one trailing semicolon goes: "alst;;" is searched as "alst;". GetSearchText afterwards
    // returns the shortened text.
    if (!command.empty() && command.back() == ';') command.pop_back();
    SetSearchText(command);
    url = host_ + path_ + script_ + QueryParams.Join("&");
    return true;
}

std::string TEricssonSearch::StartPageURL() const {
    std::string url = host_ + path_ + script_ + "UZ=" + QueryParams.Value("UZ") + "&";
    const std::string database = QueryParams.Value("DB");
    if (server_.startPageAlwaysNamesDatabase) {
        url += "DB=" + database;
    } else if (!database.empty()) {
        url += "DB=" + database + "&";
    }
    return url;
}

void TEricssonSearch::ShowStartPage() {
    // The subset has to be settled first, because StartPageURL reads the DB item.
    if (GetExchangeSubset().empty() && !ExchangeSubsets.Empty()) SetExchangeSubset(ExchangeSubsets.Name(0));
    if (IE != nullptr) NavigateAndWait(StartPageURL());
    targetFrame_ = "alexdoc";
}

bool TEricssonSearch::LoadSubsetsFromINI() {
    if (!INIFileLoaded()) return false;
    const platform::TVelmundIniFile ini(platform::ResolvePath(INIFilename()));
    StringList found(true);
    StringList namesTaken(true);
    for (int number = 1;; ++number) {
        const std::string name = ini.ReadString("UMODULESUBSETS", NumberedKey(server_.subsetNameKey, number), "");
        const std::string search =
            UpperCase(ini.ReadString("UMODULESUBSETS", NumberedKey(server_.subsetSearchKey, number), ""));
        // Numbering must be unbroken: with pairs 1, 2 and 4 present, the loop ends at 3 and pair 4
        // is not read.
        if (name.empty() || search.empty()) break;
        // Pairs without a database (a GSM "ID=" pair) name no subset this
        // module can search.
        const auto database = DatabaseValue(search);
        if (!database) continue;
        // Add ignores a name already present, compared without regard to case, so an unchanged
        // count reveals a repeated name. A separate list is needed because found compares whole
        // "name=database" texts.
        const std::size_t before = namesTaken.Count();
        namesTaken.Add(name);
        if (namesTaken.Count() == before) continue;  // the first pair with a name wins
        found.Add(name + "=" + *database);
    }
    if (found.Empty()) return false;
    ExchangeSubsets.Assign(found);
    return true;
}

bool TEricssonSearch::ParseExchangeList(const std::vector<BrowserLink>& links) {
    StringList found(true);
    std::string previous;
    for (const BrowserLink& link : links) {
        const auto database = DatabaseValue(UpperCase(link.search));
        if (!database) continue;
        // Of neighbouring links to the same database, only the first gives its text as the name.
        // For databases A, A, B, A the second is skipped, but the last is offered again under its
        // own text.
        if (*database != previous) found.Add(link.text + "=" + *database);
        previous = *database;
    }
    if (found.Empty()) return false;
    ExchangeSubsets.Assign(found);
    return true;
}

}  // namespace qorhelp
