// Test fixture for the expression layer: every test starts from reset global state and ends
// with no expression record left allocated by it.
#pragma once

#include <gtest/gtest.h>

#include "core/assertion_log.h"
#include "core/effects.h"
#include "expr/error_obj.h"
#include "expr/handlers.h"
#include "expr/obj.h"
#include "expr/tree_ops.h"

class ExprTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetObjTables();
    ResetExprHooks();
    ResetErrorNObj();
    TheTheory = nullptr;
    MainTheory = nullptr;
    SetObjDebugMoves(true);
    oResetEffects();
    oResetAssertionLog();
    live_ = ObjLiveHandleCount();
    zones_ = ObjZoneCount();
  }
  void TearDown() override {
    ResetErrorNObj();
    EXPECT_EQ(ObjLiveHandleCount(), live_) << "records left allocated";
    EXPECT_EQ(ObjZoneCount(), zones_) << "laid-out boxes left held";
    SetObjDebugMoves(true);
  }
  bool Logged(const char* text) { return loggedInfo().find(text) != std::string::npos; }

  int32_t live_ = 0;
  int32_t zones_ = 0;
};
