// The rotated port and the sum of turns: drawing forwarded to a port that logs what it gets.
#include "output/rotate_port.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/assertion_log.h"
#include "typeset/zone.h"

namespace {

// Recording target for the tests below: each override appends one text line to log instead of
// drawing, so comparing log checks the forwarded calls, their order and their turned coordinates
// together.
class LogPort : public oGraphPort {
 public:
  LogPort() : oGraphPort(16, false) {
    // Must be set before a rotated port is made on this one, since that port's own zone is
    // expected to be this zone turned back.
    portZone = oZone{0, 0, 200, 100, 0, 0};
    clipZone = portZone;
  }
  std::vector<std::string> log;
  void add(const std::string& s) { log.push_back(s); }
  static std::string Z(const oZone* z) {
    return std::to_string(z->left) + "," + std::to_string(z->top) + "," + std::to_string(z->right) + "," +
           std::to_string(z->bottom);
  }
  void moveTo(int32_t h, int32_t v) override { add("moveTo " + std::to_string(h) + "," + std::to_string(v)); }
  void lineTo(int32_t h, int32_t v) override { add("lineTo " + std::to_string(h) + "," + std::to_string(v)); }
  void line(int32_t h, int32_t v) override { add("line " + std::to_string(h) + "," + std::to_string(v)); }
  void startDeluxeLine(int32_t w, const oColor*, oLineStyle, uint8_t) override { add("start " + std::to_string(w)); }
  void endLine() override { add("end"); }
  void paintZone(const oZone* z, const oColor*) override { add("paintZone " + Z(z)); }
  // Zone and width are left out of the log, so only the quadrant and the lying flag of a horn are
  // checked.
  void paintHorn(const oZone*, int32_t, int32_t quadrant, uint8_t lying) override {
    add("horn " + std::to_string(quadrant) + " " + std::to_string(lying));
  }
  void drawRotatedString(const char* s, int32_t, int32_t h, int32_t v, const oColor*, uint8_t,
                         int32_t angle) override {
    add(std::string("string ") + s + " " + std::to_string(h) + "," + std::to_string(v) + " " + std::to_string(angle));
  }
  void integralSign(const oZone* z, int32_t, int32_t, int32_t, int32_t, int32_t angle) override {
    add("integral " + Z(z) + " " + std::to_string(angle));
  }
};

// Half a turn has two spellings, and the positive one wins: -18000 + 0 gives 18000, while -18000 -
// 9000 = -27000 wraps to 9000.
TEST(Rotations, SumsOfTurnsStayInOneTurn) {
  const int32_t cases[][3] = {{9000, 9000, 18000},   {18000, 9000, -9000}, {-9000, -9000, 18000},
                              {0, 0, 0},             {-18000, 0, 18000},  {-9000, 9000, 0},
                              {18000, 18000, 0},     {-18000, -9000, 9000}};
  for (const auto& c : cases) EXPECT_EQ(AddRotations(c[0], c[1]), c[2]) << c[0] << " + " << c[1];
  // Plain arithmetic: the result is the sum modulo a whole turn, in -17999..18000.
  for (int32_t a = -18000; a <= 18000; a += 4500)
    for (int32_t b = -18000; b <= 18000; b += 4500) {
      const int32_t s = AddRotations(a, b);
      EXPECT_GE(s, -17999);
      EXPECT_LE(s, 18000);
      // C++ remainders keep the sign of the dividend; adding 36000 and reducing again brings the
      // result into 0..35999, so zero means a difference of whole turns.
      EXPECT_EQ(((s - a - b) % 36000 + 36000) % 36000, 0);
    }
}

// At 9000 a point (h, v) reaches the target as (v, -h), so the zone 0,0,10,20 arrives as
// 0,-10,20,0.
TEST(Rotations, AQuarterTurnedPortForwardsTurned) {
  LogPort target;
  oRotatePort* port = oNewRotatePort(&target, 9000);
  // Its zone is the target's turned back.
  EXPECT_EQ(LogPort::Z(&port->portZone), "-100,0,0,200");
  oZone check = port->portZone;
  oRotateZone(9000, &check);
  EXPECT_EQ(LogPort::Z(&check), LogPort::Z(&target.portZone));
  oColor black = oBlack;
  port->startDeluxeLine(2, &black, kLineSolid, 1);
  // With the pen 2 wide, (10, 0) turns to (0, -10) and then moves up by the width to 0,-12. The
  // relative line after it is a distance, so it turns to 5,-3 without that shift.
  port->lineTo(10, 0);
  port->line(3, 5);
  port->endLine();
  const oZone z{0, 0, 10, 20, 0, 0};
  port->paintZone(&z, &black);
  port->paintHorn(&z, 1, 1, 0);
  port->paintHorn(&z, 1, 2, 0);
  // A plain string arrives as a rotated one with the port's own 9000; the next two calls add their
  // angles to it, giving 18000 and 0.
  port->drawString("ab", 0, 3, 5);
  port->drawRotatedString("ab", 0, 3, 5, &black, 1, 9000);
  port->integralSign(&z, 0, 1, 0, 1, -9000);
  const std::vector<std::string> expected = {
      "start 2", "lineTo 0,-12", "line 5,-3", "end", "paintZone 0,-10,20,0", "horn 4 1", "horn 3 1",
      "string ab 5,-3 9000", "string ab 5,-3 18000", "integral 0,-10,20,0 0"};
  EXPECT_EQ(target.log, expected);
  // Pixel operations are not offered: they only log.
  oResetAssertionLog();
  port->savePix(0, 0, nullptr);
  port->restorePix(0, 0, nullptr);
  EXPECT_NE(loggedInfo().find("oRotatePort::savePix"), std::string::npos);
  EXPECT_NE(loggedInfo().find("oRotatePort::restorePix"), std::string::npos);
  // An unchanged count shows that neither pixel call reached the target.
  EXPECT_EQ(target.log.size(), expected.size());
  delete port;
}

// The shift keeps the pen's box over the same pixels after turning. For 9000, (7, 4) becomes (4,
// -7), then 4,-9 with width 2; width -2 shifts the other coordinate instead, giving 2,-7.
TEST(Rotations, ThePenBoxRuleForEveryTurn) {
  struct Case {
    int32_t rotation, width;
    const char* moved;
  };
  const Case cases[] = {{9000, 2, "moveTo 4,-9"}, {-9000, 2, "moveTo -6,7"}, {18000, 2, "moveTo -9,-6"},
                        {-18000, 2, "moveTo -9,-6"}, {0, 2, "moveTo 7,4"}, {9000, -2, "moveTo 2,-7"}};
  for (const Case& c : cases) {
    LogPort target;
    oRotatePort port(&target, c.rotation);
    oColor black = oBlack;
    port.startDeluxeLine(c.width, &black, kLineSolid, 1);
    port.moveTo(7, 4);
    // Entry 0 is the start of the line and entry 1 the move; stopping here on a wrong count keeps
    // the index below in range.
    ASSERT_EQ(target.log.size(), 2u);
    EXPECT_EQ(target.log[1], c.moved) << c.rotation << " width " << c.width;
  }
}

}  // namespace
