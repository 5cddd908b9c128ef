/*
 * Serves the calls of a communications script from its registers: a call's arguments are read from
 * them and its answer overwrites them. HostRequest picks the handler by name, and the handlers
 * turn to a settings file, the shared table, a directory server or the events. Text for the
 * operator takes another way, as messages posted to MAIN without waiting. The session's settings
 * path is fetched anew at each use, so a change of session takes effect at the next call.
 */
#include "hosts/qorcommszel.h"

#include "bus/MessageCatalogue.h"
#include "bus/MessageQueue.h"
#include "hosts/DirectoryLookup.h"
#include "streams/QORstream_serial.h"
#include "streams/QORstream_telnet.h"
#include "TVelmundIniFile.h"
#include "zel_codes.h"

#include <algorithm>
#include <cstdio>

// A dot counts as an extension only after the last slash: "/opt/v1.2/qorvane" has its dot at 7 and
// its slash at 9, so the name stays whole and becomes "/opt/v1.2/qorvane.zel".
std::string qorcommszel::ProgramPathFor(const std::string& executable) {
    const size_t slash = executable.find_last_of('/');
    const size_t dot = executable.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? executable.substr(0, dot) : executable) + ".zel";
}

qorcommszel::qorcommszel(::MessageQueue* comm, std::string programPath, Setup setup)
    : ZEL(kRegisterCount, EngineZel),
      comm_(comm),
      programPath_(std::move(programPath)),
      setup_(std::move(setup)),
      events_([this] { return SessionSettingsFile(); }) {
    // The inherited member MessageQueue hides the class of that name here, which is why the type
    // is written ::MessageQueue.
    MessageQueue = comm;
    CompileSource = false;
    Trace = false;
    sharedmem::Reporter reporter;
    reporter.debug = [this](const std::string& line) { Debug(1, ZELstring(line.c_str()), true); };
    reporter.box = setup_.showBox;
    // Made last: opening the table may report through Debug, which needs comm_, and through the
    // box function in setup_.
    shared_ = std::make_unique<sharedmem>(reporter, setup_.sharedOpening, setup_.sharedBlockName);
}

qorcommszel::~qorcommszel() = default;

std::string qorcommszel::SessionSettingsFile() const {
    // Holding the snapshot keeps it alive while its path is copied, even if the session is
    // replaced meanwhile.
    const std::shared_ptr<const session::SessionSnapshot> current =
        setup_.session ? setup_.session->Get() : nullptr;
    return current ? current->settingsFile : std::string();
}

void qorcommszel::PostText(int32_t type, const ZELstring& text) {
    if (comm_ == nullptr) return;
    ZELmessage* message = comm_->NewMessage(type);
    message->SetAttribute(0, text.Data(), text.Length());
    // A message that could not be posted still belongs to this side and has to be given back.
    if (comm_->Post(message, msg::MainQueue) != 0) comm_->ReleaseMessage(message);
}

// Cyan on black, then back to white; a text near 255 bytes loses the end of
// the colour reset, as a cell holds no more.
void qorcommszel::Output(const ZELstring& text, bool lineEnd, int32_t) {
    ZELstring coloured("\033[36;40m");
    coloured.Append(text);
    coloured.Append(lineEnd ? "\033[37;40m\r\n" : "\033[37;40m");
    PostText(msg::Main::TerminalOutput, coloured);
}

void qorcommszel::Debug(int32_t, const ZELstring& text, bool) {
    // Asked once, so that the start and finish lines are written as a pair.
    const bool logged = Log.IsOpen();
    if (logged) Log.Write("qorcommszel::Debug Start", true);
    PostText(msg::Main::DebugLine, text);
    if (logged) Log.Write("qorcommszel::Debug Finish", true);
}

void qorcommszel::ReadIni(const std::string& file) {
    const platform::TVelmundIniFile ini(file);
    // The default "*" makes a missing key look like a value that begins with "*", so one test
    // below covers both. An empty value passes as Ok.
    std::string value = ini.ReadString(Registers[0].c_str(), Registers[1].c_str(), "*");
    if (value.size() > size_t(ZELstring::MaxLength)) value.resize(size_t(ZELstring::MaxLength));
    // Both registers have served as section and key by now; overwriting either before the read
    // would lose an argument.
    Registers[0] = !value.empty() && value[0] == '*' ? ZELanswer::BadKey : ZELanswer::Ok;
    Registers[1].SetBytes(value.data(), int32_t(value.size()));
}

// A value the file cannot hold (a line break in a name, a key that would
// read back as something else) or a file that cannot be written is refused
// with "FAILED" and false, so the script is not told a setting was kept.
bool qorcommszel::WriteIni(const std::string& file) {
    const std::string section = Registers[0].c_str(), key = Registers[1].c_str(), value = Registers[2].c_str();
    bool accepted = false;
    // Two results are needed: accepted tells whether the value was taken into the settings, saved
    // whether the update as a whole succeeded.
    const bool saved = platform::TVelmundIniFile::Update(
        file, [&](platform::TVelmundIniFile& ini) { accepted = ini.WriteString(section, key, value); });
    if (saved && accepted) return true;
    Registers[0] = ZELanswer::Failed;
    return false;
}

bool qorcommszel::SearchDirectory(int32_t count) {
    // Register 3 counts only when the call gives a fourth register; otherwise a value left there
    // by earlier work would be sent as credentials.
    const std::string credentials = count > 3 ? Registers[3].c_str() : "";
    const DirectoryAnswer answer = LookUpDirectory(Registers[0].c_str(), Registers[1].c_str(), Registers[2].c_str(),
                                                   credentials);
    // A longer answer is cut to what a register holds.
    Registers[0].SetBytes(answer.text.data(), int32_t(std::min(answer.text.size(), size_t(ZELstring::MaxLength))));
    Registers[1].SetBytes(answer.value.data(), int32_t(std::min(answer.value.size(), size_t(ZELstring::MaxLength))));
    return answer.found;
}

// A miss is told in register 1 while register 0 keeps the key, and HostRequest still returns true,
// so the script has to look at the registers.
void qorcommszel::GetShared() {
    ZELstring value, value2;
    if (shared_->Get(Registers[0], value, value2)) {
        Registers[1] = value;
        Registers[2] = value2;
        Registers[0] = ZELanswer::Ok;
    } else {
        Registers[1] = ZELanswer::BadKey;
    }
}

void qorcommszel::SetShared() {
    if (shared_->Set(Registers[0], Registers[1], Registers[2]))
        Registers[0] = ZELanswer::Ok;
    else
        Registers[1] = ZELanswer::Failed;
}

bool qorcommszel::HostRequest(int32_t group, const ZELstring& keyword, int32_t count) {
    namespace R = ZELrequest;
    if (group != ZELgroup::DoCommand) {
        Registers[0] = ZELanswer::Failed;
        return false;
    }
    // Compared as a std::string, so letter case matters.
    const std::string name = keyword.c_str();
    const std::string session = SessionSettingsFile();
    if (name == R::SetAllOk) {
        allOk.Set();
    } else if (name == R::GetQorvaneIniInfo) {
        ReadIni(setup_.qorvaneIni);
    } else if (name == R::SetQorvaneIniInfo) {
        return WriteIni(setup_.qorvaneIni);
    } else if (name == R::GetSessionIniInfo) {
        ReadIni(session);
    } else if (name == R::SetSessionIniInfo) {
        return WriteIni(session);
    } else if (name == R::GetUmodIniInfo) {
        ReadIni(setup_.umoduleIni);
    } else if (name == R::GetShared) {
        GetShared();
    } else if (name == R::SetShared) {
        SetShared();
    } else if (name == R::LdapSearch) {
        return SearchDirectory(count);
    } else if (EventHostCalls::Serves(name)) {
        return events_.Call(name, Registers);
    } else {
        Registers[0] = ZELanswer::Failed;
        return false;
    }
    return true;
}

// The caller gets a bare pointer that is not kept here, and null for a type other than these two.
ZELbasestream* qorcommszel::CreateStream(const ZELstring& type, const ZELstring& destination,
                                         const ZELstring& options, const ZELstring&) {
    if (type.Equals("TELNET")) return new QORstream_telnet(comm_, destination.c_str(), options.c_str());
    // "COMn" in any case, or a device's path, whose case matters.
    if (type.Equals("SERIAL")) return SerialStreamRequest(comm_, destination.c_str(), kSerialOpen, -1, -1, -1);
    return nullptr;
}
