// Test helpers: values pushed from short descriptions, and stack entries written as text, so that
// a failing test reads like the values it compares.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "core/errors.h"
#include "numeric/calc_state.h"
#include "numeric/value_stack.h"

// "long 5", "real 2.5", "complex (0, 2)", "real 2x2 [[1, 2], [3, 4]]".
std::string EntryText(const uint8_t* entry);
// The top entry as text, then removed.
std::string PopText();

// A scalar written as in EntryText's first word: 'l' long, 'r' real, 'c' complex.
struct Val {
  char kind;
  double re;
  double im = 0.0;
};
Val L(int32_t x);
Val R(double x);
Val C(double re, double im);
void PushVal(const Val& v);
// Pushes the elements and collects them into a rows x cols matrix of their widest type.
void PushMatrix(int32_t rows, int32_t cols, std::initializer_list<Val> elements);

// The code raised by work, or 0.
template <class Work>
int16_t CodeOf(Work&& work) {
  return oCatchError(work);
}

class NumStackTest : public ::testing::Test {
 protected:
  void SetUp() override { StartCalc(1); }
};
