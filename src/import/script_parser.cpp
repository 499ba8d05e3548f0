#include "import/script_parser.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "import/script_lexer.h"
#include "platform/ascii.h"

namespace kr::import {

namespace {

// Past this many levels of nesting a script fails instead of exhausting the
// stack: the parse, the deep copy, the display forms, the tree's release and
// the conversion's walk all descend once per level.
constexpr std::uint32_t kMaxNesting = 256;

ExprPtr box(Expr e) {
    return std::make_unique<Expr>(std::move(e));
}

bool is_assignable(const Expr& e) {
    return std::holds_alternative<expr::Var>(e.node) ||
           std::holds_alternative<expr::ArrayVar>(e.node) ||
           std::holds_alternative<expr::Field>(e.node);
}

// How many levels deep a finished tree reaches, a leaf counting one. The
// trees measured are already bounded, so the descent is too.
std::uint32_t depth_of(const Expr& e);
std::uint32_t depth_of(const ObjectDecl& decl);
std::uint32_t depth_of(const Stmt& s);
std::uint32_t depth_of(const Field& field);

template <typename T>
std::uint32_t depth_of(const std::vector<T>& list) {
    std::uint32_t deepest = 0;
    for (const T& item : list) {
        deepest = std::max(deepest, depth_of(item));
    }
    return deepest;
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

// One level of nesting, left again when the construct is read.
class Nesting {
public:
    explicit Nesting(std::uint32_t& level) : level_(level) { ++level_; }
    ~Nesting() { --level_; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;
    bool too_deep() const { return level_ > kMaxNesting; }

private:
    std::uint32_t& level_;
};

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

const std::string* sym_text(const Token& t) {
    const auto* sym = std::get_if<Token::Sym>(&t.kind);
    return sym ? &sym->text : nullptr;
}

// The parser's state: the token list, which always ends in Eof, and the
// index of the current token, which never moves past that last token.
class Parser {
public:
    explicit Parser(const std::vector<Token>& tokens) : tokens_(tokens) {}

    Result<std::vector<Stmt>> script();

private:
    // Token operations.
    const Token& current() const { return tokens_[pos_]; }
    const Token& next() const { return tokens_[std::min(pos_ + 1, tokens_.size() - 1)]; }
    const Token& advance() {
        const Token& taken = tokens_[pos_];
        if (pos_ + 1 < tokens_.size()) {
            ++pos_;
        }
        return taken;
    }
    static bool is_sym(const Token& t, std::string_view text) {
        const std::string* s = sym_text(t);
        return s != nullptr && *s == text;
    }
    bool is_sym(std::string_view text) const { return is_sym(current(), text); }
    bool eat_sym(std::string_view text) {
        if (!is_sym(text)) {
            return false;
        }
        advance();
        return true;
    }
    Status expect_sym(std::string_view text);
    Result<std::string> expect_ident();

    static Err<std::string> fail(const Token& at, std::string_view message);
    Err<std::string> too_deep() const { return fail(current(), "nesting too deep"); }

    // Expressions.
    Result<Expr> expression();
    Result<Expr> ternary();
    Result<Expr> binary(int min_level);
    Result<Expr> unary();
    Result<Expr> primary();
    Result<Expr> parenthesised();
    Result<Expr> array_var(const Token& var);
    Result<Expr> call_or_name(const Token& name);
    Result<Expr> postfix(Expr e);
    Result<Expr> member(Expr obj);
    Result<std::vector<Expr>> list(std::string_view close);
    Result<ObjectDecl> object_decl();
    Status object_body(ObjectDecl& decl);

    // Statements.
    Status statement(std::vector<Stmt>& out);
    Result<std::vector<Stmt>> body();
    Result<std::vector<Stmt>> block();
    Result<Stmt> if_statement();
    Result<Stmt> do_statement();
    Result<Stmt> for_statement();
    Result<Stmt> while_statement();
    Result<Stmt> return_statement();
    Status switch_statement(std::vector<Stmt>& out);
    Status switch_section(std::vector<Stmt>& out);
    Result<Expr> case_label(const Expr& value, bool text);
    Result<Stmt> function_decl(std::optional<std::string> package);

    const std::vector<Token>& tokens_;
    std::size_t pos_ = 0;
    std::uint32_t level_ = 0;
};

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

Result<Expr> Parser::expression() {
    const Nesting nesting(level_);
    if (nesting.too_deep()) {
        return too_deep();
    }
    KR_TRY(left, ternary());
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
    KR_TRY(right, expression());
    if (compound) {
        return Expr{
            expr::AssignOp{*compound, box(std::move(left).value()), box(std::move(right).value())}};
    }
    return Expr{expr::Assign{box(std::move(left).value()), box(std::move(right).value())}};
}

Result<Expr> Parser::ternary() {
    KR_TRY(cond, binary(0));
    if (!eat_sym("?")) {
        return cond;
    }
    KR_TRY(then, expression());
    KR_CHECK(expect_sym(":"));
    const Nesting nesting(level_);
    if (nesting.too_deep()) {
        return too_deep();
    }
    KR_TRY(els, ternary());
    return Expr{expr::Ternary{box(std::move(cond).value()), box(std::move(then).value()),
                              box(std::move(els).value())}};
}

// Precedence climbing over the level table: the operand of a tighter level
// is read by the recursion, operators of one level are taken by the loop.
// The loop builds a tree that grows one level per operator, so it counts
// the tree's depth itself.
Result<Expr> Parser::binary(int min_level) {
    KR_TRY(first, unary());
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
        KR_TRY(right, binary(op->level + 1));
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

Result<Expr> Parser::unary() {
    UnaryOp op;
    if (is_sym("!")) {
        op = UnaryOp::Not;
    } else if (is_sym("-")) {
        op = UnaryOp::Neg;
    } else if (is_sym("~")) {
        op = UnaryOp::BitNot;
    } else {
        return primary();
    }
    advance();
    const Nesting nesting(level_);
    if (nesting.too_deep()) {
        return too_deep();
    }
    KR_TRY(operand, unary());
    return Expr{expr::Unary{op, box(std::move(operand).value())}};
}

// The branches that read further live in functions of their own, so the
// frame that every level of nesting passes through stays small.
Result<Expr> Parser::primary() {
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
        Result<ObjectDecl> decl = object_decl();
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
    KR_TRY(inner, expression());
    KR_CHECK(expect_sym(")"));
    return inner;
}

Result<Expr> Parser::array_var(const Token& var) {
    advance();
    KR_TRY(indices, list("]"));
    return Expr{expr::ArrayVar{std::get<Token::Var>(var.kind).text, std::move(indices).value()}};
}

Result<Expr> Parser::call_or_name(const Token& name) {
    const std::string& text = std::get<Token::Ident>(name.kind).text;
    if (eat_sym("(")) {
        KR_TRY(args, list(")"));
        return Expr{expr::Call{CallKind::Function, std::nullopt, text, std::move(args).value()}};
    }
    if (eat_sym("::")) {
        KR_TRY(function, expect_ident());
        KR_CHECK(expect_sym("("));
        KR_TRY(args, list(")"));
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
        KR_TRY(index, list("]"));
        return Expr{
            expr::Field{box(std::move(obj)), std::move(name).value(), std::move(index).value()}};
    }
    if (eat_sym("(")) {
        KR_TRY(written, list(")"));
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

Result<std::vector<Expr>> Parser::list(std::string_view close) {
    std::vector<Expr> items;
    for (;;) {
        if (eat_sym(close)) {
            return items;
        }
        KR_TRY(item, expression());
        items.push_back(std::move(item).value());
        if (!is_sym(close)) {
            KR_CHECK(expect_sym(","));
        }
    }
}

Result<ObjectDecl> Parser::object_decl() {
    const Nesting nesting(level_);
    if (nesting.too_deep()) {
        return too_deep();
    }
    ObjectDecl decl;
    decl.datablock = is_sym(advance(), "datablock");
    if (eat_sym("(")) {
        KR_TRY(cls, expression());
        KR_CHECK(expect_sym(")"));
        decl.object_class = std::move(cls).value();
    } else {
        KR_TRY(cls, expect_ident());
        decl.object_class = Expr{expr::Ident{std::move(cls).value()}};
    }
    KR_CHECK(expect_sym("("));
    if (!is_sym(")") && !is_sym(",") && !is_sym(":")) {
        // An assignment is no name.
        KR_TRY(name, ternary());
        decl.name = std::move(name).value();
    }
    if (eat_sym(":")) {
        KR_TRY(parent, expect_ident());
        decl.parent = std::move(parent).value();
    }
    while (eat_sym(",")) {
        KR_TRY(arg, expression());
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
            KR_TRY(child, object_decl());
            KR_CHECK(expect_sym(";"));
            decl.children.push_back(std::move(child).value());
        } else if (eat_sym("}")) {
            return {};
        } else {
            Field field;
            KR_TRY(name, expect_ident());
            field.name = std::move(name).value();
            if (eat_sym("[")) {
                KR_TRY(index, list("]"));
                field.index = std::move(index).value();
            }
            KR_CHECK(expect_sym("="));
            KR_TRY(value, expression());
            field.value = std::move(value).value();
            KR_CHECK(expect_sym(";"));
            decl.fields.push_back(std::move(field));
        }
    }
}

// A statement is appended to `out`; a switch without a case appends its
// default statements, all of them, in its place.
Status Parser::statement(std::vector<Stmt>& out) {
    const Nesting nesting(level_);
    if (nesting.too_deep()) {
        return too_deep();
    }
    const std::string* sym = sym_text(current());
    std::optional<Result<Stmt>> read;
    if (sym == nullptr) {
        // An expression statement, below.
    } else if (*sym == "if") {
        read.emplace(if_statement());
    } else if (*sym == "do") {
        read.emplace(do_statement());
    } else if (*sym == "for") {
        read.emplace(for_statement());
    } else if (*sym == "while") {
        read.emplace(while_statement());
    } else if (*sym == "break" || *sym == "continue") {
        const bool is_break = *sym == "break";
        advance();
        KR_CHECK(expect_sym(";"));
        read.emplace(is_break ? Stmt{stmt::Break{}} : Stmt{stmt::Continue{}});
    } else if (*sym == "return") {
        read.emplace(return_statement());
    } else if (*sym == "switch" || *sym == "switch$") {
        return switch_statement(out);
    } else if (*sym == "datablock") {
        // Read as a declaration alone: no members or assignment follow it.
        KR_TRY(decl, object_decl());
        KR_CHECK(expect_sym(";"));
        read.emplace(Stmt{
            stmt::Expr{Expr{expr::New{std::make_unique<ObjectDecl>(std::move(decl).value())}}}});
    }
    if (!read) {
        KR_TRY(e, expression());
        KR_CHECK(expect_sym(";"));
        read.emplace(Stmt{stmt::Expr{std::move(e).value()}});
    }
    if (!*read) {
        return err(std::move(*read).error());
    }
    out.push_back(std::move(*read).value());
    return {};
}

Result<std::vector<Stmt>> Parser::body() {
    if (is_sym("{")) {
        return block();
    }
    std::vector<Stmt> one;
    KR_CHECK(statement(one));
    return one;
}

Result<std::vector<Stmt>> Parser::block() {
    KR_CHECK(expect_sym("{"));
    std::vector<Stmt> list;
    while (!is_sym("}")) {
        KR_CHECK(statement(list));
    }
    advance();
    return list;
}

Result<Stmt> Parser::if_statement() {
    advance();
    KR_CHECK(expect_sym("("));
    KR_TRY(cond, expression());
    KR_CHECK(expect_sym(")"));
    KR_TRY(then, body());
    std::vector<Stmt> els;
    if (eat_sym("else")) {
        KR_TRY(else_body, body());
        els = std::move(else_body).value();
    }
    return Stmt{stmt::If{std::move(cond).value(), std::move(then).value(), std::move(els)}};
}

Result<Stmt> Parser::do_statement() {
    advance();
    KR_TRY(loop, body());
    KR_CHECK(expect_sym("while"));
    KR_CHECK(expect_sym("("));
    KR_TRY(cond, expression());
    KR_CHECK(expect_sym(")"));
    KR_CHECK(expect_sym(";"));
    return Stmt{stmt::DoWhile{std::move(loop).value(), std::move(cond).value()}};
}

Result<Stmt> Parser::for_statement() {
    advance();
    KR_CHECK(expect_sym("("));
    stmt::For f;
    if (!is_sym(";")) {
        KR_TRY(init, expression());
        f.init = std::move(init).value();
    }
    KR_CHECK(expect_sym(";"));
    KR_TRY(cond, expression());
    f.cond = std::move(cond).value();
    KR_CHECK(expect_sym(";"));
    if (!is_sym(")")) {
        do {
            KR_TRY(step, expression());
            f.step.push_back(std::move(step).value());
        } while (eat_sym(","));
    }
    KR_CHECK(expect_sym(")"));
    KR_TRY(loop, body());
    f.body = std::move(loop).value();
    return Stmt{std::move(f)};
}

Result<Stmt> Parser::while_statement() {
    advance();
    KR_CHECK(expect_sym("("));
    KR_TRY(cond, expression());
    KR_CHECK(expect_sym(")"));
    KR_TRY(loop, body());
    return Stmt{stmt::While{std::move(cond).value(), std::move(loop).value()}};
}

Result<Stmt> Parser::return_statement() {
    advance();
    if (eat_sym(";")) {
        return Stmt{stmt::Return{}};
    }
    KR_TRY(value, expression());
    KR_CHECK(expect_sym(";"));
    return Stmt{stmt::Return{std::move(value).value()}};
}

// A switch becomes nested Ifs: each case an If whose else holds the next
// case, the default statements the innermost else. The nest grows one level
// per case without any recursion, so its depth is counted here.
Status Parser::switch_statement(std::vector<Stmt>& out) {
    const bool text = is_sym("switch$");
    advance();
    KR_CHECK(expect_sym("("));
    KR_TRY(value, expression());
    KR_CHECK(expect_sym(")"));
    KR_CHECK(expect_sym("{"));
    struct Case {
        Expr test;
        std::vector<Stmt> then;
    };
    std::vector<Case> cases;
    std::vector<Stmt> defaults;
    std::size_t closing = 0;
    for (;;) {
        if (is_sym("}")) {
            closing = pos_;
            advance();
            break;
        }
        if (eat_sym("default")) {
            KR_CHECK(expect_sym(":"));
            KR_CHECK(switch_section(defaults));
            continue;
        }
        KR_CHECK(expect_sym("case"));
        KR_TRY(first, case_label(*value, text));
        Expr test = std::move(first).value();
        std::uint32_t test_depth = depth_of(test);
        while (is_sym("or")) {
            const Token& or_token = advance();
            KR_TRY(alternative, case_label(*value, text));
            test_depth = 1 + std::max(test_depth, depth_of(*alternative));
            if (test_depth > kMaxNesting) {
                return fail(or_token, "nesting too deep");
            }
            test = Expr{
                expr::Binary{BinOp::Or, box(std::move(test)), box(std::move(alternative).value())}};
        }
        KR_CHECK(expect_sym(":"));
        Case c{std::move(test), {}};
        KR_CHECK(switch_section(c.then));
        cases.push_back(std::move(c));
    }
    if (cases.empty()) {
        if (defaults.empty()) {
            out.push_back(Stmt{stmt::Expr{std::move(value).value()}});
        } else {
            for (Stmt& s : defaults) {
                out.push_back(std::move(s));
            }
        }
        return {};
    }
    std::uint32_t depth = depth_of(defaults);
    for (auto c = cases.rbegin(); c != cases.rend(); ++c) {
        depth = 1 + std::max({depth, depth_of(c->test), depth_of(c->then)});
    }
    if (depth > kMaxNesting) {
        return fail(tokens_[closing], "nesting too deep");
    }
    std::vector<Stmt> nest = std::move(defaults);
    for (auto c = cases.rbegin(); c != cases.rend(); ++c) {
        Stmt s{stmt::If{std::move(c->test), std::move(c->then), std::move(nest)}};
        nest = std::vector<Stmt>();
        nest.push_back(std::move(s));
    }
    out.push_back(std::move(nest.front()));
    return {};
}

// The statements of one case or default section, up to the next section or
// the end of the switch; case bodies do not fall through.
Status Parser::switch_section(std::vector<Stmt>& out) {
    while (!is_sym("case") && !is_sym("default") && !is_sym("}")) {
        KR_CHECK(statement(out));
    }
    return {};
}

Result<Expr> Parser::case_label(const Expr& value, bool text) {
    KR_TRY(label, ternary());
    // Every label compares against a copy of its own.
    if (text) {
        return Expr{expr::StrEq{box(clone_expr(value)), box(std::move(label).value())}};
    }
    return Expr{expr::Binary{BinOp::Eq, box(clone_expr(value)), box(std::move(label).value())}};
}

Result<Stmt> Parser::function_decl(std::optional<std::string> package) {
    KR_CHECK(expect_sym("function"));
    stmt::Function f;
    f.package = std::move(package);
    KR_TRY(first, expect_ident());
    if (eat_sym("::")) {
        KR_TRY(second, expect_ident());
        f.ns = std::move(first).value();
        f.name = std::move(second).value();
    } else {
        f.name = std::move(first).value();
    }
    KR_CHECK(expect_sym("("));
    while (!eat_sym(")")) {
        const auto* var = std::get_if<Token::Var>(&current().kind);
        if (var == nullptr) {
            return fail(current(), "expected argument");
        }
        f.args.push_back(var->text);
        advance();
        if (!is_sym(")")) {
            KR_CHECK(expect_sym(","));
        }
    }
    KR_TRY(block_body, block());
    f.body = std::move(block_body).value();
    return Stmt{std::move(f)};
}

Result<std::vector<Stmt>> Parser::script() {
    std::vector<Stmt> out;
    while (!std::holds_alternative<Token::Eof>(current().kind)) {
        if (is_sym("package")) {
            advance();
            KR_TRY(package, expect_ident());
            KR_CHECK(expect_sym("{"));
            // Anything but a function inside the block fails on "function".
            while (!is_sym("}")) {
                KR_TRY(f, function_decl(*package));
                out.push_back(std::move(f).value());
            }
            advance();
            KR_CHECK(expect_sym(";"));
        } else if (is_sym("function")) {
            KR_TRY(f, function_decl(std::nullopt));
            out.push_back(std::move(f).value());
        } else {
            KR_CHECK(statement(out));
        }
    }
    return out;
}

}  // namespace

Result<std::vector<Stmt>> parse_script(std::string_view text) {
    KR_TRY(tokens, tokenize(text));
    Parser parser(*tokens);
    return parser.script();
}

}  // namespace kr::import
