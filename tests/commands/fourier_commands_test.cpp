// Fourier Transform on a notebook's selection: each table's transform inserted right after it,
// one level deeper, and an entry outside a table refused after the tables before it.
#include <string>
#include <vector>

#include "core/errors.h"
#include "expr/error_obj.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "expr_text.h"
#include "commands/fourier_commands.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "notebook_fixture.h"
#include "numeric/fourier.h"
#include "numeric/tables.h"

namespace {

class FourierCommand : public NotebookTest {
 protected:
  void SetUp() override {
    NotebookTest::SetUp();
    NewActive();
    UseEngineDefaults();
  }
  static Obj** Table(const std::vector<double>& values, double step) {
    Obj** t = NewR1Table(0, step, static_cast<int32_t>(values.size()), values.data());
    AppendProp(t, MainTheory);
    return t;
  }
  static Obj** After(Obj** s) { return SubObj((*s)->parent, (*s)->index + 1); }
};

TEST_F(FourierCommand, TableThenEquation) {
  Obj** t = Table({1, 1, 1, 1}, 0.5);
  // Not compiled: compiling a theory with tables needs the tables' knowledge hooks.
  Obj** equation = NewTestStatement('A', 0);
  AppendProp(equation, MainTheory);
  SetObj(equation, 0, ReadExpr("x = 2", ExprReadOptions{true, MainTheory}));
  Obj** other = Table({0, 1, 0, -1}, 1);
  WorkingSel()[0] = Sel{TableHead(t), kWhole};
  WorkingSel()[1] = Sel{SubObj(equation, 0), kWhole};
  WorkingSel()[2] = Sel{TableHead(other), kWhole};
  int32_t before = (*MainTheory)->count;
  EXPECT_EQ(oCatchError([] { DoFFT(Here()); }), kErrNotATable);
  oDropError();
  ResetErrorNObj();
  // The first table got its transform; the equation stopped the command before the last table.
  EXPECT_EQ((*MainTheory)->count, before + 1);
  Obj** made = After(t);
  ASSERT_EQ((*made)->type, 'N');
  EXPECT_EQ(RowLevel(made), RowLevel(t) + 1);
  EXPECT_FALSE(IsComplexTable(made));
  EXPECT_EQ(TableRec(made)->count, 4);
  EXPECT_EQ(TableRow(made, 0).re, 1.0);
  EXPECT_EQ(TableRow(made, 1).re, 0.0);
  EXPECT_EQ(TableRec(made)->start, 0.0);
  EXPECT_EQ(TableRec(made)->step, 0.5);  // 1 / (4 x 0.5)
  EXPECT_EQ(After(made), equation);
}

TEST_F(FourierCommand, InverseGivesTheValuesBack) {
  Obj** t = Table({3, -1, 4, 1, -5, 9, 2, -6}, 0.125);
  Select(TableHead(t), kWhole);
  DoFFT(Here());
  Obj** forward = After(t);
  ASSERT_EQ((*forward)->type, 'N');
  EXPECT_TRUE(IsComplexTable(forward));
  ZeroTheSel();
  Select(TableHead(forward), kWhole);
  DoInverseFFT(Here());
  Obj** back = After(forward);
  ASSERT_EQ((*back)->type, 'N');
  EXPECT_EQ(TableRec(back)->step, 0.125);
  const double want[] = {3, -1, 4, 1, -5, 9, 2, -6};
  for (int32_t k = 0; k < 8; ++k) EXPECT_NEAR(TableRow(back, k).re, want[k], 1e-14) << k;
}

}  // namespace
