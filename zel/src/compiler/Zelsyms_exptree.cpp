/*
 * Builds a binary tree from the tokens of an expression, folds its constant parts and emits stack
 * code for the rest. Each added operator is placed by comparing its level with that of tail_, the
 * operator added last, while operands fill that node's free slots. A bracketed part is built as a
 * tree of its own and adopted as one operand. Folding and generating both visit children before
 * their parent and pass types upward in walkResult, so each overwrites what the other left there.
 * Folding must come before generating to have an effect, and a node's reported flag, shared by
 * both, prevents repeated messages.
 */
#include "Zelsyms_exptree.h"
#include "Zelcomon_truth.h"
#include "zel_codes.h"

#include "Zelbuild.h"
#include "Zelcomon_int32.h"
#include "Zelmagic_opcodes.h"
#include "Zelsegs.h"
#include "Zelsyms.h"

#include <iterator>
#include <vector>

namespace {

// Message codes of the expression trees.
constexpr int32_t ErrorConcatTooLong = 12;
constexpr int32_t ErrorDivideByZero = 15;
constexpr int32_t ErrorAddingOperand = 19;
constexpr int32_t ErrorAdopt = 20;
constexpr int32_t ErrorNonEmptyTree = 21;
constexpr int32_t ErrorNotImplemented = 22;
constexpr int32_t ErrorPrecedence = 23;
constexpr int32_t ErrorUnsupportedLiteral = 24;
constexpr int32_t ErrorUnsupportedSymbol = 25;
constexpr int32_t ErrorUnsupportedToken = 26;
constexpr int32_t ErrorInvalidCodeOffset = 66;
constexpr int32_t ErrorNotOnBooleans = 79;
constexpr int32_t ErrorNotOnIntegers = 80;
constexpr int32_t ErrorNotOnStrings = 81;
constexpr int32_t ErrorNotOnTheseTypes = 82;

// Unary operators are binary in the tree and need a second, constant operand. With -1 there,
// negation multiplies (5 * -1 = -5) and tilde exclusive-ors (5 xor -1 = -6).
constexpr int32_t UnaryLevel = 12;
// The boolean operators give -1 for true, the comparisons 1, as the virtual
// machine's instructions do, so a folded constant equals the computed one.
using zeltruth::True;
constexpr int32_t ComparisonTrue = 1;
using zeltruth::False;

using IntegerFold = bool (*)(int32_t a, int32_t b, int32_t& result);
using OrderTest = bool (*)(int order);  // order: <0, 0 or >0 as a compares with b
using LogicFold = bool (*)(bool a, bool b);

// Wrapping arithmetic in the shape of the checked division.
template <int32_t (*Op)(int32_t, int32_t)>
bool Always(int32_t a, int32_t b, int32_t& result) {
    result = Op(a, b);
    return true;
}

// One operator: how tightly it binds, the instruction for each operand type
// (integer, boolean, string; 0 = not defined) and how two constants fold.
// A row with an order test compares (giving a boolean); an integer fold
// computes an integer; a logic fold combines truth values; concat joins two
// strings.
struct OperatorRow {
    int32_t id;
    // A higher level binds tighter.
    int32_t level;
    // Indexed directly by the operand type, so Integer, Boolean and String must keep the values 0,
    // 1 and 2. IsValueType has to be checked before the index is used.
    int32_t opcode[3];
    IntegerFold integer;
    // Takes just the sign of a comparison, so one test serves both integers and strings.
    OrderTest order;
    LogicFold logic;
    bool concat;
};

bool Before(int order) { return order < 0; }
bool After(int order) { return order > 0; }
bool NotAfter(int order) { return order <= 0; }
bool NotBefore(int order) { return order >= 0; }
bool Same(int order) { return order == 0; }
bool Differs(int order) { return order != 0; }

bool BothOrNeither(bool a, bool b) { return a == b; }
// Also folds Not, whose other operand is a constant: with true there, true gives false and false
// gives true.
bool ExactlyOne(bool a, bool b) { return a != b; }
bool Both(bool a, bool b) { return a && b; }
bool Either(bool a, bool b) { return a || b; }

// Level 15 comma, 13 parentheses, 0 the placeholder: they take part in the
// placing of nodes but compute nothing.
const OperatorRow Operators[] = {
    {tokenid::OpenParen, 13, {0, 0, 0}, nullptr, nullptr, nullptr, false},
    {tokenid::CloseParen, 13, {0, 0, 0}, nullptr, nullptr, nullptr, false},
    {exptree::NegationId, UnaryLevel, {OP_iMUL, 0, 0}, Always<ZELint32::Mul>, nullptr, nullptr, false},
    {tokenid::Tilde, UnaryLevel, {OP_iXOR, 0, 0}, Always<ZELint32::Xor>, nullptr, nullptr, false},
    {tokenid::Not, UnaryLevel, {0, OP_XOR, 0}, nullptr, nullptr, ExactlyOne, false},
    {tokenid::Multiply, 11, {OP_iMUL, 0, 0}, Always<ZELint32::Mul>, nullptr, nullptr, false},
    {tokenid::Divide, 11, {OP_iDIV, 0, 0}, ZELint32::Div, nullptr, nullptr, false},
    {tokenid::Modulo, 11, {OP_iMOD, 0, 0}, ZELint32::Mod, nullptr, nullptr, false},
    {tokenid::Plus, 10, {OP_iADD, 0, OP_sADD}, Always<ZELint32::Add>, nullptr, nullptr, true},
    {tokenid::Minus, 10, {OP_iSUB, 0, 0}, Always<ZELint32::Sub>, nullptr, nullptr, false},
    {tokenid::Less, 9, {OP_iLT, 0, OP_sLT}, nullptr, Before, nullptr, false},
    {tokenid::Greater, 9, {OP_iGT, 0, OP_sGT}, nullptr, After, nullptr, false},
    {tokenid::LessOrEqual, 9, {OP_iLTEQ, 0, OP_sLTEQ}, nullptr, NotAfter, nullptr, false},
    {tokenid::GreaterOrEqual, 9, {OP_iGTEQ, 0, OP_sGTEQ}, nullptr, NotBefore, nullptr, false},
    {tokenid::Equal, 8, {OP_iEQ, OP_EQ, OP_sEQ}, nullptr, Same, BothOrNeither, false},
    {tokenid::NotEqual, 8, {OP_iNEQ, OP_NEQ, OP_sNEQ}, nullptr, Differs, ExactlyOne, false},
    {tokenid::Ampersand, 7, {OP_iAND, 0, 0}, Always<ZELint32::And>, nullptr, nullptr, false},
    {tokenid::Caret, 6, {OP_iXOR, 0, 0}, Always<ZELint32::Xor>, nullptr, nullptr, false},
    {tokenid::Bar, 5, {OP_iOR, 0, 0}, Always<ZELint32::Or>, nullptr, nullptr, false},
    {tokenid::And, 4, {0, OP_AND, 0}, nullptr, nullptr, Both, false},
    {tokenid::Xor, 3, {0, OP_XOR, 0}, nullptr, nullptr, ExactlyOne, false},
    {tokenid::Or, 2, {0, OP_OR, 0}, nullptr, nullptr, Either, false},
    {tokenid::Comma, 15, {0, 0, 0}, nullptr, nullptr, nullptr, false},
    {exptree::PlaceholderId, 0, {0, 0, 0}, nullptr, nullptr, nullptr, false},
};

const OperatorRow* FindOperator(int32_t id) {
    for (const OperatorRow& row : Operators)
        if (row.id == id) return &row;
    return nullptr;
}

// The message for an operator that the operands' type does not have.
constexpr int32_t UnsupportedOn[3] = {ErrorNotOnIntegers, ErrorNotOnBooleans, ErrorNotOnStrings};

// Relies on the three value types being consecutive; None and the negative markers used while
// folding fall outside.
bool IsValueType(int32_t type) { return type >= returntype::Integer && type <= returntype::String; }

// The literal a named constant becomes, and the type each literal has.
struct LiteralRow {
    int32_t constantId;
    int32_t literalId;
    int32_t type;
};
const LiteralRow Literals[] = {
    {tokenid::IntegerConstant, tokenid::IntegerLiteral, returntype::Integer},
    {tokenid::BooleanConstant, tokenid::BooleanLiteral, returntype::Boolean},
    {tokenid::StringConstant, tokenid::StringLiteral, returntype::String},
};

// The type of a literal id; -2 for an id that is no literal.
int32_t LiteralType(int32_t id) {
    for (const LiteralRow& row : Literals)
        if (row.literalId == id) return row.type;
    return -2;
}

// How a name is pushed: the instruction, with the symbol's data offset as operand.
struct NamePush {
    int32_t id;
    // Booleans share the integer instructions, and boolean arrays the integer array ones.
    int32_t opcode;
};
const NamePush NamePushes[] = {
    {tokenid::SubroutineReference, OP_iPUSHd},  {tokenid::IntegerVariable, OP_iPUSHd},
    {tokenid::BooleanVariable, OP_iPUSHd},      {tokenid::IntegerConstant, OP_iPUSHd},
    {tokenid::BooleanConstant, OP_iPUSHd},      {tokenid::StringVariable, OP_sPUSHd},
    {tokenid::StringConstant, OP_sPUSHd},       {tokenid::IntegerByReference, OP_iPUSHid},
    {tokenid::BooleanByReference, OP_iPUSHid},  {tokenid::StringByReference, OP_sPUSHid},
    {tokenid::IntegerArray, OP_aiPUSHd},        {tokenid::BooleanArray, OP_aiPUSHd},
    {tokenid::StringArray, OP_asPUSHd},         {tokenid::IntegerArrayByReference, OP_aiPUSHid},
    {tokenid::BooleanArrayByReference, OP_aiPUSHid}, {tokenid::StringArrayByReference, OP_asPUSHid},
};

// Visits every node of the subtree after its children, without recursion.
template <class Visit>
void PostOrder(exptree::expnode* top, Visit visit) {
    if (top == nullptr) return;
    struct Step {
        exptree::expnode* node;
        bool childrenDone;
    };
    std::vector<Step> stack{{top, false}};
    while (!stack.empty()) {
        Step step = stack.back();
        stack.pop_back();
        if (step.childrenDone) {
            // Both subtrees have left the stack by now, so the visitor may delete the node's
            // children, as fold does.
            visit(*step.node);
            continue;
        }
        // The stack hands nodes back in reverse, so the left child, pushed last, is visited first.
        // For a - b this gives push a, push b, subtract.
        stack.push_back({step.node, true});
        if (step.node->right != nullptr) stack.push_back({step.node->right, false});
        if (step.node->left != nullptr) stack.push_back({step.node->left, false});
    }
}

// Replaces `old` by `replacement` below old's parent (or reports that old
// was the root, which the caller then replaces).
bool ReplaceChild(exptree::expnode* old, exptree::expnode* replacement) {
    // The old node keeps its own parent link, so the caller must hang it somewhere new afterwards.
    // Hanging it first would make this find the wrong parent.
    exptree::expnode* parent = old->parent;
    replacement->parent = parent;
    if (parent == nullptr) return false;
    (parent->left == old ? parent->left : parent->right) = replacement;
    return true;
}

void Hang(exptree::expnode* parent, exptree::expnode*& slot, exptree::expnode* child) {
    // Sets both directions of the link at once. Whatever the slot held before is not freed, and a
    // null child just empties the slot.
    slot = child;
    if (child != nullptr) child->parent = parent;
}

token Placeholder() {
    token t;
    t.set("NOP", tokenkind::Operator, exptree::PlaceholderId, 0, 0, 0, "", returntype::None);
    return t;
}

}  // namespace

// ---- nodes ----

thread_local int64_t exptree::expnode::live_ = 0;

exptree::expnode::~expnode() {
    --live_;
    // Descendants are freed from a list rather than by nested destructor calls, so a long chain
    // such as a + b + c and so on cannot exhaust the call stack. Each node's links are cleared
    // before its delete, which leaves its own destructor nothing to free.
    std::vector<expnode*> pending{left, right};
    left = right = nullptr;
    while (!pending.empty()) {
        expnode* n = pending.back();
        pending.pop_back();
        if (n == nullptr) continue;
        pending.push_back(n->left);
        pending.push_back(n->right);
        n->left = n->right = nullptr;
        delete n;
    }
}

void exptree::expnode::fail(ZELc& compiler, int32_t code) {
    // One message per node: an operator that failed to fold stays silent when code is generated
    // for it, and so does a second generating pass.
    if (reported) return;
    reported = true;
    compiler.ReportError(file, line, code, " '%s'", text.c_str());
}

int32_t exptree::expnode::writecode(ZELc& compiler, bool write, ZELcodesegment& code,
                                    symboltree* scope, int32_t leftType, int32_t rightType) {
    // The operand types matter to operators alone. The result is the type of the value left on the
    // stack, or None when there is none to use.
    switch (kind) {
    case tokenkind::Command:
    case tokenkind::Function:
        return writekeyword(compiler, write, code);
    case tokenkind::Literal:
        return writeliteral(compiler, write, code);
    case tokenkind::Name:
        return writename(compiler, write, code, scope);
    case tokenkind::Operator:
        return writeoperator(compiler, write, code, leftType, rightType);
    default:
        if (!reported) compiler.ReportError(file, line, ErrorUnsupportedToken);
        reported = true;
        return returntype::None;
    }
}

int32_t exptree::expnode::writekeyword(ZELc& compiler, bool write, ZELcodesegment& code) {
    if (id == SessionVariableId) {
        code.emit(write, OP_dsPUSH);
        return returntype::String;
    }
    // A zero value means the keyword has no instruction. A withdrawn one is let through because
    // symboltree::Resolve has already reported it.
    if (value == 0 && groupMask != ZELgroup::Withdrawn) {
        fail(compiler, ErrorNotImplemented);
        return returntype::None;
    }
    // The children were written first, so the arguments are on the stack before this instruction
    // runs.
    code.emit(write, value);
    return returnType;
}

int32_t exptree::expnode::writeliteral(ZELc& compiler, bool write, ZELcodesegment& code) {
    switch (id) {
    case tokenid::IntegerLiteral:
    case tokenid::BooleanLiteral:
        code.emit(write, OP_iPUSHi, value);
        return LiteralType(id);
    case tokenid::StringLiteral:
        // The text enters the data at this point, not when the literal is added to the tree, so
        // folding two joined literals first stores one string instead of two. With write false the
        // offset is just the current size.
        dataOffset = compiler.data->addstring(write, secondText);
        code.emit(write, OP_sPUSHd, dataOffset);
        return returntype::String;
    default:
        if (!reported) compiler.ReportError(file, line, ErrorUnsupportedLiteral);
        reported = true;
        return returntype::None;
    }
}

int32_t exptree::expnode::writename(ZELc& compiler, bool write, ZELcodesegment& code,
                                    symboltree* scope) {
    for (const NamePush& push : NamePushes) {
        if (push.id == id) {
            // The symbol must have its storage by now, since dataOffset is emitted as it stands
            // and is not patched later.
            code.emit(write, push.opcode, dataOffset);
            return returnType;
        }
    }
    switch (id) {
    case tokenid::IntegerFunction:
    case tokenid::BooleanFunction:
    case tokenid::StringFunction:
        // Call, then push the result from the function's result slot.
        code.emit(write, OP_JPROCi, codeOffset);
        code.emit(write, id == tokenid::StringFunction ? OP_sPUSHVALd : OP_iPUSHd, dataOffset);
        return returnType;
    case tokenid::Label:
    case tokenid::Trap: {
        // The code offset is patched in once the label or trap is resolved.
        int32_t at = code.emit(write, OP_iPUSHi, -1);
        // A dry run queues nothing, because its placeholder word does not exist and could not be
        // patched.
        if (!write) return returntype::None;
        // The emit above returns -1 without a message when the segment's offsets are not final,
        // and asking for the location is what produces error 66.
        if (at < 0) {
            code.location();  // reports that this segment has no final offsets
            return returntype::None;
        }
        token reference;
        reference.set(text, tokenkind::Name, id, file, line, -1, "", returntype::None);
        // The operand follows the 4-byte instruction word: for an instruction at 100, the word to
        // patch is at 104.
        reference.codeOffset = at + 4;
        // Labels go straight to the program's scope, while a trap waits in the current one and
        // moves outward as scopes close. The scope must not be null here.
        scope->AddReference(reference, id == tokenid::Label);
        return returntype::None;
    }
    default:
        if (!reported) compiler.ReportError(file, line, ErrorUnsupportedSymbol);
        reported = true;
        return returntype::None;
    }
}

int32_t exptree::expnode::writeoperator(ZELc& compiler, bool write, ZELcodesegment& code,
                                        int32_t leftType, int32_t rightType) {
    if (id == tokenid::Comma) return returntype::None;
    // A lone operand hangs below the placeholder, whose type is therefore that of whichever side
    // has one.
    if (id == PlaceholderId) return rightType != returntype::None ? rightType : leftType;
    // An operand that was never read has been reported by the parser.
    if (left == nullptr || right == nullptr) return returntype::None;
    const OperatorRow* row = FindOperator(id);
    // An integer plus a string stops here with error 82. Two booleans added together pass, and
    // fail below with error 79 because the row has no boolean instruction.
    if (row == nullptr || leftType != rightType || !IsValueType(leftType)) {
        fail(compiler, ErrorNotOnTheseTypes);
        return returntype::None;
    }
    int32_t opcode = row->opcode[leftType];
    if (opcode == 0) {
        fail(compiler, UnsupportedOn[leftType]);
        return returntype::None;
    }
    code.emit(write, opcode);
    // Comparisons and logic yield a boolean whatever they compare, so two strings joined by < can
    // stand beside and. Other operators keep the type of their operands.
    if (row->order != nullptr || row->logic != nullptr) return returntype::Boolean;
    return leftType;
}

// ---- the tree ----

exptree::exptree(ZELc& compiler, ZELcodesegment& code, symboltree* scope)
    : root_(new expnode(Placeholder())), tail_(root_), code_(&code), scope_(scope),
      compiler_(&compiler) {}

exptree::~exptree() { delete root_; }

int32_t exptree::level(int32_t id) {
    const OperatorRow* row = FindOperator(id);
    return row == nullptr ? -1 : row->level;
}

// Gives 1 when t binds tighter than n, 0 when equally, -1 when looser and -2 after reporting a
// token that cannot be placed.
int32_t exptree::precendence(const token& t, const expnode& n) {
    // A comma counts as tighter than any node, so it goes below the tail and takes the tail's
    // right operand instead of climbing.
    if (t.id == tokenid::Comma) return 1;
    if (t.kind == tokenkind::Command || t.kind == tokenkind::Function) return -1;
    int32_t mine = t.kind == tokenkind::Operator ? level(t.id) : -1;
    if (mine < 0) {
        compiler_->ReportError(t.file, t.line, ErrorPrecedence, " '%s'", t.text.c_str());
        return -2;
    }
    // A node that is no operator (a call, an operand) is an operand: every
    // operator goes above it.
    int32_t theirs = n.kind == tokenkind::Operator ? level(n.id) : -1;
    if (theirs < 0) return -1;
    // Every operator of the unary level is a unary one: written one after
    // the other they apply right to left (- ~x is -(~x)), so the later one
    // binds tighter.
    if (mine == theirs && mine == UnaryLevel) return 1;
    return mine > theirs ? 1 : (mine == theirs ? 0 : -1);
}

void exptree::add(const token& t) {
    // Adoption leaves a tree without a root; a new placeholder makes it usable again.
    if (root_ == nullptr) root_ = tail_ = new expnode(Placeholder());
    if (t.kind == tokenkind::Command || t.kind == tokenkind::Function) {
        addcall(t);
    } else if (t.kind == tokenkind::Operator) {
        addoperator(t);
    } else {
        addoperand(t);
    }
}

void exptree::addcall(const token& t) {
    // A call is accepted by an empty tree alone, since it takes over the root itself and the
    // operands added next become its arguments.
    if (!isplaceholder(root_) || root_->left != nullptr || root_->right != nullptr) {
        compiler_->ReportError(t.file, t.line, ErrorNonEmptyTree, " ('%s')", t.text.c_str());
        return;
    }
    // Copies just the token part, so the node's links and its place in the tree are kept.
    static_cast<token&>(*root_) = t;
    tail_ = root_;
}

void exptree::addoperand(const token& t) {
    // The left slot fills first. In a + b, a goes to the left of the placeholder, the operator
    // takes the placeholder over, and b goes to the right.
    expnode*& slot = tail_->left == nullptr ? tail_->left : tail_->right;
    if (slot != nullptr) {
        compiler_->ReportError(t.file, t.line, ErrorAddingOperand, " ('%s')", t.text.c_str());
        return;
    }
    Hang(tail_, slot, new expnode(t));
}

void exptree::addoperator(const token& t) {
    if (level(t.id) < 0) {
        compiler_->ReportError(t.file, t.line, ErrorPrecedence, " '%s'", t.text.c_str());
        return;
    }
    // The first operator turns the placeholder into itself, keeping the operand already on its
    // left.
    if (isplaceholder(tail_)) {
        static_cast<token&>(*tail_) = t;
        return;
    }
    int32_t binding = precendence(t, *tail_);
    if (binding == -2) return;
    expnode* n = new expnode(t);
    // In a + b * c, the multiplication (level 11) meets the plus (level 10), takes b as its left
    // operand and becomes the right operand of the plus; c then goes to its right.
    if (binding == 1) {
        // Tighter than the tail: it takes the tail's right operand as its left.
        Hang(n, n->left, tail_->right);
        Hang(tail_, tail_->right, n);
        tail_ = n;
        return;
    }
    // Equal or looser: climb while the parent binds at least as tightly, so
    // equal levels associate to the left.
    expnode* e = tail_;
    while (e->parent != nullptr && precendence(t, *e->parent) <= 0) e = e->parent;
    // Adding - d to a + b * c climbs from the multiplication to the plus, which has equal level
    // and no parent, so the minus becomes the root: (a + b * c) - d. After a call the operator
    // likewise goes above the call node.
    if (!ReplaceChild(e, n)) root_ = n;
    Hang(n, n->left, e);
    tail_ = n;
}

void exptree::adopt(exptree& other) {
    expnode* adopted = other.root_;
    // The other tree gives up its nodes at once, so its destructor frees nothing that now belongs
    // here.
    other.root_ = other.tail_ = nullptr;
    // A tree that never got an item adds nothing.
    if (isplaceholder(adopted) && adopted->left == nullptr && adopted->right == nullptr) {
        delete adopted;
        return;
    }
    if (adopted == nullptr) return;
    if (root_ == nullptr) root_ = tail_ = new expnode(Placeholder());
    // The tail does not move into the adopted tree. In c * (a + b), an operator added later may
    // take the whole sum as its operand but is not placed inside it.
    if (tail_->left == nullptr) {
        Hang(tail_, tail_->left, adopted);
    } else if (tail_->right == nullptr) {
        Hang(tail_, tail_->right, adopted);
    } else {
        compiler_->ReportError(0, 0, ErrorAdopt);
        // With both slots taken nobody else owns these nodes any more, so they are freed here.
        delete adopted;
    }
}

namespace {

// Evaluates an operator over two literals of one type into `into`; false,
// with `into` unchanged, when it is an error (reported) or not defined.
bool FoldOperator(ZELc& compiler, exptree::expnode& n, const token& a, const token& b,
                  int32_t type, token& into) {
    const OperatorRow* row = FindOperator(n.id);
    int32_t result = 0;
    int32_t resultId = tokenid::BooleanLiteral;
    ZELstring joined;
    auto unsupported = [&](int32_t code) {
        compiler.ReportError(n.file, n.line, code, " '%s'", n.text.c_str());
        return false;
    };
    switch (type) {
    case returntype::Integer:
        if (row != nullptr && row->integer != nullptr) {
            // The result is false for a division or modulo that cannot be computed; the wrapping
            // operations do not fail.
            if (!row->integer(a.value, b.value, result)) {
                compiler.ReportError(n.file, n.line, ErrorDivideByZero);
                return false;
            }
            resultId = tokenid::IntegerLiteral;
        } else if (row != nullptr && row->order != nullptr) {
            // Compared rather than subtracted, because a difference such as -2147483648 - 1 would
            // overflow and could give the wrong sign.
            int order = a.value < b.value ? -1 : (a.value > b.value ? 1 : 0);
            result = row->order(order) ? ComparisonTrue : False;
        } else {
            return unsupported(ErrorNotOnIntegers);
        }
        break;
    case returntype::Boolean:
        if (row == nullptr || row->logic == nullptr) return unsupported(ErrorNotOnBooleans);
        // Operands are tested against zero because a true one may be 1, from a comparison, or -1.
        // So (1 < 2) and (2 < 3) combines 1 with 1 and gives -1.
        result = row->logic(a.value != 0, b.value != 0) ? True : False;
        break;
    default:
        if (row != nullptr && row->concat) {
            int32_t length = a.secondText.Length() + b.secondText.Length();
            // Tested before joining; a result of exactly the maximum length is accepted.
            if (length > ZELstring::MaxLength) {
                compiler.ReportError(n.file, n.line, ErrorConcatTooLong, " (%d)",
                                     int(ZELstring::MaxLength));
                return false;
            }
            joined = a.secondText + b.secondText;
            resultId = tokenid::StringLiteral;
        } else if (row != nullptr && row->order != nullptr) {
            result = row->order(a.secondText.Compare(b.secondText)) ? ComparisonTrue : False;
        } else {
            return unsupported(ErrorNotOnStrings);
        }
        break;
    }
    // Starting from the operator's token keeps its file and line, so later messages about the
    // constant point at the operator.
    into = n;
    into.kind = tokenkind::Literal;
    into.id = resultId;
    into.returnType = LiteralType(resultId);
    into.value = result;
    if (resultId == tokenid::StringLiteral) {
        into.text = "";
        into.secondText = joined;
    } else {
        into.text.SetInteger(result);
        into.secondText = "";
    }
    return true;
}

}  // namespace

// Returns the literal's type when the whole tree became a constant, -2 when it did not, and -1 for
// an empty tree.
int32_t exptree::fold(bool inlineConstants) {
    if (root_ == nullptr || (isplaceholder(root_) && root_->left == nullptr && root_->right == nullptr))
        return -1;
    ZELc& compiler = *compiler_;
    PostOrder(root_, [&](expnode& n) {
        int32_t leftType = n.left != nullptr ? n.left->walkResult : -1;
        int32_t rightType = n.right != nullptr ? n.right->walkResult : -1;
        n.walkResult = -2;
        // A named constant carries its value in the token, so changing kind and id is enough to
        // make it a literal. Left as a name it is pushed from the data and blocks folding of the
        // operators above it.
        if (inlineConstants && n.kind == tokenkind::Name) {
            for (const LiteralRow& row : Literals) {
                if (row.constantId == n.id) {
                    n.kind = tokenkind::Literal;
                    n.id = row.literalId;
                }
            }
        }
        int32_t literal = LiteralType(n.id);
        if (literal >= 0) {
            n.walkResult = literal;
            return;
        }
        if (n.kind != tokenkind::Operator || n.id == tokenid::Comma || n.reported) return;
        if (n.id == PlaceholderId) {
            // A placeholder over a lone constant is that constant.
            if (n.right == nullptr && leftType >= 0) {
                expnode* child = n.left;
                static_cast<token&>(n) = *child;
                // The child is detached before it is deleted so that this node does not free it
                // again, and tail_ must not be left pointing at it.
                n.left = nullptr;
                if (tail_ == child) tail_ = &n;
                delete child;
                n.walkResult = leftType;
            }
            return;
        }
        // Both sides must be constants of one type. So 1 + 2 + x becomes 3 + x, but x + 1 + 2
        // stays whole, since it groups as (x + 1) + 2. Constants of different types are left for
        // generate to report.
        if (leftType < 0 || leftType != rightType) return;
        token folded;
        if (!FoldOperator(compiler, n, *n.left, *n.right, leftType, folded)) {
            // The node stays an operator over its two literals, and the flag stops another folding
            // attempt from repeating the message.
            n.reported = true;
            return;
        }
        static_cast<token&>(n) = folded;
        // If the last operator was one of the folded operands, the tail moves up to this node
        // before that operand is freed.
        if (tail_ == n.left || tail_ == n.right) tail_ = &n;
        delete n.left;
        delete n.right;
        n.left = n.right = nullptr;
        n.walkResult = LiteralType(folded.id);
    });
    return root_->walkResult;
}

// With write false this still works out the type and reports errors, without emitting code. The
// result is the root's type, or None for a tree without a root.
int32_t exptree::generate(bool write) {
    if (root_ == nullptr) return returntype::None;
    ZELc& compiler = *compiler_;
    PostOrder(root_, [&](expnode& n) {
        int32_t leftType = n.left != nullptr ? n.left->walkResult : returntype::None;
        int32_t rightType = n.right != nullptr ? n.right->walkResult : returntype::None;
        n.walkResult = n.writecode(compiler, write, *code_, scope_, leftType, rightType);
    });
    return root_->walkResult;
}

void exptree::roottoken(token& out) const {
    // Copies the root's token without its links; out is left unchanged when the tree has no root.
    if (root_ != nullptr) out = static_cast<const token&>(*root_);
}
