// A fresh headless program state for event-loop tests: headless host, hooks back to their
// stand-ins, the dialogs shown and beeps recorded.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/host/headless/headless_host.h"

class LoopTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  oHeadlessHost& host();
  int32_t beeps() const;
  oHostEvent keyDown(uint32_t keyval, int32_t mods = 0);
  // (dialog id, code) of every alert shown.
  std::vector<std::pair<int16_t, int16_t>> dialogs;
};
