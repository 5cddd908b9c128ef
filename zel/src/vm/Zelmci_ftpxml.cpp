// FTP keywords over the process-wide session list, and LOADXML. None of them
// raises the error flag: a failure is the result (FALSE, -1 or ""). Every
// keyword takes exactly its arguments and pushes its result also when it
// fails.
//
// A text that goes to the server as part of a command (user name, password,
// remote names) may not hold CR or LF: those would end the command and start
// another one of the text's choosing, so such a call is refused.
#include "Zelmci.h"

#include "PathNames.h"
#include "Zelcomon_truth.h"
#include "Zelftp.h"
#include "Zelmagic_opcodes.h"
#include "Zelxml.h"
#include "Zelenginehost.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {


using zeltruth::False;
using zeltruth::True;

int32_t Truth(bool value) { return value ? True : False; }

std::string Text(const ZELstring& value) { return value.c_str(); }
std::string LocalFile(const ZELstring& value) { return platform::ResolvePath(value.c_str()); }

// Whether the texts that go to the server hold no line end, which would end
// the command they belong to and start another.
bool FtpArgumentsSafe(std::initializer_list<const ZELstring*> texts) {
    return std::none_of(texts.begin(), texts.end(), [](const ZELstring* text) {
        return std::memchr(text->Data(), '\r', size_t(text->Length())) != nullptr ||
               std::memchr(text->Data(), '\n', size_t(text->Length())) != nullptr;
    });
}

// ---------------------------------------------------------------- sessions

// A failed connect leaves no session behind.
void mci_FTPCONNECT(ZELmci& vm) {
    const ZELstring host = vm.PopString();
    if (!FtpArgumentsSafe({&host})) {
        vm.Push(-1);
        return;
    }
    ZELFTPFactory& factory = ZELFTPFactory::Instance();
    std::shared_ptr<ZELFTP> session;
    const int32_t handle = factory.Create(session);
    if (session->Connect(Text(host))) {
        vm.Push(handle);
        return;
    }
    factory.Remove(session);
    vm.Push(-1);
}

void mci_FTPDISCONNECT(ZELmci& vm) { ZELFTPFactory::Instance().Remove(vm.Pop()); }

void mci_FTPLOGIN(ZELmci& vm) {
    const auto session = ZELFTPFactory::Instance().Get(vm.Pop());
    const ZELstring user = vm.PopString();
    const ZELstring password = vm.PopString();
    vm.Push(Truth(session && FtpArgumentsSafe({&user, &password}) && session->Login(Text(user), Text(password))));
}

// The result is the mode argument as given.
void mci_FTPMODE(ZELmci& vm) {
    const auto session = ZELFTPFactory::Instance().Get(vm.Pop());
    const int32_t mode = vm.Pop();
    if (session) session->SetMode(mode != 0);
    vm.Push(mode);
}

void mci_FTPPWD(ZELmci& vm) {
    const auto session = ZELFTPFactory::Instance().Get(vm.Pop());
    ZELstring path;
    if (session) {
        const std::string text = session->Pwd();
        path.SetBytes(text.data(), int32_t(std::min(text.size(), size_t(ZELstring::MaxLength))));
    }
    vm.PushString(path);
}

// ---------------------------------------------------------------- transfers

// Handle, local file [, remote file [, mode]]: the remote name defaults to
// the local one; a mode of 0 is ASCII, any other binary, none the session's.
void FtpTransfer(ZELmci& vm, bool get) {
    const int32_t count = vm.Pop();
    const auto session = ZELFTPFactory::Instance().Get(vm.Pop());
    const ZELstring local = vm.PopString();
    const ZELstring remote = count >= 3 ? vm.PopString() : local;
    const int binary = count >= 4 ? (vm.Pop() != 0 ? 1 : 0) : -1;
    if (!session || !FtpArgumentsSafe({&remote})) {
        vm.Push(False);
        return;
    }
    const std::string localFile = LocalFile(local);
    vm.Push(Truth(get ? session->Get(localFile, Text(remote), binary) : session->Put(localFile, Text(remote), binary)));
}

void mci_FTPGET(ZELmci& vm) { FtpTransfer(vm, true); }

void mci_FTPPUT(ZELmci& vm) { FtpTransfer(vm, false); }

void mci_FTPSIZE(ZELmci& vm) {
    const auto session = ZELFTPFactory::Instance().Get(vm.Pop());
    const ZELstring path = vm.PopString();
    vm.Push(session && FtpArgumentsSafe({&path}) ? session->Size(Text(path)) : -1);
}

void mci_FTPDIR(ZELmci& vm) {
    const auto session = ZELFTPFactory::Instance().Get(vm.Pop());
    const ZELstring local = vm.PopString();
    const ZELstring remote = vm.PopString();
    vm.Push(Truth(session && FtpArgumentsSafe({&remote}) && session->Dir(LocalFile(local), Text(remote))));
}

// ---------------------------------------------------------------- remote names

void FtpPathCommand(ZELmci& vm, bool (ZELFTP::*command)(const std::string&)) {
    const auto session = ZELFTPFactory::Instance().Get(vm.Pop());
    const ZELstring path = vm.PopString();
    vm.Push(Truth(session && FtpArgumentsSafe({&path}) && ((*session).*command)(Text(path))));
}

void mci_FTPCHDIR(ZELmci& vm) { FtpPathCommand(vm, &ZELFTP::Chdir); }

void mci_FTPDELETE(ZELmci& vm) { FtpPathCommand(vm, &ZELFTP::Delete); }

void mci_FTPMKDIR(ZELmci& vm) { FtpPathCommand(vm, &ZELFTP::Mkdir); }

void mci_FTPRMDIR(ZELmci& vm) { FtpPathCommand(vm, &ZELFTP::Rmdir); }

void mci_FTPRENAME(ZELmci& vm) {
    const auto session = ZELFTPFactory::Instance().Get(vm.Pop());
    const ZELstring from = vm.PopString();
    const ZELstring to = vm.PopString();
    vm.Push(Truth(session && FtpArgumentsSafe({&from, &to}) && session->Rename(Text(from), Text(to))));
}

// ---------------------------------------------------------------- XML

// Key prefix, string array holding the document: its values become session
// variables (see ZELXML). FALSE when the text is no well-formed document.
void mci_LOADXML(ZELmci& vm) {
    const ZELstring prefix = vm.PopString();
    const ZELarray array = vm.ArrayAt(vm.Pop());
    std::string text(size_t(array.TextLength()), '\0');
    text.resize(size_t(array.GetText(text.data(), int32_t(text.size()))));
    std::string error;
    const bool loaded = ZELXML::Load(text, prefix, vm.SessionVariables(), error, vm.Host().XmlSizeLimit);
    if (!loaded) vm.Debug0("Error loading XML text: %s", error.c_str());
    vm.Push(Truth(loaded));
}

}  // namespace

std::span<const ZELmcirow> zelmci::FtpXmlKeywords() {
    static const ZELmcirow rows[] = {
        {OP_FTPCONNECT, mci_FTPCONNECT},
        {OP_FTPLOGIN, mci_FTPLOGIN},
        {OP_FTPMODE, mci_FTPMODE},
        {OP_FTPCHDIR, mci_FTPCHDIR},
        {OP_FTPPWD, mci_FTPPWD},
        {OP_FTPGET, mci_FTPGET},
        {OP_FTPPUT, mci_FTPPUT},
        {OP_FTPSIZE, mci_FTPSIZE},
        {OP_FTPDELETE, mci_FTPDELETE},
        {OP_FTPRENAME, mci_FTPRENAME},
        {OP_FTPMKDIR, mci_FTPMKDIR},
        {OP_FTPRMDIR, mci_FTPRMDIR},
        {OP_FTPDIR, mci_FTPDIR},
        {OP_FTPDISCONNECT, mci_FTPDISCONNECT},
        {OP_LOADXML, mci_LOADXML},
    };
    return rows;
}
