#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "import/script_parse_state.h"
#include "platform/ascii.h"

namespace kr::import::script_parse {

ExprPtr box(Expr e) {
    return std::make_unique<Expr>(std::move(e));
}

bool is_assignable(const Expr& e) {
    return std::holds_alternative<expr::Var>(e.node) ||
           std::holds_alternative<expr::ArrayVar>(e.node) ||
           std::holds_alternative<expr::Field>(e.node);
}
std::uint32_t depth_of(const ExprPtr& e) {
    return depth_of(*e);
}

std::uint32_t depth_of(const Expr& e) {
    return 1 + std::visit(
                   [](const auto& node) -> std::uint32_t {
                       using T = std::decay_t<decltype(node)>;
                       if constexpr (std::is_same_v<T, expr::ArrayVar>) {
                           return depth_of(node.indices);
                       } else if constexpr (std::is_same_v<T, expr::Field>) {
                           return std::max(depth_of(node.obj), depth_of(node.index));
                       } else if constexpr (std::is_same_v<T, expr::Assign> ||
                                            std::is_same_v<T, expr::AssignOp>) {
                           return std::max(depth_of(node.target), depth_of(node.value));
                       } else if constexpr (std::is_same_v<T, expr::Binary> ||
                                            std::is_same_v<T, expr::Concat> ||
                                            std::is_same_v<T, expr::StrEq>) {
                           return std::max(depth_of(node.left), depth_of(node.right));
                       } else if constexpr (std::is_same_v<T, expr::Unary>) {
                           return depth_of(node.operand);
                       } else if constexpr (std::is_same_v<T, expr::Ternary>) {
                           return std::max(
                               {depth_of(node.cond), depth_of(node.then), depth_of(node.els)});
                       } else if constexpr (std::is_same_v<T, expr::Call>) {
                           return depth_of(node.args);
                       } else if constexpr (std::is_same_v<T, expr::New>) {
                           return depth_of(*node.decl);
                       } else {
                           return 0;
                       }
                   },
                   e.node);
}

std::uint32_t depth_of(const Field& field) {
    return 1 + std::max(depth_of(field.index), depth_of(field.value));
}

std::uint32_t depth_of(const ObjectDecl& decl) {
    return 1 + std::max({depth_of(decl.object_class), depth_of(decl.name), depth_of(decl.args),
                         depth_of(decl.fields), depth_of(decl.children)});
}

std::uint32_t depth_of(const std::optional<Expr>& e) {
    return e ? depth_of(*e) : 0;
}

std::uint32_t depth_of(const Stmt& s) {
    return 1 + std::visit(
                   [](const auto& node) -> std::uint32_t {
                       using T = std::decay_t<decltype(node)>;
                       if constexpr (std::is_same_v<T, stmt::Expr>) {
                           return depth_of(node.expr);
                       } else if constexpr (std::is_same_v<T, stmt::Return>) {
                           return depth_of(node.value);
                       } else if constexpr (std::is_same_v<T, stmt::If>) {
                           return std::max(
                               {depth_of(node.cond), depth_of(node.then), depth_of(node.els)});
                       } else if constexpr (std::is_same_v<T, stmt::While> ||
                                            std::is_same_v<T, stmt::DoWhile>) {
                           return std::max(depth_of(node.cond), depth_of(node.body));
                       } else if constexpr (std::is_same_v<T, stmt::For>) {
                           return std::max({depth_of(node.init), depth_of(node.cond),
                                            depth_of(node.step), depth_of(node.body)});
                       } else if constexpr (std::is_same_v<T, stmt::Function>) {
                           return depth_of(node.body);
                       } else {
                           return 0;
                       }
                   },
                   s.kind);
}
const std::string* sym_text(const Token& t) {
    const auto* sym = std::get_if<Token::Sym>(&t.kind);
    return sym ? &sym->text : nullptr;
}

namespace {

enum class Combine { Binary, StrEq, NotStrEq, Concat };

struct BinaryOperator {
    std::string_view text;
    int level;
    Combine combine;
    BinOp op = BinOp::Add;
    ConcatKind concat = concat::Cat{};
};

// Loosest first; every level groups from the left.
const BinaryOperator kBinaryOperators[] = {
    {"||", 0, Combine::Binary, BinOp::Or},
    {"&&", 1, Combine::Binary, BinOp::And},
    {"|", 2, Combine::Binary, BinOp::BitOr},
    {"^", 3, Combine::Binary, BinOp::Xor},
    {"&", 4, Combine::Binary, BinOp::BitAnd},
    {"==", 5, Combine::Binary, BinOp::Eq},
    {"!=", 5, Combine::Binary, BinOp::Ne},
    {"$=", 5, Combine::StrEq},
    {"!$=", 5, Combine::NotStrEq},
    {"<", 6, Combine::Binary, BinOp::Lt},
    {"<=", 6, Combine::Binary, BinOp::Le},
    {">", 6, Combine::Binary, BinOp::Gt},
    {">=", 6, Combine::Binary, BinOp::Ge},
    {"@", 7, Combine::Concat, BinOp::Add, concat::Cat{}},
    {"SPC", 7, Combine::Concat, BinOp::Add, concat::Char{32}},
    {"TAB", 7, Combine::Concat, BinOp::Add, concat::Char{9}},
    {"NL", 7, Combine::Concat, BinOp::Add, concat::Char{10}},
    {"<<", 8, Combine::Binary, BinOp::Shl},
    {">>", 8, Combine::Binary, BinOp::Shr},
    {"+", 9, Combine::Binary, BinOp::Add},
    {"-", 9, Combine::Binary, BinOp::Sub},
    {"*", 10, Combine::Binary, BinOp::Mul},
    {"/", 10, Combine::Binary, BinOp::Div},
    {"%", 10, Combine::Binary, BinOp::Mod},
};

struct CompoundAssign {
    std::string_view text;
    BinOp op;
};
const CompoundAssign kCompoundAssigns[] = {
    {"+=", BinOp::Add},  {"-=", BinOp::Sub},    {"*=", BinOp::Mul},   {"/=", BinOp::Div},
    {"%=", BinOp::Mod},  {"&=", BinOp::BitAnd}, {"|=", BinOp::BitOr}, {"^=", BinOp::Xor},
    {"<<=", BinOp::Shl}, {">>=", BinOp::Shr},
};

}  // namespace

Err<std::string> Parser::fail(const Token& at, std::string_view message) {
    return err("line " + std::to_string(at.line) + ": " + std::string(message) + ", found " +
               token_display(at));
}

Status Parser::expect_sym(std::string_view text) {
    if (!eat_sym(text)) {
        return fail(current(), "expected `" + std::string(text) + "`");
    }
    return {};
}

Result<std::string> Parser::expect_ident() {
    const Token& t = current();
    if (const auto* ident = std::get_if<Token::Ident>(&t.kind)) {
        advance();
        return ident->text;
    }
    // Keywords serve as names after "." and "::", as class names and as
    // field names; "switch$" is the one keyword that is not a word.
    if (const std::string* s = sym_text(t);
        s != nullptr && std::all_of(s->begin(), s->end(), is_ascii_letter)) {
        advance();
        return *s;
    }
    return fail(t, "expected identifier");
}

Result<Expr> Parser::parse_expression() {
    const Nesting nesting(level_);
    if (nesting.too_deep()) {
        return too_deep();
    }
    KR_TRY(left, parse_ternary());
    const Token& op_token = current();
    const std::string* op = sym_text(op_token);
    if (op == nullptr) {
        return left;
    }
    std::optional<BinOp> compound;
    if (*op != "=") {
        const auto* found = std::find_if(std::begin(kCompoundAssigns), std::end(kCompoundAssigns),
                                         [&](const CompoundAssign& c) { return c.text == *op; });
        if (found == std::end(kCompoundAssigns)) {
            return left;
        }
        compound = found->op;
    }
    if (!is_assignable(*left)) {
        return fail(op_token, "assignment to a non-variable");
    }
    advance();
    KR_TRY(right, parse_expression());
    if (compound) {
        return Expr{
            expr::AssignOp{*compound, box(std::move(left).value()), box(std::move(right).value())}};
    }
    return Expr{expr::Assign{box(std::move(left).value()), box(std::move(right).value())}};
}

Result<Expr> Parser::parse_ternary() {
    KR_TRY(cond, parse_binary(0));
    if (!eat_sym("?")) {
        return cond;
    }
    KR_TRY(then, parse_expression());
    KR_CHECK(expect_sym(":"));
    const Nesting nesting(level_);
    if (nesting.too_deep()) {
        return too_deep();
    }
    KR_TRY(els, parse_ternary());
    return Expr{expr::Ternary{box(std::move(cond).value()), box(std::move(then).value()),
                              box(std::move(els).value())}};
}

// Precedence climbing over the level table: the operand of a tighter level
// is read by the recursion, operators of one level are taken by the loop.
// The loop builds a tree that grows one level per operator, so it counts
// the tree's depth itself.
Result<Expr> Parser::parse_binary(int min_level) {
    KR_TRY(first, parse_unary());
    Expr left = std::move(first).value();
    std::optional<std::uint32_t> depth;
    for (;;) {
        const std::string* text = sym_text(current());
        if (text == nullptr) {
            break;
        }
        const auto* op = std::find_if(std::begin(kBinaryOperators), std::end(kBinaryOperators),
                                      [&](const BinaryOperator& o) { return o.text == *text; });
        if (op == std::end(kBinaryOperators) || op->level < min_level) {
            break;
        }
        const Token& op_token = advance();
        KR_TRY(right, parse_binary(op->level + 1));
        if (!depth) {
            depth = depth_of(left);
        }
        depth = 1 + std::max(*depth, depth_of(*right)) + (op->combine == Combine::NotStrEq);
        if (*depth > kMaxNesting) {
            return fail(op_token, "nesting too deep");
        }
        ExprPtr l = box(std::move(left));
        ExprPtr r = box(std::move(right).value());
        switch (op->combine) {
            case Combine::Binary:
                left = Expr{expr::Binary{op->op, std::move(l), std::move(r)}};
                break;
            case Combine::StrEq:
                left = Expr{expr::StrEq{std::move(l), std::move(r)}};
                break;
            case Combine::NotStrEq:
                left = Expr{
                    expr::Unary{UnaryOp::Not, box(Expr{expr::StrEq{std::move(l), std::move(r)}})}};
                break;
            case Combine::Concat:
                left = Expr{expr::Concat{std::move(l), op->concat, std::move(r)}};
                break;
        }
    }
    return left;
}

Result<Expr> Parser::parse_unary() {
    UnaryOp op;
    if (is_sym("!")) {
        op = UnaryOp::Not;
    } else if (is_sym("-")) {
        op = UnaryOp::Neg;
    } else if (is_sym("~")) {
        op = UnaryOp::BitNot;
    } else {
        return parse_primary();
    }
    advance();
    const Nesting nesting(level_);
    if (nesting.too_deep()) {
        return too_deep();
    }
    KR_TRY(operand, parse_unary());
    return Expr{expr::Unary{op, box(std::move(operand).value())}};
}

// The branches that read further live in functions of their own, so the
// frame that every level of nesting passes through stays small.
Result<Expr> Parser::parse_primary() {
    const std::size_t at = pos_;
    const Token& t = advance();
    std::optional<Result<Expr>> read;
    if (const auto* var = std::get_if<Token::Var>(&t.kind)) {
        if (is_sym("[")) {
            read.emplace(array_var(t));
        } else {
            read.emplace(Expr{expr::Var{var->text}});
        }
    } else if (const auto* i = std::get_if<Token::Int>(&t.kind)) {
        read.emplace(Expr{expr::Uint{i->value}});
    } else if (const auto* f = std::get_if<Token::Float>(&t.kind)) {
        read.emplace(Expr{expr::Float{f->value}});
    } else if (const auto* s = std::get_if<Token::Str>(&t.kind)) {
        read.emplace(Expr{expr::Str{s->text}});
    } else if (const auto* tagged = std::get_if<Token::Tagged>(&t.kind)) {
        read.emplace(Expr{expr::Tagged{tagged->text}});
    } else if (std::holds_alternative<Token::Ident>(t.kind)) {
        read.emplace(call_or_name(t));
    } else if (is_sym(t, "(")) {
        read.emplace(parenthesised());
    } else if (is_sym(t, "true")) {
        read.emplace(Expr{expr::Uint{1}});
    } else if (is_sym(t, "false")) {
        read.emplace(Expr{expr::Uint{0}});
    } else if (is_sym(t, "new") || is_sym(t, "datablock")) {
        pos_ = at;
        Result<ObjectDecl> decl = parse_object_decl();
        if (!decl) {
            return err(std::move(decl).error());
        }
        read.emplace(Expr{expr::New{std::make_unique<ObjectDecl>(std::move(decl).value())}});
    } else {
        pos_ = at;
        return fail(t, "expected expression");
    }
    if (!*read) {
        return std::move(*read);
    }
    return postfix(std::move(*read).value());
}

Result<Expr> Parser::parenthesised() {
    // No node of its own: the inner expression is the result.
    KR_TRY(inner, parse_expression());
    KR_CHECK(expect_sym(")"));
    return inner;
}

Result<Expr> Parser::array_var(const Token& var) {
    advance();
    KR_TRY(indices, parse_list("]"));
    return Expr{expr::ArrayVar{std::get<Token::Var>(var.kind).text, std::move(indices).value()}};
}

Result<Expr> Parser::call_or_name(const Token& name) {
    const std::string& text = std::get<Token::Ident>(name.kind).text;
    if (eat_sym("(")) {
        KR_TRY(args, parse_list(")"));
        return Expr{expr::Call{CallKind::Function, std::nullopt, text, std::move(args).value()}};
    }
    if (eat_sym("::")) {
        KR_TRY(function, expect_ident());
        KR_CHECK(expect_sym("("));
        KR_TRY(args, parse_list(")"));
        const CallKind kind =
            equals_ignore_ascii_case(text, "parent") ? CallKind::Parent : CallKind::Function;
        return Expr{expr::Call{kind, text, std::move(function).value(), std::move(args).value()}};
    }
    return Expr{expr::Ident{text}};
}

// Members, method calls, ++ and -- after an operand: a loop that builds a
// tree one level deeper per step, so it counts the tree's depth itself.
Result<Expr> Parser::postfix(Expr e) {
    std::optional<std::uint32_t> depth;
    for (;;) {
        const std::size_t at = pos_;
        const bool member_step = is_sym(".");
        if (!member_step && !is_sym("++") && !is_sym("--")) {
            return e;
        }
        if (!depth) {
            depth = depth_of(e);
        }
        // The step's node over the expression so far, beside whatever the
        // step itself read.
        std::uint32_t beside = 1;
        if (member_step) {
            KR_TRY(stepped, member(std::move(e)));
            e = std::move(stepped).value();
            if (const auto* field = std::get_if<expr::Field>(&e.node)) {
                beside = depth_of(field->index);
            } else {
                const auto& args = std::get<expr::Call>(e.node).args;
                beside = 0;
                for (std::size_t i = 1; i < args.size(); ++i) {
                    beside = std::max(beside, depth_of(args[i]));
                }
            }
        } else {
            const BinOp op = is_sym("++") ? BinOp::Add : BinOp::Sub;
            advance();
            if (!is_assignable(e)) {
                return fail(current(), "assignment to a non-variable");
            }
            e = Expr{expr::AssignOp{op, box(std::move(e)), box(Expr{expr::Float{1.0}})}};
        }
        depth = 1 + std::max(*depth, beside);
        if (*depth > kMaxNesting) {
            return fail(tokens_[at], "nesting too deep");
        }
    }
}

Result<Expr> Parser::member(Expr obj) {
    advance();
    KR_TRY(name, expect_ident());
    if (eat_sym("[")) {
        KR_TRY(index, parse_list("]"));
        return Expr{
            expr::Field{box(std::move(obj)), std::move(name).value(), std::move(index).value()}};
    }
    if (eat_sym("(")) {
        KR_TRY(written, parse_list(")"));
        // The receiver is the method's first argument.
        std::vector<Expr> args;
        args.reserve(written->size() + 1);
        args.push_back(std::move(obj));
        for (Expr& a : *written) {
            args.push_back(std::move(a));
        }
        return Expr{
            expr::Call{CallKind::Method, std::nullopt, std::move(name).value(), std::move(args)}};
    }
    return Expr{expr::Field{box(std::move(obj)), std::move(name).value(), {}}};
}

Result<std::vector<Expr>> Parser::parse_list(std::string_view close) {
    std::vector<Expr> items;
    for (;;) {
        if (eat_sym(close)) {
            return items;
        }
        KR_TRY(item, parse_expression());
        items.push_back(std::move(item).value());
        if (!is_sym(close)) {
            KR_CHECK(expect_sym(","));
        }
    }
}

Result<ObjectDecl> Parser::parse_object_decl() {
    const Nesting nesting(level_);
    if (nesting.too_deep()) {
        return too_deep();
    }
    ObjectDecl decl;
    decl.datablock = is_sym(advance(), "datablock");
    if (eat_sym("(")) {
        KR_TRY(cls, parse_expression());
        KR_CHECK(expect_sym(")"));
        decl.object_class = std::move(cls).value();
    } else {
        KR_TRY(cls, expect_ident());
        decl.object_class = Expr{expr::Ident{std::move(cls).value()}};
    }
    KR_CHECK(expect_sym("("));
    if (!is_sym(")") && !is_sym(",") && !is_sym(":")) {
        // An assignment is no name.
        KR_TRY(name, parse_ternary());
        decl.name = std::move(name).value();
    }
    if (eat_sym(":")) {
        KR_TRY(parent, expect_ident());
        decl.parent = std::move(parent).value();
    }
    while (eat_sym(",")) {
        KR_TRY(arg, parse_expression());
        decl.args.push_back(std::move(arg).value());
    }
    KR_CHECK(expect_sym(")"));
    if (eat_sym("{")) {
        KR_CHECK(object_body(decl));
    }
    return decl;
}

Status Parser::object_body(ObjectDecl& decl) {
    for (;;) {
        // "new = 3;" assigns a field of that name.
        if ((is_sym("new") || is_sym("datablock")) && !is_sym(next(), "=")) {
            KR_TRY(child, parse_object_decl());
            KR_CHECK(expect_sym(";"));
            decl.children.push_back(std::move(child).value());
        } else if (eat_sym("}")) {
            return {};
        } else {
            Field field;
            KR_TRY(name, expect_ident());
            field.name = std::move(name).value();
            if (eat_sym("[")) {
                KR_TRY(index, parse_list("]"));
                field.index = std::move(index).value();
            }
            KR_CHECK(expect_sym("="));
            KR_TRY(value, parse_expression());
            field.value = std::move(value).value();
            KR_CHECK(expect_sym(";"));
            decl.fields.push_back(std::move(field));
        }
    }
}

}  // namespace kr::import::script_parse
