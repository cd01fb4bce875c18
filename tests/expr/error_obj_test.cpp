// Errors raised and shown with an expression attached.
#include "core/errors.h"
#include "core/messages.h"
#include "expr/constructors.h"
#include "expr_fixture.h"
#include "tree_text.h"

namespace {

using ErrorObjTest = ExprTest;

TEST_F(ErrorObjTest, RaisedExpressionIsAPrivateCopy) {
  Obj** x = nPlus(Sym("a"), Sym("b"));
  int16_t code = oCatchError([&] { ErrorNObj(13172, SubObj(x, 1)); });
  EXPECT_EQ(code, 13172);
  DisposeObj(x);  // the frame owner drops its tree before the dialog is shown
  ASSERT_NE(ErrorObj, nullptr);
  EXPECT_TRUE(ErrorObjOwned());
  // The original tree is already gone, so reading b here shows that the raise copied the node.
  EXPECT_EQ(ShowTree(ErrorObj), "b");
  EXPECT_EQ(oErrorAux, errorauxproc);
  // An error carries either an expression or a text, so the text is null while the expression is
  // attached.
  EXPECT_EQ(oGetErrorAuxString(), nullptr);
  // Dropping the error frees the copy and also removes the drawing procedure.
  oDropError();
  EXPECT_EQ(ErrorObj, nullptr);
  EXPECT_EQ(oErrorAux, nullptr);
}

// The node the painter was last given. The error owns it, so it may be read only until the error
// is reset.
Obj** gPainted;

TEST_F(ErrorObjTest, PainterDrawsTheAttachedNode) {
  SetErrorObjPainter([](oGraphPort*, oZone*, Obj** n) { gPainted = n; });
  gPainted = nullptr;
  int16_t code = oCatchError([] { ErrorWStr(13230, "undeclared"); });
  EXPECT_EQ(code, 13230);
  oZone zone{};
  // The procedure is called directly, as a dialog would call it. The null port does no harm
  // because this painter ignores it.
  oErrorAux(nullptr, &zone);
  ASSERT_NE(gPainted, nullptr);
  EXPECT_EQ(ShowTree(gPainted), "undeclared");
  ResetErrorNObj();  // frees the symbol ErrorWStr made (the fixture checks nothing is left)
  EXPECT_EQ(oErrorAux, nullptr);
  SetErrorObjPainter(nullptr);
}

TEST_F(ErrorObjTest, DialogReturnsTheAnswerAndDetaches) {
  Obj** x = Sym("x");
  Obj** seen = nullptr;
  oEffects().alert = [&](int16_t, int16_t code, const char*) -> int16_t {
    EXPECT_EQ(code, 13172);
    seen = ErrorObj;
    return 2;
  };
  EXPECT_EQ(ErrorNObjDialog(13172, x), 2);
  // The dialog shows the caller's own node, not a copy as a raise would make, and detaches it
  // before returning. That is why the test still disposes x.
  EXPECT_EQ(seen, x);
  EXPECT_EQ(ErrorObj, nullptr);
  EXPECT_EQ(oErrorAux, nullptr);
  EXPECT_EQ(ErrorWStrDialog(13172, "y"), 2);
  EXPECT_EQ(ErrorObj, nullptr);
  DisposeObj(x);
}

TEST_F(ErrorObjTest, AttachWithoutRaisingStaysAPointerUntilARaise) {
  Obj** x = Sym("x");
  oErrorAuxProc* slot = SetErrorNObj(x);
  EXPECT_EQ(slot, &oErrorAux);
  EXPECT_EQ(ErrorObj, x);
  // Attaching only borrows the node, so x must stay alive until the raise below replaces the
  // pointer with a copy.
  EXPECT_FALSE(ErrorObjOwned());
  EXPECT_EQ(oCatchError([] { oError(13176); }), 13176);
  EXPECT_NE(ErrorObj, x);
  EXPECT_TRUE(ErrorObjOwned());
  // A text attached afterwards replaces the expression.
  oErrorAuxString("text");
  EXPECT_EQ(oCatchError([] { oError(13176); }), 13176);
  EXPECT_EQ(ErrorObj, nullptr);
  EXPECT_STREQ(oGetErrorAuxString(), "text");
  // The attached text is global and outlives the raise, so it is cleared here for the tests that
  // follow.
  oErrorAuxString(nullptr);
  DisposeObj(x);
}

}  // namespace
