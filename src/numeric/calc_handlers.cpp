// The calculation handlers of the node kinds: each pushes the value of its node on the value
// stack, as a rule by calculating its children from the first to the last and then applying a
// stack operation.
#include <cmath>
#include <cstring>
#include <string>

#include "core/assertion_log.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/not_built.h"
#include "core/special_reals.h"
#include "expr/constructors.h"
#include "expr/error_obj.h"
#include "expr/handlers.h"
#include "expr/kind_sets.h"
#include "expr/leaves.h"
#include "expr/predef.h"
#include "expr/tree_ops.h"
#include "numeric/builtin_values.h"
#include "numeric/calc_state.h"
#include "numeric/calc_values.h"
#include "numeric/calculate.h"
#include "numeric/gamma.h"
#include "numeric/predefined_constants.h"
#include "numeric/stack_arith.h"
#include "numeric/stack_matrix.h"
#include "numeric/value_stack.h"

namespace {

int32_t ChildCount(Obj** node) { return CalcChildCount(node); }
Obj** Child(Obj** node, int32_t i) { return CalcChild(node, i); }

// Leaves only the top entry of what was pushed since level: it moves down over the rest.
void KeepTopAbove(uint8_t* level) {
  uint8_t* top = GetEntry(0);
  int32_t length = ValLength(top);
  memmove(level - length, top, static_cast<size_t>(length));
  cStackLevel = level - length;
}

template <class Hook>
Hook& NeedHook(Hook& hook, const char* name) {
  if (!hook) oMissingHook((std::string("CalcHooks.") + name).c_str());
  return hook;
}

bool Knowable(Obj** e) { return NeedHook(CalcHooks().IsKnowable, "IsKnowable")(e); }
void AppendConting(Obj** d) { NeedHook(CalcHooks().AppendConting, "AppendConting")(d); }

// ---- Leaves ----

void caInt(Obj** node) { PushInt(IntValue(node)); }
void caReal(Obj** node) { PushReal(RealValue(node)); }
void caUnk(Obj**) { PushReal(oNAN); }

// Number text pushes a long when its value is a whole number that fits one (3.0 gives 3), else
// the real; PushNumberValue checks the range before converting. Text that is no number (damaged
// input) is refused as GetReal refuses it.
void caNum(Obj** node) {
  if (!IsNumberText(LeafText(node))) ErrorNObj(kErrNotANumber, node);
  PushNumberValue(NumToReal(node));
}

// ---- Operators ----

void caParen(Obj** node) { CalcObj(Child(node, 0)); }

void caAdd(Obj** node) {
  int32_t n = ChildCount(node);
  if (n < 1) ErrorNObj(kErrCannotEvaluate, node);
  CalcObj(Child(node, 0));
  for (int32_t i = 1; i < n; ++i) {
    CalcObj(Child(node, i));
    AddStack();
  }
}

void caSub(Obj** node) {
  CalcObj(Child(node, 0));
  NegStack();
}

void caDiv(Obj** node) {
  CalcObj(Child(node, 0));
  CalcObj(Child(node, 1));
  DivStack();
}

void caPow(Obj** node) {
  CalcObj(Child(node, 0));
  CalcObj(Child(node, 1));
  PowStack();
}

// The radicand to the power 1 / index: the power's recognition of exponents with small odd
// denominators makes an odd root of a negative real a negative real.
void caRoot(Obj** node) {
  CalcObj(Child(node, 0));
  CalcObj(Child(node, 1));
  RecipStack();
  PowStack();
}

void caSqrt(Obj** node) {
  CalcObj(Child(node, 0));
  SqrtStack();
}

void caFact(Obj** node) {
  CalcObj(Child(node, 0));
  FactStack();
}

void caAbs(Obj** node) {
  CalcObj(Child(node, 0));
  AbsStack();
}

void caAdjoint(Obj** node) {
  CalcObj(Child(node, 0));
  AdjointStack();
}

void caCrossProd(Obj** node) {
  CalcObj(Child(node, 0));
  CalcObj(Child(node, 1));
  CrossProdStack();
}

void caDotProd(Obj** node) {
  CalcObj(Child(node, 0));
  CalcObj(Child(node, 1));
  DotProdStack();
}

// A product without operator factors, evaluated from its last factor backward with each new
// factor as the left one, which keeps matrix products in their written order.
void caMult(Obj** node) {
  int32_t n = ChildCount(node);
  if (n < 1) ErrorNObj(kErrCannotEvaluate, node);
  CalcObj(Child(node, n - 1));
  for (int32_t k = n - 2; k >= 0; --k) {
    CalcObj(Child(node, k));
    oTakeABreath();
    MultStack();
  }
}

// A range, a summation and a derivative operator take effect only as factors of a product.
void caError(Obj** node) { ErrorNObj(kErrCannotEvaluate, node); }

// ---- Relations ----

// Both sides as reals; false, after pushing NaN, when either has no value.
bool eRelational(Obj** node, double& left, double& right) {
  CalcObj(Child(node, 0));
  left = PopReal();
  CalcObj(Child(node, 1));
  right = PopReal();
  if (std::isnan(left) || std::isnan(right)) {
    PushReal(oNAN);
    return false;
  }
  return true;
}

template <bool (*Compare)(double, double)>
void caOrder(Obj** node) {
  double a, b;
  if (eRelational(node, a, b)) PushInt(Compare(a, b) ? 1 : 0);
}
bool Less(double a, double b) { return a < b; }
bool Greater(double a, double b) { return a > b; }
bool AtMost(double a, double b) { return a <= b; }
bool AtLeast(double a, double b) { return a >= b; }

void caEq(Obj** node) {
  CalcObj(Child(node, 0));
  CalcObj(Child(node, 1));
  EqualValuesStack();
}

void caNe(Obj** node) {
  PushInt(1);
  caEq(node);
  NegStack();
  AddStack();
}

// Rows of (value, condition): the value of the first row whose condition holds.
void caConditional(Obj** node) {
  Obj** m = ChildCount(node) > 0 ? Child(node, 0) : nullptr;
  int32_t rows = 0, cols = 0;
  if (m) GetDimensions(m, &rows, &cols);
  if (m == nullptr || (*m)->type != oKind::Matrix || cols != 2) ErrorNObj(kErrConditionalShape, node);
  for (int32_t r = 0; r < rows; ++r) {
    CalcObj(Child(m, 2 * r + 1));
    bool holds;
    uint8_t* top = GetEntry(0);
    if (top[0] == '1' && EntryIsScalar(top)) {
      holds = PopInt() != 0;
    } else {
      double c = PopReal();
      if (std::isnan(c)) {
        PushReal(oNAN);
        return;
      }
      holds = c != 0.0;
    }
    if (holds) {
      CalcObj(Child(m, 2 * r));
      return;
    }
  }
  PushReal(oNAN);
}

// ---- Matrices ----

void caMat(Obj** node) {
  int32_t rows, cols;
  GetDimensions(node, &rows, &cols);
  if (rows > kMaxMatrixDim || cols > kMaxMatrixDim || rows < 1 || cols < 1)
    ErrorNObj(kErrDimensions, node);
  int32_t n = rows * cols;
  for (int32_t k = 0; k < n; ++k) {
    CalcObj(Child(node, k));
    MustBeScalar(GetEntry(0));
  }
  ScalarToMatrixStack(rows, cols);
}

// ---- Names ----

// A temporary value as the variable's value: a whole double that fits pushes a long, and a
// complex with a zero imaginary part only its real part.
void PushTempValue(uint8_t type, cx c, double r, int32_t l) {
  switch (type) {
    case '1': PushInt(l); break;
    case '2': PushNumberValue(r); break;
    default: PushComplex(c); break;
  }
}

void caVarRef(Obj** node) {
  if (!eElement(node)) ErrorNObj(kErrNoValue, node);
}

void caSym(Obj** node) {
  NeedHook(CalcHooks().EncodeVar, "EncodeVar")(node);
  if ((*node)->type == oKind::VarRef) {
    caVarRef(node);
  } else {
    PushReal(oNAN);
  }
}

void caWild(Obj** node) {
  uint8_t* entry = GetCalcWild(node);
  if (entry == nullptr) {
    PushReal(oNAN);
    return;
  }
  int32_t length = ValLength(entry);
  if (cStack + length + 5 >= cStackLevel) oError(kErrStackFull);
  memmove(cStackLevel - length, entry, static_cast<size_t>(length));
  cStackLevel -= length;
}

// Pushes the value of element (i, j) of a matrix node (one index: element i of a row or a
// column) and answers true, or answers false when the index does not suit its shape. Only the
// selected element is calculated, so the others may have no value.
bool IndexMatrixNode(Obj** m, int32_t i, int32_t j, bool single) {
  int32_t rows, cols;
  GetDimensions(m, &rows, &cols);
  if (GetObjProp(m) != nullptr) AppendConting(m);
  int32_t slot;
  if (single) {
    if (rows != 1 && cols != 1) return false;
    if (i < 0 || i >= rows * cols) {
      PushReal(oNAN);
      return true;
    }
    slot = i;
  } else {
    if (i < 0 || j < 0 || i >= rows || j >= cols) {
      PushReal(oNAN);
      return true;
    }
    slot = i * cols + j;
  }
  Obj** element = Child(m, slot);
  CalcGoDeeper(element);
  CalcObj(element);
  CalcComeBack();
  return true;
}

void caIndex(Obj** node) {
  // A damaged node (a child missing) is refused before the knowledge hooks look into it.
  if (!Child(node, 0) || !Child(node, 1)) oError(kErrCannotEvaluate);
  if (Knowable(node) && eElement(node)) return;
  Obj** base = Child(node, 0);
  Obj** index = Child(node, 1);
  if (ThruVars) {
    // Follow the chain of definitions down to what the name stands for; a name without a
    // definition (or with a temporary value) is calculated as it is. The bound stops a chain
    // of definitions that runs in a circle.
    auto& getValue = NeedHook(CalcHooks().GetVarValue, "GetVarValue");
    for (int32_t steps = 0; base != nullptr && steps < 1000 && Knowable(base); ++steps) {
      Obj** value = nullptr;
      uint8_t tempType = 0;
      getValue(base, &value, &tempType, nullptr, nullptr, nullptr, 1, 1);
      if (value == nullptr || tempType != 0) break;
      base = value;
    }
  }
  if (base != nullptr && (*base)->type == oKind::Matrix) {
    CalcObj(index);
    int32_t i, j;
    bool single;
    IndexInterp(i, j, single);
    if (IndexMatrixNode(base, i, j, single)) return;
  }
  CalcObj(Child(node, 0));
  CalcObj(index);
  IndexStack();
}

// ---- Function calls ----

[[noreturn]] void NoDefinition(Obj** call) { ErrorNObj(kErrNoDefinition, call); }

// A scalar built-in: its real value, and where that is undefined its complex value. Gamma of
// an integer-valued argument is the factorial, an exact long where it fits.
void CallScalarBuiltin(int32_t id, Obj** argument) {
  CalcObj(argument);
  uint8_t* top = GetEntry(0);
  if (top[0] == '3' && EntryIsScalar(top)) {
    cx z = PopComplex();
    PushComplex(EvComplexFunction(id, z));
    return;
  }
  double x = PopReal();
  if (id == kFnGamma && !(x != std::floor(x))) {
    FactValue f = GammaOfInteger(x);
    if (f.isLong) {
      PushInt(f.l);
    } else {
      PushReal(f.r);
    }
    return;
  }
  double r = EvRealFunction(id, x);
  if (!std::isnan(r)) {
    PushReal(r);
  } else {
    PushComplex(EvComplexFunction(id, cx{x, 0.0}));
  }
}

// log_b x: the base is calculated only when x is complex or above 0.
void CallLogToBase(Obj** base, Obj** argument) {
  CalcObj(argument);
  uint8_t* top = GetEntry(0);
  if (top[0] == '3' && EntryIsScalar(top)) {
    cx z = PopComplex();
    CalcObj(base);
    cx b = PopComplex();
    PushComplex(ComplexLogToBase(z, b));
    return;
  }
  double x = PopReal();
  if (x > 0.0) {
    CalcObj(base);
    PushReal(std::log(x) / std::log(PopReal()));
  } else {
    PushReal(x == 0.0 ? oNegInfinity : oNAN);
  }
}

void CallBesselOfOrder(int32_t id, Obj** order, Obj** argument) {
  CalcObj(argument);
  uint8_t* top = GetEntry(0);
  if (top[0] == '3' && EntryIsScalar(top)) {
    PopBytes();
    PushReal(oNAN);
    return;
  }
  double x = PopReal();
  CalcObj(order);
  double n = PopReal();
  PushReal(BesselOfOrder(id, n, x));
}

// Pushes the value of the list (list, position, value) with the value inserted before element
// `position` (counted from 0). A list without value gives the value alone; a scalar list
// becomes a pair.
void CallListInsertion(Obj** call, Obj** argument) {
  int32_t rows = 0, cols = 0;
  if (argument != nullptr && (*argument)->type == oKind::Matrix) GetDimensions(argument, &rows, &cols);
  if (rows != 1 || cols != 3) NoDefinition(call);
  uint8_t* level = cStackLevel;
  CalcObj(Child(argument, 1));
  int32_t n = PopInt();
  ObjHolder list, value;
  CalcObj(Child(argument, 0));
  list.reset(PopObj());
  CalcObj(Child(argument, 2));
  value.reset(PopObj());
  auto scalar = [](Obj** e) {
    CalcObj(e);
    MustBeScalar(GetEntry(0));
  };
  Obj** l = list.get();
  if (IsUnk(l)) {
    scalar(value.get());
  } else if ((*l)->type == oKind::Matrix) {
    int32_t m = 0, listCols = 0;
    GetDimensions(l, &m, &listCols);
    // Elements are read by position, so only a single row has positions to insert between.
    if (m != 1 || n < 0 || n > listCols) ErrorNObj(kErrListInsertion, call);
    m = listCols;
    if (m + 1 > kMaxMatrixDim) ErrorNObj(kErrDimensions, call);
    for (int32_t k = 0; k <= m; ++k) scalar(k == n ? value.get() : Child(l, k < n ? k : k - 1));
    ScalarToMatrixStack(1, m + 1);
  } else {
    if (n < 0 || n > 1) ErrorNObj(kErrListInsertion, call);
    scalar(n == 0 ? value.get() : l);
    scalar(n == 0 ? l : value.get());
    ScalarToMatrixStack(1, 2);
  }
  KeepTopAbove(level);
}

// The bindings of wildcard letters a call sets, put back when it ends, also by an error.
class ArgumentSlots {
 public:
  ~ArgumentSlots() {
    for (int32_t k = count_ - 1; k >= 0; --k) CurrentArgs[letters_[k]] = saved_[k];
  }
  void Bind(uint8_t letter, uint8_t* entry) {
    int32_t slot = letter - 'a';
    letters_[count_] = slot;
    saved_[count_++] = CurrentArgs[slot];
    CurrentArgs[slot] = entry;
  }

 private:
  int32_t letters_[kMaxParameters] = {};
  uint8_t* saved_[kMaxParameters] = {};
  int32_t count_ = 0;
};

// The wildcard letter of a parameter, or 13189 showing the pattern.
uint8_t ParameterLetter(Obj** parameter, Obj** pattern) {
  if (parameter == nullptr || (*parameter)->type != kWildcardKind) ErrorNObj(kErrNotAWildcard, pattern);
  uint8_t letter = WildLetter(parameter);
  if (letter < 'a' || letter > 'z') ErrorNObj(kErrNotAWildcard, pattern);
  return letter;
}

// A call of a user-defined function f(p1, ..., pk) = body: the arguments are calculated with the
// caller's bindings, then bound to the parameters' letters while the body is calculated.
void CallUserFunction(Obj** call, Obj** name, Obj** argument) {
  Obj** value = nullptr;
  uint8_t tempType = 0;
  NeedHook(CalcHooks().GetVarValue, "GetVarValue")(name, &value, &tempType, nullptr, nullptr,
                                                     nullptr, 1, 0);
  if (value == nullptr) NoDefinition(call);
  if ((*value)->type == oKind::Table) {
    NeedHook(CalcHooks().CalcTabulation, "CalcTabulation")(argument, value);
    AppendConting(value);
    return;
  }
  CalcGoDeeper(call);
  Obj** equation = (*value)->parent;
  if (equation == nullptr || (*equation)->type != oKind::Equal) ErrorNObj(kErrNoDefinition, equation ? equation : call);
  Obj** pattern = Child(equation, 0);
  if (pattern == nullptr || (*pattern)->type != oKind::Call) ErrorNObj(kErrNoDefinition, equation);
  Obj** parameters = Child(pattern, 1);
  if (parameters == nullptr) ErrorNObj(kErrNotAWildcard, pattern);
  uint8_t* level = cStackLevel;
  ArgumentSlots slots;
  if ((*parameters)->type == oKind::Matrix) {
    if (argument == nullptr || (*argument)->type != oKind::Matrix) ErrorNObj(kErrArgumentCount, call);
    int32_t k = ChildCount(argument);
    if (k > kMaxParameters) ErrorNObj(kErrTooManyArguments, equation);
    if (k != ChildCount(parameters)) ErrorNObj(kErrArgumentCount, call);
    uint8_t letters[kMaxParameters];
    uint8_t* entries[kMaxParameters];
    for (int32_t i = 0; i < k; ++i) {
      CalcObj(Child(argument, i));
      letters[i] = ParameterLetter(Child(parameters, i), pattern);
      entries[i] = cStackLevel;
    }
    for (int32_t i = 0; i < k; ++i) slots.Bind(letters[i], entries[i]);
  } else {
    // A list of arguments written in the call is more than one parameter can take.
    if (argument != nullptr && (*argument)->type == oKind::Matrix && ChildCount(argument) > 1) {
      int32_t rows = 0, cols = 0;
      GetDimensions(argument, &rows, &cols);
      if (rows == 1) ErrorNObj(kErrArgumentCount, call);
    }
    CalcObj(argument);
    slots.Bind(ParameterLetter(parameters, pattern), cStackLevel);
  }
  CalcObj(Child(equation, 1));
  // Only the body's value stays, moved down over the arguments' entries.
  KeepTopAbove(level);
  CalcComeBack();
  oTakeABreath();
  AppendConting(value);
}

}  // namespace

int32_t CalcChildCount(Obj** node) { return (*node)->count - FirstSubObj(node); }

Obj** CalcChild(Obj** node, int32_t i) {
  return i >= 0 && i < CalcChildCount(node) ? SubObj(node, FirstSubObj(node) + i) : nullptr;
}

Obj** BindCallName(Obj** call) {
  Obj** name = Child(call, 0);
  Obj** base = name != nullptr && (*name)->type == oKind::Subscript ? Child(name, 0) : name;
  if (base != nullptr && (*base)->type != oKind::VarRef) NeedHook(CalcHooks().EncodeObj, "EncodeObj")(name);
  return Child(call, 0);  // binding may have replaced it
}

void caFcall(Obj** call) {
  Obj** name = BindCallName(call);
  Obj** argument = Child(call, 1);
  if (name == nullptr) NoDefinition(call);
  // (1/exp)(x), as "1/exp(x)" is typed: the arithmetic of the calls, numbers and variables
  // beside them calculated as they are.
  auto constantLeaf = [](Obj** leaf) {
    return KindIn((*leaf)->type, {oKind::Integer, oKind::Real, oKind::NumberText}) ||
           ((*leaf)->type == oKind::VarRef && PredefID(leaf) != 0);
  };
  if (CallSpreads(name, constantLeaf)) {
    ObjHolder spread(SpreadCall(name, argument));
    CalcGoDeeper(call);
    CalcObj(spread.get());
    CalcComeBack();
    return;
  }
  if (int32_t id = PredefID(name)) {
    if (id == kFnInsert) return CallListInsertion(call, argument);
    // The other list functions are the algebra layer's.
    if (id >= kFnListFirst && id <= kFnListLast) NoDefinition(call);
    CallScalarBuiltin(id, argument);
    return;
  }
  if ((*name)->type == oKind::Subscript) {
    int32_t id = PredefSubID(name);
    Obj** sub = Child(name, 1);
    if (id == kFnLog10 || id == kFnLn) return CallLogToBase(sub, argument);
    if (id >= kFnBesselJ && id <= kFnBesselK) return CallBesselOfOrder(id, sub, argument);
  }
  if (ThruVars && Knowable(name)) return CallUserFunction(call, name, argument);
  if ((*name)->type == oKind::Symbol) ErrorNObj(kErrNotAFunction, call);
  NoDefinition(call);
}

namespace {

// ---- The rest ----

// Kinds without a value, and kinds whose handler a later layer registers.
void caUndef(Obj** node) {
  _oAssertionFailure(__FILE__, __LINE__, "UndefCalc");
  ErrorNObj(kErrCannotEvaluate, node);
}

}  // namespace

bool eElement(Obj** node) {
  if (int32_t id = PredefID(node)) {
    EvIntConstant(id);
    return true;
  }
  if (!ThruVars) return false;
  Obj** value = nullptr;
  uint8_t tempType = 0;
  cx c{};
  double r = 0;
  int32_t l = 0;
  NeedHook(CalcHooks().GetVarValue, "GetVarValue")(node, &value, &tempType, &c, &r, &l, 1, 0);
  if (tempType != 0) {
    PushTempValue(tempType, c, r, l);
    return true;
  }
  if (value == nullptr) return false;
  CalcGoDeeper(value);
  if ((*value)->type == oKind::Table) {
    NeedHook(CalcHooks().CalcTabulation, "CalcTabulation")(nullptr, value);
  } else {
    CalcObj(value);
  }
  CalcComeBack();
  AppendConting(value);
  return true;
}

void InitCalcMsg() {
  if (CalcMsg.Fallback() != caUndef) CalcMsg.SetFallback(caUndef);
  if (CalcMsg.Has('i')) return;
  struct Row {
    uint8_t kind;
    CalcHandler handler;
  };
  static constexpr Row kRows[] = {
      {'!', caFact},        {'$', caRoot},        {'%', caSqrt},
      {'\'', caSym},        {'(', caParen},       {'*', caMult},
      {'+', caAdd},         {'-', caSub},         {'/', caDiv},
      {':', caError},       {'p', caError},       {'s', caError},
      {';', caFcall},       {'<', caOrder<Less>}, {'>', caOrder<Greater>},
      {'[', caOrder<AtMost>}, {']', caOrder<AtLeast>}, {'=', caEq},
      {'\\', caNe},         {'?', caUnk},         {'^', caPow},
      {'_', caIndex},       {kWildcardKind, caWild}, {'a', caAdjoint},
      {'c', caCrossProd},   {'d', caDotProd},     {'i', caInt},
      {'m', caMat},         {'n', caNum},         {'r', caReal},
      {'v', caVarRef},      {'{', caConditional}, {'|', caAbs},
  };
  for (const Row& row : kRows)
    if (!CalcMsg.Has(row.kind)) CalcMsg.Register(row.kind, row.handler);
}
