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
// default statements, all of them, in its place. Each form is read by a
// function of its own, so the frame that every level of nesting passes
// through stays small.
Status Parser::parse_statement(std::vector<Stmt>& out) {
    const Nesting nesting(level_);
    if (nesting.too_deep()) {
        return too_deep();
    }
    const std::string* sym = sym_text(current());
    if (sym == nullptr) {
        return parse_expression_statement(out);
    }
    if (*sym == "if") {
        return parse_if(out);
    }
    if (*sym == "do") {
        return parse_do(out);
    }
    if (*sym == "for") {
        return parse_for(out);
    }
    if (*sym == "while") {
        return parse_while(out);
    }
    if (*sym == "break" || *sym == "continue") {
        return parse_jump(out);
    }
    if (*sym == "return") {
        return parse_return(out);
    }
    if (*sym == "switch" || *sym == "switch$") {
        return parse_switch(out);
    }
    if (*sym == "datablock") {
        return parse_datablock(out);
    }
    return parse_expression_statement(out);
}

Status Parser::parse_body(std::vector<Stmt>& out) {
    if (is_sym("{")) {
        return parse_block(out);
    }
    return parse_statement(out);
}

Status Parser::parse_block(std::vector<Stmt>& out) {
    KR_CHECK(expect_sym("{"));
    while (!is_sym("}")) {
        KR_CHECK(parse_statement(out));
    }
    advance();
    return {};
}

// The forms below append their statement first and read into it: a failure
// ends the whole parse, so a half-read statement is never seen.
Status Parser::parse_if(std::vector<Stmt>& out) {
    advance();
    auto& s = out.emplace_back().kind.emplace<stmt::If>();
    KR_CHECK(expect_sym("("));
    KR_CHECK(parse_expression(s.cond));
    KR_CHECK(expect_sym(")"));
    KR_CHECK(parse_body(s.then));
    if (eat_sym("else")) {
        return parse_body(s.els);
    }
    return {};
}

Status Parser::parse_do(std::vector<Stmt>& out) {
    advance();
    auto& s = out.emplace_back().kind.emplace<stmt::DoWhile>();
    KR_CHECK(parse_body(s.body));
    KR_CHECK(expect_sym("while"));
    KR_CHECK(expect_sym("("));
    KR_CHECK(parse_expression(s.cond));
    KR_CHECK(expect_sym(")"));
    return expect_sym(";");
}

Status Parser::parse_for(std::vector<Stmt>& out) {
    advance();
    auto& s = out.emplace_back().kind.emplace<stmt::For>();
    KR_CHECK(expect_sym("("));
    if (!is_sym(";")) {
        KR_CHECK(parse_expression(s.init.emplace()));
    }
    KR_CHECK(expect_sym(";"));
    KR_CHECK(parse_expression(s.cond));
    KR_CHECK(expect_sym(";"));
    if (!is_sym(")")) {
        do {
            KR_CHECK(parse_expression(s.step.emplace_back()));
        } while (eat_sym(","));
    }
    KR_CHECK(expect_sym(")"));
    return parse_body(s.body);
}

Status Parser::parse_while(std::vector<Stmt>& out) {
    advance();
    auto& s = out.emplace_back().kind.emplace<stmt::While>();
    KR_CHECK(expect_sym("("));
    KR_CHECK(parse_expression(s.cond));
    KR_CHECK(expect_sym(")"));
    return parse_body(s.body);
}

Status Parser::parse_jump(std::vector<Stmt>& out) {
    out.push_back(is_sym(advance(), "break") ? Stmt{stmt::Break{}} : Stmt{stmt::Continue{}});
    return expect_sym(";");
}

Status Parser::parse_return(std::vector<Stmt>& out) {
    advance();
    auto& s = out.emplace_back().kind.emplace<stmt::Return>();
    if (eat_sym(";")) {
        return {};
    }
    KR_CHECK(parse_expression(s.value.emplace()));
    return expect_sym(";");
}

// Read as a declaration alone: no member or assignment follows it.
Status Parser::parse_datablock(std::vector<Stmt>& out) {
    auto decl = std::make_unique<ObjectDecl>();
    KR_CHECK(parse_object_decl(*decl));
    out.push_back(Stmt{stmt::Expr{Expr{expr::New{std::move(decl)}}}});
    return expect_sym(";");
}

Status Parser::parse_expression_statement(std::vector<Stmt>& out) {
    auto& s = out.emplace_back().kind.emplace<stmt::Expr>();
    KR_CHECK(parse_expression(s.expr));
    return expect_sym(";");
}

// A switch becomes nested Ifs: each case an If whose else holds the next
// case, the default statements the innermost else. The nest grows one level
// per case without any recursion, so its depth is counted here.
Status Parser::parse_switch(std::vector<Stmt>& out) {
    const bool text = is_sym("switch$");
    advance();
    KR_CHECK(expect_sym("("));
    Expr value;
    KR_CHECK(parse_expression(value));
    KR_CHECK(expect_sym(")"));
    KR_CHECK(expect_sym("{"));
    std::vector<SwitchCase> cases;
    std::vector<Stmt> defaults;
    while (!is_sym("}")) {
        if (eat_sym("default")) {
            KR_CHECK(expect_sym(":"));
            KR_CHECK(parse_switch_section(defaults));
        } else {
            KR_CHECK(expect_sym("case"));
            KR_CHECK(parse_case(cases.emplace_back(), value, text));
        }
    }
    const Token& closing = advance();
    return build_switch(out, std::move(value), std::move(cases), std::move(defaults), closing);
}

// One case after its keyword: the labels, joined by "or", and the section.
Status Parser::parse_case(SwitchCase& c, const Expr& value, bool text) {
    KR_CHECK(parse_case_label(c.test, value, text));
    std::uint32_t test_depth = depth_of(c.test);
    while (is_sym("or")) {
        const Token& or_token = advance();
        auto alternative = std::make_unique<Expr>();
        KR_CHECK(parse_case_label(*alternative, value, text));
        test_depth = 1 + std::max(test_depth, depth_of(*alternative));
        if (test_depth > kMaxNesting) {
            return fail(or_token, "nesting too deep");
        }
        // Alternatives nest to the left.
        c.test = Expr{expr::Binary{BinOp::Or, box(std::move(c.test)), std::move(alternative)}};
    }
    KR_CHECK(expect_sym(":"));
    return parse_switch_section(c.then);
}

Status Parser::build_switch(std::vector<Stmt>& out, Expr value, std::vector<SwitchCase> cases,
                            std::vector<Stmt> defaults, const Token& closing) {
    if (cases.empty()) {
        if (defaults.empty()) {
            out.push_back(Stmt{stmt::Expr{std::move(value)}});
        }
        for (Stmt& s : defaults) {
            out.push_back(std::move(s));
        }
        return {};
    }
    std::uint32_t depth = depth_of(defaults);
    for (auto c = cases.rbegin(); c != cases.rend(); ++c) {
        depth = 1 + std::max({depth, depth_of(c->test), depth_of(c->then)});
    }
    if (depth > kMaxNesting) {
        return fail(closing, "nesting too deep");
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
Status Parser::parse_switch_section(std::vector<Stmt>& out) {
    while (!is_sym("case") && !is_sym("default") && !is_sym("}")) {
        KR_CHECK(parse_statement(out));
    }
    return {};
}

Status Parser::parse_case_label(Expr& out, const Expr& value, bool text) {
    auto label = std::make_unique<Expr>();
    KR_CHECK(parse_ternary(*label));
    // Every label compares against a copy of its own.
    ExprPtr subject = box(clone_expr(value));
    if (text) {
        out = Expr{expr::StrEq{std::move(subject), std::move(label)}};
    } else {
        out = Expr{expr::Binary{BinOp::Eq, std::move(subject), std::move(label)}};
    }
    return {};
}

Status Parser::parse_function_decl(std::vector<Stmt>& out, std::optional<std::string> package) {
    KR_CHECK(expect_sym("function"));
    auto& f = out.emplace_back().kind.emplace<stmt::Function>();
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
    return parse_block(f.body);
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
                KR_CHECK(parse_function_decl(out, *package));
            }
            advance();
            KR_CHECK(expect_sym(";"));
        } else if (is_sym("function")) {
            KR_CHECK(parse_function_decl(out, std::nullopt));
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
