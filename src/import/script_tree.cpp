/*
 * Deep-copies script trees and writes them as one-line text. Copying and display both recurse
 * through the node variants: clone_expr and clone_object_decl call each other through nested
 * declarations, while Display picks an overload for each node and appends to a single string.
 * Neither keeps state between calls, and both follow owning pointers without a null test, so a
 * tree must have every operand filled in. Recursion goes as deep as the tree does.
 */
#include "import/script_tree.h"

#include <string_view>
#include <type_traits>

#include "import/script_lexer.h"

namespace kr::import {

namespace {

// Expressions own their children through unique_ptr and so can't be copied by the vector itself;
// each one goes through clone_expr, in order.
std::vector<Expr> clone_list(const std::vector<Expr>& list) {
    std::vector<Expr> copy;
    copy.reserve(list.size());
    for (const Expr& e : list) {
        copy.push_back(clone_expr(e));
    }
    return copy;
}

ExprPtr clone_ptr(const ExprPtr& e) {
    return std::make_unique<Expr>(clone_expr(*e));
}

// This Field is the object-body assignment; the expr::Field node, a member access, is copied
// inside clone_expr.
Field clone_field(const Field& field) {
    return Field{field.name, clone_list(field.index), clone_expr(field.value)};
}

// The display form is written into one growing text; each node appends its
// own form, so a deep tree is not rebuilt from nested copies.
class Display {
public:
    std::string text;

    // The visit picks the expr_node overload for the type held. A new alternative in Expr::Node
    // without an overload doesn't compile, so none can be left out of the text unnoticed.
    void expr(const Expr& e) {
        std::visit([this](const auto& node) { expr_node(node); }, e.node);
    }

    void stmt(const Stmt& s) {
        text += "Stmt { kind: ";
        kind(s.kind);
        text += " }";
    }

    void kind(const StmtKind& k) {
        std::visit([this](const auto& node) { stmt_node(node); }, k);
    }

    // Every part is written, even when empty or default: a declaration without parent, arguments,
    // fields or children still shows parent: None, args: [], fields: [], children: [].
    void decl(const ObjectDecl& d) {
        text += "ObjectDecl { datablock: ";
        text += d.datablock ? "true" : "false";
        text += ", class: ";
        expr(d.object_class);
        text += ", name: ";
        expr(d.name);
        text += ", parent: ";
        optional_text(d.parent);
        text += ", args: ";
        list(d.args, &Display::expr);
        text += ", fields: ";
        list(d.fields, &Display::field);
        text += ", children: ";
        list(d.children, &Display::decl);
        text += " }";
    }

    void field(const Field& f) {
        text += "Field { name: ";
        quoted(f.name);
        text += ", index: ";
        list(f.index, &Display::expr);
        text += ", value: ";
        expr(f.value);
        text += " }";
    }

private:
    // Takes the member that writes one element, so expressions, fields, statements and
    // declarations share the brackets and commas. Two items give [a, b], none gives [].
    template <typename T>
    void list(const std::vector<T>& items, void (Display::*show)(const T&)) {
        text += '[';
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (i > 0) {
                text += ", ";
            }
            (this->*show)(items[i]);
        }
        text += ']';
    }

    void quoted(std::string_view s) { text += display_quoted(s); }

    // None is a part that was left out; an empty text that is present is still wrapped in
    // Some(...).
    void optional_text(const std::optional<std::string>& s) {
        if (!s) {
            text += "None";
            return;
        }
        text += "Some(";
        quoted(*s);
        text += ')';
    }

    // A bare return shows as Return(None), while return 0; shows as Return(Some(Uint(0))).
    void optional_expr(const std::optional<Expr>& e) {
        if (!e) {
            text += "None";
            return;
        }
        text += "Some(";
        expr(*e);
        text += ')';
    }

    void open(const char* name) {
        text += name;
        text += '(';
    }
    void sep() { text += ", "; }
    void close() { text += ')'; }

    // The enumerator's value is the index, so this table must stay in the order of BinOp: Shl is 5
    // and finds the sixth name. An operator added to the enum needs its name at the same place,
    // since nothing checks the range.
    void bin_op(BinOp op) {
        static constexpr const char* kNames[] = {"Add", "Sub",    "Mul",   "Div", "Mod", "Shl",
                                                 "Shr", "BitAnd", "BitOr", "Xor", "And", "Or",
                                                 "Eq",  "Ne",     "Lt",    "Le",  "Gt",  "Ge"};
        text += kNames[static_cast<int>(op)];
    }
    // Also indexed by enumerator value, as is the table in call_kind.
    void unary_op(UnaryOp op) {
        static constexpr const char* kNames[] = {"Not", "Neg", "BitNot"};
        text += kNames[static_cast<int>(op)];
    }
    void call_kind(CallKind kind) {
        static constexpr const char* kNames[] = {"Function", "Method", "Parent"};
        text += kNames[static_cast<int>(kind)];
    }
    void concat_kind(const ConcatKind& kind) {
        if (std::holds_alternative<concat::Cat>(kind)) {
            text += "Cat";
        } else if (const auto* c = std::get_if<concat::Char>(&kind)) {
            text += "Char(" + std::to_string(c->code) + ")";
        } else {
            text += "Comma";
        }
    }

    // Functions are ignored when a name before :: is looked up, so expr::Str reaches the namespace
    // even though this class has a method called expr.
    void expr_node(const expr::Str& e) { text_node("Str", e.text); }
    void expr_node(const expr::Tagged& e) { text_node("Tagged", e.text); }
    void expr_node(const expr::Ident& e) { text_node("Ident", e.text); }
    void expr_node(const expr::Var& e) { text_node("Var", e.text); }
    void text_node(const char* name, std::string_view s) {
        open(name);
        quoted(s);
        close();
    }
    // The tree stores true as 1, so it can't be told from the number here: both show Uint(1).
    void expr_node(const expr::Uint& e) { text += "Uint(" + std::to_string(e.value) + ")"; }
    void expr_node(const expr::Float& e) { text += "Float(" + display_float(e.value) + ")"; }
    void expr_node(const expr::ArrayVar& e) {
        open("ArrayVar");
        quoted(e.text);
        sep();
        list(e.indices, &Display::expr);
        close();
    }
    void expr_node(const expr::Field& e) {
        text += "Field { obj: ";
        expr(*e.obj);
        text += ", name: ";
        quoted(e.name);
        text += ", index: ";
        list(e.index, &Display::expr);
        text += " }";
    }
    void expr_node(const expr::Assign& e) {
        open("Assign");
        expr(*e.target);
        sep();
        expr(*e.value);
        close();
    }
    // The operator comes before both operands: %i += 2 gives AssignOp(Add, Var("%i"), Uint(2)).
    // Binary and Unary follow the same order.
    void expr_node(const expr::AssignOp& e) {
        open("AssignOp");
        bin_op(e.op);
        sep();
        expr(*e.target);
        sep();
        expr(*e.value);
        close();
    }
    void expr_node(const expr::Binary& e) {
        open("Binary");
        bin_op(e.op);
        sep();
        expr(*e.left);
        sep();
        expr(*e.right);
        close();
    }
    void expr_node(const expr::Unary& e) {
        open("Unary");
        unary_op(e.op);
        sep();
        expr(*e.operand);
        close();
    }
    // Here the joiner stands between the operands: %a SPC %b gives Concat(Var("%a"), Char(32),
    // Var("%b")).
    void expr_node(const expr::Concat& e) {
        open("Concat");
        expr(*e.left);
        sep();
        concat_kind(e.kind);
        sep();
        expr(*e.right);
        close();
    }
    void expr_node(const expr::StrEq& e) {
        open("StrEq");
        expr(*e.left);
        sep();
        expr(*e.right);
        close();
    }
    void expr_node(const expr::Ternary& e) {
        open("Ternary");
        expr(*e.cond);
        sep();
        expr(*e.then);
        sep();
        expr(*e.els);
        close();
    }
    // A method's receiver has no label of its own; it shows as the first entry of args.
    void expr_node(const expr::Call& e) {
        text += "Call { kind: ";
        call_kind(e.kind);
        text += ", ns: ";
        optional_text(e.ns);
        text += ", name: ";
        quoted(e.name);
        text += ", args: ";
        list(e.args, &Display::expr);
        text += " }";
    }
    void expr_node(const expr::New& e) {
        open("New");
        decl(*e.decl);
        close();
    }

    void stmt_node(const stmt::Expr& s) {
        open("Expr");
        expr(s.expr);
        close();
    }
    void stmt_node(const stmt::Return& s) {
        open("Return");
        optional_expr(s.value);
        close();
    }
    void stmt_node(const stmt::Break&) { text += "Break"; }
    void stmt_node(const stmt::Continue&) { text += "Continue"; }
    // A switch case after the first shows as an If nested in the els list of the one before it;
    // with no else the list is [].
    void stmt_node(const stmt::If& s) {
        text += "If { cond: ";
        expr(s.cond);
        text += ", then: ";
        list(s.then, &Display::stmt);
        text += ", els: ";
        list(s.els, &Display::stmt);
        text += " }";
    }
    void stmt_node(const stmt::While& s) {
        text += "While { cond: ";
        expr(s.cond);
        text += ", body: ";
        list(s.body, &Display::stmt);
        text += " }";
    }
    void stmt_node(const stmt::DoWhile& s) {
        text += "DoWhile { body: ";
        list(s.body, &Display::stmt);
        text += ", cond: ";
        expr(s.cond);
        text += " }";
    }
    // Only init can show as None; a condition is required by the node, and missing steps show as
    // an empty list.
    void stmt_node(const stmt::For& s) {
        text += "For { init: ";
        optional_expr(s.init);
        text += ", cond: ";
        expr(s.cond);
        text += ", step: ";
        list(s.step, &Display::expr);
        text += ", body: ";
        list(s.body, &Display::stmt);
        text += " }";
    }
    void stmt_node(const stmt::Function& s) {
        text += "Function { ns: ";
        optional_text(s.ns);
        text += ", name: ";
        quoted(s.name);
        text += ", package: ";
        optional_text(s.package);
        text += ", args: [";
        // quoted takes a string_view, which doesn't match the const T& that list expects for a
        // vector of std::string, so the commas are written by hand.
        for (std::size_t i = 0; i < s.args.size(); ++i) {
            if (i > 0) {
                text += ", ";
            }
            quoted(s.args[i]);
        }
        text += "], body: ";
        list(s.body, &Display::stmt);
        text += " }";
    }
    void stmt_node(const stmt::Comment& s) { text_node("Comment", s.text); }
};

}  // namespace

// Each composite node is rebuilt by hand, with pointers and lists cloned and plain values copied.
// The braces fill members in declaration order, so swapping left and right would compile and
// silently change the tree. A new node type that owns an ExprPtr and gets no branch falls to the
// last one, where copying its unique_ptr doesn't compile.
Expr clone_expr(const Expr& e) {
    return std::visit(
        [](const auto& node) -> Expr {
            using T = std::decay_t<decltype(node)>;
            if constexpr (std::is_same_v<T, expr::ArrayVar>) {
                return Expr{expr::ArrayVar{node.text, clone_list(node.indices)}};
            } else if constexpr (std::is_same_v<T, expr::Field>) {
                return Expr{expr::Field{clone_ptr(node.obj), node.name, clone_list(node.index)}};
            } else if constexpr (std::is_same_v<T, expr::Assign>) {
                return Expr{expr::Assign{clone_ptr(node.target), clone_ptr(node.value)}};
            } else if constexpr (std::is_same_v<T, expr::AssignOp>) {
                return Expr{expr::AssignOp{node.op, clone_ptr(node.target), clone_ptr(node.value)}};
            } else if constexpr (std::is_same_v<T, expr::Binary>) {
                return Expr{expr::Binary{node.op, clone_ptr(node.left), clone_ptr(node.right)}};
            } else if constexpr (std::is_same_v<T, expr::Unary>) {
                return Expr{expr::Unary{node.op, clone_ptr(node.operand)}};
            } else if constexpr (std::is_same_v<T, expr::Concat>) {
                return Expr{expr::Concat{clone_ptr(node.left), node.kind, clone_ptr(node.right)}};
            } else if constexpr (std::is_same_v<T, expr::StrEq>) {
                return Expr{expr::StrEq{clone_ptr(node.left), clone_ptr(node.right)}};
            } else if constexpr (std::is_same_v<T, expr::Ternary>) {
                return Expr{
                    expr::Ternary{clone_ptr(node.cond), clone_ptr(node.then), clone_ptr(node.els)}};
            } else if constexpr (std::is_same_v<T, expr::Call>) {
                return Expr{expr::Call{node.kind, node.ns, node.name, clone_list(node.args)}};
            } else if constexpr (std::is_same_v<T, expr::New>) {
                return Expr{expr::New{std::make_unique<ObjectDecl>(clone_object_decl(*node.decl))}};
            } else {
                // The leaves hold only texts and numbers: a plain copy is deep.
                return Expr{node};
            }
        },
        e.node);
}

// Starts from a default ObjectDecl and replaces each member, so a member added to the struct keeps
// its default in copies until it is copied here too.
ObjectDecl clone_object_decl(const ObjectDecl& decl) {
    ObjectDecl copy;
    copy.datablock = decl.datablock;
    copy.object_class = clone_expr(decl.object_class);
    copy.name = clone_expr(decl.name);
    copy.parent = decl.parent;
    copy.args = clone_list(decl.args);
    copy.fields.reserve(decl.fields.size());
    for (const Field& f : decl.fields) {
        copy.fields.push_back(clone_field(f));
    }
    copy.children.reserve(decl.children.size());
    for (const ObjectDecl& child : decl.children) {
        copy.children.push_back(clone_object_decl(child));
    }
    return copy;
}

std::string display(const Expr& e) {
    Display d;
    d.expr(e);
    // d.text is a member, so returning it without the move would copy the string; the other
    // display overloads do the same.
    return std::move(d.text);
}

std::string display(const StmtKind& kind) {
    Display d;
    d.kind(kind);
    return std::move(d.text);
}

std::string display(const Stmt& s) {
    Display d;
    d.stmt(s);
    return std::move(d.text);
}

std::string display(const ObjectDecl& decl) {
    Display d;
    d.decl(decl);
    return std::move(d.text);
}

std::string display(const Field& field) {
    Display d;
    d.field(field);
    return std::move(d.text);
}

}  // namespace kr::import
