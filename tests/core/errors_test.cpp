/*
 * Checks the error frames, which turn a raised error into a code returned by oCatchError, and the
 * assertion log. ErrorCount is the number of open frames and is shared by all the tests, as are
 * the auxiliary text and the log, so the fixture resets all three before each test of the frames.
 */
#include "core/errors.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/assertion_log.h"

namespace {

class ErrorFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    ErrorCount = 0;
    oDropError();
    oResetAssertionLog();
  }
};

// Opens `depth` nested frames and raises nothing; records the code delivered at each depth.
int16_t nest(int depth, std::function<void()> innermost) {
  // At depth 0 innermost runs inside all the frames opened so far. Each lambda ignores the code of
  // the frame within it, so the outermost result is nonzero only if an error escapes that far.
  if (depth == 0) {
    innermost();
    return 0;
  }
  return oCatchError([&] { nest(depth - 1, innermost); });
}

TEST_F(ErrorFrames, FortyFramesOpenAndAFortyFirstRaisesIntoTheFortieth) {
  int16_t deliveredAtFortieth = 0;
  int16_t countInHandler = -1;
  // 39 outer frames, then the 40th whose work asks for a 41st.
  int16_t outer = nest(39, [&] {
    deliveredAtFortieth = oCatchError([] {
      EXPECT_EQ(ErrorCount, 40);
      oCatchError([] { FAIL() << "a 41st frame must not open"; });
    });
    // The 40th frame is already closed when its code is handled, so 39 remain.
    countInHandler = ErrorCount;
  });
  EXPECT_EQ(outer, 0);
  EXPECT_EQ(deliveredAtFortieth, kErrTooManyFrames);
  EXPECT_EQ(countInHandler, 39);
  EXPECT_EQ(ErrorCount, 0);
}

TEST_F(ErrorFrames, RaiseInsideAHandlerGoesToTheNextFrameOutward) {
  int16_t inner = 0;
  int16_t outer = oCatchError([&] {
    inner = oCatchError([] { oError(13200); });
    EXPECT_EQ(inner, 13200);
    // The inner frame has closed by now, so this nonzero code goes to the outer one.
    oCheck(13201);  // passing a code on from the handler
  });
  EXPECT_EQ(inner, 13200);
  EXPECT_EQ(outer, 13201);
  EXPECT_EQ(ErrorCount, 0);
}

TEST_F(ErrorFrames, RegionsRestoreTheCountOnBothPaths) {
  int16_t before = ErrorCount;
  EXPECT_EQ(oCatchError([] {}), 0);
  EXPECT_EQ(ErrorCount, before);
  EXPECT_EQ(oCatchError([] { oUnimplemented(); }), kErrUnimplemented);
  EXPECT_EQ(ErrorCount, before);
  // A failed allocation is delivered as an error code like the others.
  EXPECT_EQ(oCatchError([] { throw std::bad_alloc(); }), kErrMemFull);
  EXPECT_EQ(ErrorCount, before);
  EXPECT_EQ(oCheck(0), 0);
}

TEST_F(ErrorFrames, RaiseOrCloseWithNoFrameIsLoggedAndNeverGoesNegative) {
  oErrorAuxString("attached");
  EXPECT_THROW(oError(13136), oErrorException);
  EXPECT_EQ(ErrorCount, 0);
  EXPECT_EQ(oGetErrorAuxString(), nullptr);
  oEndCatchError();
  EXPECT_EQ(ErrorCount, 0);
  std::string log = loggedInfo();
  // One line is for the raise without a frame, the other for the unmatched close.
  EXPECT_EQ(2u, static_cast<size_t>(std::count(log.begin(), log.end(), '\n')));
  EXPECT_NE(log.find("Error Stack Underflow"), std::string::npos);
}

TEST_F(ErrorFrames, AuxStringIsCappedAndCleared) {
  std::string longText(300, 'x');
  oErrorAuxString(longText.c_str());
  ASSERT_NE(oGetErrorAuxString(), nullptr);
  EXPECT_EQ(std::string(oGetErrorAuxString()), std::string(255, 'x'));

  oErrorAuxString(nullptr);
  EXPECT_EQ(oGetErrorAuxString(), nullptr);

  oErrorAuxString("file.vnb");
  oDropError();
  EXPECT_EQ(oGetErrorAuxString(), nullptr);

  // A painter other than the text painter (an expression, say) hides the text.
  oErrorAuxString("text");
  // A do-nothing painter is enough, since the getter returns text only while the text painter is
  // set.
  oErrorAux = [](oGraphPort*, oZone*) {};
  EXPECT_EQ(oGetErrorAuxString(), nullptr);
  oDropError();
}

TEST(AssertionLog, AppendsTheExactLineAndCapsItsSize) {
  oResetAssertionLog();
  _oAssertionFailure("a/b", 12, "x > 0");
  EXPECT_EQ(loggedInfo(), "Assertion failure (x > 0) on (a/b:12)\n");

  oResetAssertionLog();
  std::string text(1000, 'y');
  for (int i = 0; i < 100; ++i) _oAssertionFailure("f", i, text.c_str());
  EXPECT_GT(oAssertionLinesDropped(), 0u);
  std::string log = loggedInfo();
  // The 80 bytes leave room for the closing line that counts the dropped failures.
  EXPECT_LE(log.size(), kAssertionLogCap + 80);
  EXPECT_NE(log.find(std::to_string(oAssertionLinesDropped()) + " more assertion failures"),
            std::string::npos);
  oResetAssertionLog();
}

}  // namespace
