/*
 * Turns script tokens into expression trees by recursive descent, one function per grammar layer
 * from assignment down to single operands and object declarations. Each parse function fills a
 * caller's `out`; functions that extend an expression take what `out` already holds and wrap it in
 * a new node. Depth is limited in two ways: recursion that can repeat without end goes through a
 * Nesting guard on level_, while loops that deepen a tree without recursing add up its depth with
 * the depth_of overloads. The first failure is returned straight up through KR_CHECK and ends the
 * parse, so `out` may be left half-built on error.
 */
#include "import/script_parse_state.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/ascii.h"

namespace kr::import::script_parse {

// Leaves the source moved-from. Callers that box `out` assign it a new node right after, so the
// old tree becomes a child of the new one.
ExprPtr box(Expr e) {
    return std::make_unique<Expr>(std::move(e));
}

// Parentheses leave no node, so "(%a) = 1" passes this test, while "%a + %b = 1" fails it because
// the whole left side is a Binary by then.
bool is_assignable(const Expr& e) {
    return std::holds_alternative<expr::Var>(e.node) ||
           std::holds_alternative<expr::ArrayVar>(e.node) ||
           std::holds_alternative<expr::Field>(e.node);
}

// The pointer must not be null, which is why a node gets its children before it is measured.
std::uint32_t depth_of(const ExprPtr& e) {
    return depth_of(*e);
}

// A leaf counts 1 and a parent one more than its deepest child: "%a + 1" is 2, "-(%a + 1)" is 3.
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
                           // Node types without a branch above count as leaves. A new node type
                           // with children needs a branch of its own, or its subtree would go
                           // uncounted and slip past the depth limit.
                           return 0;
                       }
                   },
                   e.node);
}

std::uint32_t depth_of(const Field& field) {
    return 1 + std::max(depth_of(field.index), depth_of(field.value));
}

// The declaration takes a level of its own, and the New expression that holds it takes another.
std::uint32_t depth_of(const ObjectDecl& decl) {
    return 1 + std::max({depth_of(decl.object_class), depth_of(decl.name), depth_of(decl.args),
                         depth_of(decl.fields), depth_of(decl.children)});
}

// An absent expression adds nothing, so "return;" has depth 1 and "return 1;" has depth 2.
std::uint32_t depth_of(const std::optional<Expr>& e) {
    return e ? depth_of(*e) : 0;
}

// Statements and expressions share one scale, so the nest of Ifs built from a switch can be held
// to the same limit as an expression tree.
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
// The result points into the token rather than at a copy, and is null for a token of any other
// kind, so callers test it before comparing.
const std::string* sym_text(const Token& t) {
    const auto* sym = std::get_if<Token::Sym>(&t.kind);
    return sym ? &sym->text : nullptr;
}

namespace {

// How an operator's two operands are joined. NotStrEq has no node of its own: it becomes a Not
// over a StrEq, one level deeper than the others.
enum class Combine { Binary, StrEq, NotStrEq, Concat };

struct BinaryOperator {
    std::string_view text;
    // A higher level binds tighter; operators that share a level group with each other.
    int level;
    Combine combine;
    // Read only for Combine::Binary; the other rows carry Add as a filler. Likewise, `concat` is
    // read only for Combine::Concat.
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

// Plain "=" is kept out of this table because it builds an Assign, which has no operator, instead
// of an AssignOp.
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

Err<std::string> Parser::expected(std::string_view text) const {
    return fail(current(), "expected `" + std::string(text) + "`");
}

Status Parser::expect_sym(std::string_view text) {
    if (eat_sym(text)) {
        return {};
    }
    return expected(text);
}

// Names the current token, so callers check the guard before they read anything of the level that
// went too far.
Err<std::string> Parser::too_deep() const {
    return fail(current(), "nesting too deep");
}

Result<std::string> Parser::expect_ident() {
    const Token& t = current();
    // The token is consumed only on success; a failure leaves it current and names it.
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

// An assignment is recognised only after a whole ternary has been read, so the target is already
// in `out` when the operator is seen. Callers that must not accept an assignment call
// parse_ternary instead.
Status Parser::parse_expression(Expr& out) {
    const Nesting nesting(level_);
    if (nesting.too_deep()) {
        return too_deep();
    }
    KR_CHECK(parse_ternary(out));
    if (const std::string* op = sym_text(current());
        op != nullptr &&
        (*op == "=" || std::any_of(std::begin(kCompoundAssigns), std::end(kCompoundAssigns),
                                   [&](const CompoundAssign& c) { return c.text == *op; }))) {
        return parse_assignment(out);
    }
    return {};
}

// `out` holds the target; the current token is "=" or a compound operator.
Status Parser::parse_assignment(Expr& out) {
    const Token& op_token = current();
    // The dereference relies on the caller having seen a symbol here. The reference is still read
    // after the value has been parsed, when the current token is a different one.
    const std::string& op = *sym_text(op_token);
    if (!is_assignable(out)) {
        return fail(op_token, "assignment to a non-variable");
    }
    advance();
    auto value = std::make_unique<Expr>();
    // Assignment groups from the right.
    KR_CHECK(parse_expression(*value));
    // The target is moved out of `out` only once the value has been read, and must be moved before
    // `out` is overwritten.
    ExprPtr target = box(std::move(out));
    if (op == "=") {
        out = Expr{expr::Assign{std::move(target), std::move(value)}};
        return {};
    }
    // The search cannot miss: parse_expression calls this only for "=" or an operator from the
    // table, and "=" has returned above.
    const auto* compound = std::find_if(std::begin(kCompoundAssigns), std::end(kCompoundAssigns),
                                        [&](const CompoundAssign& c) { return c.text == op; });
    out = Expr{expr::AssignOp{compound->op, std::move(target), std::move(value)}};
    return {};
}

// Level 0 admits every operator in the table, so the condition of "%a || %b ? 1 : 2" is the whole
// "%a || %b".
Status Parser::parse_ternary(Expr& out) {
    KR_CHECK(parse_binary(out, 0));
    if (!is_sym("?")) {
        return {};
    }
    return parse_conditional(out);
}

// `out` holds the condition; the current token is "?".
Status Parser::parse_conditional(Expr& out) {
    advance();
    auto then = std::make_unique<Expr>();
    // The middle part may be an assignment, but the last part is read by parse_ternary and may
    // not: in "%a ? %b : %c = 1" the "=" meets a finished Ternary and fails as a non-variable.
    KR_CHECK(parse_expression(*then));
    KR_CHECK(expect_sym(":"));
    // A chain such as "a ? b : c ? d : e" recurses through parse_ternary without passing
    // parse_expression, so it has to be counted here.
    const Nesting nesting(level_);
    if (nesting.too_deep()) {
        return too_deep();
    }
    auto els = std::make_unique<Expr>();
    // Conditionals group from the right.
    KR_CHECK(parse_ternary(*els));
    out = Expr{expr::Ternary{box(std::move(out)), std::move(then), std::move(els)}};
    return {};
}

namespace {

// The operator of the current token when it binds at least as tightly as
// `min_level`, or nothing.
const BinaryOperator* binary_operator(const Token& t, int min_level) {
    const std::string* text = sym_text(t);
    if (text == nullptr) {
        return nullptr;
    }
    // Whole tokens are compared, so "<" cannot match "<<" and the order of the rows does not
    // affect the lookup.
    const auto* op = std::find_if(std::begin(kBinaryOperators), std::end(kBinaryOperators),
                                  [&](const BinaryOperator& o) { return o.text == *text; });
    return op == std::end(kBinaryOperators) || op->level < min_level ? nullptr : op;
}

}  // namespace

// Precedence climbing over the level table: the operand of a tighter level
// is read by the recursion, the operators of one level by a loop.
Status Parser::parse_binary(Expr& out, int min_level) {
    // The recursion from parse_operators raises min_level each time, to 11 at most, where no
    // operator matches. That bounds it without a Nesting guard.
    KR_CHECK(parse_unary(out));
    if (binary_operator(current(), min_level) == nullptr) {
        return {};
    }
    return parse_operators(out, min_level);
}

// `out` holds the left operand. The loop builds a tree one level deeper per
// operator without any recursion, so it counts the tree's depth itself.
Status Parser::parse_operators(Expr& out, int min_level) {
    std::uint32_t depth = depth_of(out);
    while (const BinaryOperator* op = binary_operator(current(), min_level)) {
        const Token& op_token = advance();
        auto right = std::make_unique<Expr>();
        // Asking for one level more makes equal operators group from the left. In "a - b - c" the
        // right side is read at level 10, stops at the second "-" (level 9), and the loop then
        // builds (a - b) - c.
        KR_CHECK(parse_binary(*right, op->level + 1));
        // NotStrEq adds two nodes, hence the extra 1: "a !$= b" has depth 3 where "a $= b" has 2.
        // Keeping a running depth avoids walking the growing left side again for each operator.
        depth = 1 + std::max(depth, depth_of(*right)) + (op->combine == Combine::NotStrEq);
        if (depth > kMaxNesting) {
            return fail(op_token, "nesting too deep");
        }
        ExprPtr left = box(std::move(out));
        switch (op->combine) {
            case Combine::Binary:
                out = Expr{expr::Binary{op->op, std::move(left), std::move(right)}};
                break;
            case Combine::StrEq:
                out = Expr{expr::StrEq{std::move(left), std::move(right)}};
                break;
            case Combine::NotStrEq:
                out = Expr{expr::Unary{UnaryOp::Not,
                                       box(Expr{expr::StrEq{std::move(left), std::move(right)}})}};
                break;
            case Combine::Concat:
                out = Expr{expr::Concat{std::move(left), op->concat, std::move(right)}};
                break;
        }
    }
    return {};
}

// A prefix binds tighter than any binary operator but looser than postfix forms: "-%a + 1" is
// (-%a) + 1, and "-%a.b" negates the field. A minus before a number stays a Neg node over the
// literal.
Status Parser::parse_unary(Expr& out) {
    if (is_sym("!")) {
        return parse_prefixed(out, UnaryOp::Not);
    }
    if (is_sym("-")) {
        return parse_prefixed(out, UnaryOp::Neg);
    }
    if (is_sym("~")) {
        return parse_prefixed(out, UnaryOp::BitNot);
    }
    return parse_primary(out);
}

Status Parser::parse_prefixed(Expr& out, UnaryOp op) {
    advance();
    // A run such as "!!!!%a" recurses between this function and parse_unary alone, so each prefix
    // has to count as a level.
    const Nesting nesting(level_);
    if (nesting.too_deep()) {
        return too_deep();
    }
    auto operand = std::make_unique<Expr>();
    KR_CHECK(parse_unary(*operand));
    out = Expr{expr::Unary{op, std::move(operand)}};
    return {};
}

Status Parser::parse_primary(Expr& out) {
    KR_CHECK(parse_operand(out));
    if (!is_sym(".") && !is_sym("++") && !is_sym("--")) {
        return {};
    }
    return parse_postfix(out);
}

Status Parser::parse_operand(Expr& out) {
    // Kept because the token is consumed before its kind is known, and some branches need it back.
    const std::size_t at = pos_;
    const Token& t = advance();
    if (const auto* var = std::get_if<Token::Var>(&t.kind)) {
        if (is_sym("[")) {
            return parse_array_var(out, t);
        }
        out.node.emplace<expr::Var>().text = var->text;
    } else if (const auto* i = std::get_if<Token::Int>(&t.kind)) {
        out.node.emplace<expr::Uint>().value = i->value;
    } else if (const auto* f = std::get_if<Token::Float>(&t.kind)) {
        out.node.emplace<expr::Float>().value = f->value;
    } else if (const auto* s = std::get_if<Token::Str>(&t.kind)) {
        out.node.emplace<expr::Str>().text = s->text;
    } else if (const auto* tagged = std::get_if<Token::Tagged>(&t.kind)) {
        out.node.emplace<expr::Tagged>().text = tagged->text;
    } else if (std::holds_alternative<Token::Ident>(t.kind)) {
        return parse_call_or_name(out, t);
    } else if (is_sym(t, "(")) {
        return parse_parenthesised(out);
    } else if (is_sym(t, "true")) {
        out.node.emplace<expr::Uint>().value = 1;
    } else if (is_sym(t, "false")) {
        out.node.emplace<expr::Uint>().value = 0;
    } else if (is_sym(t, "new") || is_sym(t, "datablock")) {
        // Steps back onto the keyword, since parse_object_head consumes it itself to tell "new"
        // from "datablock".
        pos_ = at;
        return parse_new(out);
    } else {
        pos_ = at;
        return fail(t, "expected expression");
    }
    return {};
}

Status Parser::parse_parenthesised(Expr& out) {
    // No node of its own: the inner expression is the result.
    KR_CHECK(parse_expression(out));
    return expect_sym(")");
}

Status Parser::parse_array_var(Expr& out, const Token& var) {
    advance();
    expr::ArrayVar array{std::get<Token::Var>(var.kind).text, {}};
    KR_CHECK(parse_list(array.indices, "]"));
    out = Expr{std::move(array)};
    return {};
}

// The name is already consumed. What follows decides the node: "(" makes a Call, "::" a call with
// a namespace, and anything else leaves a bare Ident.
Status Parser::parse_call_or_name(Expr& out, const Token& name) {
    const std::string& text = std::get<Token::Ident>(name.kind).text;
    if (eat_sym("(")) {
        expr::Call call{CallKind::Function, std::nullopt, text, {}};
        KR_CHECK(parse_list(call.args, ")"));
        out = Expr{std::move(call)};
    } else if (is_sym("::")) {
        return parse_namespace_call(out, name);
    } else {
        out.node.emplace<expr::Ident>().text = text;
    }
    return {};
}

// Ns::name(...): the current token is "::".
Status Parser::parse_namespace_call(Expr& out, const Token& name) {
    advance();
    const std::string& ns = std::get<Token::Ident>(name.kind).text;
    KR_TRY(function, expect_ident());
    KR_CHECK(expect_sym("("));
    // The comparison ignores case, so "PARENT::f()" is a Parent call too. The namespace is stored
    // as written for both kinds.
    const CallKind kind =
        equals_ignore_ascii_case(ns, "parent") ? CallKind::Parent : CallKind::Function;
    expr::Call call{kind, ns, std::move(function).value(), {}};
    KR_CHECK(parse_list(call.args, ")"));
    out = Expr{std::move(call)};
    return {};
}

Status Parser::parse_new(Expr& out) {
    auto decl = std::make_unique<ObjectDecl>();
    KR_CHECK(parse_object_decl(*decl));
    out = Expr{expr::New{std::move(decl)}};
    return {};
}

// Members, method calls, ++ and -- after an operand: a loop that builds a
// tree one level deeper per step, so it counts the tree's depth itself.
Status Parser::parse_postfix(Expr& out) {
    // For "%a.b.c(1)" the depth goes from 1 to 2 at ".b" and to 3 at ".c(1)".
    std::uint32_t depth = depth_of(out);
    for (;;) {
        const std::size_t at = pos_;
        // The step's node over the expression so far, beside whatever the
        // step itself read.
        std::uint32_t beside = 1;
        if (is_sym(".")) {
            KR_CHECK(parse_member(out));
            if (const auto* field = std::get_if<expr::Field>(&out.node)) {
                beside = depth_of(field->index);
            } else {
                // parse_member leaves either a Field or a Call, so this get cannot throw. The loop
                // starts at 1 because argument 0 is the receiver, whose depth is already in
                // `depth`.
                const auto& args = std::get<expr::Call>(out.node).args;
                beside = 0;
                for (std::size_t i = 1; i < args.size(); ++i) {
                    beside = std::max(beside, depth_of(args[i]));
                }
            }
        } else if (is_sym("++") || is_sym("--")) {
            const BinOp op = is_sym("++") ? BinOp::Add : BinOp::Sub;
            advance();
            if (!is_assignable(out)) {
                return fail(current(), "assignment to a non-variable");
            }
            // "%a++" becomes the same tree as "%a += 1.0". The result is no longer assignable, so
            // a second "++" straight after it fails. The initial `beside` of 1 stands for the
            // literal.
            out = Expr{expr::AssignOp{op, box(std::move(out)), box(Expr{expr::Float{1.0}})}};
        } else {
            return {};
        }
        depth = 1 + std::max(depth, beside);
        if (depth > kMaxNesting) {
            return fail(tokens_[at], "nesting too deep");
        }
    }
}

// `out` holds the object; the current token is ".".
Status Parser::parse_member(Expr& out) {
    advance();
    KR_TRY(name, expect_ident());
    if (eat_sym("[")) {
        expr::Field field{nullptr, std::move(name).value(), {}};
        KR_CHECK(parse_list(field.index, "]"));
        // The object is attached only after the index list has been read, so `out` stays whole
        // until then.
        field.obj = box(std::move(out));
        out = Expr{std::move(field)};
    } else if (eat_sym("(")) {
        // The receiver is the method's first argument.
        expr::Call call{CallKind::Method, std::nullopt, std::move(name).value(), {}};
        // The receiver goes in before the list is read, because parse_list appends behind it.
        call.args.push_back(std::move(out));
        KR_CHECK(parse_list(call.args, ")"));
        out = Expr{std::move(call)};
    } else {
        out = Expr{expr::Field{box(std::move(out)), std::move(name).value(), {}}};
    }
    return {};
}

// Appends to `out`, which may already hold elements (a method's receiver).
Status Parser::parse_list(std::vector<Expr>& out, std::string_view close) {
    for (;;) {
        // Testing for the close at the top of each round accepts an empty list and a trailing
        // comma: "f()" has no arguments and "f(1,)" has one. "f(,)" fails, as the comma is no
        // expression.
        if (eat_sym(close)) {
            return {};
        }
        out.emplace_back();
        KR_CHECK(parse_expression(out.back()));
        if (!is_sym(close)) {
            KR_CHECK(expect_sym(","));
        }
    }
}

// The current token is "new" or "datablock".
Status Parser::parse_object_decl(ObjectDecl& decl) {
    // Child objects recurse through parse_object_body without passing parse_expression, so each
    // declaration counts its own level.
    const Nesting nesting(level_);
    if (nesting.too_deep()) {
        return too_deep();
    }
    KR_CHECK(parse_object_head(decl));
    // The body is optional. The ";" after a declaration is left to the caller, since a declaration
    // inside an expression has none of its own.
    if (!eat_sym("{")) {
        return {};
    }
    return parse_object_body(decl);
}

Status Parser::parse_object_head(ObjectDecl& decl) {
    decl.datablock = is_sym(advance(), "datablock");
    // "new (%cls)()" computes the class from an expression. A plain class name is stored as an
    // Ident, so both forms fill the same member.
    if (eat_sym("(")) {
        KR_CHECK(parse_expression(decl.object_class));
        KR_CHECK(expect_sym(")"));
    } else {
        KR_TRY(cls, expect_ident());
        decl.object_class = Expr{expr::Ident{std::move(cls).value()}};
    }
    KR_CHECK(expect_sym("("));
    // The name may be missing: "new Foo()", "new Foo(: Base)" and "new Foo(, 1)" all leave it as
    // constructed.
    if (!is_sym(")") && !is_sym(",") && !is_sym(":")) {
        // An assignment is no name.
        KR_CHECK(parse_ternary(decl.name));
    }
    // The parent comes between the name and the arguments, as in "new Foo(a : Base, 1)"; a ":"
    // after an argument fails the closing ")" check.
    if (eat_sym(":")) {
        KR_TRY(parent, expect_ident());
        decl.parent = std::move(parent).value();
    }
    // Unlike parse_list, every comma here must be followed by an expression, so "new Foo(a,)"
    // fails.
    while (eat_sym(",")) {
        decl.args.emplace_back();
        KR_CHECK(parse_expression(decl.args.back()));
    }
    return expect_sym(")");
}

// Fields and children go to separate lists, each in source order; how the two were interleaved is
// not recorded.
Status Parser::parse_object_body(ObjectDecl& decl) {
    for (;;) {
        // "new = 3;" assigns a field of that name.
        if ((is_sym("new") || is_sym("datablock")) && !is_sym(next(), "=")) {
            decl.children.emplace_back();
            KR_CHECK(parse_object_decl(decl.children.back()));
            KR_CHECK(expect_sym(";"));
        } else if (eat_sym("}")) {
            return {};
        } else {
            // Input that ends inside a body also lands here, and fails on the missing field name
            // rather than looping.
            KR_CHECK(parse_object_field(decl));
        }
    }
}

Status Parser::parse_object_field(ObjectDecl& decl) {
    KR_TRY(name, expect_ident());
    // The reference stays valid while the value is read, because a nested object fills its own
    // declaration's lists. A repeated name is appended again, not merged.
    Field& field = decl.fields.emplace_back(Field{std::move(name).value(), {}, Expr{}});
    if (eat_sym("[")) {
        KR_CHECK(parse_list(field.index, "]"));
    }
    // Only a plain "=" is accepted, so "a += 1;" is an error in an object body.
    KR_CHECK(expect_sym("="));
    KR_CHECK(parse_expression(field.value));
    return expect_sym(";");
}

}  // namespace kr::import::script_parse
