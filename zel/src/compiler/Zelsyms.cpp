/*
 * Resolves names through a chain of scopes, patches forward references, and collects the tables
 * stored in the image. A use whose target is not known yet waits in a scope's pending list.
 * ResolveReferences gives it the target's code offset and moves it to the list all scopes share,
 * or hands it to the parent. WriteXReferences later overwrites the placeholder words, so the
 * scopes must have been resolved by then. Nested scopes borrow the root's counters and list and
 * push into their parent while closing, so inner ones must go first. Declaring a symbol also feeds
 * the label and variable tables.
 */
#include "Zelsyms.h"

#include "LittleEndian.h"
#include "Zelbuild.h"
#include "Zelsegs.h"
#include "Zeltoks_keywords.h"
#include "zel_codes.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace {

// Message numbers the symbol tables report.
constexpr int32_t MsgHidesKeyword = 62;
constexpr int32_t MsgNotDefined = 76;
constexpr int32_t MsgNotDefinedWithType = 77;
constexpr int32_t MsgBadVariableType = 83;
constexpr int32_t MsgPreviouslyDefined = 86;
constexpr int32_t MsgNotTopLevel = 90;
constexpr int32_t MsgTargetNotPlaceholder = 92;
constexpr int32_t MsgUnresolvedReference = 96;
constexpr int32_t MsgKeywordNotSupported = 97;
constexpr int32_t MsgKeywordWithdrawn = 98;
constexpr int32_t MsgNeverReferenced = 310;
constexpr int32_t MsgTruncated = 312;


// The word a placeholder holds until its reference is patched.
constexpr int32_t Placeholder = -1;

// Which symbol ids a reference of a given id resolves to.
bool ReferenceMatches(int32_t referenceId, int32_t symbolId) {
    // A jump or trap reference carries its target's own id and matches by equality; a reference
    // held in data has an id of its own that must be mapped to the target's.
    if (referenceId == symbolId) return true;
    if (referenceId == tokenid::LabelReference) return symbolId == tokenid::Label;
    if (referenceId == tokenid::SubroutineReference) return symbolId == tokenid::Subroutine;
    return false;
}

const char* ReferenceWord(int32_t referenceId) {
    switch (referenceId) {
    case tokenid::Label: return "label";
    case tokenid::Subroutine: return "subroutine";
    case tokenid::Trap: return "trap";
    default: return "symbol";
    }
}

// Decides which offset of a reference names its placeholder: dataOffset in the data segment when
// true, codeOffset in the code when false.
bool PatchedInData(int32_t referenceId) {
    return referenceId == tokenid::LabelReference || referenceId == tokenid::SubroutineReference;
}

// The type letter a variable-table row carries for a symbol id.
struct VariableType {
    int32_t id;
    char type;  // 0: the symbol has no row
};
// An id listed with type 0 is accepted and writes no row, while an id missing here makes
// ZELctvars::Add report error 83. A new kind of variable therefore needs an entry even if it has
// no row.
constexpr VariableType VariableTypes[] = {
    {tokenid::LabelReference, 0},
    {tokenid::SubroutineReference, 0},
    {tokenid::IntegerFunction, 'i'},
    {tokenid::BooleanFunction, 'b'},
    {tokenid::StringFunction, 's'},
    {tokenid::IntegerVariable, 'i'},
    {tokenid::BooleanVariable, 'b'},
    {tokenid::StringVariable, 's'},
    {tokenid::IntegerByReference, 0},
    {tokenid::BooleanByReference, 0},
    {tokenid::StringByReference, 0},
    {tokenid::IntegerArray, 'I'},
    {tokenid::BooleanArray, 'B'},
    {tokenid::StringArray, 'S'},
    {tokenid::IntegerArrayByReference, 0},
    {tokenid::BooleanArrayByReference, 0},
    {tokenid::StringArrayByReference, 0},
};

void WriteCount(memblock& image, size_t count) {
    unsigned char bytes[4];
    platform::WriteInt32LE(bytes, int32_t(count));
    image.write(bytes, sizeof bytes);
}

// A table of the image: the row count, then each row in its stored form.
template <class Rows>
void WriteRows(memblock& image, const Rows& rows) {
    WriteCount(image, rows.size());
    for (const auto& row : rows) {
        unsigned char bytes[std::decay_t<decltype(row)>::StoredSize];
        row.Encode(bytes);
        image.write(bytes, int32_t(sizeof bytes));
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Scopes

symboltree::symboltree(ZELc& owner)
    : parent_(nullptr),
      root_(*this),
      owner_(owner),
      ownShared_(std::make_unique<Shared>()),
      shared_(ownShared_.get()),
      parentNumber_(-1),
      number_(0) {
    for (int32_t i = 0; i < ZELkeywords::Count(); ++i) RegisterKeyword(*ZELkeywords::Entry(i));
}

symboltree::symboltree(symboltree& parent)
    : parent_(&parent),
      root_(parent.root_),
      owner_(parent.owner_),
      shared_(parent.shared_),
      parentNumber_(parent.number_),
      number_(shared_->scopeCounter++) {
    // The counter starts at 1, so the first nested scope gets number 1 with parent 0. Reading it
    // in the initialiser list relies on shared_ being declared before number_.
    if (owner_.scopes != nullptr) owner_.scopes->Add(number_, parentNumber_);
}

// Resolving comes first because it raises refCount: a label reached by nothing but a forward jump
// would otherwise be warned about as never referenced.
symboltree::~symboltree() {
    ResolveReferences();
    if (parent_ == nullptr) return;
    for (const token& symbol : symbols_) {
        if (symbol.refCount < 1)
            owner_.ReportWarning(symbol.file, symbol.line, MsgNeverReferenced, " - '%s'", symbol.text.c_str());
    }
}

void symboltree::RegisterKeyword(const ZELkeywordrow& row) {
    token keyword;
    // The row's opcode lands in the token's value, which is what the expression tree later emits
    // for a command or function.
    keyword.set(row.name, row.kind, row.tokenId, 0, 0, row.opcode, row.signature, row.returnType);
    keyword.keyword = true;
    keyword.groupMask = row.group;
    keyword.text.ToUpper();
    auto [at, inserted] = symbols_.insert(keyword);
    // A failed insert leaves the old entry in place. Overwriting it keeps the set in order because
    // both names compare equal.
    if (!inserted) Stored(at) = keyword;
}

void symboltree::CutName(token& t) {
    if (t.text.Length() <= MaxNameLength) return;
    ZELstring full = t.text;
    // Names that differ after the 30th character become the same symbol here. Find and FindTyped
    // do not cut, so a longer name passed straight to them matches nothing.
    t.text.Truncate(MaxNameLength);
    owner_.ReportWarning(t.file, t.line, MsgTruncated, " - '%s' to '%s'", full.c_str(), t.text.c_str());
}

token* symboltree::Add(token& t, bool record, int32_t initialCount) {
    // These changes are made to the caller's token as well. An initialCount of 1 or more keeps the
    // closing scope from warning that the symbol is unreferenced.
    t.keyword = false;
    t.refCount = initialCount;
    t.text.ToUpper();
    CutName(t);
    auto [entry, inserted] = symbols_.insert(t);
    if (!inserted) {
        owner_.ReportError(t.file, t.line, MsgPreviouslyDefined, " - '%s' on line %" PRId32,
                           t.text.c_str(), entry->line);
        return nullptr;
    }
    // Set nodes do not move, so the returned pointer stays valid for the life of the scope,
    // whatever is declared later.
    token& symbol = Stored(entry);
    // The table rows copy the symbol's offsets now; an offset set on the symbol afterwards does
    // not reach them.
    if (record) {
        if (symbol.id == tokenid::Label || symbol.id == tokenid::Subroutine) {
            // Compiler-made labels (line 0) cannot be reached by name.
            if ((symbol.id == tokenid::Subroutine || symbol.line > 0) && owner_.labels != nullptr)
                owner_.labels->Add(symbol, number_);
        } else if (owner_.options.DebugInfo && owner_.variables != nullptr) {
            owner_.variables->Add(symbol);
        }
    }
    // The symbol is already stored at this point and is returned even when hiding a keyword is an
    // error, so later uses of the name still find it.
    if (this != &root_) {
        auto hidden = root_.symbols_.find(symbol.text.Bytes());
        if (hidden != root_.symbols_.end()) {
            bool soft = owner_.options.WarnHiddenKeywords && (hidden->groupMask & ZELgroup::HideWarnable) != 0;
            if (soft) {
                owner_.ReportWarning(t.file, t.line, MsgHidesKeyword, " - '%s'", symbol.text.c_str());
            } else {
                owner_.ReportError(t.file, t.line, MsgHidesKeyword, " - '%s'", symbol.text.c_str());
            }
        }
    }
    return &symbol;
}

token* symboltree::Lookup(token& t, const int32_t* id, bool countUse) {
    t.text.ToUpper();
    for (symboltree* scope = this; scope != nullptr; scope = scope->parent_) {
        auto found = scope->symbols_.find(t.text.Bytes());
        if (found == scope->symbols_.end()) continue;
        token& symbol = Stored(found);
        // With an id given, a symbol of another kind does not end the search: a local variable X
        // leaves an outer label X reachable.
        if (id != nullptr && symbol.id != *id) continue;
        if (countUse) ++symbol.refCount;
        return &symbol;
    }
    return nullptr;
}

token* symboltree::Find(token& t, bool countUse, bool report) {
    token* symbol = Lookup(t, nullptr, countUse);
    if (symbol == nullptr && report)
        owner_.ReportError(t.file, t.line, MsgNotDefined, " - '%s'", t.text.c_str());
    return symbol;
}

token* symboltree::FindTyped(token& t, int32_t id, bool countUse, bool report) {
    token* symbol = Lookup(t, &id, countUse);
    if (symbol == nullptr && report)
        owner_.ReportError(t.file, t.line, MsgNotDefinedWithType, " - '%s'", t.text.c_str());
    return symbol;
}

token* symboltree::Resolve(token& t) {
    CutName(t);
    // The end of the file and empty names leave kind and id as they were.
    if (t.id == tokenid::EndOfFile || t.text.IsEmpty()) return nullptr;
    // Each successful look-up counts as a use. An unknown name is not reported here; the caller
    // gets it back as a plain Name and decides.
    token* symbol = Find(t, true, false);
    if (symbol == nullptr) {
        t.kind = tokenkind::Name;
        t.id = tokenid::Name;
        t.value = -1;
        t.secondText = "";
        t.returnType = returntype::None;
        return nullptr;
    }
    // The withdrawn test comes first, so such a keyword gets one message, not two. An unsupported
    // keyword is reported at each use, since its flag stays set.
    if (symbol->keyword) {
        if ((symbol->groupMask & ZELgroup::Withdrawn) != 0) {
            owner_.ReportError(t.file, t.line, MsgKeywordWithdrawn, " - '%s'", symbol->text.c_str());
            // Reported once per keyword and compilation.
            symbol->keyword = false;
        } else if ((symbol->groupMask & owner_.options.KeywordGroups) == 0) {
            owner_.ReportError(t.file, t.line, MsgKeywordNotSupported, " - '%s'", symbol->text.c_str());
        }
    }
    // The copy below brings in the symbol's declaration position, so the position of this use is
    // saved and put back.
    int32_t file = t.file;
    int32_t line = t.line;
    t = *symbol;
    t.file = file;
    t.line = line;
    return symbol;
}

void symboltree::AddReference(const token& t, bool toTop) {
    // Climbs until the scope number is 1 or less: from scope 4 inside 2 inside 1, the reference is
    // queued in scope 1.
    if (toTop && number_ > 1 && parent_ != nullptr) {
        parent_->AddReference(t, true);
        return;
    }
    pending_.push_back(t);
    // Stored names are upper case and compared byte by byte, so the queued name has to be upper
    // case too.
    pending_.back().text.ToUpper();
}

bool symboltree::ResolveReferences() {
    for (token& reference : pending_) {
        auto found = symbols_.find(reference.text.Bytes());
        // A symbol with the right name but the wrong kind does not satisfy the reference, which
        // then goes on to the enclosing scope.
        if (found != symbols_.end() && ReferenceMatches(reference.id, found->id)) {
            ++Stored(found).refCount;
            // The target's code offset is copied now, so it must be final before its scope is
            // resolved.
            reference.value = found->codeOffset;
            shared_->crossReferences.push_back(reference);
        } else if (parentNumber_ < 1 || parent_ == nullptr) {
            // Scope 1 has parent number 0 and the root has -1, so both end the search here. A
            // scope whose parent is numbered 1 or higher passes the reference on.
            owner_.ReportError(reference.file, reference.line, MsgUnresolvedReference, " to %s '%s'",
                               ReferenceWord(reference.id), reference.text.c_str());
        } else {
            parent_->pending_.push_back(reference);
        }
    }
    pending_.clear();
    return true;
}

void symboltree::WriteXReferences(ZELcodesegment& code, ZELdatasegment& data) {
    if (!code.toplevel()) {
        owner_.ReportError(0, 0, MsgNotTopLevel);
        return;
    }
    std::vector<token> unpatched;
    for (const token& reference : shared_->crossReferences) {
        bool inData = PatchedInData(reference.id);
        int32_t offset = inData ? reference.dataOffset : reference.codeOffset;
        // A placeholder outside the segment (a reference queued without a
        // position) is refused like any word that is no placeholder.
        int32_t word = 0;
        bool inside = inData ? data.readword(offset, word) : code.readword(offset, word);
        // Checking for -1 before writing keeps a wrong offset from overwriting an instruction or a
        // value.
        if (!inside || word != Placeholder) {
            owner_.ReportError(reference.file, reference.line, MsgTargetNotPlaceholder, " for '%s'",
                               reference.text.c_str());
            unpatched.push_back(reference);
            continue;
        }
        if (inData) {
            data.writeword(offset, reference.value);
        } else {
            code.writeword(offset, reference.value);
        }
    }
    // Patched references leave the list, so a second call does not meet their words again; the
    // refused ones stay visible through CrossReferences.
    shared_->crossReferences = std::move(unpatched);
    code.seek(0, 2);
    data.seek(0, 2);
}

void symboltree::NewLoopLabel(ZELstring& out) {
    char name[32];
    // The counter is shared by all scopes, so names do not repeat within a compilation:
    // _LOOPLABEL_00000, then _LOOPLABEL_00001. They are upper case already, as the look-up needs.
    std::snprintf(name, sizeof name, "_LOOPLABEL_%05" PRId32, shared_->loopLabelCounter++);
    out = name;
}

// ---------------------------------------------------------------------------
// Compile-time tables

bool ZELctfiles::HasLibrary(const ZELstring& name) const {
    for (const ZELfilerecord& record : records_)
        if (record.libraryName == name) return true;
    return false;
}

void ZELctfiles::Write(memblock& image) const { WriteRows(image, records_); }

void ZELctscopes::Write(memblock& image) const { WriteRows(image, records_); }

void ZELctlabels::Add(const token& t, int32_t scope) {
    ZELnamerecord record{};
    record.SetName(t.text);
    record.kind = t.id == tokenid::Subroutine ? 'R' : 'L';
    record.fileId = t.file;
    // This field holds the scope for labels but the source line for variables.
    record.scopeOrLine = scope;
    record.offset = t.codeOffset;
    records_.insert(record);
}

void ZELctlabels::Write(memblock& image) const { WriteRows(image, records_); }

bool ZELctlines::Add(int32_t file, int32_t line, int32_t offset) {
    if (last_ == nullptr || file != lastFile_) {
        // Map nodes stay where they are, so the cached pointer survives the adding of other files.
        last_ = &files_[file];
        lastFile_ = file;
    }
    FileRows& rows = *last_;
    if (rows.empty() || line > rows.back().line) {
        rows.push_back({line, offset});
        return true;
    }
    auto at = std::lower_bound(rows.begin(), rows.end(), line,
                               [](const Row& row, int32_t wanted) { return row.line < wanted; });
    if (at != rows.end() && at->line == line) return false;
    rows.insert(at, {line, offset});
    return true;
}

size_t ZELctlines::RowCount() const {
    // The row count precedes the rows in the image, so it has to be summed over all files before
    // the first row is written.
    size_t count = 0;
    for (const auto& [file, rows] : files_) count += rows.size();
    return count;
}

void ZELctlines::Write(memblock& image) const {
    WriteCount(image, RowCount());
    for (const auto& [file, rows] : files_) {
        for (const Row& row : rows) {
            unsigned char bytes[ZELlinerow::StoredSize];
            ZELlinerow{{file, row.line}, row.offset}.Encode(bytes);
            image.write(bytes, int32_t(sizeof bytes));
        }
    }
}

void ZELctvars::Add(const token& t) {
    const VariableType* type = nullptr;
    for (const VariableType& v : VariableTypes)
        if (v.id == t.id) type = &v;
    if (type == nullptr) {
        owner_.ReportError(t.file, t.line, MsgBadVariableType);
        return;
    }
    if (type->type == 0) return;
    ZELnamerecord record{};
    record.SetName(t.text);
    record.kind = type->type;
    record.fileId = t.file;
    record.scopeOrLine = t.line;
    record.offset = t.dataOffset;
    records_.push_back(record);
}

const std::vector<ZELnamerecord>& ZELctvars::Records() {
    // Stability matters: rows with equal keys stay in the order they were added, so unique keeps
    // the earliest. Of two such rows with offsets 8 and 40, added in that order, 8 remains. More
    // rows may be added and this called again.
    std::stable_sort(records_.begin(), records_.end(), ZELvariableorder());
    auto same = [](const ZELnamerecord& a, const ZELnamerecord& b) { return CompareVariableRows(a, b) == 0; };
    records_.erase(std::unique(records_.begin(), records_.end(), same), records_.end());
    return records_;
}

void ZELctvars::Write(memblock& image) { WriteRows(image, Records()); }
