// The tables of cases in data/: fixed cases from published tables and the edge cases of each
// function, and reference values from an arbitrary-precision computation. With
// QUANTORA_ACCURACY_TABLE set in the environment the reference test prints, for every row, our
// value, the reference and the error; QUANTORA_REFERENCE_FILE names a further table to check.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "special_data.h"

namespace {

std::string DataFile(const char* name) {
  return std::string(QUANTORA_SOURCE_DIR) + "/tests/numeric/data/" + name;
}

void CheckAll(const std::string& file, size_t atLeast) {
  std::vector<SpecialRow> rows = ReadSpecialRows(file);
  ASSERT_GE(rows.size(), atLeast) << file << " is missing or truncated";
  for (const SpecialRow& row : rows) {
    std::string failure = CheckRow(row, EvaluateRow(row));
    EXPECT_TRUE(failure.empty()) << file << " " << failure;
  }
}

TEST(SpecialTables, FixedCases) { CheckAll(DataFile("special_cases.tsv"), 100); }

TEST(SpecialTables, ReferenceValues) {
  CheckAll(DataFile("special_values.tsv"), 300);
  // A longer check over random points (tools/numeric_reference_values.py --sweep).
  if (const char* extra = std::getenv("QUANTORA_REFERENCE_FILE")) CheckAll(extra, 1);
  if (!std::getenv("QUANTORA_ACCURACY_TABLE")) return;
  std::printf(
      "| function | order/id | argument | ours | reference | error |\n|---|---|---|---|---|---|\n");
  for (const SpecialRow& row : ReadSpecialRows(DataFile("special_values.tsv"))) {
    SpecialResult r = EvaluateRow(row);
    double err = std::hypot(r.value.re - row.expected.re, r.value.im - row.expected.im);
    bool rel = row.compare.rfind("rel", 0) == 0;
    if (rel) err /= std::hypot(row.expected.re, row.expected.im);
    std::printf("| %s | %.10g | %.10g%+.10gi | %.16g%+.16gi | %.16g%+.16gi | %s %.2g |\n",
                row.what.c_str(), row.order, row.arg.re, row.arg.im, r.value.re, r.value.im,
                row.expected.re, row.expected.im, rel ? "rel" : "abs", err);
  }
}

}  // namespace
