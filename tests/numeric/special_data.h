// Reading the tables of cases in tests/numeric/data and evaluating one row.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "numeric/complex.h"

struct SpecialRow {
  int32_t line;
  std::string what;  // fn, fact, xfact, gamma, cgamma, cfact, J, Y, I, K, Ai, Bi, const
  double order;      // Bessel order or function/constant id; NaN when "-"
  cx arg;
  bool realPath;  // the imaginary part was "-"
  cx expected;
  std::string compare;  // exact, long, abs:T, rel:T, error:C
};

std::vector<SpecialRow> ReadSpecialRows(const std::string& file);

struct SpecialResult {
  int16_t error;  // the code raised, or 0
  bool isLong;    // an exact long (factorial) rather than a real
  cx value;
};
SpecialResult EvaluateRow(const SpecialRow& row);

// Empty when the result satisfies the row, else a description of the failure.
std::string CheckRow(const SpecialRow& row, const SpecialResult& result);
