// The communications side of the program without a window: a bus, the
// window's stand-in on MAIN, the communications host and its thread running
// the compiled communications program, all in a temporary folder (the
// program sits there as "qorvane.zel" beside a program path "qorvane"; the
// user's settings file is qorvane.ini there). The destructor sends the end
// request and waits for the thread.
#pragma once

#include "MainStandIn.h"
#include "TempFolder.h"

#include "bus/MessageCatalogue.h"
#include "bus/MessageController.h"
#include "hosts/qorcommszel.h"
#include "hosts/thread_qorcomms.h"

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#ifndef QORVANE_COMMS_IMAGE
#error "the test program needs QORVANE_COMMS_IMAGE, the compiled communications program"
#endif

class CommsRig {
public:
    static constexpr int32_t kWaitMs = 20000;

    // The image the build compiled.
    static std::string BuiltImage() { return QORVANE_COMMS_IMAGE; }

    // image: the file copied in under the name (qorvane.zel is the one the
    // program is looked for under); empty for none.
    explicit CommsRig(const std::string& image = BuiltImage(), const std::string& name = "qorvane.zel") {
        if (!image.empty()) std::filesystem::copy_file(image, folder / name);
        qorcommszel::Setup setup;
        setup.qorvaneIni = folder / "qorvane.ini";
        setup.umoduleIni = folder / "umodule.ini";
        auto current = std::make_shared<session::CurrentSession>();
        current->Publish(std::make_shared<const session::SessionSnapshot>(
            session::SessionSnapshot{1, folder / "session.ini"}));
        setup.session = current;
        setup.showBox = [this](const std::string& text, const std::string&) { boxes.push_back(text); };
        setup.sharedOpening.tries = 1;
        setup.sharedBlockName = "qorvanetest-nokeeper-" + std::to_string(::getpid());
        host = std::make_unique<qorcommszel>(bus.Queue(msg::CommQueue), qorcommszel::ProgramPathFor(folder / "qorvane"),
                                             setup);
        main.SetCommsHost(host.get());
        thread = std::make_unique<thread_qorcomms>(*host);
    }

    ~CommsRig() { Stop(); }

    CommsRig(const CommsRig&) = delete;
    CommsRig& operator=(const CommsRig&) = delete;

    // Starts the thread; true once the program has posted its ready notice.
    bool Start() {
        thread->Start();
        return main.WaitForCount(msg::Main::CommsReady, 1, kWaitMs);
    }

    // Sends the end request; true when the thread ended within ms.
    bool Stop(int32_t ms = kWaitMs) {
        if (stopped_) return true;
        main.PostToComm(msg::Comm::Shutdown);
        stopped_ = thread->WaitFor(ms);
        return stopped_;
    }

    TempFolder folder;
    MessageController bus{msg::kQueueCount, msg::kPoolSize};
    MainStandIn main{bus};
    std::unique_ptr<qorcommszel> host;
    std::unique_ptr<thread_qorcomms> thread;
    std::vector<std::string> boxes;

private:
    bool stopped_ = false;
};
