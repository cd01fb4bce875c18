/*
 * Runs calculator tests on text: expressions are parsed against a small main theory, calculated,
 * and shown as text again. The calculator's hooks answer variable lookups from records_, keyed by
 * the shown form of the variable, so definitions must be entered before the calculation that uses
 * them. SetUp puts the global tables and hooks into a known state, and TearDown frees what the
 * records and equations own, then checks that no handle is left over.
 */
#include "calc_fixture.h"

#include <cstring>

#include "core/assertion_log.h"
#include "core/effects.h"
#include "expr/error_obj.h"
#include "expr/handlers.h"
#include "expr/leaves.h"
#include "expr/predef.h"
#include "expr/tree_ops.h"
#include "expr_text.h"
#include "numeric/calc_state.h"
#include "numeric/value_stack.h"
#include "stack_text.h"

void CalcTest::SetUp() {
  // The resets come first because they would wipe out the hooks installed further down.
  ResetObjTables();
  ResetExprHooks();
  ResetErrorNObj();
  ResetPredefHooks();
  ResetCalcHooks();
  oResetEffects();
  oResetAssertionLog();
  InstallTestStatementHooks();
  // Counted before the main theory is built, so TearDown must free that theory too for the counts
  // to match.
  live_ = ObjLiveHandleCount();
  main_ = NewTestMainTheory({{"pi", 1}, {"e", 2}, {"inf", 3}, {"i", 4}, {"deg", 5},
                             {"Cint", 6}, {"xmin", 64}, {"xmax", 65}, {"zoom", 72},
                             {"log", 32}, {"ln", 307}, {"Gamma", 35}, {"floor", 36},
                             {"J", 48}, {"Y", 49}, {"Ai", 52}, {"sin", 256}, {"cos", 257}, {"max", 128},
                             {"d", 16}, {"x"}, {"y"}, {"q"}, {"a"}, {"f", 0, 5},
                             {"g", 0, 5}, {"h", 0, 5}, {"T", 0, 5}, {"insert", 171}});
  MainTheory = main_;
  TheTheory = nullptr;

  oCalcHooks& h = CalcHooks();
  h.EncodeObj = [](Obj**) {};
  h.EncodeVar = [](Obj**) {};
  // Follows subscripts down to the base name: a_2 passes because its subscript has type 'i' and a
  // is a variable with no predefined id. A missing or other subscript fails, and so does pi, whose
  // id is 1.
  h.IsKnowable = [](Obj** e) {
    for (; (*e)->type == '_'; e = SubObj(e, 0))
      if (SubObj(e, 1) == nullptr || (*SubObj(e, 1))->type != 'i') return false;
    return (*e)->type == 'v' && PredefID(e) == 0;
  };
  h.GetVarKnowledge = [this](Obj** e) {
    // Creates the record on first use. The pointers handed out stay valid while other names are
    // added, since a std::map does not move its elements.
    Record& r = records_[ShowExpr(e)];
    return KnowTemp{&r.flags, &r.type, r.value};
  };
  h.GetVarValue = [this](Obj** e, Obj*** value, uint8_t* tempType, cx* c, double* re,
                         int32_t* l, uint8_t, uint8_t) {
    *value = nullptr;
    if (tempType) *tempType = 0;
    // Uses find so that merely asking for a value adds no record; an unknown name leaves value
    // null and the type 0.
    auto it = records_.find(ShowExpr(e));
    if (it == records_.end()) return;
    Record& r = it->second;
    if (r.flags & kTempValueFlag) {
      if (tempType) *tempType = r.type;
      // Only the output matching the stored type is written. The bytes are copied because the
      // buffer is a plain byte array, not aligned for a double.
      if (c && r.type == '3') memcpy(c, r.value, sizeof *c);
      if (re && r.type == '2') memcpy(re, r.value, sizeof *re);
      if (l && r.type == '1') memcpy(l, r.value, sizeof *l);
    }
    *value = r.definition;
  };
  h.AppendConting = [this](Obj** d) { contings_.push_back(ShowExpr(d)); };
}

void CalcTest::TearDown() {
  // A definition without a parent belongs to its record; one with a parent is part of an equation
  // freed below. This loop must run first, as it reads the parent field of nodes inside those
  // equations.
  for (auto& [name, r] : records_)
    if (r.definition != nullptr && (*r.definition)->parent == nullptr) DisposeObj(r.definition);
  records_.clear();
  for (Obj** e : equations_) DisposeObj(e);
  equations_.clear();
  ResetErrorNObj();
  oDropError();
  TheTheory = MainTheory = nullptr;
  DisposeObj(main_);
  ResetCalcHooks();
  EXPECT_EQ(ObjLiveHandleCount(), live_) << "records left allocated";
}

Obj** CalcTest::X(const std::string& text, bool asText) {
  ExprReadOptions options;
  options.theory = main_;
  options.encodeNumbers = !asText;
  return ReadExpr(text, options);
}

std::string CalcTest::Calc(const std::string& text) {
  // Calculate consumes its argument only when it succeeds.
  ObjHolder source(X(text));
  ObjHolder result(Calculate(source.get()));
  // Reached only after success, when the tree is no longer the holder's to free.
  source.release();
  return ShowExpr(result.get());
}

std::string CalcTest::Value(const std::string& text, bool asText) {
  ObjHolder e(X(text, asText));
  StartCalc(1);
  CalcObj(e.get());
  std::string out = PopText();
  EndCalc();
  return out;
}

int16_t CalcTest::ValueError(const std::string& text, std::string* shown) {
  ObjHolder e(X(text));
  int16_t code = oCatchError([&] {
    StartCalc(1);
    CalcObj(e.get());
  });
  // The text has to be taken before the resets below clear the error and its object.
  if (shown) *shown = ErrorObj ? ShowExpr(ErrorObj) : "";
  oDropError();
  ResetErrorNObj();
  return code;
}

void CalcTest::Define(const std::string& name, const std::string& definition) {
  Record& r = records_[name];
  // Frees only a definition that stands alone; the right side of an equation stays with equations_
  // until TearDown.
  if (r.definition != nullptr && (*r.definition)->parent == nullptr) DisposeObj(r.definition);
  r.definition = X(definition);
}

void CalcTest::DefineFunction(const std::string& name, const std::string& equation) {
  Record& r = records_[name];
  if (r.definition != nullptr && (*r.definition)->parent == nullptr) DisposeObj(r.definition);
  Obj** e = X(equation);
  equations_.push_back(e);
  // For f(`p) = `p^2 this is the second child, `p^2, still attached to its equation.
  r.definition = SubObj(e, FirstSubObj(e) + 1);
}

bool CalcTest::Logged(const char* text) { return loggedInfo().find(text) != std::string::npos; }
