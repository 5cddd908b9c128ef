// Symbol tables of the compiler.
//
// symboltree is one scope: an ordered map from upper-case name to the symbol
// token declared under it, a link to the enclosing scope, and the references
// used before their target was known (jumps to labels, calls of subroutines
// and traps), which wait in the scope until a closing scope resolves them and
// the driver patches them into the code and data. The root scope holds the
// keyword table; scope 1 is the program's; every block, procedure and function
// body opens one more.
//
// The compile-time tables collect what the compiled image carries for the
// virtual machine and for debugging: the source files, the scope tree, the
// labels and subroutines, the line positions and the variables. Each writes
// itself as one table of the image: a row count followed by its rows.
#pragma once

#include "Memblock.h"
#include "Zelcomon_image.h"
#include "Zelcomon_string.h"
#include "Zeltoks_token.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class ZELc;
struct ZELkeywordrow;
class ZELcodesegment;
class ZELdatasegment;

class symboltree {
public:
    // Symbol names keep at most this many characters.
    static constexpr int32_t MaxNameLength = ZELnameMaxLength;

    // The root scope of a compilation: number 0, parent number -1. It owns
    // the counters and the cross-reference list that its nested scopes share.
    explicit symboltree(ZELc& owner);
    // A scope nested in `parent`: takes the next scope number and records
    // itself in the owner's scope table.
    explicit symboltree(symboltree& parent);
    // Resolves what is still pending (handing the rest to the parent) and,
    // in a nested scope, warns of every symbol never referenced. The nested
    // scopes must be destroyed before their parent.
    ~symboltree();
    symboltree(const symboltree&) = delete;
    symboltree& operator=(const symboltree&) = delete;

    // Declares t in this scope (its name upper-cased and cut to 30). Returns
    // the stored symbol, or null when the name is already declared here.
    // With `record`, labels and subroutines enter the label table and other
    // symbols the variable table (when debug information is on).
    token* Add(token& t, bool record, int32_t initialCount);
    // The symbol of t's name (upper-cased in place) in this scope or the
    // nearest enclosing one; null when there is none.
    token* Find(token& t, bool countUse, bool report);
    // As Find, but only a symbol with token id `id` matches.
    token* FindTyped(token& t, int32_t id, bool countUse, bool report);
    // The lexer's look-up: t becomes the symbol found, keeping its own file
    // and line, or an unresolved name. Returns the symbol or null.
    token* Resolve(token& t);

    // Queues a reference whose placeholder word -1 waits to be patched. With
    // toTop it goes to the program's scope.
    void AddReference(const token& t, bool toTop);
    // Resolves the pending references against this scope's own symbols;
    // unresolved ones move to the parent, or are reported in scope 1.
    bool ResolveReferences();
    // Patches the resolved references into the top-level code and the data.
    void WriteXReferences(ZELcodesegment& code, ZELdatasegment& data);
    // The next compiler-made loop label name.
    void NewLoopLabel(ZELstring& out);

    // Stores a keyword row as a symbol under its upper-cased name (root
    // scope), replacing an entry of the same name.
    void RegisterKeyword(const ZELkeywordrow& row);

    int32_t Number() const { return number_; }
    int32_t ParentNumber() const { return parentNumber_; }
    symboltree* Parent() const { return parent_; }
    symboltree& Root() { return root_; }
    ZELc& Owner() const { return owner_; }
    // References resolved and waiting to be patched, in order.
    const std::vector<token>& CrossReferences() const { return shared_->crossReferences; }
    const std::vector<token>& PendingReferences() const { return pending_; }

private:
    // What every scope of one compilation shares; owned by the root.
    struct Shared {
        std::vector<token> crossReferences;
        int32_t scopeCounter = 1;
        int32_t loopLabelCounter = 0;
    };

    // The nearest symbol named like t (of token id `id` when given).
    token* Lookup(token& t, const int32_t* id, bool countUse);
    // Cuts a name longer than 30 characters, with a warning.
    void CutName(token& t);

    symboltree* parent_;
    symboltree& root_;
    ZELc& owner_;
    std::unique_ptr<Shared> ownShared_;  // the root's
    Shared* shared_;
    int32_t parentNumber_;
    int32_t number_;
    // Symbols ordered by their names, which they hold themselves; a stored
    // symbol's name never changes, its other fields do (through Find and Add).
    struct ByName {
        using is_transparent = void;
        bool operator()(const token& a, const token& b) const { return a.text.Bytes() < b.text.Bytes(); }
        bool operator()(const token& a, const std::string& b) const { return a.text.Bytes() < b; }
        bool operator()(const std::string& a, const token& b) const { return a < b.text.Bytes(); }
    };
    std::set<token, ByName> symbols_;
    // The stored symbol of a set position, for its fields other than the name.
    static token& Stored(std::set<token, ByName>::iterator at) { return const_cast<token&>(*at); }
    std::vector<token> pending_;
};

// The source files compiled into the image, main source first.
class ZELctfiles {
public:
    void Add(const ZELfilerecord& record) { records_.push_back(record); }
    bool HasLibrary(const ZELstring& name) const;
    void Write(memblock& image) const;
    const std::vector<ZELfilerecord>& Records() const { return records_; }

private:
    std::vector<ZELfilerecord> records_;
};

// The nested scopes in order of creation, each with its parent.
class ZELctscopes {
public:
    void Add(int32_t scope, int32_t parent) { records_.push_back({scope, parent}); }
    void Write(memblock& image) const;
    const std::vector<ZELscoperecord>& Records() const { return records_; }

private:
    std::vector<ZELscoperecord> records_;
};

// Labels and subroutines by scope and name; a repeated one is not added.
class ZELctlabels {
public:
    void Add(const token& t, int32_t scope);
    void Write(memblock& image) const;
    const std::set<ZELnamerecord, ZELlabelorder>& Records() const { return records_; }

private:
    std::set<ZELnamerecord, ZELlabelorder> records_;
};

// The code offset of the first statement compiled from each source line,
// written by file and line. A file's lines come in reading order, so a row
// is nearly always appended to its file's list.
class ZELctlines {
public:
    // True when the line had no offset yet; the first one recorded stays.
    bool Add(int32_t file, int32_t line, int32_t offset);
    void Write(memblock& image) const;
    size_t RowCount() const;

private:
    struct Row {
        int32_t line;
        int32_t offset;
    };
    using FileRows = std::vector<Row>;  // in line order
    std::map<int32_t, FileRows> files_;
    // The list rows were last added to: the file being read.
    int32_t lastFile_ = 0;
    FileRows* last_ = nullptr;
};

// Variables, function results and arrays by name, file and line; of rows
// that sort the same, the first added is written.
class ZELctvars {
public:
    explicit ZELctvars(ZELc& owner) : owner_(owner) {}
    void Add(const token& t);
    // The rows in table order: sorted in place, each first of its key kept.
    const std::vector<ZELnamerecord>& Records();
    void Write(memblock& image);

private:
    ZELc& owner_;
    std::vector<ZELnamerecord> records_;  // in order of declaration
};
