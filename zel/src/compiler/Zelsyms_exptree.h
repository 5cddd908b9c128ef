// exptree: the tree every expression, argument list and keyword call is
// built as before code is generated for it.
//
// Nodes are tokens with at most two children, hung in the order the parser
// reads them; operator precedence is applied as each operator arrives, so
// equal levels associate to the left. A finished tree can fold its constant
// sub-trees at compile time and then generate stack-machine code in post
// order: operands are pushed left before right and each operator emits one
// instruction typed by its operands.
//
// Walks over the tree use an explicit stack, so a very long expression costs
// heap, never the machine stack.
#pragma once

#include "Zeltoks_token.h"

#include <cstdint>

class ZELc;
class ZELcodesegment;
class symboltree;

class exptree {
public:
    // Ids the tree adds to the tokenizer's: the negation operator that a
    // unary minus becomes, and the placeholder a new tree starts with.
    static constexpr int32_t NegationId = 1002;
    static constexpr int32_t PlaceholderId = 1023;
    // The {} operator: a session variable named by a string expression.
    static constexpr int32_t SessionVariableId = 539;

    class expnode : public token {
    public:
        explicit expnode(const token& t) : token(t) { ++live_; }
        // Frees the whole subtree.
        ~expnode() override;

        // The nodes that exist on the calling thread: every tree of the
        // statement being compiled. Each node costs several hundred bytes,
        // so the compiler bounds this count rather than the source's size.
        static int64_t Live() { return live_; }
        expnode(const expnode&) = delete;
        expnode& operator=(const expnode&) = delete;

        // Emits this node's code, its children's code having been emitted
        // with the types given; returns the node's type (-1 none). With
        // write false nothing is emitted, stored or queued, but the type and
        // the messages are the same.
        int32_t writecode(ZELc& compiler, bool write, ZELcodesegment& code, symboltree* scope,
                          int32_t leftType, int32_t rightType);

        expnode* parent = nullptr;
        expnode* left = nullptr;   // owned
        expnode* right = nullptr;  // owned
        // A message was reported for this node; a second fold or generation
        // does not report it again.
        bool reported = false;
        // The result of the current walk over the tree (fold or generate).
        int32_t walkResult = -1;

    private:
        int32_t writekeyword(ZELc& compiler, bool write, ZELcodesegment& code);
        int32_t writeliteral(ZELc& compiler, bool write, ZELcodesegment& code);
        int32_t writename(ZELc& compiler, bool write, ZELcodesegment& code, symboltree* scope);
        int32_t writeoperator(ZELc& compiler, bool write, ZELcodesegment& code, int32_t leftType,
                              int32_t rightType);
        // Reports message `code` with " '%s'" of this node's text, once.
        void fail(ZELc& compiler, int32_t code);

        static thread_local int64_t live_;
    };

    // A tree that holds only the placeholder.
    exptree(ZELc& compiler, ZELcodesegment& code, symboltree* scope);
    ~exptree();
    exptree(const exptree&) = delete;
    exptree& operator=(const exptree&) = delete;

    // Attaches a token: a call becomes the root of an empty tree, an operand
    // hangs below the tail, an operator is placed by its precedence.
    void add(const token& t);
    // 1 when the token binds tighter than the node, 0 equally, -1 looser; a
    // comma always 1, a command or function -1; -2 and message 23 for any
    // other token that is no operator.
    int32_t precendence(const token& t, const expnode& n);
    // Hangs the other tree's root below this tree's tail (left child first,
    // else right); error 20 when both are taken. The other tree is empty
    // afterwards either way; an empty tree adds nothing.
    void adopt(exptree& other);
    // Folds constant sub-trees; named constants become literals when
    // inlineConstants is set. The type of a wholly constant tree (0, 1, 2),
    // -1 for an empty tree, -2 when it is not constant or an error occurred.
    int32_t fold(bool inlineConstants);
    // Generates the whole tree into the code segment; the type of its value.
    int32_t generate(bool write);
    // A copy of the root node's token (a folded constant is read this way).
    void roottoken(token& out) const;

    // The level an operator id binds with (higher binds tighter); -1 for an
    // id that is no operator.
    static int32_t level(int32_t id);

private:
    void addcall(const token& t);
    void addoperand(const token& t);
    void addoperator(const token& t);
    static bool isplaceholder(const expnode* n) { return n != nullptr && n->id == PlaceholderId; }

    expnode* root_;
    expnode* tail_;
    ZELcodesegment* code_;
    symboltree* scope_;
    ZELc* compiler_;
};
