#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// The parsed form of one of the earlier game's scripts: an ordered list of
// statements, each a tree of expressions. It keeps only what the mission
// conversion needs: no source positions, no comments, and no switch or
// package nodes (the parser rewrites those). Every node owns its children;
// copying is explicit and deep (clone_expr).
namespace kr::import {

enum class BinOp {
    Add,
    Sub,
    Mul,
    Div,
    Mod,
    Shl,
    Shr,
    BitAnd,
    BitOr,
    Xor,
    And,
    Or,
    Eq,
    Ne,
    Lt,
    Le,
    Gt,
    Ge
};
enum class UnaryOp { Not, Neg, BitNot };
enum class CallKind { Function, Method, Parent };

namespace concat {
// @: the two texts joined directly.
struct Cat {};
// SPC (32), TAB (9), NL (10): that character between the two texts.
struct Char {
    std::uint8_t code = 0;
};
// The two texts joined with an underscore; no construct produces it.
struct Comma {};
}  // namespace concat
using ConcatKind = std::variant<concat::Cat, concat::Char, concat::Comma>;

struct Expr;
struct ObjectDecl;
using ExprPtr = std::unique_ptr<Expr>;

namespace expr {
struct Str {
    std::string text;
};
struct Tagged {
    std::string text;
};
struct Ident {
    std::string text;
};
// Also true (1) and false (0).
struct Uint {
    std::uint32_t value = 0;
};
struct Float {
    double value = 0.0;
};
// The text keeps the sigil and any :: parts.
struct Var {
    std::string text;
};
struct ArrayVar {
    std::string text;
    std::vector<Expr> indices;
};
// obj.name or obj.name[i, ...]; `index` is empty without brackets.
struct Field {
    ExprPtr obj;
    std::string name;
    std::vector<Expr> index;
};
// The target is always a Var, an ArrayVar or a Field.
struct Assign {
    ExprPtr target;
    ExprPtr value;
};
// A compound assignment, and ++ / -- as Add / Sub of Float 1.0.
struct AssignOp {
    BinOp op = BinOp::Add;
    ExprPtr target;
    ExprPtr value;
};
struct Binary {
    BinOp op = BinOp::Add;
    ExprPtr left;
    ExprPtr right;
};
// Also !$= as Not over the StrEq of the two sides.
struct Unary {
    UnaryOp op = UnaryOp::Not;
    ExprPtr operand;
};
struct Concat {
    ExprPtr left;
    ConcatKind kind;
    ExprPtr right;
};
struct StrEq {
    ExprPtr left;
    ExprPtr right;
};
struct Ternary {
    ExprPtr cond;
    ExprPtr then;
    ExprPtr els;
};
// A Method call's receiver is the first argument.
struct Call {
    CallKind kind = CallKind::Function;
    std::optional<std::string> ns;
    std::string name;
    std::vector<Expr> args;
};
// A new or datablock declaration.
struct New {
    std::unique_ptr<ObjectDecl> decl;
};
}  // namespace expr

struct Expr {
    using Node =
        std::variant<expr::Str, expr::Tagged, expr::Ident, expr::Uint, expr::Float, expr::Var,
                     expr::ArrayVar, expr::Field, expr::Assign, expr::AssignOp, expr::Binary,
                     expr::Unary, expr::Concat, expr::StrEq, expr::Ternary, expr::Call, expr::New>;
    Node node;
};

// A field assignment of an object body: name = value; or name[i] = value;
struct Field {
    std::string name;
    std::vector<Expr> index;
    Expr value;
};

struct ObjectDecl {
    // True for a declaration that began with "datablock", false for "new".
    bool datablock = false;
    // An Ident for a class written as a name, any expression for one in
    // parentheses.
    Expr object_class;
    // Str with the empty text when the name was left out.
    Expr name{expr::Str{}};
    std::optional<std::string> parent;
    std::vector<Expr> args;
    std::vector<Field> fields;
    std::vector<ObjectDecl> children;
};

struct Stmt;

namespace stmt {
// An expression statement, a datablock declaration included.
struct Expr {
    import::Expr expr;
};
struct Return {
    std::optional<import::Expr> value;
};
struct Break {};
struct Continue {};
// Also every case of a switch, the next case as the only statement of els.
struct If {
    import::Expr cond;
    std::vector<Stmt> then;
    std::vector<Stmt> els;
};
struct While {
    import::Expr cond;
    std::vector<Stmt> body;
};
struct DoWhile {
    std::vector<Stmt> body;
    import::Expr cond;
};
struct For {
    std::optional<import::Expr> init;
    import::Expr cond;
    std::vector<import::Expr> step;
    std::vector<Stmt> body;
};
// `args` are the parameter variables as written, sigil included.
struct Function {
    std::optional<std::string> ns;
    std::string name;
    std::optional<std::string> package;
    std::vector<std::string> args;
    std::vector<Stmt> body;
};
// No construct produces it; readers of the tree skip it.
struct Comment {
    std::string text;
};
}  // namespace stmt

using StmtKind = std::variant<stmt::Expr, stmt::Return, stmt::Break, stmt::Continue, stmt::If,
                              stmt::While, stmt::DoWhile, stmt::For, stmt::Function, stmt::Comment>;

struct Stmt {
    StmtKind kind;
};

// Deep copies: the copy owns copies of every text, list, sub-expression and
// nested declaration.
Expr clone_expr(const Expr& e);
ObjectDecl clone_object_decl(const ObjectDecl& decl);

// The one-line display forms the conversion quotes in its messages, e.g.
// Return(Some(Binary(Add, Var("%a"), Uint(1)))) for the kind of
// `return %a + 1;`. A top-level statement is shown by its kind alone; one
// inside a list as Stmt { kind: ... }.
std::string display(const Expr& e);
std::string display(const StmtKind& kind);
std::string display(const Stmt& s);
std::string display(const ObjectDecl& decl);
std::string display(const Field& field);

}  // namespace kr::import
