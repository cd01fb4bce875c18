// Commute: the move test shared by the command, the drag and the replay, and the reordering.
#include "algebra/commute.h"

#include <vector>

#include "algebra/classes.h"
#include "algebra/isolate.h"
#include "expr/error_obj.h"
#include "expr/kinds.h"
#include "expr/tree_ops.h"

namespace {
bool IsOperator(Obj** e) { return GetClass(e) == kClassOperator; }
}  // namespace

bool IsCommuteContainer(Obj** x) {
  if (!x) return false;
  uint8_t t = (*x)->type;
  return t == oKind::Sum || t == oKind::Product || t == oKind::Dot;
}

bool CommuteMoveAllowed(Obj** c, int32_t start, int32_t end, int32_t p) {
  int32_t n = (*c)->count;
  // A target from start to end inclusive would leave the run where it is, so it is refused along
  // with empty or out-of-range runs.
  if (start < 0 || end > n || start >= end || p < 0 || p > n || (p >= start && p <= end)) return false;
  if ((*c)->type == oKind::Sum) return true;
  // The factors passed over are [end, p) for a move right and [p, start) for a move left.
  int32_t from = p > end ? end : p;
  int32_t to = p > end ? p : start;
  for (int32_t i = start; i < end; ++i)
    for (int32_t j = from; j < to; ++j)
      if (!CommutesWith(SubObj(c, i), SubObj(c, j))) return false;
  // The last factor changes only when the run lands at the end or leaves it; other moves need no
  // operator test.
  if (p > end && p == n) return IsOperator(SubObj(c, n - 1)) == IsOperator(SubObj(c, end - 1));
  if (p < start && end == n) return IsOperator(SubObj(c, end - 1)) == IsOperator(SubObj(c, start - 1));
  return true;
}

int32_t MoveRun(Obj** c, int32_t start, int32_t end, int32_t p) {
  std::vector<Obj**> run;
  for (int32_t i = start; i < end; ++i) run.push_back(TakeObj(c, i));
  int32_t len = end - start;
  for (int32_t i = 0; i < len; ++i) InsertObj(c, p + i, run[static_cast<size_t>(i)]);
  // The old slots, now empty, sit after the inserted run when it moved left.
  int32_t old = p < start ? start + len : start;
  // With a b c d e, start 1, end 3 and p 5, the insertion gives a _ _ d e b c; deleting slots 1
  // and 2 leaves the run at 5 - 2 = 3.
  DeleteObj(c, old, old + len);
  return p < start ? p : p - len;
}

Obj** CommuteManip(Obj** x) {
  ObjHolder hx(x);
  if (!IsCommuteContainer(x)) ErrorNObj(kErrCommuteNotSum, x);
  int32_t n = (*x)->count;
  if ((*x)->type != oKind::Sum && n >= 2) {
    // Reversal makes every pair swap sides, and these splits cover every pair: for n = 3, k = 1
    // tests (0,1) and (0,2), k = 2 tests (0,2) and (1,2).
    for (int32_t k = 1; k < n; ++k)
      for (int32_t i = 0; i < k; ++i)
        for (int32_t j = k; j < n; ++j)
          if (!CommutesWith(SubObj(x, i), SubObj(x, j))) ErrorNObj(kErrCommuteBlocked, x);
    bool lastIsOperator = IsOperator(SubObj(x, n - 1));
    for (int32_t i = 0; i + 1 < n; ++i)
      if (IsOperator(SubObj(x, i)) != lastIsOperator) ErrorNObj(kErrCommuteBlocked, x);
  }
  // All children are taken out before any is put back, so no slot is overwritten while it still
  // holds one.
  std::vector<Obj**> kids;
  for (int32_t i = 0; i < n; ++i) kids.push_back(TakeObj(x, i));
  for (int32_t i = 0; i < n; ++i) SetObj(x, i, kids[static_cast<size_t>(n - 1 - i)]);
  return hx.release();
}
