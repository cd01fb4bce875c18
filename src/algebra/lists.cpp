// List processing on one-row matrices.
#include "algebra/lists.h"

#include <cmath>
#include <vector>

#include "algebra/definitions.h"
#include "algebra/equiv.h"
#include "algebra/knowledge.h"
#include "algebra/simplify.h"
#include "core/errors.h"
#include "core/messages.h"
#include "expr/constructors.h"
#include "expr/kinds.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/tree_ops.h"
#include "expr/variables.h"
#include "numeric/calculate.h"
#include "numeric/tables.h"

namespace {

bool IsMatrix(Obj** e) { return e && (*e)->type == oKind::Matrix; }

// A list of the given nodes (handed over), a 1 x 1 blank when there are none.
Obj** NewList(std::vector<Obj**>& elements) {
  // SetObj stores each node in the matrix, which owns it from then on. The vector is therefore
  // emptied on the way out, so a caller cannot dispose of or reuse handles it has given away.
  if (elements.empty()) {
    Obj** m = NewMatrix(1, 1);
    SetObj(m, 0, NewUnk());
    return m;
  }
  Obj** m = NewMatrix(1, static_cast<int32_t>(elements.size()));
  for (size_t i = 0; i < elements.size(); ++i) SetObj(m, static_cast<int32_t>(i), elements[i]);
  elements.clear();
  return m;
}

// Element handles of a list (still owned by it).
std::vector<Obj**> Elements(Obj** m) {
  // Null slots are skipped, so a position in the vector can differ from the slot number in the
  // matrix. Anything but a matrix gives an empty vector.
  std::vector<Obj**> out;
  if (!IsMatrix(m)) return out;
  int32_t n = (*m)->count;
  for (int32_t i = 0; i < n; ++i)
    if (Obj** e = SubObj(m, i)) out.push_back(e);
  return out;
}

bool Holds(const std::vector<Obj**>& r, Obj** e) {
  for (Obj** x : r)
    if (Equiv(x, e)) return true;
  return false;
}

// An equation whose right side is a matrix stands for that matrix.
Obj** ListOf(Obj** e) {
  if (e && (*e)->type == oKind::Equal && (*e)->count >= 2 && IsMatrix(SubObj(e, 1))) return SubObj(e, 1);
  return e;
}

bool IsNumberElement(Obj** e) {
  if (!e) return false;
  uint8_t t = (*e)->type;
  // One minus sign is looked through: -3 counts as a number, -(-3) does not.
  if (t == oKind::Negate && (*e)->count == 1) {
    e = SubObj(e, 0);
    t = e ? (*e)->type : 0;
  }
  return t == oKind::Integer || t == oKind::Real;
}

}  // namespace

bool IsList(Obj** e) {
  if (!IsMatrix(e)) return false;
  int32_t rows = 0, cols = 0;
  GetDimensions(e, &rows, &cols);
  return rows == 1;
}

bool IsNumberList(Obj** e) {
  if (!IsList(e)) return false;
  for (Obj** x : Elements(e))
    if (!IsNumberElement(x)) return false;
  return true;
}

Obj** AppendThisList(Obj** list, Obj** element) {
  ObjHolder hold(list);
  std::vector<Obj**> kept;
  std::vector<Obj**> old = Elements(list);
  // A single blank stands for the empty list, so appending 5 to (blank) gives (5). A blank among
  // other elements is kept as an element.
  bool blank = old.size() == 1 && IsUnk(old[0]);
  if (!blank)
    for (Obj** e : old) kept.push_back(TakeMe(e));
  kept.push_back(element);
  return NewList(kept);
}

Obj** UnionList(Obj** part) {
  ObjHolder hold(part);
  CheckReCompile();
  Obj** list = part;
  Obj** name = nullptr;
  if ((*part)->type == oKind::Equal && (*part)->count >= 2) {
    Obj** l = SubObj(part, 0);
    Obj** r = SubObj(part, 1);
    // A variable side gives the name kept in the result. Without one, the first side that is a
    // matrix is used and the equation around it is dropped.
    if ((*l)->type == oKind::VarRef) list = r, name = l;
    else if ((*r)->type == oKind::VarRef) list = l, name = r;
    else if (IsMatrix(l)) list = l;
    else if (IsMatrix(r)) list = r;
    else return NewUnk();
  }
  if (!IsList(list)) return NewUnk();
  std::vector<Obj**> kept;
  for (Obj** e : Elements(list)) {
    // One blank makes the whole result a blank. The copies made so far belong to no holder yet and
    // have to be disposed of by hand.
    if (IsUnk(e)) {
      for (Obj** k : kept) DisposeObj(k);
      return NewUnk();
    }
    // The first of equal elements stays in its place: (3, 1, 3, 2) gives (3, 1, 2).
    if (!Holds(kept, e)) kept.push_back(DupObj(e));
  }
  Obj** result = NewList(kept);
  return name ? nEqual(DupObj(name), result) : result;
}

Obj** SortList(Obj** part) {
  ObjHolder hold(part);
  if (!IsList(part)) return NewUnk();
  std::vector<Obj**> elements = Elements(part);
  std::vector<double> values;
  for (Obj** e : elements) {
    if (!IsNumberElement(e)) return NewUnk();
    values.push_back(CalcToReal(e));
  }
  // Insertion sort swapping neighbours only when the later one is strictly smaller: equal
  // values keep their order.
  std::vector<size_t> order(elements.size());
  // Positions are sorted instead of nodes, so values and elements stay in step. For values 3, 1, 2
  // the order goes from 0 1 2 to 1 0 2 and then to 1 2 0, which reads 1, 2, 3.
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  for (size_t i = 1; i < order.size(); ++i)
    for (size_t j = i; j > 0 && values[order[j]] < values[order[j - 1]]; --j) std::swap(order[j], order[j - 1]);
  std::vector<Obj**> sorted;
  for (size_t i : order) sorted.push_back(DupObj(elements[i]));
  return NewList(sorted);
}

Obj** FlattenList(Obj** part) {
  ObjHolder hold(part);
  Obj** m = IsProp(part) ? SubObj(part, 0) : part;
  if (!IsMatrix(m)) {
    oErrorDialog(kErrNotAList);
    // The part stays as it was, so that the driver drops the unchanged conclusion.
    return hold.release();
  }
  // One pass opens one level: ((1, (2, 3)), 4) becomes (1, (2, 3), 4), and a further pass gives
  // (1, 2, 3, 4).
  std::vector<Obj**> flat;
  for (Obj** e : Elements(m)) {
    if (IsMatrix(e))
      for (Obj** inner : Elements(e)) flat.push_back(DupObj(inner));
    else
      flat.push_back(DupObj(e));
  }
  Obj** r = NewList(flat);
  if (!AutoSimplifyMode) return r;
  for (;;) {
    bool nested = false;
    for (Obj** e : Elements(r)) nested = nested || IsMatrix(e);
    if (!nested) return r;
    // The old list must live until its elements are copied; the holder drops it at the end of the
    // pass, when r already names the new list.
    ObjHolder again(r);
    std::vector<Obj**> next;
    for (Obj** e : Elements(r)) {
      if (IsMatrix(e))
        for (Obj** inner : Elements(e)) next.push_back(DupObj(inner));
      else
        next.push_back(DupObj(e));
    }
    r = NewList(next);
  }
}

namespace {

// Whether element a is kept by condition b (select); false with failed set when b has no
// variable or a has no numeric value.
bool Selected(Obj** a, Obj** b, bool* failed) {
  Obj** x = GetAVariable(b, nullptr, nullptr, 2, false);
  if (!x || (*x)->type != oKind::VarRef) {
    *failed = true;
    return false;
  }
  Obj** v = nullptr;
  // The conversion to complex serves as a test that the value is numeric; its result is not used.
  int16_t err = oCatchError([&] {
    v = Calculate(DupObj(a));
    (void)CalcToComplex(v);
  });
  if (err) {
    oDropError();
    // v is set when Calculate succeeded and the conversion raised the error; it is still null when
    // Calculate itself raised it.
    if (v) DisposeObj(v);
    *failed = true;
    return false;
  }
  ObjHolder value(v);
  bool keep = false;
  // An error here just leaves the element out, whereas an element without a numeric value ends the
  // whole selection.
  err = oCatchError([&] {
    ObjHolder t(Calculate(SubstAll(DupObj(b), x, v)));
    Obj** r = t.get();
    // A condition that is still an equation holds when its sides are equivalent; any other must
    // come to 1.
    if ((*r)->type == oKind::Equal && (*r)->count >= 2) {
      keep = Equivalent(SubObj(r, 0), SubObj(r, 1));
    } else {
      ObjHolder one(nOne());
      keep = Equivalent(r, one.get());
    }
  });
  if (err) oDropError();
  return keep;
}

}  // namespace

Obj** ProcessList(Obj** accumulated, Obj** item, int32_t kind) {
  // The first list becomes the accumulated one as it is, without a check or the removal of
  // repeats.
  if (!accumulated) return item;
  ObjHolder holdA(accumulated), holdB(item);
  // A blank result sticks: later items are consumed without changing it.
  if (IsUnk(accumulated)) {
    holdA.release();
    return accumulated;
  }
  Obj** A = ListOf(accumulated);
  Obj** B = ListOf(item);
  if ((*item)->type == oKind::VarRef) {
    holdA.release();
    return accumulated;
  }
  // Owns the temporary list B may point into, so it has to outlive the copying at the end.
  ObjHolder wrapped;
  if (kind == kListSelect && !IsMatrix(B)) {
    std::vector<Obj**> one{DupObj(B)};
    wrapped.reset(NewList(one));
    B = wrapped.get();
  } else if (kind == kListXGivenY) {
    // Repeats in the item would make the loop below push the same matches again. UnionList may
    // answer with variable = list, hence ListOf.
    wrapped.reset(UnionList(DupObj(B)));
    B = ListOf(wrapped.get());
  }
  if (!(IsMatrix(B) || IsUnk(B)) || (IsMatrix(B) && !IsList(B)) || !IsList(A)) {
    oErrorDialog(kErrNotAList);
    return nullptr;
  }
  // a, b and r borrow handles from the lists held above, so the early returns have nothing in them
  // to dispose of. A blank B gives an empty b and so a blank result.
  std::vector<Obj**> a = Elements(A), b = IsMatrix(B) ? Elements(B) : std::vector<Obj**>{};
  if (b.empty()) return NewUnk();
  std::vector<Obj**> r;
  bool matched = false, failed = false;
  switch (kind) {
    case kListUnion:
      for (Obj** e : a)
        if (!Holds(r, e)) r.push_back(e);
      for (Obj** e : b)
        if (!Holds(r, e)) r.push_back(e);
      break;
    case kListJoin:
      for (Obj** e : a) r.push_back(e);
      for (Obj** e : b) r.push_back(e);
      break;
    case kListIntersect:
      // The order follows the new item: (1, 2, 3) with (3, 1, 3) gives (3, 1).
      for (Obj** y : b)
        for (Obj** x : a)
          if (Equiv(y, x)) {
            matched = true;
            if (!Holds(r, y)) r.push_back(y);
            break;
          }
      break;
    case kListXGivenY:
      // Repeats in the accumulated list survive, grouped in the item's order: (1, 2, 1) given (1,
      // 3) gives (1, 1).
      for (Obj** y : b)
        for (Obj** x : a)
          if (Equiv(y, x)) {
            matched = true;
            r.push_back(x);
          }
      break;
    case kListSelect:
      // Each condition goes through the whole list, so an element meeting two conditions appears
      // twice.
      for (Obj** y : b)
        for (Obj** x : a) {
          if (Selected(x, y, &failed)) r.push_back(x);
          if (failed) {
            oErrorDialog(kErrNoSelectValue);
            return nullptr;
          }
        }
      break;
    default:
      return NewUnk();
  }
  // No match gives a bare blank, while a selection that keeps nothing gives a list holding a
  // blank.
  if ((kind == kListIntersect || kind == kListXGivenY) && !matched) return NewUnk();
  std::vector<Obj**> copies;
  for (Obj** e : r) copies.push_back(DupObj(e));
  return NewList(copies);
}

Obj** ConvertTableToList(Obj** part) {
  ObjHolder hold(part);
  if (!part || (*part)->type != oKind::Table) return NewUnk();
  const bool complex = IsComplexTable(part);
  const int32_t n = TableRec(part)->count;
  std::vector<Obj**> elements;
  // A negative count cast to size_t would ask for an enormous reservation.
  elements.reserve(static_cast<size_t>(n > 0 ? n : 0));
  for (int32_t i = 0; i < n; ++i) {
    // TableRow reads the value area afresh: the record may have moved with the last allocation.
    const cx v = TableRow(part, i);
    if (std::isnan(v.re) || (complex && std::isnan(v.im)))
      elements.push_back(NewUnk());
    else
      elements.push_back(complex ? NewComplex(v.re, v.im) : NewReal(v.re));
  }
  // Only a head that names something equals the list: a table of x^2 says what it tabulates,
  // and x^2 = (0, 1, 4) would be false.
  Obj** head = TableHead(part);
  const bool names = head && (IsKnowable(head) || ((*head)->type == oKind::Call && (*head)->count >= 2));
  return nEqual(names ? DupObj(head) : NewUnk(), NewList(elements));
}
