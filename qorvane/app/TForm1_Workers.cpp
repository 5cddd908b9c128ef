// The two script hosts and the three worker threads: the communications
// program's host and thread, the user-script host and the script thread, and
// the automation thread that waits until the communications program is
// ready. Made last at start-up; at shutdown each is asked to end and waited
// for, within a bound.
#include "app/TForm1.h"

#include "app/ShellWorkers.h"
#include "session/Settings.h"

#include "app/ProgramIdentity.h"
#include "app/TdlgCustomMsg.h"
#include "AppFolders.h"
#include "Kaiengine.h"
#include "bus/MessageCatalogue.h"
#include "bus/MessageController.h"
#include "session/Qor_Session.h"
#include "Zelwatch.h"

#include <QMetaObject>
#include <QPointer>

namespace {
constexpr int32_t kPauseSliceMs = 100;
}  // namespace

TForm1::~TForm1() {
    Shutdown();
    mainQueue_->SetNotifier(nullptr);
    ThreadShell::Dispose(std::move(ownShell_));
}

void TForm1::SetHostStrings(ZEL& host) {
    using platform::AppFolder;
    using platform::AppFolders;
    const std::string number = session_->GetNumberText();
    const std::string strings[ZEL::HostStringCount] = {
        identity::kProgramFileName,
        identity::kVersion,
        session_->GetSessionFolder(),
        AppFolders::QorvanePath(AppFolder::UserRoamingDirectory) + "/" + number,
        session::SessionRootFor(settings_),
        AppFolders::QorvanePath(AppFolder::MachineDataDirectory),
        AppFolders::Path(AppFolder::ProgramDirectory),
        number,
    };
    for (int32_t i = 0; i < ZEL::HostStringCount; ++i) host.HostStrings[size_t(i)] = strings[i].c_str();
}

void TForm1::StartWorkers(SharedKeeper keeper) {
    using platform::AppFolder;
    using platform::AppFolders;
    ThreadShell& w = *shell_;

    qorcommszel::Setup setup;
    setup.session = w.Session();
    setup.qorvaneIni = session::QorvaneIniPath();
    setup.umoduleIni = AppFolders::QorvanePath(AppFolder::MachineDataDirectory) + "/umodule.ini";
    setup.showBox = QueuedBox();
    setup.sharedOpening = sharedmem::OpeningFor(keeper, SharedKeeperPath());
    // The communications program, qorvane.zel: beside the program, or with
    // an installed program's files.
    const std::string commsProgram = AppFolders::ProgramFile(AppFolders::Path(AppFolder::ProgramDirectory),
                                                             qorcommszel::ProgramPathFor("qorvane"));
    w.commsHost = std::make_unique<qorcommszel>(bus_->Queue(msg::CommQueue), commsProgram, std::move(setup));
    w.commsHost->CheckDefault = false;
    SetHostStrings(*w.commsHost);

    // The user-script host runs Kavane command files as well as Zel scripts.
    RegisterKavaneEngine();
    w.scriptHost = std::make_unique<qorscriptzel>(commandLine_.scriptingMode);
    w.scriptHost->CheckDefault = true;
    SetHostStrings(*w.scriptHost);
    w.scriptHost->SetEditorCommand(settings_.defaultEditor);
    w.scriptHost->SetBoxShower(QueuedBox());
    w.scriptHost->DatabaseClient = settings_.databaseClient;
    w.scriptHost->XmlSizeLimit = settings_.xmlSizeLimit;
    scriptPort_ = std::make_unique<ScriptHostPort>(*w.scriptHost);
    SetScriptPort(scriptPort_.get());
    ReadPaths();
    PauseScriptAtShutdown = [&w] { w.scriptHost->Pause(); };
    OnAutomationStart = [&w] { w.autoStart.Set(); };

    const auto failure = QueuedBox();
    w.commsThread = std::make_unique<thread_qorcomms>(
        *w.commsHost, [failure](const std::string& text) { failure(text, "Communications program"); });
    w.scriptThread = std::make_unique<thread_qorscript>(*w.scriptHost, *bus_->Queue(msg::UserQueue));
    w.autoThread = std::make_unique<thread_qorauto>(w.autoStart, *bus_->Queue(msg::AutoQueue));

    // The communications program is stopped when its end request was not
    // enough.
    AddShutdownTarget({"script", [&w] { w.scriptThread->RequestTerminate(); },
                       [&w](int32_t ms) {
                           // A run that began after the first pause (a
                           // start-up script just posted) is paused again.
                           for (int32_t waited = 0; waited < ms; waited += kPauseSliceMs) {
                               w.scriptHost->Pause();
                               if (w.scriptThread->Join(kPauseSliceMs)) return true;
                           }
                           return false;
                       }});
    AddShutdownTarget({"comms", [] {},
                       [&w](int32_t ms) {
                           if (w.commsThread->WaitFor(ms / 2)) return true;
                           w.commsThread->Terminate();
                           return w.commsThread->WaitFor(ms / 2);
                       }});
    AddShutdownTarget({"automation", [&w] { w.autoThread->RequestTerminate(); },
                       [&w](int32_t ms) { return w.autoThread->Join(ms); }});

    for (const auto& [started, name] : {std::pair{w.commsThread->Start(), "comms"},
                                        std::pair{w.scriptThread->Start(), "script"},
                                        std::pair{w.autoThread->Start(), "automation"}}) {
        if (!started) LogLine(std::string("The ") + name + " thread could not be started");
    }
}

// A box for a worker thread: shown later by the GUI thread, never waited for.
std::function<void(const std::string&, const std::string&)> TForm1::QueuedBox() {
    QPointer<TForm1> form(this);
    return [form](const std::string& text, const std::string& caption) {
        QMetaObject::invokeMethod(
            form.data(),
            [form, text, caption] {
                if (form) form->AppMessageBox(text, caption, msgbox::kOk);
            },
            Qt::QueuedConnection);
    };
}

void TForm1::ReleaseWorkers() {
    SetScriptPort(nullptr);
    PauseScriptAtShutdown = nullptr;
    OnAutomationStart = nullptr;
    // A thread that was given up on may still use its host: the hosts are
    // left to the end of the process then.
    if (!shell_->AllThreadsEnded()) {
        LogLine("Worker threads still running: their hosts are kept until the program ends");
    }
    shell_->ReleaseWorkers();
    scriptPort_.reset();
}

// Search path 0 is the program's folder; paths 1 to 10 come from the
// settings.
void TForm1::ReadPaths() {
    using platform::AppFolder;
    using platform::AppFolders;
    qorscriptzel* host = ScriptHost();
    if (host == nullptr) return;
    host->SearchPaths[0] = (AppFolders::Path(AppFolder::ProgramDirectory) + "/").c_str();
    for (size_t i = 0; i < settings_.searchPaths.size() && i + 1 < host->SearchPaths.size(); ++i) {
        host->SearchPaths[i + 1] = settings_.searchPaths[i].c_str();
    }
}
