// The embedded browser behind the port, against pages served on 127.0.0.1:
// reading links and forms, frames, the "about:" text page, and a vendor's
// authorisation and result page handling end to end.
#include <QDeadlineTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineProfile>
#include <QWebEnginePage>
#include <gtest/gtest.h>

#include "HelpTestApp.h"
#include "PageServer.h"
#include "TS12Search.h"
#include "TempFolder.h"
#include "WebEngineBrowser.h"

using namespace qorhelp;

namespace {

// An upper limit in milliseconds for one wait. The waits end as soon as their condition holds, so
// the full 20 seconds are spent only when a test is failing.
constexpr int kPageMs = 20000;

class WebEngineBrowserTest : public HelpGuiTest {
protected:
    void SetUp() override {
        // The server member already exists when these pages are written, and one test adds more
        // later, so pages have to be looked up in the folder at request time. The address holds
        // "&amp;", which HTML reads as a plain "&"; the link test expects the decoded form.
        site.WriteFile("list.htm",
                       "<html><body><a href=\"/docs/r7/index.htm?db=abc&amp;x=1\">System 12 R7</a>"
                       "<a href=\"/top.htm\">Top</a><p>no link</p>"
                       "<form name=\"one\"></form><form name=\"two\"><input name=\"q\"></form></body></html>");
        site.WriteFile("frames.htm", "<html><frameset cols=\"50%,50%\"><frame name=\"menu\" src=\"top.htm\">"
                                     "<frame name=\"alexdoc\" src=\"top.htm\"></frameset></html>");
        site.WriteFile("top.htm", "<html><body>top</body></html>");
        site.WriteFile("result.htm", "<html><body>result</body></html>");
        // Port 0 means the server has no port to serve on. A fatal failure in SetUp keeps the test
        // body from running.
        ASSERT_NE(server.Port(), 0);
        browser.resize(400, 300);
    }

    // The server saw a request for the path.
    bool Requested(const std::string& path) {
        // Looks at the server's request list until the path turns up or the time is over. This
        // also covers loads into a frame, which leave the address of the main page unchanged.
        QDeadlineTimer deadline(kPageMs);
        while (!server.Requests().contains(QString::fromStdString("GET " + path))) {
            if (deadline.hasExpired()) return false;
            // The wait is here to run the event loop for up to 100 ms, so that the browser can get
            // on with loading. Its result is ignored because the list is looked at again either
            // way.
            QSignalSpy spy(&browser, &WebEngineBrowser::documentCompleted);
            spy.wait(100);
        }
        return true;
    }

    // The order of these members matters: the server is built from the folder's path, and
    // destruction runs in reverse, so the browser goes first and the folder last.
    TempFolder site;
    PageServer server{site.Path()};
    WebEngineBrowser browser;
};

}  // namespace

TEST_F(WebEngineBrowserTest, ReadsTheLinksAndFormsOfThePage) {
    std::vector<std::string> completed;
    browser.OnDocumentComplete = [&](BrowserPort&, const std::string& url) { completed.push_back(url); };
    browser.Navigate(server.Url("/list.htm"));
    ASSERT_TRUE(browser.WaitForDocument(kPageMs));
    // Comparing the whole list catches a second completion for the same page as well as a missing
    // or wrong one.
    EXPECT_EQ(completed, std::vector<std::string>{server.Url("/list.htm")});

    const auto document = browser.Document();
    ASSERT_TRUE(document);
    ASSERT_EQ(document->links.size(), 2u);
    EXPECT_EQ(document->links[0].search, "?db=abc&x=1");
    EXPECT_EQ(document->links[0].pathname, "/docs/r7/index.htm");
    EXPECT_EQ(document->links[0].href, server.Url("/docs/r7/index.htm?db=abc&x=1"));
    EXPECT_EQ(document->links[0].text, "System 12 R7");
    EXPECT_EQ(document->formCount, 2);

    browser.RemoveForm(1);
    // Document() is called again because the earlier result was read before the form was removed.
    // No wait comes between, so the removal must already show in the next reading.
    EXPECT_EQ(browser.Document()->formCount, 1);
    browser.RemoveForm(5);  // not there: nothing happens
    EXPECT_EQ(browser.Document()->formCount, 1);
}

TEST_F(WebEngineBrowserTest, LoadsIntoANamedFrameOrTheWholeBrowser) {
    browser.Navigate(server.Url("/frames.htm"));
    ASSERT_TRUE(browser.WaitForDocument(kPageMs));
    browser.Navigate(server.Url("/result.htm"), "alexdoc");
    EXPECT_TRUE(Requested("/result.htm"));
    // The page's url is that of the top document. It still names the frameset, which shows that
    // only the frame was loaded.
    EXPECT_EQ(browser.page()->url().toString().toStdString(), server.Url("/frames.htm"));

    // A name that matches no frame makes the load replace the whole page, so this time the top
    // address does change.
    browser.Navigate(server.Url("/top.htm"), "nosuchframe");
    QSignalSpy completed(&browser, &WebEngineBrowser::documentCompleted);
    ASSERT_TRUE(completed.wait(kPageMs));
    EXPECT_EQ(browser.page()->url().toString().toStdString(), server.Url("/top.htm"));
}

TEST_F(WebEngineBrowserTest, AnAboutAddressShowsItsText) {
    browser.Navigate("about:ALCATEL Initialisation Error.  <b>not bold</b>");
    ASSERT_TRUE(browser.WaitForDocument(kPageMs));
    QString text;
    // toPlainText answers later through the callback. A separate flag marks the answer, since an
    // empty text would not tell "not yet" from "nothing there".
    bool answered = false;
    browser.page()->toPlainText([&](const QString& plain) {
        text = plain;
        answered = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, kPageMs));
    // The tags must come back as visible characters, so the text is not taken as markup.
    // simplified() turns the double space into one, so spacing is not checked here.
    EXPECT_EQ(text.simplified(), "ALCATEL Initialisation Error. <b>not bold</b>");
}

TEST_F(WebEngineBrowserTest, AVendorAuthorisesAndFollowsASingleResult) {
    site.WriteFile("sasdocs/system_12_select.htm",
                   "<html><body><a href=\"/sasdocs/r7/index.htm\">System 12 Release 7</a>"
                   "<a href=\"/sasdocs/hw/index.htm\">System 12 Hardware</a></body></html>");
    site.WriteFile("sasdocs/r7/index.htm", "<html><body>start</body></html>");
    site.WriteFile("sasdocs/r7/searchit.htm",
                   "<html><body><a href=\"/back.htm\">Back</a><a href=\"/sasdocs/r7/hit.htm\">Hit</a></body></html>");
    site.WriteFile("sasdocs/r7/hit.htm", "<html><body>hit</body></html>");
    // The ini file is written during the test because the server's port is known only at run time.
    const std::string ini = site.WriteFile(
        "umodule.ini", "[ALCATEL]\nUMODULEBASEDIRMAP=" + server.Url("") + "\nUMODULEDEFAULTSCRIPT=searchit.htm?\n");

    TS12Search module;
    // The browser is set before the events are hooked and Authorise runs, as both steps work on
    // it.
    module.IE = &browser;
    ASSERT_TRUE(module.SetINIFilename(ini));
    module.HookBrowserEvents();
    ASSERT_TRUE(module.Authorise());
    // Of the two links only the release is kept, as its title, "=" and the folder of its address;
    // the hardware link is left out. With one entry left, its start page is opened, and it must be
    // loaded by the time Authorise returns.
    EXPECT_EQ(module.ExchangeSubsets.Items(), std::vector<std::string>{"System 12 Release 7=/sasdocs/r7/"});
    EXPECT_EQ(browser.page()->url().toString().toStdString(), server.Url("/sasdocs/r7/index.htm"));

    std::string url;
    ASSERT_TRUE(module.BuildSearchURL("19", url));
    // The test opens only the search address. The request for hit.htm must come from the module's
    // handling of the result page, where the "Back" link does not count as a second hit.
    browser.Navigate(url);
    // The result page opens its one hit.
    EXPECT_TRUE(Requested("/sasdocs/r7/hit.htm"));
}

namespace {

// A page behind a log-in (HTTP basic, user "op", password "secret") on a
// free port of 127.0.0.1; the port is the first line the server prints.
const char* const kLogInServer = R"PY(
import base64, http.server, sys
class Page(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        if self.headers.get('Authorization') == 'Basic ' + base64.b64encode(b'op:secret').decode():
            body, status = b'<html><body><a href="/x?DB=ONE">One</a></body></html>', 200
        else:
            body, status = b'<html><body>log in</body></html>', 401
        self.send_response(status)
        if status == 401:
            self.send_header('WWW-Authenticate', 'Basic realm="intranet"')
        self.send_header('Content-Type', 'text/html')
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(('127.0.0.1', 0), Page)
print(server.server_address[1], flush=True)
server.serve_forever()
)PY";

// Runs the script as a child process for as long as the object lives. The constructor blocks until
// the port line arrives or a time limit passes; a failed start leaves the port at 0, which the
// user must check before calling Url.
class LogInServer {
public:
    LogInServer() {
        process_.start("/usr/bin/python3", {"-u", "-c", kLogInServer});
        if (process_.waitForStarted(5000) && process_.waitForReadyRead(10000)) {
            port_ = process_.readLine().trimmed().toInt();
        }
    }
    ~LogInServer() {
        // The script serves forever, so it has to be killed; the wait then lets the process end
        // before the QProcess is destroyed.
        process_.kill();
        process_.waitForFinished(5000);
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int Port() const { return port_; }

private:
    QProcess process_;
    int port_ = 0;
};

}  // namespace

TEST_F(WebEngineBrowserTest, AnIntranetLogInIsAskedForAndKeptOffTheDisk) {
    EXPECT_TRUE(browser.page()->profile()->isOffTheRecord());
    LogInServer intranet;
    ASSERT_NE(intranet.Port(), 0);

    int asked = 0;
    browser.AskLogIn = [&](const QUrl& url, QString& user, QString& password) {
        ++asked;
        EXPECT_EQ(url.host(), "127.0.0.1");
        if (asked > 1) return false;  // a wrong answer is asked again; then give up
        user = "op";
        password = asked == 1 ? "wrong" : "secret";
        return true;
    };
    // The first question gets "wrong", the server answers 401 again, and the second question is
    // declined. That makes two questions, and the document that completes is the 401 page, which
    // has no links.
    browser.Navigate(intranet.Url("/alexserv"));
    ASSERT_TRUE(browser.WaitForDocument(kPageMs));
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(browser.Document()->links.empty());

    asked = 0;
    browser.AskLogIn = [&](const QUrl&, QString& user, QString& password) {
        ++asked;
        user = "op";
        password = "secret";
        return true;
    };
    // The log-in refused before must not have been kept: this page asks afresh, and once is enough
    // with the right password. Only the page behind the log-in carries the link checked below.
    browser.Navigate(intranet.Url("/alexgsm"));
    ASSERT_TRUE(browser.WaitForDocument(kPageMs));
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(browser.Document()->links.size(), 1u);
    EXPECT_EQ(browser.Document()->links[0].search, "?DB=ONE");
}
