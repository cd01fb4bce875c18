// The breath, cancel, the double-click test and the cursors.
#include <gtest/gtest.h>

#include "core/effects.h"
#include "core/errors.h"
#include "loop_test_env.h"
#include "platform/busy.h"
#include "platform/event_loop.h"
#include "platform/graphics.h"
#include "platform/key_codes.h"

namespace {
// Tests move the clock with host().advance, queue input with host().postEvent, and then check
// return values, global flags and the last line of the host's log. A breath does its work only
// when more than five ticks have passed since the last real one, which is why the loops advance by
// six before each call. Whether the program is in front is the shared flag mWeAreInFront, which
// several tests set directly.
class Busy : public LoopTest {};

TEST_F(Busy, BreathPumpsAtMostOnceInFiveTicks) {
  host().advance(100);
  // A real breath returns its running count and a skipped one the current tick, so at tick 100 a
  // result below 100 means the breath was real.
  const int32_t first = mTakeABreath();
  EXPECT_LT(first, 100);  // a real breath answers its count
  host().advance(5);
  EXPECT_EQ(mTakeABreath(), 105);  // t + 5: nothing
  host().advance(1);
  // Exactly one more than the first count, so the skipped call was not counted.
  EXPECT_EQ(mTakeABreath(), first + 1);  // t + 6: a real breath
}

TEST_F(Busy, CtrlPeriodInFrontCancelsAndStaysQueued) {
  host().advance(100);
  host().postEvent(keyDown('.', kModCommand));
  EXPECT_EQ(oCatchError([] { oTakeABreath(); }), kErrCancel);
  // The cancel arrives as an error, and the key that caused it is not taken from the queue.
  EXPECT_EQ(host().queued(), 1u);
}

TEST_F(Busy, PlainPeriodOrBackgroundDoesNotCancel) {
  host().advance(100);
  host().postEvent(keyDown('.'));
  EXPECT_EQ(oCatchError([] { oTakeABreath(); }), 0);
  // The set-up runs again to separate the two cases: first the modifier is absent, then the
  // program is not in front.
  LoopTest::SetUp();
  host().advance(100);
  mWeAreInFront = 0;
  host().postEvent(keyDown('.', kModCommand));
  EXPECT_EQ(oCatchError([] { oTakeABreath(); }), 0);
}

TEST_F(Busy, ClicksDuringAComputationWaitInOrderAndSuspendIsHandled) {
  oHostEvent down;
  down.kind = oHostEvent::MouseDown;
  down.where = {10, 10};
  host().postEvent(down);
  down.where = {20, 20};
  host().postEvent(down);
  oHostEvent suspend;
  suspend.kind = oHostEvent::Suspend;
  host().postEvent(suspend);
  for (int i = 0; i < 4; ++i) {
    host().advance(6);
    oTakeABreath();
  }
  // The suspend was handled although two clicks were queued ahead of it, and those clicks are
  // still there in their order.
  EXPECT_EQ(mWeAreInFront, 0);
  oHostEvent e;
  ASSERT_TRUE(host().nextEvent(&e, 0));
  EXPECT_EQ(e.where.h, 10);
  ASSERT_TRUE(host().nextEvent(&e, 0));
  EXPECT_EQ(e.where.h, 20);
  EXPECT_FALSE(host().nextEvent(&e, 0));
}

TEST_F(Busy, LongBackgroundWorkSetsTheUrgencyHintUntilInFront) {
  mWeAreInFront = 0;
  // Seven breaths span 42 ticks and earn the notice; the five in the next test span 30 and do not.
  for (int i = 0; i < 7; ++i) {
    host().advance(6);
    oTakeABreath();
  }
  EXPECT_EQ(mWorthyOfNote, 1);
  ProgramEvent();
  EXPECT_EQ(host().log.back(), "attention 1");
  mWeAreInFront = 1;
  ProgramEvent();
  EXPECT_EQ(host().log.back(), "attention 0");
  EXPECT_EQ(mNotifyActive, 0);
}

TEST_F(Busy, ShortWorkInBackgroundIsNoNews) {
  mWeAreInFront = 0;
  mResetBusy();
  for (int i = 0; i < 5; ++i) {
    host().advance(6);
    oTakeABreath();
  }
  EXPECT_EQ(mWorthyOfNote, 0);
}

TEST_F(Busy, DelayWaitsMillisecondsOverSeventeen) {
  const uint32_t t = oGetTicks();
  // 100 / 17 is 5.88, rounded down to 5 ticks.
  oDelay(100);
  EXPECT_EQ(oGetTicks() - t, 5u);
}

TEST_F(Busy, DoubleClicksNeedTwentyTicksAndSixPixels) {
  struct {
    uint32_t dt;
    int32_t dh, dv;
    // Both limits are inclusive: 20 ticks and 6 pixels still pass, 21 or 7 do not, and a negative
    // distance counts by its size.
    uint8_t dbl;
  } cases[] = {{20, 6, 6, 1}, {21, 0, 0, 0}, {0, 7, 0, 0}, {0, 0, 7, 0}, {20, -6, -6, 1}};
  for (const auto& c : cases) {
    oHostEvent a;
    a.kind = oHostEvent::MouseDown;
    a.when = 1000;
    a.where = {100, 100};
    // This click only sets the reference for the second one; its own result is not read.
    mQualifyClick(a);
    a.when += c.dt;
    a.where = {100 + c.dh, 100 + c.dv};
    mQualifyClick(a);
    EXPECT_EQ(oDoubleClick, c.dbl) << c.dt << " " << c.dh << " " << c.dv;
  }
  // Three quick clicks make two double clicks.
  oResetBusyState();
  oHostEvent a;
  a.kind = oHostEvent::MouseDown;
  a.where = {5, 5};
  int32_t doubles = 0;
  // Each click is compared with the one just before it, even if that one already completed a
  // double click, so the three add 0 + 1 + 1.
  for (uint32_t t : {2000u, 2010u, 2020u}) {
    a.when = t;
    mQualifyClick(a);
    doubles += oDoubleClick;
  }
  EXPECT_EQ(doubles, 2);
}

TEST_F(Busy, CursorCodesChooseTheirCursors) {
  oSetCursorCode(0);
  EXPECT_EQ(host().log.back(), "cursor -1");
  oSetCursorCode(8);
  EXPECT_EQ(host().log.back(), "cursor 805");
  // Code 2 gives 801 while code 8 gave 805 above, so the ids are not the codes plus a fixed
  // offset.
  EXPECT_EQ(oCursorIdOfCode(2), 801);
  EXPECT_EQ(oCursorIdOfCode(1), 1);
}

TEST_F(Busy, UserIsAnxiousWithAKeyWaiting) {
  EXPECT_FALSE(oUserAnxious());
  host().postEvent(keyDown('x'));
  EXPECT_TRUE(oUserAnxious());
  // Cleared so that the earlier yes cannot carry over into the background case.
  mUserAnxious = 0;
  mWeAreInFront = 0;
  EXPECT_FALSE(oUserAnxious());
}
}  // namespace
