// The search modules against a fake browser: server location from the
// settings file, authorisation, subsets, search addresses and start pages.
#include <gtest/gtest.h>

#include "EricssonSearch.h"
#include "FakeBrowser.h"
#include "StringList.h"
#include "TS12Search.h"
#include "TempFolder.h"
#include "UrlCoding.h"

using namespace qorhelp;

namespace {

// The modules are driven directly, with no panel or bus, and the fake browser serves the links a
// test has set for an address and records each visit. A settings file gives a module its host,
// path and script; Authorise then collects the subsets, from the file or from the server's list
// page, makes one current and opens its start page. After that BuildSearchURL can put a command
// into an address. Most tests compare whole addresses, so the order of the query items counts as
// much as their values.
const std::string kHost = "http://docs.example";

// The keys need a closing line break when another section is to follow.
std::string Settings(const std::string& vendor, const std::string& keys) { return "[" + vendor + "]\n" + keys; }

// A module whose settings name a server and that has a subset list.
template <typename Module>
struct Configured {
    // The browser is declared before the module, which holds a pointer to it, so the module is
    // destroyed first.
    TempFolder folder;
    FakeBrowser browser;
    Module module;
    std::string ini;

    // The module's own vendor name picks the section, so one rig serves all module types. The
    // extra text comes after that section and needs a section header of its own, or its keys would
    // count as the vendor's.
    explicit Configured(const std::string& extra = {}) {
        ini = folder.WriteFile("umodule.ini", Settings(module.ExchangeVendor, "UMODULEBASEDIRMAP=" + kHost +
                                                                                 "\nUMODULEDEFAULTPATH=/cgi/"
                                                                                 "\nUMODULEDEFAULTSCRIPT=alex?\n") +
                                                  extra);
        module.IE = &browser;
        module.SetINIFilename(ini);
    }
};

}  // namespace

TEST(StringListTest, ValuesByNameFollowTheListRules) {
    StringList list;
    list.Add("AC=Search");
    list.Add("PA=");
    list.Add("DB=");
    // Names are matched without regard to case.
    EXPECT_EQ(list.Value("ac"), "Search");
    list.SetValue("db", "X1");  // the first item of that name, in place, as named now
    EXPECT_EQ(list.Join("&"), "AC=Search&PA=&db=X1");
    list.SetValue("PA", "");  // an empty value deletes the item
    list.SetValue("PA", "a");  // and a new one goes to the end
    EXPECT_EQ(list.Join("&"), "AC=Search&db=X1&PA=a");
    EXPECT_EQ(list.Name(1), "db");
    // A missing name reads the same as an item with an empty value.
    EXPECT_EQ(list.Value("none"), "");

    // A list made with true keeps its items in order and drops repeats, both ignoring case:
    // "ALPHA=1" is lost because "Alpha=1" is already there.
    StringList sorted(true);
    for (const char* item : {"beta=2", "Alpha=1", "ALPHA=1", "gamma=3"}) sorted.Add(item);
    EXPECT_EQ(sorted.Items(), (std::vector<std::string>{"Alpha=1", "beta=2", "gamma=3"}));
}

TEST(UrlCodingTest, KeepsLettersAndDigitsAndCodesTheRest) {
    // A blank becomes a plus sign, and other bytes that are not letters or digits become a percent
    // sign and two capital hex digits, so a real plus must be coded as %2B to survive the way
    // back.
    const struct {
        std::string plain, coded;
    } cases[] = {{"ALLIP", "ALLIP"},  {"alst* x", "alst%2A+x"}, {"a;b", "a%3Bb"},
                 {"\x01\xE9", "%01%E9"}, {"a+b", "a%2Bb"},        {"100%", "100%25"}};
    for (const auto& c : cases) {
        EXPECT_EQ(UrlEncode(c.plain), c.coded) << c.plain;
        EXPECT_EQ(UrlDecode(c.coded), c.plain) << c.coded;
    }
    // A percent sign without two hex digits after it is left as it stands.
    EXPECT_EQ(UrlDecode("50%"), "50%");
    EXPECT_EQ(UrlDecode("%zz%4"), "%zz%4");
}

TEST(SearchModuleBaseTest, ServerLocationFromTheSettingsFile) {
    TempFolder folder;
    TAXESearch module;
    EXPECT_FALSE(module.SetINIFilename(""));
    EXPECT_FALSE(module.SetINIFilename(folder / "missing.ini"));
    // A file that could not be used leaves no name behind.
    EXPECT_EQ(module.INIFilename(), "");

    // A section with only the script still counts as a server location.
    const std::string scriptOnly = folder.WriteFile("a.ini", Settings("ERICSSON", "UMODULEDEFAULTSCRIPT=s?\n"));
    EXPECT_TRUE(module.SetINIFilename(scriptOnly));
    EXPECT_EQ(module.Script(), "s?");

    // Another vendor's section gives nothing, but a value already known stays.
    const std::string otherVendor = folder.WriteFile("b.ini", Settings("ALCATEL", "UMODULEBASEDIRMAP=http://x\n"));
    // The call succeeds only because the script "s?" from the first file is still known.
    EXPECT_TRUE(module.SetINIFilename(otherVendor));
    EXPECT_EQ(module.INIFilename(), otherVendor);
    // With the old values gone, the same file no longer yields a server location, yet its name is
    // still recorded, unlike that of a missing file.
    module.Reset();
    EXPECT_FALSE(module.SetINIFilename(otherVendor));
    EXPECT_FALSE(module.INIFileLoaded());
    EXPECT_EQ(module.INIFilename(), otherVendor);
}

TEST(SearchModuleBaseTest, OnlyANewHostDropsTheSubsetList) {
    Configured<TAXESearch> rig;
    rig.module.ExchangeSubsets.Add("Main=MAINDB");
    rig.module.SetExchangeSubset("Main");
    ASSERT_TRUE(rig.module.IsReady());
    // Clearing the host and setting the same one again does not count as a change, so the subsets
    // stay.
    rig.module.SetHost("");
    rig.module.SetHost(kHost);
    EXPECT_TRUE(rig.module.IsReady());
    rig.module.SetHost("http://other");
    EXPECT_TRUE(rig.module.ExchangeSubsets.Empty());
    EXPECT_FALSE(rig.module.IsReady());

    // After a reset the same file's server is new again, so the list goes.
    rig.module.ExchangeSubsets.Add("Main=MAINDB");
    rig.module.Reset();
    // The reset alone keeps the list; it is loading the file again that empties it.
    EXPECT_EQ(rig.module.ExchangeSubsets.Count(), 1u);
    EXPECT_TRUE(rig.module.SetINIFilename(rig.ini));
    EXPECT_FALSE(rig.module.IsReady());
}

TEST(SearchModuleBaseTest, FailedAuthorisationShowsTheVendorsErrorPage) {
    Configured<TS12Search> rig;  // the list page has no System 12 link
    EXPECT_FALSE(rig.module.Authorise());
    // The list page is tried first, and the error page replaces it only after that fails.
    EXPECT_EQ(rig.browser.visits.front().url, kHost + "/sasdocs/system_12_select.htm");
    EXPECT_EQ(rig.browser.LastUrl(),
              "about:ALCATEL Initialisation Error.  Probable Cause: Unable to authorise or bad INI setting "
              "[UMODULEBASEDIRMAP]");
    EXPECT_EQ(rig.browser.stops, 1);
    EXPECT_TRUE(rig.browser.visible);
    // The busy mark must be cleared on failure too, or later attempts would be turned away.
    EXPECT_FALSE(rig.module.Busy());
    EXPECT_FALSE(rig.module.IsReady());

    // A page that is no HTML document, or one that never completes, fails too.
    Configured<TAXESearch> unreadable;
    unreadable.browser.unreadable = true;
    EXPECT_FALSE(unreadable.module.Authorise());
    Configured<TAXESearch> slow;
    // This page has a good link, so the failure can only come from the page not completing.
    slow.browser.pages[kHost + "/alexserv"].links = {PageLink(kHost + "/x?DB=A", "A")};
    slow.browser.timesOut = true;
    EXPECT_FALSE(slow.module.Authorise());
    EXPECT_TRUE(slow.browser.LastUrl().starts_with("about:ERICSSON Initialisation Error."));

    // Without a browser, authorisation must return false and not use the null pointer.
    TAXESearch withoutBrowser;
    EXPECT_FALSE(withoutBrowser.Authorise());
}

TEST(SearchModuleBaseTest, ARequestInsideTheAuthorisationStartsNoSecondOne) {
    Configured<TAXESearch> rig;
    rig.browser.pages[kHost + "/alexserv"].links = {PageLink(kHost + "/a?DB=ONE", "One")};
    // It starts as true so that false at the end proves the inner call both ran and was refused.
    bool nestedAnswer = true;
    bool hiddenDuringWait = false;
    // The fake browser calls this while the module waits for a page, as a client's request could
    // arrive during a real wait.
    rig.browser.duringWait = [&] {
        hiddenDuringWait = !rig.browser.visible;
        nestedAnswer = rig.module.Authorise();
    };
    EXPECT_TRUE(rig.module.Authorise());
    EXPECT_TRUE(hiddenDuringWait);
    EXPECT_FALSE(nestedAnswer);
    // A second authorisation would show here as extra visits.
    EXPECT_EQ(rig.browser.visits.size(), 2u);  // the list page and the start page, once each
    EXPECT_TRUE(rig.module.IsReady());
    EXPECT_TRUE(rig.browser.visible);
}

TEST(SearchModuleBaseTest, HookingPutsThePreviousHandlerBack) {
    FakeBrowser browser;
    TS12Search module;
    module.HookBrowserEvents();  // no browser yet
    EXPECT_FALSE(module.Hooked());
    module.IE = &browser;
    std::vector<std::string> seenByPanel;
    // The panel's handler is in place before the hook, so it is the one the module has to save.
    browser.OnDocumentComplete = [&](BrowserPort&, const std::string& url) { seenByPanel.push_back(url); };
    module.HookBrowserEvents();
    // If this call saved the current handler again, it would save the module's own, and unhooking
    // could not bring the panel's back.
    module.HookBrowserEvents();  // a second hook keeps the handler it saved
    browser.Navigate("http://h/searchit.htm");
    // While hooked, the module handles the page instead of the panel; the removed form below shows
    // that its handler ran.
    EXPECT_TRUE(seenByPanel.empty());
    EXPECT_EQ(browser.removedForms, std::vector<int>{1});
    module.UnhookBrowserEvents();
    browser.Navigate("http://h/page.htm");
    EXPECT_EQ(seenByPanel, std::vector<std::string>{"http://h/page.htm"});
}

TEST(EricssonSearchTest, SearchAddressCarriesTheCodedCommand) {
    Configured<TAXESearch> rig;
    std::string url = "untouched";
    // Without a subset there is no database to search, and the caller's string must not be
    // touched.
    EXPECT_FALSE(rig.module.BuildSearchURL("ALLIP;", url));
    EXPECT_EQ(url, "untouched");

    rig.module.ExchangeSubsets.Add("Main=MAINDB");
    rig.module.SetExchangeSubset("Main");  // fills the existing DB item
    ASSERT_TRUE(rig.module.BuildSearchURL("ALLIP;", url));
    EXPECT_EQ(url, kHost + "/cgi/alex?AC=Search&ST=Combined&PA=ALLIP&SS=Database&UZ=127.0.0.1:9229&DB=MAINDB");

    // Only one closing semicolon is dropped; the other stays in the command and is coded as %3B,
    // next to %3A for the colon, %3D for the equals sign and a plus for the blank.
    ASSERT_TRUE(rig.module.BuildSearchURL("EXROP:R=A B*;;", url));
    EXPECT_NE(url.find("PA=EXROP%3AR%3DA+B%2A%3B&"), std::string::npos) << url;
    // The text is read back decoded, without the semicolon that was dropped.
    EXPECT_EQ(rig.module.GetSearchText(), "EXROP:R=A B*;");

    // An empty text removes the item; the next text comes last.
    rig.module.SetSearchText("");
    ASSERT_TRUE(rig.module.BuildSearchURL("ALLIP", url));
    EXPECT_EQ(url, kHost + "/cgi/alex?AC=Search&ST=Combined&SS=Database&UZ=127.0.0.1:9229&DB=MAINDB&PA=ALLIP");
}

TEST(EricssonSearchTest, GsmAddsItsDatabaseAfterTheIdItem) {
    Configured<TGSMSearch> rig;
    // This module has no DB item until a subset is chosen, while the AXE module checked at the end
    // starts with an empty one.
    EXPECT_EQ(rig.module.StartPageURL(), kHost + "/cgi/alex?UZ=127.0.0.1:9231&");
    rig.module.ExchangeSubsets.Add("Bsc=BSC1");
    rig.module.ExchangeSubsets.Add("Msc=MSC1");
    rig.module.SetExchangeSubset("nothing");  // no current subset: the first one
    EXPECT_EQ(rig.module.GetExchangeSubset(), "Bsc");
    // An unknown name falls back to the first subset only when none is current; here "Bsc" is
    // kept.
    rig.module.SetExchangeSubset("nothing");  // a valid one stays
    rig.module.SetExchangeSubset("msc");
    EXPECT_EQ(rig.module.GetExchangeSubset(), "Msc");
    std::string url;
    ASSERT_TRUE(rig.module.BuildSearchURL("RLDEP", url));
    // The empty ID item stays in the address and the database follows it.
    EXPECT_EQ(url, kHost + "/cgi/alex?AC=Search&ST=Combined&PA=RLDEP&SS=Database&UZ=127.0.0.1:9231&ID=&DB=MSC1");
    EXPECT_EQ(rig.module.StartPageURL(), kHost + "/cgi/alex?UZ=127.0.0.1:9231&DB=MSC1&");

    Configured<TAXESearch> axe;
    EXPECT_EQ(axe.module.StartPageURL(), kHost + "/cgi/alex?UZ=127.0.0.1:9229&DB=");
}

TEST(EricssonSearchTest, SubsetsFromTheExchangeListPage) {
    Configured<TAXESearch> rig;
    // The parameter name matches in either case and its value is put in capitals, so db=axe10
    // gives AXE10. The second link repeats that database and is dropped in spite of its other
    // text, and a link without a query gives no subset.
    rig.browser.pages[kHost + "/alexserv"].links = {
        PageLink(kHost + "/alex?db=axe10&x=1", "AXE 10 R1"),
        PageLink(kHost + "/alex?DB=AXE10", "AXE 10 again"),
        PageLink(kHost + "/alex", "no query"),
        PageLink(kHost + "/alex?ac=1&DB=apz212", "APZ 212"),
    };
    ASSERT_TRUE(rig.module.Authorise());
    EXPECT_EQ(rig.module.ExchangeSubsets.Items(), (std::vector<std::string>{"APZ 212=APZ212", "AXE 10 R1=AXE10"}));
    // The first subset in order becomes current and its start page shows.
    EXPECT_EQ(rig.module.GetExchangeSubset(), "APZ 212");
    EXPECT_EQ(rig.browser.LastUrl(), kHost + "/cgi/alex?UZ=127.0.0.1:9229&DB=APZ212");
    EXPECT_EQ(rig.module.TargetFrame(), "alexdoc");
}

TEST(EricssonSearchTest, SubsetsFromTheSettingsFileNeedNoListPage) {
    // Pairs are read by number until a name is empty, so 0005 ends the list and 0006 is never
    // reached. Pair 0002 has no DB value and 0003 repeats the first name in another case, so both
    // are skipped, and the AXE pair is not for this module.
    Configured<TGSMSearch> rig(
        "[UMODULESUBSETS]\n"
        "GSMNAME0001=Core R9\nGSMSEARCH0001=AC=Search&db=core9&SS=Database\n"
        "GSMNAME0002=Ids only\nGSMSEARCH0002=ID=77\n"
        "GSMNAME0003=core r9\nGSMSEARCH0003=DB=OTHER\n"
        "GSMNAME0004=Radio\nGSMSEARCH0004=x&DB=radio\n"
        "GSMNAME0005=\nGSMSEARCH0005=DB=LOST\n"
        "GSMNAME0006=After the gap\nGSMSEARCH0006=DB=LOST\n"
        "AXENAME0001=Axe\nAXESEARCH0001=DB=AXE\n");
    ASSERT_TRUE(rig.module.Authorise());
    EXPECT_EQ(rig.module.ExchangeSubsets.Items(), (std::vector<std::string>{"Core R9=CORE9", "Radio=RADIO"}));
    // The single visit is the start page, so no list page was opened.
    ASSERT_EQ(rig.browser.visits.size(), 1u);
    EXPECT_EQ(rig.browser.LastUrl(), kHost + "/cgi/alex?UZ=127.0.0.1:9231&DB=CORE9&");

    // A file without usable pairs falls back to the page.
    Configured<TAXESearch> axe("[UMODULESUBSETS]\nAXENAME0001=Axe\nAXESEARCH0001=ID=1\n");
    // The only pair has an ID but no DB, so the list page is tried, and it has no links here.
    EXPECT_FALSE(axe.module.Authorise());
    EXPECT_EQ(axe.browser.visits.front().url, kHost + "/alexserv");
}

TEST(S12SearchTest, NumericCommandsArePaddedAndHyphensBecomeBlanks) {
    Configured<TS12Search> rig;
    rig.module.ExchangeSubsets.Add("System 12 R7=/docs/r7/");
    // An empty name matches nothing, so the first subset becomes current.
    rig.module.SetExchangeSubset("");
    // Numbers of fewer than five digits are filled up to five, so 19 becomes 00019, while "0" and
    // longer numbers stay as typed. "1-2" is not a number, so only its hyphen changes.
    const struct {
        std::string typed, searched;
    } cases[] = {{"19", "00019"},   {"19;", "00019"},   {"12345", "12345"},
                 {"123456", "123456"}, {"0", "0"},        {"DISPLAY-ACTIVE-ALARMS", "DISPLAY ACTIVE ALARMS"},
                 {"1-2", "1 2"}};
    for (const auto& c : cases) {
        std::string url;
        ASSERT_TRUE(rig.module.BuildSearchURL(c.typed, url));
        // The subset's folder takes the place of the path from the settings file.
        EXPECT_EQ(url, kHost + "/docs/r7/alex?" + c.searched + "&and") << c.typed;
        EXPECT_EQ(rig.module.GetSearchText(), c.searched);
    }
}

TEST(S12SearchTest, SubsetsAreTheSystem12FoldersOfTheListPage) {
    Configured<TS12Search> rig;
    // The text must begin with "System 12" in exactly that case, and the hardware entry is left
    // out. The subset's value is the link's path up to its last slash, so /sasdocs/r7/index.htm
    // gives /sasdocs/r7/ and the repeated release adds nothing.
    rig.browser.pages[kHost + "/sasdocs/system_12_select.htm"].links = {
        PageLink(kHost + "/sasdocs/r7/index.htm", "System 12 Release 7"),
        PageLink(kHost + "/sasdocs/hw/index.htm", "System 12 Hardware"),
        PageLink(kHost + "/sasdocs/low/index.htm", "system 12 lower case"),
        PageLink(kHost + "/top.htm", "System 12 Top"),
        PageLink(kHost + "/sasdocs/r7/other.htm", "System 12 Release 7"),
    };
    ASSERT_TRUE(rig.module.Authorise());
    EXPECT_EQ(rig.module.ExchangeSubsets.Items(),
              (std::vector<std::string>{"System 12 Release 7=/sasdocs/r7/", "System 12 Top=/"}));
    EXPECT_EQ(rig.module.GetExchangeSubset(), "System 12 Release 7");
    // The start page is index.htm in the chosen folder.
    EXPECT_EQ(rig.browser.LastUrl(), kHost + "/sasdocs/r7/index.htm");
    EXPECT_EQ(rig.module.TargetFrame(), "");

    // The folder "/" can be chosen but reads as no current subset.
    rig.module.SetExchangeSubset("System 12 Top");
    EXPECT_EQ(rig.module.Path(), "/");
    EXPECT_EQ(rig.module.GetExchangeSubset(), "");
    EXPECT_FALSE(rig.module.IsReady());
}

TEST(S12SearchTest, ResultPagesOpenASingleHitOrLoseTheirSearchForm) {
    FakeBrowser browser;
    TS12Search module;
    module.IE = &browser;
    module.HookBrowserEvents();
    // Two links on a result page mean a single hit: the first leads back and the second is the
    // document. Three links, as on the next page, are treated as a list to choose from.
    browser.pages["http://h/cgi/searchit.htm?x"].links = {PageLink("http://h/back", "Back"),
                                                          PageLink("http://h/doc/hit.htm", "Hit")};
    browser.pages["http://h/cgi/searchit.htm?y"].links = {PageLink("http://h/a", "a"), PageLink("http://h/b", "b"),
                                                          PageLink("http://h/c", "c")};
    browser.Navigate("http://h/cgi/searchit.htm?x");
    EXPECT_EQ(browser.LastUrl(), "http://h/doc/hit.htm");
    // When the hit is opened at once, the result page's form is left alone.
    EXPECT_TRUE(browser.removedForms.empty());
    browser.Navigate("http://h/cgi/searchit.htm?y");
    EXPECT_EQ(browser.LastUrl(), "http://h/cgi/searchit.htm?y");
    EXPECT_EQ(browser.removedForms, std::vector<int>{1});
    browser.Navigate("http://h/other.htm");
    // The count is still one, so a page that is not a search result keeps its forms.
    EXPECT_EQ(browser.removedForms.size(), 1u);
}
