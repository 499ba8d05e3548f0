#include "import/script_parser.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "import/script_parse_state.h"

namespace kr::import {

namespace script_parse {

// A statement is appended to `out`; a switch without a case appends its
// default statements, all of them, in its place.
Status Parser::parse_statement(std::vector<Stmt>& out) {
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
        KR_TRY(decl, parse_object_decl());
        KR_CHECK(expect_sym(";"));
        read.emplace(Stmt{
            stmt::Expr{Expr{expr::New{std::make_unique<ObjectDecl>(std::move(decl).value())}}}});
    }
    if (!read) {
        KR_TRY(e, parse_expression());
        KR_CHECK(expect_sym(";"));
        read.emplace(Stmt{stmt::Expr{std::move(e).value()}});
    }
    if (!*read) {
        return err(std::move(*read).error());
    }
    out.push_back(std::move(*read).value());
    return {};
}

Result<std::vector<Stmt>> Parser::parse_body() {
    if (is_sym("{")) {
        return parse_block();
    }
    std::vector<Stmt> one;
    KR_CHECK(parse_statement(one));
    return one;
}

Result<std::vector<Stmt>> Parser::parse_block() {
    KR_CHECK(expect_sym("{"));
    std::vector<Stmt> list;
    while (!is_sym("}")) {
        KR_CHECK(parse_statement(list));
    }
    advance();
    return list;
}

Result<Stmt> Parser::if_statement() {
    advance();
    KR_CHECK(expect_sym("("));
    KR_TRY(cond, parse_expression());
    KR_CHECK(expect_sym(")"));
    KR_TRY(then, parse_body());
    std::vector<Stmt> els;
    if (eat_sym("else")) {
        KR_TRY(else_body, parse_body());
        els = std::move(else_body).value();
    }
    return Stmt{stmt::If{std::move(cond).value(), std::move(then).value(), std::move(els)}};
}

Result<Stmt> Parser::do_statement() {
    advance();
    KR_TRY(loop, parse_body());
    KR_CHECK(expect_sym("while"));
    KR_CHECK(expect_sym("("));
    KR_TRY(cond, parse_expression());
    KR_CHECK(expect_sym(")"));
    KR_CHECK(expect_sym(";"));
    return Stmt{stmt::DoWhile{std::move(loop).value(), std::move(cond).value()}};
}

Result<Stmt> Parser::for_statement() {
    advance();
    KR_CHECK(expect_sym("("));
    stmt::For f;
    if (!is_sym(";")) {
        KR_TRY(init, parse_expression());
        f.init = std::move(init).value();
    }
    KR_CHECK(expect_sym(";"));
    KR_TRY(cond, parse_expression());
    f.cond = std::move(cond).value();
    KR_CHECK(expect_sym(";"));
    if (!is_sym(")")) {
        do {
            KR_TRY(step, parse_expression());
            f.step.push_back(std::move(step).value());
        } while (eat_sym(","));
    }
    KR_CHECK(expect_sym(")"));
    KR_TRY(loop, parse_body());
    f.body = std::move(loop).value();
    return Stmt{std::move(f)};
}

Result<Stmt> Parser::while_statement() {
    advance();
    KR_CHECK(expect_sym("("));
    KR_TRY(cond, parse_expression());
    KR_CHECK(expect_sym(")"));
    KR_TRY(loop, parse_body());
    return Stmt{stmt::While{std::move(cond).value(), std::move(loop).value()}};
}

Result<Stmt> Parser::return_statement() {
    advance();
    if (eat_sym(";")) {
        return Stmt{stmt::Return{}};
    }
    KR_TRY(value, parse_expression());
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
    KR_TRY(value, parse_expression());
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
        KR_CHECK(parse_statement(out));
    }
    return {};
}

Result<Expr> Parser::case_label(const Expr& value, bool text) {
    KR_TRY(label, parse_ternary());
    // Every label compares against a copy of its own.
    if (text) {
        return Expr{expr::StrEq{box(clone_expr(value)), box(std::move(label).value())}};
    }
    return Expr{expr::Binary{BinOp::Eq, box(clone_expr(value)), box(std::move(label).value())}};
}

Result<Stmt> Parser::parse_function_decl(std::optional<std::string> package) {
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
    KR_TRY(block_body, parse_block());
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
                KR_TRY(f, parse_function_decl(*package));
                out.push_back(std::move(f).value());
            }
            advance();
            KR_CHECK(expect_sym(";"));
        } else if (is_sym("function")) {
            KR_TRY(f, parse_function_decl(std::nullopt));
            out.push_back(std::move(f).value());
        } else {
            KR_CHECK(parse_statement(out));
        }
    }
    return out;
}

}  // namespace script_parse

Result<std::vector<Stmt>> parse_script(std::string_view text) {
    KR_TRY(tokens, tokenize(text));
    script_parse::Parser parser(*tokens);
    return parser.script();
}

}  // namespace kr::import
