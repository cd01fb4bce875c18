// Mathematics arriving in comments: converting a sum of 5,000 terms to an editor tree, and
// reading a box-form cell of 1 MB (a long text and a long row of boxes) and an equation line of
// 100 KB.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/ematrix.h"
#include "editor/estring.h"
#include "editor/expr_to_editor.h"
#include "editor/mma_cell.h"
#include "expr/constructors.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/tree_ops.h"
#include "formats/mathtype_import.h"
#include "typeset/display_metrics.h"

namespace {

void BM_ConvertSum(benchmark::State& state) {
  SetObjDebugMoves(false);
  InstallExprConversion();
  const int32_t n = static_cast<int32_t>(state.range(0));
  Obj** sum = NewNary('+', n);
  for (int32_t i = 0; i < n; i++) {
    Obj** term = i % 2 ? NewSym("x") : NewInt(i);
    SetObj(sum, i, i % 3 == 2 ? NewUn('-', term) : term);
  }
  for (auto _ : state) delete VornToExpr(Metrics, sum);
  DisposeObj(sum);
  state.SetComplexityN(n);
}
BENCHMARK(BM_ConvertSum)->Arg(1250)->Arg(5000)->Complexity(benchmark::oN);

void BM_CellText(benchmark::State& state) {
  const std::string cell = "Cell[TextData[\"" + std::string(1 << 20, 'a') + "\"], \"Text\"]";
  for (auto _ : state) delete MmaCellToTree(cell.data(), static_cast<int32_t>(cell.size()));
}
BENCHMARK(BM_CellText);

void BM_CellBoxes(benchmark::State& state) {
  std::string cell = "Cell[BoxData[RowBox[{";
  while (cell.size() < (1 << 20)) cell += "SuperscriptBox[\"x\", \"2\"], \"+\", FractionBox[\"1\", \"y\"], \"+\", ";
  cell += "\"1\"}]], \"Input\"]";
  for (auto _ : state) delete MmaCellToTree(cell.data(), static_cast<int32_t>(cell.size()));
}
BENCHMARK(BM_CellBoxes);

void BM_EquationLine(benchmark::State& state) {
  // One line of characters, the typeface changing every fourth so that words stay short.
  std::vector<uint8_t> line = {1};
  while (line.size() < 100 * 1024) {
    const uint8_t face = line.size() % 12 < 9 ? 131 : 130;
    line.insert(line.end(), {2, face, 'a'});
  }
  line.push_back(0);
  for (auto _ : state) delete ReadMathType(line.data(), static_cast<int32_t>(line.size()));
}
BENCHMARK(BM_EquationLine);

}  // namespace
