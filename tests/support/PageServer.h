// Serves the files of a folder over HTTP on 127.0.0.1, on a free port the
// server picks (Python's http.server); stopped at the end. Requests() gives
// the server's log of the requests so far.
#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <string>

class PageServer {
public:
    static constexpr qint64 kStartMs = 30000;

    explicit PageServer(const std::string& folder) {
        process_.setProgram("/usr/bin/python3");
        process_.setArguments({"-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory",
                               QString::fromStdString(folder)});
        process_.start();
        if (!process_.waitForStarted(5000)) return;
        // "Serving HTTP on 127.0.0.1 port N (...)" once it listens.
        const QRegularExpression listening("port (\\d+)");
        QElapsedTimer clock;
        clock.start();
        QByteArray out;
        // A loaded machine may take seconds to start Python: only the whole
        // wait is bounded.
        while (clock.elapsed() < kStartMs && process_.state() == QProcess::Running) {
            process_.waitForReadyRead(int(kStartMs - clock.elapsed()));
            out += process_.readAllStandardOutput();
            const auto match = listening.match(QString::fromLatin1(out));
            if (match.hasMatch()) {
                port_ = match.captured(1).toInt();
                break;
            }
        }
    }
    ~PageServer() {
        process_.kill();
        process_.waitForFinished(5000);
    }

    // 0 when the server did not start.
    int Port() const { return port_; }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    QString Requests() {
        log_ += QString::fromLatin1(process_.readAllStandardError());
        return log_;
    }

private:
    QProcess process_;
    int port_ = 0;
    QString log_;
};
