// The help program's browser: the embedded web view behind the port the
// search modules drive. It browses with a profile that keeps nothing on
// disk (no cache, no cookies or log-ins kept), asks the user when an
// intranet server wants a log-in, and reads the page through small scripts
// run in the page.
#pragma once

#include <QWebEngineView>
#include <memory>

#include "BrowserPort.h"

class QAuthenticator;
class QPrinter;
class QWebEngineProfile;

namespace qorhelp {

class WebEngineBrowser : public QWebEngineView, public BrowserPort {
    Q_OBJECT
public:
    // How long a script reading the page may take.
    static constexpr int kScriptWaitMs = 5000;

    explicit WebEngineBrowser(QWidget* parent = nullptr);
    ~WebEngineBrowser() override;

    void Navigate(const std::string& url, const std::string& targetFrame = {}) override;
    void Stop() override;
    void SetVisible(bool visible) override { setVisible(visible); }
    bool WaitForDocument(int timeoutMs) override;
    std::optional<BrowserDocument> Document() override;
    void RemoveForm(int index) override;
    void Print() override;
    void SaveAs() override;

    bool Loading() const { return loading_; }

    // Asks the user for the log-in an intranet server wants; false when the
    // user cancels. Replaceable (tests answer it).
    std::function<bool(const QUrl& url, QString& user, QString& password)> AskLogIn;

signals:
    // A page load ended (after the document-complete event).
    void documentCompleted();

protected:
    // Pages that open a new window open in this one.
    QWebEngineView* createWindow(QWebEnginePage::WebWindowType type) override;

private:
    void LoadWholePage(const QUrl& url);
    void LoadFinished(bool ok);
    void LogInRequired(const QUrl& url, QAuthenticator* authenticator);
    // Runs a script in the page and waits for its result; invalid on a
    // time-out.
    QVariant RunScript(const QString& script);

    QWebEngineProfile* profile_;
    QWebEnginePage* page_;
    bool loading_ = false;
    std::unique_ptr<QPrinter> printer_;
    bool printing_ = false;
};

// The page shown for an "about:" address that carries a text.
QString AboutPageHtml(const QString& text);

}  // namespace qorhelp
