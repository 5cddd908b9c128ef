/*
 * Shows web pages in a Qt WebEngine view and offers the panel's modules simple calls to navigate,
 * wait, read the links and forms, log in, print and save. The engine answers through signals and
 * callbacks, so WaitForDocument and RunScript spin a nested event loop to give their callers a
 * plain return value; other events are handled meanwhile. The flag loading_ ties this together:
 * navigation sets it, LoadFinished and Stop clear it, and WaitForDocument waits on it. Document
 * and RemoveForm work on the page shown, so a caller that has just navigated waits first.
 */
#include "WebEngineBrowser.h"

#include <QAuthenticator>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFormLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include "Latin1.h"

namespace qorhelp {

namespace {

// Reads the links and forms of the top-level document; null when it is not
// an HTML document.
const char* const kReadDocument = R"JS(
(function () {
  if (!(document instanceof HTMLDocument) || document.contentType.indexOf('html') < 0) return null;
  var links = [];
  for (var i = 0; i < document.links.length; i++) {
    var a = document.links[i];
    links.push([a.search, a.pathname, a.href, a.innerText === undefined ? '' : a.innerText]);
  }
  return {url: document.URL, links: links, forms: document.forms.length};
})()
)JS";

// Wraps the text in a one-element JSON array and cuts off the brackets, which leaves the quotes
// and escapes in place. For a"b the array is ["a\"b"], 8 characters, and the middle 6 are the
// literal. Quotes in an address thus cannot end the string inside Navigate's script.
QString JsString(const QString& text) {
    // A JSON string is a JavaScript string literal.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// The user name passed in fills the field. On Cancel both strings stay as they were and the result
// is false.
bool AskLogInWithDialog(QWidget* parent, const QUrl& url, QString& user, QString& password) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QObject::tr("Log in to %1").arg(url.host()));
    auto* form = new QFormLayout(&dialog);
    auto* userEdit = new QLineEdit(user, &dialog);
    auto* passwordEdit = new QLineEdit(&dialog);
    passwordEdit->setEchoMode(QLineEdit::Password);
    form->addRow(QObject::tr("User name:"), userEdit);
    form->addRow(QObject::tr("Password:"), passwordEdit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted) return false;
    user = userEdit->text();
    password = passwordEdit->text();
    return true;
}

}  // namespace

// The text is escaped, so markup in it shows as text: a<b becomes a&lt;b.
QString AboutPageHtml(const QString& text) {
    return "<html><body><p>" + text.toHtmlEscaped() + "</p></body></html>";
}

WebEngineBrowser::WebEngineBrowser(QWidget* parent)
    : QWebEngineView(parent),
      profile_(new QWebEngineProfile(this)),  // nameless: nothing kept on disk
      page_(nullptr) {
    profile_->setHttpCacheType(QWebEngineProfile::NoCache);
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    page_ = new QWebEnginePage(profile_, this);
    setPage(page_);
    // The default way to ask for a log-in; LogInRequired calls whatever is set here and refuses
    // when it is empty.
    AskLogIn = [this](const QUrl& url, QString& user, QString& password) {
        return AskLogInWithDialog(this, url, user, password);
    };
    // This also catches loads that did not start in Navigate, such as a link the user follows.
    connect(page_, &QWebEnginePage::loadStarted, this, [this] {
        loading_ = true;
        if (OnDownloadBegin) OnDownloadBegin();
    });
    connect(page_, &QWebEnginePage::loadFinished, this, &WebEngineBrowser::LoadFinished);
    connect(page_, &QWebEnginePage::authenticationRequired, this, &WebEngineBrowser::LogInRequired);
    connect(this, &QWebEngineView::printFinished, this, [this] { printing_ = false; });
}

WebEngineBrowser::~WebEngineBrowser() {
    // The page must go before its profile.
    setPage(nullptr);
    delete page_;
}

// A link that asks for a new window opens in this view, in place of the current page.
QWebEngineView* WebEngineBrowser::createWindow(QWebEnginePage::WebWindowType) { return this; }

void WebEngineBrowser::LoadWholePage(const QUrl& url) {
    // Set before the load, because loadStarted may come later and a WaitForDocument called right
    // away would otherwise return at once.
    loading_ = true;
    page_->load(url);
}

void WebEngineBrowser::Navigate(const std::string& url, const std::string& targetFrame) {
    const QString address = platform::FromLatin1(url);
    // Text after "about:" is shown as a small page of its own: "about:No match" loses its first 6
    // characters and shows "No match". The exact address about:blank is loaded like other
    // addresses.
    if (address.startsWith("about:") && address != "about:blank") {
        loading_ = true;
        page_->setHtml(AboutPageHtml(address.mid(6)), QUrl("about:blank"));
        return;
    }
    const QUrl target(address, QUrl::TolerantMode);
    if (targetFrame.empty()) {
        LoadWholePage(target);
        return;
    }
    // A named frame of the page shown; the whole browser when it has none.
    const QString script = QString("(function (u, n) { var f = window.frames[n];"
                                   " if (!f) return false; f.location.href = u; return true; })(%1, %2)")
                               .arg(JsString(target.toString(QUrl::FullyEncoded)),
                                    JsString(platform::FromLatin1(targetFrame)));
    // The answer arrives after Navigate may have returned, so the target is captured by value. A
    // script that fails gives no true value and also leads to a whole-page load.
    page_->runJavaScript(script, [this, target](const QVariant& framed) {
        if (!framed.toBool()) LoadWholePage(target);
    });
}

void WebEngineBrowser::Stop() {
    page_->triggerAction(QWebEnginePage::Stop);
    // Cleared here as well, so that a wait begun after Stop returns at once.
    loading_ = false;
}

// A failed load ends the same way as a good one. The flag is cleared before the callbacks run, so
// a callback that navigates again can set it without having it overwritten here.
void WebEngineBrowser::LoadFinished(bool) {
    loading_ = false;
    if (OnDownloadComplete) OnDownloadComplete();
    if (OnDocumentComplete) OnDocumentComplete(*this, platform::ToLatin1(page_->url().toString(QUrl::FullyEncoded)));
    emit documentCompleted();
}

// True means nothing is loading, false that the time ran out. One timer covers the whole wait: if
// a completion callback starts another load, the loop goes on with the time left.
bool WebEngineBrowser::WaitForDocument(int timeoutMs) {
    if (!loading_) return true;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(page_, &QWebEnginePage::loadFinished, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    while (loading_ && timer.isActive()) loop.exec();
    return !loading_;
}

QVariant WebEngineBrowser::RunScript(const QString& script) {
    QEventLoop loop;
    QVariant result;
    bool answered = false;
    // The callback may come after the wait has given up; it then finds the
    // guard gone.
    auto guard = std::make_shared<QEventLoop*>(&loop);
    page_->runJavaScript(script, [guard, &result, &answered](const QVariant& value) {
        if (*guard == nullptr) return;
        result = value;
        answered = true;
        (*guard)->quit();
    });
    // The loop is the timer's context object, so a timeout still outstanding goes away with the
    // loop.
    QTimer::singleShot(kScriptWaitMs, &loop, &QEventLoop::quit);
    // If the answer is already here, its quit came before the loop ran and would have no effect,
    // so the loop must not be entered.
    if (!answered) loop.exec();
    *guard = nullptr;
    return result;
}

std::optional<BrowserDocument> WebEngineBrowser::Document() {
    const QVariantMap read = RunScript(kReadDocument).toMap();
    // A null answer from the script and a script that timed out both end up as an empty map, so
    // the caller gets no document in either case.
    if (read.isEmpty()) return std::nullopt;
    BrowserDocument document;
    document.url = platform::ToLatin1(read.value("url").toString());
    document.formCount = read.value("forms").toInt();
    for (const QVariant& entry : read.value("links").toList()) {
        const QVariantList fields = entry.toList();
        // The four fields follow the script's order: query, path, full address and text.
        if (fields.size() != 4) continue;
        document.links.push_back({platform::ToLatin1(fields[0].toString()), platform::ToLatin1(fields[1].toString()),
                                  platform::ToLatin1(fields[2].toString()), platform::ToLatin1(fields[3].toString())});
    }
    return document;
}

// An index past the last form does nothing. Removing a form moves the later ones down, so with
// three forms the old form 1 becomes 0; remove several from the highest index down.
void WebEngineBrowser::RemoveForm(int index) {
    RunScript(QString("(function () { var f = document.forms[%1]; if (f) f.outerHTML = ''; return true; })()")
                  .arg(index));
}

void WebEngineBrowser::LogInRequired(const QUrl& url, QAuthenticator* authenticator) {
    QString user = authenticator->user();
    QString password;
    if (!AskLogIn || !AskLogIn(url, user, password)) {
        *authenticator = QAuthenticator();  // refuses the log-in
        return;
    }
    authenticator->setUser(user);
    authenticator->setPassword(password);
}

void WebEngineBrowser::Print() {
    // Starting again during a print would replace printer_ and destroy the printer still in use. A
    // cancelled dialog leaves the flag off.
    if (printing_) return;
    printer_ = std::make_unique<QPrinter>();
    QPrintDialog dialog(printer_.get(), this);
    if (dialog.exec() != QDialog::Accepted) return;
    printing_ = true;
    print(printer_.get());  // the printer must live until printFinished
}

void WebEngineBrowser::SaveAs() {
    const QString file = QFileDialog::getSaveFileName(this, tr("Save As"), page_->title() + ".html",
                                                      tr("Web page (*.html *.htm *.HTML *.HTM)"));
    // An empty name means the dialog was cancelled.
    if (!file.isEmpty()) page_->save(file, QWebEngineDownloadRequest::CompleteHtmlSaveFormat);
}

}  // namespace qorhelp
