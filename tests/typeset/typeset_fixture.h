// Test set-up of the typesetter: a port at 16 units per 16 points that measures every byte as
// 5 units wide in every font, measures zones by the host layer's table rule and records every
// drawing call; preferences with the level sizes 14, 10 and 9, digits that do not descend and
// statement icons on. Trees are built with the expression constructors and small leaf makers.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/assertion_log.h"
#include "core/effects.h"
#include "expr/constructors.h"
#include "expr/error_obj.h"
#include "expr/handlers.h"
#include "expr/obj.h"
#include "expr/tree_ops.h"
#include "typeset/display.h"
#include "typeset/display_metrics.h"
#include "typeset/graph_port.h"
#include "typeset/prefs.h"
#include "typeset/size_draw.h"
#include "typeset/type_styles.h"
#include "typeset/typeset_hooks.h"

// One recorded drawing call: its operation, text and font (strings), colour, and the numbers.
struct DrawCall {
  std::string op;
  std::string text;
  int32_t font = -1;
  std::vector<int32_t> args;
  oColor color{};
};

class RecordingPort : public oGraphPort {
 public:
  explicit RecordingPort(int32_t sixteenPoints = 16) : oGraphPort(sixteenPoints, false) {
    portZone = oZone{0, 0, 1000, 1000, 0, 0};
    clipZone = portZone;
  }
  int32_t stringWidth(const char* text, int32_t) override {
    return 5 * static_cast<int32_t>(std::strlen(text));
  }
  void stringZone(const char* text, int32_t font, oZone* out) override;
  void setPort() override {}
  void unsetPort() override { oMeasurePort::unsetPort(); }
  void drawDeluxeString(const char* text, int32_t font, int32_t h, int32_t v, const oColor* c,
                        uint8_t) override {
    calls.push_back(DrawCall{"str", text, font, {h, v}, *c});
  }
  void startDeluxeLine(int32_t width, const oColor*, oLineStyle, uint8_t) override {
    add("pen", {width});
  }
  void moveTo(int32_t h, int32_t v) override { add("moveTo", {h, v}); }
  void move(int32_t dh, int32_t dv) override { add("move", {dh, dv}); }
  void lineTo(int32_t h, int32_t v) override { add("lineTo", {h, v}); }
  void line(int32_t dh, int32_t dv) override { add("line", {dh, dv}); }
  void dotAt(int32_t h, int32_t v) override { add("dot", {h, v}); }
  void endLine() override { add("end", {}); }
  void eraseZone(const oZone* z) override { add("erase", {z->left, z->top, z->right, z->bottom}); }
  void eraseArea(void* area) override;
  void paintCircle(const oZone* z) override { add("circle", {z->left, z->top, z->right, z->bottom}); }
  void paintHorn(const oZone* z, int32_t t, int32_t q, uint8_t) override {
    add("horn", {z->left, z->top, z->right, z->bottom, t, q});
  }
  void integralSign(const oZone* z, int32_t step, int32_t count, int32_t flags, int32_t thickness,
                    int32_t angle) override {
    add("integral", {z->left, z->top, z->right, z->bottom, step, count, flags, thickness, angle});
  }
  void stretchImage(int32_t image, const oZone* z) override {
    add("image", {image, z->left, z->top, z->right, z->bottom});
  }

  // Calls of one operation, in order.
  std::vector<DrawCall> Of(const std::string& op) const {
    std::vector<DrawCall> out;
    for (const auto& c : calls)
      if (c.op == op) out.push_back(c);
    return out;
  }
  // Strings drawn, as "text@h,v".
  std::vector<std::string> Strings() const {
    std::vector<std::string> out;
    for (const auto& c : calls)
      if (c.op == "str") {
        char at[32];
        std::snprintf(at, sizeof at, "@%d,%d", c.args[0], c.args[1]);
        out.push_back(std::string(c.text).append(at));
      }
    return out;
  }
  // Pen moves as "op(a,b)" from the first call of op onwards.
  std::vector<std::string> Path() const {
    std::vector<std::string> out;
    for (const auto& c : calls) {
      if (c.op == "str" || c.op == "pen" || c.op == "end") continue;
      std::string s = std::string(c.op).append("(");
      for (size_t i = 0; i < c.args.size(); ++i) s.append(i ? "," : "").append(std::to_string(c.args[i]));
      out.push_back(s.append(")"));
    }
    return out;
  }

  std::vector<DrawCall> calls;

 private:
  void add(const char* op, std::vector<int32_t> args) {
    calls.push_back(DrawCall{op, "", -1, std::move(args), color});
  }
};

class TypesetTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Sizes the tree at the main level; returns its box.
  oZone Size(Obj** tree) {
    SizeTree(Metrics, tree, 0);
    return ObjZone(tree);
  }
  // Sizes and draws the tree at the origin on the recording port.
  void SizeAndDraw(Obj** tree) {
    SizeTree(Metrics, tree, 0);
    port.calls.clear();
    DrawTree(Metrics, tree);
  }
  bool Logged(const char* text) { return loggedInfo().find(text) != std::string::npos; }

  RecordingPort port;
  Prefs prefs{};
  int32_t live_ = 0;
  int32_t zones_ = 0;
};

// An expression read from text (numbers made integers or reals).
Obj** E(const char* text);
Obj** Unknown();
// A declaration of name (may be null) and a reference to it.
Obj** Declaration(Obj** name, int32_t cls = 1);
Obj** Ref(Obj** declaration);
// Box of a node as its zone has it: "wxh math m at (l,t)".
std::string BoxOf(Obj** n);
