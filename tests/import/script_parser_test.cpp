/*
 * Parses scripts and compares the display form of the tree, or the one error message, with a text
 * written out in a table. Three helpers do this for whole scripts, for a single expression and for
 * failures. A number shows as Uint in a tree but as Int in a message, since messages quote the
 * lexer's token. The last tests pin the limit on nesting and run on a thread with a small stack,
 * where recursion that isn't stopped in time would overflow.
 */
#include "import/script_parser.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/thread.h"

namespace kr::import {
namespace {

// The top-level statements' kinds in their display form, one a line.
std::string parsed(std::string_view text) {
    // A failure comes back as text with "error: " in front, so a case that expected a tree shows
    // the parser's message in the mismatch.
    const auto stmts = parse_script(text);
    if (!stmts) {
        return "error: " + stmts.error();
    }
    std::string out;
    for (const Stmt& s : *stmts) {
        // The newline keeps statements apart: return; return 5; gives two lines, and a script of
        // comments gives an empty text. Only the kind is passed on, without the Stmt { kind: }
        // wrapping that nested statements show.
        out += (out.empty() ? "" : "\n") + display(s.kind);
    }
    return out;
}

// The one expression of an expression statement `text;`.
std::string parsed_expr(const std::string& text) {
    // The semicolon is added here, so the cases are written without one.
    const auto stmts = parse_script(text + ";");
    if (!stmts) {
        return "error: " + stmts.error();
    }
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function must return
    // a string.
    EXPECT_EQ(stmts->size(), 1u);
    // std::get throws if the statement is of another kind, and GoogleTest then reports the test as
    // failed.
    return display(std::get<stmt::Expr>(stmts->front().kind).expr);
}

std::string failure(std::string_view text) {
    const auto stmts = parse_script(text);
    // The word "parsed" stands for success, so a script that parses against expectation shows up
    // as a mismatch. The tree isn't rendered, but it is built and destroyed within this call, so
    // in the depth tests both must fit the small stack.
    return stmts ? "parsed" : stmts.error();
}

// The display form nests each operand inside its operator, so the text shows how tightly operators
// bind and to which side they group.
TEST(ScriptParser, GroupsExpressions) {
    struct Case {
        const char* text;
        // The tree also shows what a script leaves out: new X(, 5) has the name Str(""), a missing
        // parent is None, and a new without a body has empty field and child lists. In a body, new
        // starts a child unless = follows it, as in new = 3, which sets a field.
        const char* tree;
    };
    // 8 - 3 - 2 groups to the left, as (8 - 3) - 2, while assignments and ?: group to the right.
    // SPC, TAB and NL share one level with @ and put character 32, 9 or 10 between their sides.
    // !$= has no node of its own and becomes Not around StrEq. A ++ becomes an Add of Float(1.0),
    // while += 1 keeps its Uint(1). A method call has its object as first argument: %o.f(1) is
    // called with %o and 1.
    const Case kCases[] = {
        {"1 + 2 * 3", "Binary(Add, Uint(1), Binary(Mul, Uint(2), Uint(3)))"},
        {"8 - 3 - 2", "Binary(Sub, Binary(Sub, Uint(8), Uint(3)), Uint(2))"},
        {"a || b && c", R"(Binary(Or, Ident("a"), Binary(And, Ident("b"), Ident("c"))))"},
        {"a | b ^ c & d",
         R"(Binary(BitOr, Ident("a"), Binary(Xor, Ident("b"), Binary(BitAnd, Ident("c"), Ident("d")))))"},
        {"1 < 2 == 3 >= 4",
         "Binary(Eq, Binary(Lt, Uint(1), Uint(2)), Binary(Ge, Uint(3), Uint(4)))"},
        {"1 != 2 <= 3 > 4",
         "Binary(Ne, Uint(1), Binary(Gt, Binary(Le, Uint(2), Uint(3)), Uint(4)))"},
        // Concatenation: looser than arithmetic and shifts, tighter than comparisons.
        {"x @ 1 + 2", R"(Concat(Ident("x"), Cat, Binary(Add, Uint(1), Uint(2))))"},
        {"a SPC b TAB c NL d @ e",
         R"(Concat(Concat(Concat(Concat(Ident("a"), Char(32), Ident("b")), Char(9), Ident("c")), Char(10), Ident("d")), Cat, Ident("e")))"},
        {"1 << 2 @ 3 >> 4 % 5",
         "Concat(Binary(Shl, Uint(1), Uint(2)), Cat, Binary(Shr, Uint(3), Binary(Mod, Uint(4), "
         "Uint(5))))"},
        {"a $= b < c", R"(StrEq(Ident("a"), Binary(Lt, Ident("b"), Ident("c"))))"},
        {"a !$= b", R"(Unary(Not, StrEq(Ident("a"), Ident("b"))))"},
        {"!-~x", R"(Unary(Not, Unary(Neg, Unary(BitNot, Ident("x")))))"},
        {"-1 / 2.5", "Binary(Div, Unary(Neg, Uint(1)), Float(2.5))"},
        {"(1 + 2) * 3", "Binary(Mul, Binary(Add, Uint(1), Uint(2)), Uint(3))"},
        {"%a = %b = 5", R"(Assign(Var("%a"), Assign(Var("%b"), Uint(5))))"},
        {"%x += 1", R"(AssignOp(Add, Var("%x"), Uint(1)))"},
        {"%x <<= 2", R"(AssignOp(Shl, Var("%x"), Uint(2)))"},
        {"%x -= 1 ", R"(AssignOp(Sub, Var("%x"), Uint(1)))"},
        {"$g *= 1", R"(AssignOp(Mul, Var("$g"), Uint(1)))"},
        {"%x /= %y %= 2", R"(AssignOp(Div, Var("%x"), AssignOp(Mod, Var("%y"), Uint(2))))"},
        {"%o.f &= 1",
         R"(AssignOp(BitAnd, Field { obj: Var("%o"), name: "f", index: [] }, Uint(1)))"},
        {"%a[1] |= 1", R"(AssignOp(BitOr, ArrayVar("%a", [Uint(1)]), Uint(1)))"},
        {"%x ^= 1", R"(AssignOp(Xor, Var("%x"), Uint(1)))"},
        {"%x >>= 1", R"(AssignOp(Shr, Var("%x"), Uint(1)))"},
        {"a ? b : c ? d : e",
         R"(Ternary(Ident("a"), Ident("b"), Ternary(Ident("c"), Ident("d"), Ident("e"))))"},
        {"%c ? %x = 1 : 2", R"(Ternary(Var("%c"), Assign(Var("%x"), Uint(1)), Uint(2)))"},
        {"%a[1, 2]", R"(ArrayVar("%a", [Uint(1), Uint(2)]))"},
        {"%o.f[1]", R"(Field { obj: Var("%o"), name: "f", index: [Uint(1)] })"},
        {"%o.f", R"(Field { obj: Var("%o"), name: "f", index: [] })"},
        {"%o.new", R"(Field { obj: Var("%o"), name: "new", index: [] })"},
        {"f(a, b,)",
         R"(Call { kind: Function, ns: None, name: "f", args: [Ident("a"), Ident("b")] })"},
        {"f()", R"(Call { kind: Function, ns: None, name: "f", args: [] })"},
        {"Foo::bar(1)",
         R"(Call { kind: Function, ns: Some("Foo"), name: "bar", args: [Uint(1)] })"},
        {"Parent::bar()", R"(Call { kind: Parent, ns: Some("Parent"), name: "bar", args: [] })"},
        {"Parents::bar()",
         R"(Call { kind: Function, ns: Some("Parents"), name: "bar", args: [] })"},
        {"foo().bar",
         R"(Field { obj: Call { kind: Function, ns: None, name: "foo", args: [] }, name: "bar", index: [] })"},
        {"(new X()).y",
         R"(Field { obj: New(ObjectDecl { datablock: false, class: Ident("X"), name: Str(""), parent: None, args: [], fields: [], children: [] }), name: "y", index: [] })"},
        {"%o.f(1).g++",
         R"(AssignOp(Add, Field { obj: Call { kind: Method, ns: None, name: "f", args: [Var("%o"), Uint(1)] }, name: "g", index: [] }, Float(1.0)))"},
        {"'t' @ \"s\" @ 0x10 @ 1e20",
         R"(Concat(Concat(Concat(Tagged("t"), Cat, Str("s")), Cat, Uint(16)), Cat, Float(1e20)))"},
        {"new ScriptObject(Name : Base, 1, 2) { a = 1; b[0] = 2; new SimGroup(Sub) { }; }",
         R"(New(ObjectDecl { datablock: false, class: Ident("ScriptObject"), name: Ident("Name"), parent: Some("Base"), args: [Uint(1), Uint(2)], fields: [Field { name: "a", index: [], value: Uint(1) }, Field { name: "b", index: [Uint(0)], value: Uint(2) }], children: [ObjectDecl { datablock: false, class: Ident("SimGroup"), name: Ident("Sub"), parent: None, args: [], fields: [], children: [] }] }))"},
        {"new (%cls)(%n) { }",
         R"(New(ObjectDecl { datablock: false, class: Var("%cls"), name: Var("%n"), parent: None, args: [], fields: [], children: [] }))"},
        // Keywords as field names, "new =" a field and not a child.
        {"new X(\"a\" @ %i) { new = 3; datablock = x; if = 1; }",
         R"(New(ObjectDecl { datablock: false, class: Ident("X"), name: Concat(Str("a"), Cat, Var("%i")), parent: None, args: [], fields: [Field { name: "new", index: [], value: Uint(3) }, Field { name: "datablock", index: [], value: Ident("x") }, Field { name: "if", index: [], value: Uint(1) }], children: [] }))"},
        {"new X(, 5)",
         R"(New(ObjectDecl { datablock: false, class: Ident("X"), name: Str(""), parent: None, args: [Uint(5)], fields: [], children: [] }))"},
        {"%g = new SimGroup(G)",
         R"(Assign(Var("%g"), New(ObjectDecl { datablock: false, class: Ident("SimGroup"), name: Ident("G"), parent: None, args: [], fields: [], children: [] })))"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parsed_expr(c.text), c.tree);
    }
}

TEST(ScriptParser, NamesTheTokenAnExpressionFailsAt) {
    struct Case {
        const char* text;
        const char* error;
    };
    // The token quoted is where the parser stood when it gave up. a = b = 5 fails at its first =,
    // because a bare name is no target. In 5++ the ++ is consumed before the target is checked, so
    // the message quotes the semicolon. A list reports a missing comma rather than a missing
    // bracket, as in f(a b). The name after new may be empty, but a colon must be followed by a
    // parent. The last row is the lexer's error, which has no "found" part.
    const Case kCases[] = {
        {"5 = 3;", R"(line 1: assignment to a non-variable, found Sym("="))"},
        {"a = b = 5;", R"(line 1: assignment to a non-variable, found Sym("="))"},
        {"f() += 1;", R"(line 1: assignment to a non-variable, found Sym("+="))"},
        {"5++;", R"(line 1: assignment to a non-variable, found Sym(";"))"},
        {"\n\n%x = ", "line 3: expected expression, found Eof"},
        {"%x = ;", R"(line 1: expected expression, found Sym(";"))"},
        {"f(a b);", R"(line 1: expected `,`, found Ident("b"))"},
        {"f(,a);", R"(line 1: expected expression, found Sym(","))"},
        {"%a[1;", R"(line 1: expected `,`, found Sym(";"))"},
        {"Foo::bar;", R"(line 1: expected `(`, found Sym(";"))"},
        {"Foo::1();", "line 1: expected identifier, found Int(1)"},
        {"%o.\"f\";", R"(line 1: expected identifier, found Str("f"))"},
        {"%o.switch$;", R"(line 1: expected identifier, found Sym("switch$"))"},
        {"(1;", R"(line 1: expected `)`, found Sym(";"))"},
        {"a ? b;", R"(line 1: expected `:`, found Sym(";"))"},
        {"x\n;\n1 2;", "line 3: expected `;`, found Int(2)"},
        {"new X;", R"(line 1: expected `(`, found Sym(";"))"},
        {"new 5();", "line 1: expected identifier, found Int(5)"},
        {"new X(a = 1);", R"(line 1: expected `)`, found Sym("="))"},
        {"new X(:);", R"x(line 1: expected identifier, found Sym(")"))x"},
        {"new X() { a = 1 }", R"(line 1: expected `;`, found Sym("}"))"},
        {"new X() { a 1; };", "line 1: expected `=`, found Int(1)"},
        {"new X() { new Y() };", R"(line 1: expected `;`, found Sym("}"))"},
        {"new X() {", "line 1: expected identifier, found Eof"},
        {"function", "line 1: expected identifier, found Eof"},
        {"#", "line 1: unexpected character '#'"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(failure(c.text), c.error);
    }
}

TEST(ScriptParser, ReadsStatements) {
    struct Case {
        const char* text;
        const char* tree;
    };
    // A body in braces and a single statement both become a list, and else if is an If inside els.
    // switch$ compares with StrEq, switch with Binary(Eq). A switch with no sections leaves its
    // subject as an expression statement. With default sections only, the subject is gone and
    // their statements join the list around the switch, so one statement of the script can become
    // several; that is why the then list of if (%c) holds two.
    const Case kCases[] = {
        {"if (%a) x(); else if (%b) y();",
         R"(If { cond: Var("%a"), then: [Stmt { kind: Expr(Call { kind: Function, ns: None, name: "x", args: [] }) }], els: [Stmt { kind: If { cond: Var("%b"), then: [Stmt { kind: Expr(Call { kind: Function, ns: None, name: "y", args: [] }) }], els: [] } }] })"},
        {"if (%a = 1) { }", R"(If { cond: Assign(Var("%a"), Uint(1)), then: [], els: [] })"},
        {"for (%i = 0; %i < 3; %i++, %j--) { }",
         R"(For { init: Some(Assign(Var("%i"), Uint(0))), cond: Binary(Lt, Var("%i"), Uint(3)), step: [AssignOp(Add, Var("%i"), Float(1.0)), AssignOp(Sub, Var("%j"), Float(1.0))], body: [] })"},
        {"for (; %i < 3; ) { }",
         R"(For { init: None, cond: Binary(Lt, Var("%i"), Uint(3)), step: [], body: [] })"},
        {"while (%x) %x--;",
         R"(While { cond: Var("%x"), body: [Stmt { kind: Expr(AssignOp(Sub, Var("%x"), Float(1.0))) }] })"},
        {"do { break; continue; } while (%x);",
         R"(DoWhile { body: [Stmt { kind: Break }, Stmt { kind: Continue }], cond: Var("%x") })"},
        {"return; return 5;", "Return(None)\nReturn(Some(Uint(5)))"},
        {"datablock TankData(T : Base) { mass = 2; };",
         R"(Expr(New(ObjectDecl { datablock: true, class: Ident("TankData"), name: Ident("T"), parent: Some("Base"), args: [], fields: [Field { name: "mass", index: [], value: Uint(2) }], children: [] })))"},
        {"new X().y = 1;",
         R"(Expr(Assign(Field { obj: New(ObjectDecl { datablock: false, class: Ident("X"), name: Str(""), parent: None, args: [], fields: [], children: [] }), name: "y", index: [] }, Uint(1))))"},
        {"switch$ (%s) { case \"a\": f(); }",
         R"(If { cond: StrEq(Var("%s"), Str("a")), then: [Stmt { kind: Expr(Call { kind: Function, ns: None, name: "f", args: [] }) }], els: [] })"},
        {"switch (%x) { }", R"(Expr(Var("%x")))"},
        // A default section before the cases still forms the innermost else,
        // and several default sections join in source order.
        {"switch (%x) { default: a(); case 1: break; default: b(); }",
         R"(If { cond: Binary(Eq, Var("%x"), Uint(1)), then: [Stmt { kind: Break }], els: [Stmt { kind: Expr(Call { kind: Function, ns: None, name: "a", args: [] }) }, Stmt { kind: Expr(Call { kind: Function, ns: None, name: "b", args: [] }) }] })"},
        // Without a case every default statement stays, in place.
        {"x(); switch (%x) { default: a(); b(); default: c(); } y();",
         R"(Expr(Call { kind: Function, ns: None, name: "x", args: [] }))"
         "\n"
         R"(Expr(Call { kind: Function, ns: None, name: "a", args: [] }))"
         "\n"
         R"(Expr(Call { kind: Function, ns: None, name: "b", args: [] }))"
         "\n"
         R"(Expr(Call { kind: Function, ns: None, name: "c", args: [] }))"
         "\n"
         R"(Expr(Call { kind: Function, ns: None, name: "y", args: [] }))"},
        {"if (%c) switch (%x) { default: a(); b(); }",
         R"(If { cond: Var("%c"), then: [Stmt { kind: Expr(Call { kind: Function, ns: None, name: "a", args: [] }) }, Stmt { kind: Expr(Call { kind: Function, ns: None, name: "b", args: [] }) }], els: [] })"},
        {"function f(%a) { return %a; }",
         R"(Function { ns: None, name: "f", package: None, args: ["%a"], body: [Stmt { kind: Return(Some(Var("%a"))) }] })"},
        {"function Foo::bar(%a, %b,) { }",
         R"(Function { ns: Some("Foo"), name: "bar", package: None, args: ["%a", "%b"], body: [] })"},
        {"function new::datablock() { }",
         R"(Function { ns: Some("new"), name: "datablock", package: None, args: [], body: [] })"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parsed(c.text), c.tree);
    }
}

TEST(ScriptParser, RewritesASwitchIntoNestedIfs) {
    // The first case is the outer If, the next sits in its els, and the default ends up in the
    // innermost els. The labels of case 1 or 2 become one condition joined by Or. With %x at 3
    // both labels of the outer If fail, the inner one matches and b is called.
    EXPECT_EQ(
        parsed("switch (%x) { case 1 or 2: a(); case 3: b(); default: c(); }"),
        R"(If { cond: Binary(Or, Binary(Eq, Var("%x"), Uint(1)), Binary(Eq, Var("%x"), Uint(2))), )"
        R"(then: [Stmt { kind: Expr(Call { kind: Function, ns: None, name: "a", args: [] }) }], )"
        R"(els: [Stmt { kind: If { cond: Binary(Eq, Var("%x"), Uint(3)), )"
        R"(then: [Stmt { kind: Expr(Call { kind: Function, ns: None, name: "b", args: [] }) }], )"
        R"(els: [Stmt { kind: Expr(Call { kind: Function, ns: None, name: "c", args: [] }) }] } }] })");
    // Alternatives nest to the left; every label compares a copy of its own.
    const auto stmts = parse_script("switch (%o.f) { case 1 or 2 or 3: }");
    ASSERT_TRUE(stmts.ok()) << stmts.error();
    // The subject %o.f shows up three times, once for each label, grouped as (1 or 2) or 3. A case
    // with no statements gives an empty then, and without a default els is empty.
    EXPECT_EQ(
        display(stmts->front().kind),
        R"(If { cond: Binary(Or, Binary(Or, Binary(Eq, Field { obj: Var("%o"), name: "f", index: [] }, Uint(1)), )"
        R"(Binary(Eq, Field { obj: Var("%o"), name: "f", index: [] }, Uint(2))), )"
        R"(Binary(Eq, Field { obj: Var("%o"), name: "f", index: [] }, Uint(3))), then: [], els: [] })");
}

TEST(ScriptParser, NamesTheTokenAStatementFailsAt) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case kCases[] = {
        {"for (;;) { }", R"(line 1: expected expression, found Sym(";"))"},
        {"for (%i = 0; %i < 3; %i++ %j) { }", R"(line 1: expected `)`, found Var("%j"))"},
        {"function f(a) { }", R"(line 1: expected argument, found Ident("a"))"},
        {"function f(%a %b) { }", R"(line 1: expected `,`, found Var("%b"))"},
        {"function f(%a) x();", R"(line 1: expected `{`, found Ident("x"))"},
        {"function f", "line 1: expected `(`, found Eof"},
        {"do { } while (%x)", "line 1: expected `;`, found Eof"},
        {"do x(); (%x);", R"(line 1: expected `while`, found Sym("("))"},
        {"if %a x();", R"(line 1: expected `(`, found Var("%a"))"},
        {"if (%a x();", R"(line 1: expected `)`, found Ident("x"))"},
        {"while (1) {\n\n", "line 3: expected expression, found Eof"},
        {"break", "line 1: expected `;`, found Eof"},
        {"return 1 2;", "line 1: expected `;`, found Int(2)"},
        {";", R"(line 1: expected expression, found Sym(";"))"},
        {"{ }", R"(line 1: expected expression, found Sym("{"))"},
        {"}", R"(line 1: expected expression, found Sym("}"))"},
        {"else x();", R"(line 1: expected expression, found Sym("else"))"},
        {"function f() { function g() { } }",
         R"(line 1: expected expression, found Sym("function"))"},
        {"switch (%x) {", "line 1: expected `case`, found Eof"},
        {"switch (%x) { x(); }", R"(line 1: expected `case`, found Ident("x"))"},
        {"switch (%x) { case 1: a();", "line 1: expected expression, found Eof"},
        {"switch (%x) { case 1 a(); }", R"(line 1: expected `:`, found Ident("a"))"},
        {"switch (%x) { case %y = 1: }", R"(line 1: expected `:`, found Sym("="))"},
        {"switch (%x) { default a(); }", R"(line 1: expected `:`, found Ident("a"))"},
        {"switch %x", R"(line 1: expected `(`, found Var("%x"))"},
        {"datablock X(a).b = 1;", R"(line 1: expected `;`, found Sym("."))"},
        {"datablock X() { }", "line 1: expected `;`, found Eof"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(failure(c.text), c.error);
    }
}

TEST(ScriptParser, ReadsPackageBlocksInPlace) {
    struct Case {
        const char* text;
        const char* tree;
    };
    // A package leaves no statement of its own. Its functions take their place in the top-level
    // list with the package's name on them, so the row with a, f, Ns::g and b gives four lines in
    // that order, and an empty package gives none.
    const Case kCases[] = {
        {"", ""},
        {" // nothing but a comment\n /* and another */ ", ""},
        {"package P { };  x();", R"(Expr(Call { kind: Function, ns: None, name: "x", args: [] }))"},
        {"a(); package P { function f(%x) { } function Ns::g() { } }; b();",
         R"(Expr(Call { kind: Function, ns: None, name: "a", args: [] }))"
         "\n"
         R"(Function { ns: None, name: "f", package: Some("P"), args: ["%x"], body: [] })"
         "\n"
         R"(Function { ns: Some("Ns"), name: "g", package: Some("P"), args: [], body: [] })"
         "\n"
         R"(Expr(Call { kind: Function, ns: None, name: "b", args: [] }))"},
        {"function f(%a, %b) { }",
         R"(Function { ns: None, name: "f", package: None, args: ["%a", "%b"], body: [] })"},
        // A keyword made of letters serves as the package's name.
        {"package new { function f() { } };",
         R"(Function { ns: None, name: "f", package: Some("new"), args: [], body: [] })"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parsed(c.text), c.tree);
    }
    // The block takes functions and nothing else, and the semicolon after its closing brace is
    // required. A name must be an identifier or a keyword made of letters, so switch$ and a quoted
    // name both fail.
    const struct {
        const char* text;
        const char* error;
    } kFailures[] = {
        {"package P { function f() { } } x();", R"(line 1: expected `;`, found Ident("x"))"},
        {"package P { function f() { }\n", "line 2: expected `function`, found Eof"},
        {"package P { x(); };", R"(line 1: expected `function`, found Ident("x"))"},
        {"package \"P\" { };", R"(line 1: expected identifier, found Str("P"))"},
        {"package P ;", R"(line 1: expected `{`, found Sym(";"))"},
        {"package switch$ { };", R"(line 1: expected identifier, found Sym("switch$"))"},
    };
    for (const auto& c : kFailures) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(failure(c.text), c.error);
    }
}

TEST(ScriptParser, PassesTheLexersErrorOnUnchanged) {
    // The first statement is whole, yet no tree comes back: an error the lexer meets further on
    // fails the entire script.
    EXPECT_EQ(failure("x = 1;\n\"open"), "line 2: unterminated string");
    EXPECT_EQ(failure("x = 0x;"), "line 1: bad hex literal");
}

std::string repeated(std::string_view part, std::size_t n) {
    std::string out;
    // Sets the room aside at once, as the largest texts here pass a megabyte. With n = 0 the
    // result is an empty text.
    out.reserve(part.size() * n);
    for (std::size_t i = 0; i < n; ++i) {
        out += part;
    }
    return out;
}

// Runs `body` on a thread of its own with a 4 MiB stack, half what the
// process entry's thread has and a sixteenth of the import thread's: the
// deepest parse must fit with room to spare, the sanitizers' frames included.
void on_a_small_stack(std::function<void()> body) {
    // The lambda takes body by reference, which holds because join below waits for the thread
    // before this function returns. 4 << 20 is 4194304 bytes. The empty Status means success: a
    // failed check inside body is recorded by GoogleTest and not carried through the status.
    auto thread = platform::Thread::start("deep parse", 4 << 20, [&]() -> Status {
        body();
        return {};
    });
    // A failed ASSERT leaves only this helper, and the test that called it goes on.
    ASSERT_TRUE(thread.ok()) << thread.error();
    ASSERT_TRUE(thread->join().ok());
}

// Every construct that nests, at a depth that parses and one past the limit;
// each level of recursion and each level the tree grows by counts.
TEST(ScriptParser, StopsAt256LevelsOfNesting) {
    struct Case {
        // A text that looks flat counts as nested if its tree is: an else if chain puts each If in
        // the els of the one before, and a chain of + or .f puts the whole left side inside the
        // next node.
        std::string text;
        const char* error;  // nullptr: parses
    };
    // In the first row the right side of = is the third level, and 253 brackets make 256, which
    // parses; one bracket more fails at the 1 inside. With if, 254 of them, the statement x() and
    // its expression make 256 again. Each !$= adds two levels, so 128 of them are too many where
    // 255 of + pass. The ifs made from a switch are put together at its closing brace, which is
    // why the message for 255 cases quotes }.
    const Case kCases[] = {
        // The statement and the expression are the first two levels.
        {"%x = " + repeated("(", 253) + "1" + repeated(")", 253) + ";", nullptr},
        {"%x = " + repeated("(", 254) + "1" + repeated(")", 254) + ";",
         "line 1: nesting too deep, found Int(1)"},
        {repeated("!", 254) + "1;", nullptr},
        {repeated("!", 255) + "1;", "line 1: nesting too deep, found Int(1)"},
        {repeated("a = ", 254) + "1;", "line 1: assignment to a non-variable, found Sym(\"=\")"},
        {repeated("%a = ", 254) + "1;", nullptr},
        {repeated("%a = ", 255) + "1;", "line 1: nesting too deep, found Int(1)"},
        {"x" + repeated(" + x", 255) + ";", nullptr},
        {"x" + repeated(" + x", 256) + ";", R"(line 1: nesting too deep, found Sym("+"))"},
        {"x" + repeated(" @ x * x", 300) + ";", R"(line 1: nesting too deep, found Sym("@"))"},
        {"%a" + repeated(" !$= %a", 128) + ";", R"(line 1: nesting too deep, found Sym("!$="))"},
        {"%o" + repeated(".f", 255) + ";", nullptr},
        {"%o" + repeated(".f", 256) + ";", R"(line 1: nesting too deep, found Sym("."))"},
        {"%o" + repeated(".f()", 256) + ";", R"(line 1: nesting too deep, found Sym("."))"},
        {repeated("f(", 300) + repeated(")", 300) + ";",
         R"(line 1: nesting too deep, found Ident("f"))"},
        {repeated("c ? x : ", 300) + "1;", R"(line 1: nesting too deep, found Ident("x"))"},
        {repeated("if (1) ", 254) + "x();", nullptr},
        {repeated("if (1) ", 255) + "x();", R"(line 1: nesting too deep, found Ident("x"))"},
        {repeated("while (1) {", 300) + repeated("}", 300),
         "line 1: nesting too deep, found Int(1)"},
        {"if (1) x();" + repeated(" else if (1) x();", 300),
         "line 1: nesting too deep, found Ident(\"x\")"},
        {"new G() {" + repeated("new G() {", 253) + repeated("};", 253) + "};", nullptr},
        {"new G() {" + repeated("new G() {", 254) + repeated("};", 254) + "};",
         R"(line 1: nesting too deep, found Sym("new"))"},
        {"switch (%x) {" + repeated(" case 1: x();", 254) + " }", nullptr},
        {"switch (%x) {" + repeated(" case 1: x();", 255) + " }",
         R"(line 1: nesting too deep, found Sym("}"))"},
        {"switch (%x) { case 1" + repeated(" or 1", 300) + ": }",
         R"(line 1: nesting too deep, found Sym("or"))"},
    };
    // The trace is set inside the lambda because GoogleTest keeps traces for each thread, and one
    // set outside wouldn't show with failures from this one.
    on_a_small_stack([&] {
        for (const auto& c : kCases) {
            // Cuts the label to 60 characters, as the longest texts run to thousands; substr takes
            // a shorter one whole.
            SCOPED_TRACE(c.text.substr(0, 60));
            // A nullptr is turned into the word failure() returns for a script without an error.
            EXPECT_EQ(failure(c.text), c.error ? c.error : "parsed");
        }
    });
}

// A crafted script of a megabyte of parentheses fails with the depth error
// rather than running out of stack, and so does a megabyte-long chain of
// operators, whose tree would nest as deep without any recursion.
TEST(ScriptParser, FailsAMegabyteOfNestingWithTheDepthError) {
    on_a_small_stack([] {
        // The missing closing brackets don't matter: the 256 levels are used up long before the
        // text ends, so the depth error comes first.
        EXPECT_EQ(failure(repeated("(", 1 << 20)), R"(line 1: nesting too deep, found Sym("("))");
        // Two characters times 2 to the 19th make 1048576. The message quotes the + whose node
        // would pass the limit, not an operand.
        EXPECT_EQ(failure("x" + repeated("+x", 1 << 19) + ";"),
                  R"(line 1: nesting too deep, found Sym("+"))");
        EXPECT_EQ(failure(repeated("!", 1 << 20)), R"(line 1: nesting too deep, found Sym("!"))");
        EXPECT_EQ(failure(repeated("f(", 1 << 19)),
                  R"(line 1: nesting too deep, found Ident("f"))");
        // Five characters times 262144 make 1310720. The 256th if is still within the limit, but
        // its condition would be level 257, so the message quotes the 1 and not the next if.
        EXPECT_EQ(failure(repeated("if(1)", 1 << 18)), "line 1: nesting too deep, found Int(1)");
    });
}

}  // namespace
}  // namespace kr::import
