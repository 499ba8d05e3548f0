/*
 * Tests the script syntax tree: the text that display gives for its nodes, and the deep copies
 * made by clone_expr and clone_object_decl. Trees come from parse_script or are built by hand,
 * node by node. The display text is also the means of comparison: the copy test takes it before
 * and after changing a tree, so a field that display left out would go unchecked there.
 */
#include "import/script_tree.h"

#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "import/script_parser.h"

namespace kr::import {
namespace {

// Operands are held by owning pointers, so a tree built by hand has to box each of them.
ExprPtr boxed(Expr e) {
    return std::make_unique<Expr>(std::move(e));
}

// The text must hold exactly one expression statement. The checks here only record a failure,
// since gtest's ASSERT macros need a void function, and std::get throws for another kind of
// statement.
Expr only_expr(std::string_view text) {
    auto stmts = parse_script(text);
    EXPECT_TRUE(stmts.ok()) << stmts.error();
    EXPECT_EQ(stmts->size(), 1u);
    return std::move(std::get<stmt::Expr>(stmts->front().kind).expr);
}

TEST(ScriptTree, ShowsTheParsedFormsOfTheScript) {
    struct Case {
        const char* text;
        const char* tree;
    };
    // Several forms have no node of their own: !$= is Not around StrEq, and %x++ is an AssignOp
    // with the float 1.0. Lower-case true and false turn into 1 and 0, while True stays an
    // identifier.
    const Case kCases[] = {
        {"a !$= b;", R"(Unary(Not, StrEq(Ident("a"), Ident("b"))))"},
        {"a $= b;", R"(StrEq(Ident("a"), Ident("b")))"},
        {"%x++;", R"(AssignOp(Add, Var("%x"), Float(1.0)))"},
        {"%x--;", R"(AssignOp(Sub, Var("%x"), Float(1.0)))"},
        {"%o.f(1);", R"(Call { kind: Method, ns: None, name: "f", args: [Var("%o"), Uint(1)] })"},
        {"PARENT::init(%x);",
         R"(Call { kind: Parent, ns: Some("PARENT"), name: "init", args: [Var("%x")] })"},
        {"new SimGroup() { };",
         R"(New(ObjectDecl { datablock: false, class: Ident("SimGroup"), name: Str(""), parent: None, args: [], fields: [], children: [] }))"},
        {"true @ false;", "Concat(Uint(1), Cat, Uint(0))"},
        {"True;", R"(Ident("True"))"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(display(only_expr(c.text)), c.tree);
    }
    // A statement on its own shows its kind alone; inside a list, as Stmt.
    const auto stmts = parse_script("return %a + 1; for (; 1; ) { }");
    ASSERT_TRUE(stmts.ok()) << stmts.error();
    EXPECT_EQ(display((*stmts)[0].kind), R"(Return(Some(Binary(Add, Var("%a"), Uint(1)))))");
    EXPECT_EQ(display((*stmts)[0]),
              R"(Stmt { kind: Return(Some(Binary(Add, Var("%a"), Uint(1)))) })");
    // An empty step list and an absent init.
    EXPECT_EQ(display((*stmts)[1].kind), "For { init: None, cond: Uint(1), step: [], body: [] }");
}

TEST(ScriptTree, ShowsTextsNumbersAndTheKindsNoParseMakes) {
    struct Case {
        Expr e;
        const char* shown;
    };
    // In the first text, tab, CR, LF and NUL get short escapes, the other control bytes a
    // hexadecimal one, and the two UTF-8 bytes at the end pass unchanged. The NUL is added as a
    // char because a C string would end there.
    Case cases[] = {
        {Expr{expr::Str{std::string("q\"b\\t\tr\rn\n0") + '\0' + "\x01\x7f" + "\xc3\xa9"}},
         "Str(\"q\\\"b\\\\t\\tr\\rn\\n0\\0\\u{1}\\u{7f}\xc3\xa9\")"},
        {Expr{expr::Tagged{"t"}}, R"(Tagged("t"))"},
        {Expr{expr::Float{1e16}}, "Float(1e16)"},
        {Expr{expr::Float{2.5e-5}}, "Float(2.5e-5)"},
        {Expr{expr::Float{0.25}}, "Float(0.25)"},
        {Expr{expr::Float{-std::numeric_limits<double>::infinity()}}, "Float(-inf)"},
        {Expr{expr::Float{std::numeric_limits<double>::quiet_NaN()}}, "Float(NaN)"},
        {Expr{expr::Uint{4294967295u}}, "Uint(4294967295)"},
        {Expr{expr::Concat{boxed(Expr{expr::Var{"%a"}}), concat::Comma{},
                           boxed(Expr{expr::Var{"%b"}})}},
         R"(Concat(Var("%a"), Comma, Var("%b")))"},
        {Expr{expr::Concat{boxed(Expr{expr::Var{"%a"}}), concat::Char{9},
                           boxed(Expr{expr::Var{"%b"}})}},
         R"(Concat(Var("%a"), Char(9), Var("%b")))"},
        {Expr{expr::Unary{UnaryOp::BitNot, boxed(Expr{expr::Uint{1}})}}, "Unary(BitNot, Uint(1))"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(display(c.e), c.shown);
    }
    EXPECT_EQ(display(StmtKind{stmt::Comment{"note"}}), R"(Comment("note"))");
    EXPECT_EQ(display(Stmt{stmt::Break{}}), "Stmt { kind: Break }");
    EXPECT_EQ(display(Field{"a", {}, Expr{expr::Uint{1}}}),
              R"(Field { name: "a", index: [], value: Uint(1) })");
    // The name is left unset and shows as an empty Str.
    ObjectDecl decl;
    decl.datablock = true;
    decl.object_class = Expr{expr::Ident{"TankData"}};
    decl.parent = "Base";
    EXPECT_EQ(
        display(decl),
        R"(ObjectDecl { datablock: true, class: Ident("TankData"), name: Str(""), parent: Some("Base"), args: [], fields: [], children: [] })");
}

TEST(ScriptTree, ADeepCopySharesNothingWithItsSource) {
    Expr source = only_expr(
        "%g = new SimGroup(G : Base, %a[1]) { f[%i] = %o.m(\"x\") @ -1; new Item(I) { v = 2 ? 3 : "
        "4; }; };");
    const std::string before = display(source);
    Expr copy = clone_expr(source);
    EXPECT_EQ(display(copy), before);

    // Change the copy everywhere it holds something of its own.
    auto& assign = std::get<expr::Assign>(copy.node);
    std::get<expr::Var>(assign.target->node).text = "%h";
    // The edits go through different owning links (target, declaration, index, operand, child), so
    // a link shared by both trees would show up in the source's text.
    ObjectDecl& decl = *std::get<expr::New>(assign.value->node).decl;
    decl.object_class = Expr{expr::Ident{"Other"}};
    decl.parent.reset();
    std::get<expr::ArrayVar>(decl.args[0].node).indices.clear();
    decl.fields[0].name = "g";
    std::get<expr::Var>(decl.fields[0].index[0].node).text = "%j";
    auto& concat = std::get<expr::Concat>(decl.fields[0].value.node);
    std::get<expr::Call>(concat.left->node).args.clear();
    std::get<expr::Uint>(std::get<expr::Unary>(concat.right->node).operand->node).value = 7;
    decl.children[0].fields.clear();
    EXPECT_EQ(display(source), before);

    // Releasing the source leaves the copy whole.
    const std::string changed = display(copy);
    // This second copy has to be taken before the source is replaced; it is the one still expected
    // to match the first text.
    Expr again = clone_expr(source);
    source = Expr{};
    EXPECT_EQ(display(copy), changed);
    EXPECT_EQ(display(again), before);

    const ObjectDecl copied = clone_object_decl(
        *std::get<expr::New>(std::get<expr::Assign>(again.node).value->node).decl);
    // A New node shows as its declaration inside New(...), so the copied declaration, wrapped the
    // same way, must equal the text of the whole expression.
    EXPECT_EQ("New(" + display(copied) + ")", display(*std::get<expr::Assign>(again.node).value));
}

}  // namespace
}  // namespace kr::import
