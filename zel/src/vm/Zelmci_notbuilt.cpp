// Opcodes of the instruction set whose keyword groups this program does not
// carry yet. Each runs ZELrteng::mci_NotBuilt, which says so and ends the run:
// a script never goes on past a keyword that did nothing. A group that gets
// its handlers takes its opcodes out of this list.
#include "Zelrteng.h"

#include "Zelmagic_opcodes.h"

namespace {

const int32_t kNotBuiltOpcodes[] = {
    // database keywords
    OP_SQLLOGIN, OP_SQLLOGOUT, OP_SQLAQPOPSTRING, OP_SQLAQPUSHSTRING, OP_SQLDQMESSAGE,
    OP_SQLEQMESSAGE, OP_SQLCOMMIT, OP_SQLPARSE, OP_SQLBINDBYNAME, OP_SQLEXECUTE, OP_SQLNEXT,
    OP_SQLGETFIELD, OP_SQLGETFIELDNAME, OP_SQLGETFIELDCOUNT, OP_SQLROLLBACK, OP_SQLBINDBYPOS,
    OP_SQLAQPUSHSTRARR,
    // FTP and XML keywords
    OP_LOADXML, OP_FTPCHDIR, OP_FTPCONNECT, OP_FTPDELETE, OP_FTPDIR, OP_FTPDISCONNECT, OP_FTPGET,
    OP_FTPLOGIN, OP_FTPMKDIR, OP_FTPMODE, OP_FTPPUT, OP_FTPPWD, OP_FTPRENAME, OP_FTPRMDIR,
    OP_FTPSIZE,
};

}  // namespace

std::span<const int32_t> ZELrteng::NotBuiltOpcodes() { return kNotBuiltOpcodes; }
