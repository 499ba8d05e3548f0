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
    Status expect_sym(std::string_view text);
    Result<std::string> expect_ident();

    static Err<std::string> fail(const Token& at, std::string_view message);
    Err<std::string> too_deep() const { return fail(current(), "nesting too deep"); }

    // Expressions.
    Result<Expr> parse_expression();
    Result<Expr> parse_ternary();
    Result<Expr> parse_binary(int min_level);
    Result<Expr> parse_unary();
    Result<Expr> parse_primary();
    Result<Expr> parenthesised();
    Result<Expr> array_var(const Token& var);
    Result<Expr> call_or_name(const Token& name);
    Result<Expr> postfix(Expr e);
    Result<Expr> member(Expr obj);
    Result<std::vector<Expr>> parse_list(std::string_view close);
    Result<ObjectDecl> parse_object_decl();
    Status object_body(ObjectDecl& decl);

    // Statements.
    Status parse_statement(std::vector<Stmt>& out);
    Result<std::vector<Stmt>> parse_body();
    Result<std::vector<Stmt>> parse_block();
    Result<Stmt> if_statement();
    Result<Stmt> do_statement();
    Result<Stmt> for_statement();
    Result<Stmt> while_statement();
    Result<Stmt> return_statement();
    Status switch_statement(std::vector<Stmt>& out);
    Status switch_section(std::vector<Stmt>& out);
    Result<Expr> case_label(const Expr& value, bool text);
    Result<Stmt> parse_function_decl(std::optional<std::string> package);

    const std::vector<Token>& tokens_;
    std::size_t pos_ = 0;
    std::uint32_t level_ = 0;
};

}  // namespace kr::import::script_parse
