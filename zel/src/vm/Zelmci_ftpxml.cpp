// FTP keywords over the process-wide session list, and LOADXML. None of them
// raises the error flag: a failure is the result (FALSE, -1 or ""). Every
// keyword takes exactly its arguments and pushes its result also when it
// fails.
//
// A text that goes to the server as part of a command (user name, password,
// remote names) may not hold CR or LF: those would end the command and start
// another one of the text's choosing, so such a call is refused.
#include "Zelrteng.h"

#include "PathNames.h"
#include "Zelcomon_truth.h"
#include "Zelftp.h"
#include "Zelmagic_opcodes.h"
#include "Zelxml.h"
#include "zel.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

const ZELrteng::HandlerRow kFtpXmlHandlers[] = {
    {OP_FTPCONNECT, &ZELrteng::Instruction<&ZELrteng::mci_FTPCONNECT>},   {OP_FTPLOGIN, &ZELrteng::Instruction<&ZELrteng::mci_FTPLOGIN>},
    {OP_FTPMODE, &ZELrteng::Instruction<&ZELrteng::mci_FTPMODE>},         {OP_FTPCHDIR, &ZELrteng::Instruction<&ZELrteng::mci_FTPCHDIR>},
    {OP_FTPPWD, &ZELrteng::Instruction<&ZELrteng::mci_FTPPWD>},           {OP_FTPGET, &ZELrteng::Instruction<&ZELrteng::mci_FTPGET>},
    {OP_FTPPUT, &ZELrteng::Instruction<&ZELrteng::mci_FTPPUT>},           {OP_FTPSIZE, &ZELrteng::Instruction<&ZELrteng::mci_FTPSIZE>},
    {OP_FTPDELETE, &ZELrteng::Instruction<&ZELrteng::mci_FTPDELETE>},     {OP_FTPRENAME, &ZELrteng::Instruction<&ZELrteng::mci_FTPRENAME>},
    {OP_FTPMKDIR, &ZELrteng::Instruction<&ZELrteng::mci_FTPMKDIR>},       {OP_FTPRMDIR, &ZELrteng::Instruction<&ZELrteng::mci_FTPRMDIR>},
    {OP_FTPDIR, &ZELrteng::Instruction<&ZELrteng::mci_FTPDIR>},           {OP_FTPDISCONNECT, &ZELrteng::Instruction<&ZELrteng::mci_FTPDISCONNECT>},
    {OP_LOADXML, &ZELrteng::Instruction<&ZELrteng::mci_LOADXML>},
};

using zeltruth::False;
using zeltruth::True;

int32_t Truth(bool value) { return value ? True : False; }

std::string Text(const ZELstring& value) { return value.c_str(); }
std::string LocalFile(const ZELstring& value) { return platform::ResolvePath(value.c_str()); }

}  // namespace

std::span<const ZELrteng::HandlerRow> ZELrteng::FtpXmlHandlers() { return kFtpXmlHandlers; }

bool ZELrteng::FtpArgumentsSafe(std::initializer_list<const ZELstring*> texts) {
    return std::none_of(texts.begin(), texts.end(), [](const ZELstring* text) {
        return std::memchr(text->Data(), '\r', size_t(text->Length())) != nullptr ||
               std::memchr(text->Data(), '\n', size_t(text->Length())) != nullptr;
    });
}

// ---------------------------------------------------------------- sessions

// A failed connect leaves no session behind.
void ZELrteng::mci_FTPCONNECT() {
    const ZELstring host = PopString();
    if (!FtpArgumentsSafe({&host})) {
        Push(-1);
        return;
    }
    ZELFTPFactory& factory = ZELFTPFactory::Instance();
    std::shared_ptr<ZELFTP> session;
    const int32_t handle = factory.Create(session);
    if (session->Connect(Text(host))) {
        Push(handle);
        return;
    }
    factory.Remove(session);
    Push(-1);
}

void ZELrteng::mci_FTPDISCONNECT() { ZELFTPFactory::Instance().Remove(Pop()); }

void ZELrteng::mci_FTPLOGIN() {
    const auto session = ZELFTPFactory::Instance().Get(Pop());
    const ZELstring user = PopString();
    const ZELstring password = PopString();
    Push(Truth(session && FtpArgumentsSafe({&user, &password}) && session->Login(Text(user), Text(password))));
}

// The result is the mode argument as given.
void ZELrteng::mci_FTPMODE() {
    const auto session = ZELFTPFactory::Instance().Get(Pop());
    const int32_t mode = Pop();
    if (session) session->SetMode(mode != 0);
    Push(mode);
}

void ZELrteng::mci_FTPPWD() {
    const auto session = ZELFTPFactory::Instance().Get(Pop());
    ZELstring path;
    if (session) {
        const std::string text = session->Pwd();
        path.SetBytes(text.data(), int32_t(std::min(text.size(), size_t(ZELstring::MaxLength))));
    }
    PushString(path);
}

// ---------------------------------------------------------------- transfers

// Handle, local file [, remote file [, mode]]: the remote name defaults to
// the local one; a mode of 0 is ASCII, any other binary, none the session's.
void ZELrteng::FtpTransfer(bool get) {
    const int32_t count = Pop();
    const auto session = ZELFTPFactory::Instance().Get(Pop());
    const ZELstring local = PopString();
    const ZELstring remote = count >= 3 ? PopString() : local;
    const int binary = count >= 4 ? (Pop() != 0 ? 1 : 0) : -1;
    if (!session || !FtpArgumentsSafe({&remote})) {
        Push(False);
        return;
    }
    const std::string localFile = LocalFile(local);
    Push(Truth(get ? session->Get(localFile, Text(remote), binary) : session->Put(localFile, Text(remote), binary)));
}

void ZELrteng::mci_FTPGET() { FtpTransfer(true); }

void ZELrteng::mci_FTPPUT() { FtpTransfer(false); }

void ZELrteng::mci_FTPSIZE() {
    const auto session = ZELFTPFactory::Instance().Get(Pop());
    const ZELstring path = PopString();
    Push(session && FtpArgumentsSafe({&path}) ? session->Size(Text(path)) : -1);
}

void ZELrteng::mci_FTPDIR() {
    const auto session = ZELFTPFactory::Instance().Get(Pop());
    const ZELstring local = PopString();
    const ZELstring remote = PopString();
    Push(Truth(session && FtpArgumentsSafe({&remote}) && session->Dir(LocalFile(local), Text(remote))));
}

// ---------------------------------------------------------------- remote names

void ZELrteng::FtpPathCommand(bool (ZELFTP::*command)(const std::string&)) {
    const auto session = ZELFTPFactory::Instance().Get(Pop());
    const ZELstring path = PopString();
    Push(Truth(session && FtpArgumentsSafe({&path}) && ((*session).*command)(Text(path))));
}

void ZELrteng::mci_FTPCHDIR() { FtpPathCommand(&ZELFTP::Chdir); }

void ZELrteng::mci_FTPDELETE() { FtpPathCommand(&ZELFTP::Delete); }

void ZELrteng::mci_FTPMKDIR() { FtpPathCommand(&ZELFTP::Mkdir); }

void ZELrteng::mci_FTPRMDIR() { FtpPathCommand(&ZELFTP::Rmdir); }

void ZELrteng::mci_FTPRENAME() {
    const auto session = ZELFTPFactory::Instance().Get(Pop());
    const ZELstring from = PopString();
    const ZELstring to = PopString();
    Push(Truth(session && FtpArgumentsSafe({&from, &to}) && session->Rename(Text(from), Text(to))));
}

// ---------------------------------------------------------------- XML

// Key prefix, string array holding the document: its values become session
// variables (see ZELXML). FALSE when the text is no well-formed document.
void ZELrteng::mci_LOADXML() {
    const ZELstring prefix = PopString();
    const ZELarray array = ArrayAt(Pop());
    std::string text(size_t(array.TextLength()), '\0');
    text.resize(size_t(array.GetText(text.data(), int32_t(text.size()))));
    std::string error;
    const bool loaded = ZELXML::Load(text, prefix, sessionVariables, error, host->XmlSizeLimit);
    if (!loaded) Debug0("Error loading XML text: %s", error.c_str());
    Push(Truth(loaded));
}
