#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/script_lexer.h"
#include "import/script_tree.h"
#include "platform/result.h"

// The parser's state and operations, shared by the expression and the
// statement halves of the script parser; nothing outside them includes it.
namespace kr::import::script_parse {

// Past this many levels of nesting a script fails instead of exhausting the
// stack: the parse, the deep copy, the display forms, the tree's release and
// the conversion's walk all descend once per level.
constexpr std::uint32_t kMaxNesting = 256;

ExprPtr box(Expr e);
bool is_assignable(const Expr& e);
const std::string* sym_text(const Token& t);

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

std::uint32_t depth_of(const ExprPtr& e);
std::uint32_t depth_of(const std::optional<Expr>& e);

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
    [[gnu::noinline]] Status expect_sym(std::string_view text);
    Result<std::string> expect_ident();

    // The failures are built away from the parse's frames, which every level
    // of nesting stacks up.
    [[gnu::cold, gnu::noinline]] static Err<std::string> fail(const Token& at,
                                                              std::string_view message);
    [[gnu::cold, gnu::noinline]] Err<std::string> expected(std::string_view text) const;
    [[gnu::cold, gnu::noinline]] Err<std::string> too_deep() const;

    // Expressions, each read into `out`. A node's children are allocated
    // before they are read, so no frame of the recursion holds a whole node.
    Status parse_expression(Expr& out);
    Status parse_ternary(Expr& out);
    Status parse_binary(Expr& out, int min_level);
    Status parse_unary(Expr& out);
    Status parse_primary(Expr& out);
    Status parse_list(std::vector<Expr>& out, std::string_view close);
    Status parse_object_decl(ObjectDecl& decl);
    [[gnu::noinline]] Status parse_assignment(Expr& out);
    [[gnu::noinline]] Status parse_conditional(Expr& out);
    [[gnu::noinline]] Status parse_operators(Expr& out, int min_level);
    [[gnu::noinline]] Status parse_prefixed(Expr& out, UnaryOp op);
    [[gnu::noinline]] Status parse_operand(Expr& out);
    [[gnu::noinline]] Status parse_parenthesised(Expr& out);
    [[gnu::noinline]] Status parse_array_var(Expr& out, const Token& var);
    [[gnu::noinline]] Status parse_call_or_name(Expr& out, const Token& name);
    [[gnu::noinline]] Status parse_namespace_call(Expr& out, const Token& name);
    [[gnu::noinline]] Status parse_new(Expr& out);
    [[gnu::noinline]] Status parse_postfix(Expr& out);
    [[gnu::noinline]] Status parse_member(Expr& out);
    [[gnu::noinline]] Status parse_object_head(ObjectDecl& decl);
    [[gnu::noinline]] Status parse_object_body(ObjectDecl& decl);
    [[gnu::noinline]] Status parse_object_field(ObjectDecl& decl);

    // Statements, each appended to `out`.
    Status parse_statement(std::vector<Stmt>& out);
    Status parse_body(std::vector<Stmt>& out);
    Status parse_block(std::vector<Stmt>& out);
    [[gnu::noinline]] Status parse_if(std::vector<Stmt>& out);
    [[gnu::noinline]] Status parse_do(std::vector<Stmt>& out);
    [[gnu::noinline]] Status parse_for(std::vector<Stmt>& out);
    [[gnu::noinline]] Status parse_while(std::vector<Stmt>& out);
    [[gnu::noinline]] Status parse_jump(std::vector<Stmt>& out);
    [[gnu::noinline]] Status parse_return(std::vector<Stmt>& out);
    [[gnu::noinline]] Status parse_datablock(std::vector<Stmt>& out);
    [[gnu::noinline]] Status parse_expression_statement(std::vector<Stmt>& out);
    struct SwitchCase {
        Expr test;
        std::vector<Stmt> then;
    };
    [[gnu::noinline]] Status parse_switch(std::vector<Stmt>& out);
    [[gnu::noinline]] Status parse_case(SwitchCase& c, const Expr& value, bool text);
    [[gnu::noinline]] Status build_switch(std::vector<Stmt>& out, Expr value,
                                          std::vector<SwitchCase> cases, std::vector<Stmt> defaults,
                                          const Token& closing);
    Status parse_switch_section(std::vector<Stmt>& out);
    Status parse_case_label(Expr& out, const Expr& value, bool text);
    Status parse_function_decl(std::vector<Stmt>& out, std::optional<std::string> package);

    const std::vector<Token>& tokens_;
    std::size_t pos_ = 0;
    std::uint32_t level_ = 0;
};

}  // namespace kr::import::script_parse
