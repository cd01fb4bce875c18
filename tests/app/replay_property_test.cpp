// Replay against the same step taken afresh, on a notebook of the program's own start-up with
// its default settings. Each case types a statement, runs a manipulation of the Manipulate menu
// on a part of it (and, in a chain, a second one on a part of the first one's result), edits
// the statement as typing does (a leaf, a part, or the whole typed over; numbers held as typed
// text and typed parentheses kept until a full compile), and lets the conclusions replay in idle
// turns. Then:
// - where the recorded place is still there as it was (every node on the way of the same kind
//   and size), the replayed conclusion equals what the same manipulation makes when taken afresh
//   on the edited source at that place, or both end in the same error;
// - elsewhere the re-finding's tolerance decides: the conclusion is marked with an error, or it
//   is what the same manipulation makes afresh on some part of the recorded kind;
// - every replayed conclusion without a mark keeps the value of its source at random points.
// QUANTORA_REPLAY_CASES sets the number of cases (300 by default), QUANTORA_REPLAY_FROM the seed
// of the first (1000 by default), QUANTORA_REPLAY_SEED runs only the case of that seed (a failure
// names its seed); the counts per manipulation and per kind of edit are printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "algebra/conclusions.h"
#include "algebra/knowledge.h"
#include "core/effects.h"
#include "core/errors.h"
#include "expr/constructors.h"
#include "expr/kind_sets.h"
#include "expr/kinds.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "expr_property.h"
#include "expr_text.h"
#include "loop_test_env.h"
#include "manip_pad.h"
#include "notebook/command_registry.h"
#include "notebook/manip_driver.h"
#include "notebook/manip_replay.h"
#include "notebook/manip_steps.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/undo.h"
#include "platform/event_script.h"

namespace {

using property::Pad;
using L = long double;

class ReplayProperty : public LoopTest {};

// ---- sources and edits, written as they are typed ----

// An expression twice: as the test reads it back (plain grouping) and as typing leaves it
// before a full compile (numbers as text, each typed pair of parentheses a node of its own).
struct Typed {
  std::string plain, typed;
};

Typed Leaf(const std::string& s) {
  const bool number = !s.empty() && (std::isdigit(static_cast<unsigned char>(s[0])) || s[0] == '.');
  return {s, number ? "#" + s : s};
}
Typed Group(const Typed& t) { return {"(" + t.plain + ")", "@([" + t.typed + "]"}; }
Typed Join(const Typed& a, const char* op, const Typed& b) { return {a.plain + op + b.plain, a.typed + op + b.typed}; }

int32_t Pick(std::mt19937& rng, int32_t n) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(n)); }

Typed Number(std::mt19937& rng) { return Leaf(std::to_string(1 + Pick(rng, 12))); }
Typed Name(std::mt19937& rng) { return Leaf(Pick(rng, 3) == 0 ? "a" : "x"); }
Typed Atom(std::mt19937& rng, bool names) { return names && Pick(rng, 2) ? Name(rng) : Number(rng); }

// A small algebraic expression: sums, differences, products, quotients and powers of numbers
// and (when names is set) x and a.
Typed Expression(std::mt19937& rng, int32_t depth, bool names) {
  if (depth <= 0) return Atom(rng, names);
  switch (Pick(rng, 6)) {
    case 0: return Join(Expression(rng, depth - 1, names), "+", Expression(rng, depth - 1, names));
    case 1: return Join(Expression(rng, depth - 1, names), "-", Atom(rng, names));
    case 2: return Join(Number(rng), "*", Group(Expression(rng, depth - 1, names)));
    case 3: return Join(Group(Expression(rng, depth - 1, names)), "^", Leaf(std::to_string(2 + Pick(rng, 2))));
    case 4: return Join(Atom(rng, names), "/", Group(Expression(rng, depth - 1, names)));
    default: return Join(Atom(rng, names), "*", Atom(rng, names));
  }
}

// c (x - r1)(x - r2)... written out, so that Factor has something to find.
Typed Polynomial(std::mt19937& rng) {
  std::vector<int64_t> p{1};
  const int32_t degree = 2 + Pick(rng, 2);
  for (int32_t k = 0; k < degree; ++k) {
    const int64_t r = Pick(rng, 9) - 4;
    std::vector<int64_t> q(p.size() + 1, 0);
    for (size_t i = 0; i < p.size(); ++i) {
      q[i + 1] += p[i];
      q[i] -= r * p[i];
    }
    p = q;
  }
  Typed out{};
  for (size_t k = p.size(); k-- > 0;) {
    if (p[k] == 0) continue;
    const int64_t m = std::llabs(p[k]);
    Typed term = k == 0 ? Leaf(std::to_string(m)) : Leaf("x");
    if (k > 1) term = Join(term, "^", Leaf(std::to_string(k)));
    if (k > 0 && m != 1) term = Join(Leaf(std::to_string(m)), "*", term);
    if (out.plain.empty()) out = p[k] < 0 ? Typed{"-" + term.plain, "-" + term.typed} : term;
    else out = Join(out, p[k] < 0 ? "-" : "+", term);
  }
  return out.plain.empty() ? Leaf("0") : out;
}

// k (a x + b): a sum with a common number and a common name to collect.
Typed Collectable(std::mt19937& rng) {
  const Typed k = Number(rng);
  const int32_t a = 1 + Pick(rng, 5), b = 1 + Pick(rng, 9);
  const std::string ka = std::to_string(a * std::stoi(k.plain)), kb = std::to_string(b * std::stoi(k.plain));
  if (Pick(rng, 2)) return Join(Join(Leaf(ka), "*", Leaf("x")), "+", Leaf(kb));
  return Join(Join(Leaf(ka), "*", Join(Leaf("x"), "*", Leaf("a"))), "+", Join(Leaf(kb), "*", Leaf("a")));
}

// A decimal that Uncalculate can name.
Typed Decimal(std::mt19937& rng) {
  const double values[] = {0.5, 0.25, 1.5, 0.3333333333333333, 1.4142135623730951, 1.7320508075688772,
                           3.141592653589793, 0.6666666666666666, 2.23606797749979, 0.7071067811865476};
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", values[Pick(rng, 10)]);
  return Leaf(text);
}

// a x + b = c with the x to isolate.
Typed Linear(std::mt19937& rng) {
  return Join(Join(Join(Number(rng), "*", Leaf("x")), "+", Number(rng)), "=", Number(rng));
}

// ---- the manipulations ----

enum class Source { kExpression, kNumeric, kPolynomial, kCollectable, kDecimal, kRelation, kTarget };
enum class Place { kWholeOrPart, kWhole, kVariable, kTerm };

struct Manipulation {
  const char* command;
  Source source;
  Place place;
};

// Every manipulation of the Manipulate menu but Apply (a mode that records what is typed) and
// Transform (which needs rules of the notebook's own).
const Manipulation kManipulations[] = {
    {"DoCalculate", Source::kNumeric, Place::kWholeOrPart},
    {"DoSimplify", Source::kExpression, Place::kWholeOrPart},
    {"DoSuperExpand", Source::kExpression, Place::kWholeOrPart},
    {"DoCollect", Source::kCollectable, Place::kWhole},
    {"DoFactor", Source::kPolynomial, Place::kWhole},
    {"DoIsolate", Source::kRelation, Place::kVariable},
    {"DoUnCalculate", Source::kDecimal, Place::kWhole},
    {"DoExpand", Source::kExpression, Place::kWholeOrPart},
    {"DoCommute", Source::kExpression, Place::kWhole},
    {"DoSubstitute", Source::kTarget, Place::kWhole},
    {"DoMoveOver", Source::kRelation, Place::kTerm},
};
// What a chain's second step may be: manipulations that take any part of an expression.
const char* const kSecondSteps[] = {"DoSimplify", "DoSuperExpand", "DoExpand", "DoCollect", "DoFactor", "DoCalculate"};

Typed MakeSource(std::mt19937& rng, Source s) {
  switch (s) {
    case Source::kExpression: return Expression(rng, 2, true);
    case Source::kNumeric: return Expression(rng, 2, false);
    case Source::kPolynomial: return Polynomial(rng);
    case Source::kCollectable: return Collectable(rng);
    case Source::kDecimal: return Decimal(rng);
    case Source::kRelation: return Linear(rng);
    case Source::kTarget: return Join(Join(Leaf("a"), "*", Group(Expression(rng, 1, true))), "+", Expression(rng, 1, true));
  }
  return Leaf("0");
}

// ---- trees ----

void Nodes(Obj** t, std::vector<Obj**>* out) {
  out->push_back(t);
  for (int32_t i = FirstSubObj(t); i < (*t)->count; ++i)
    if (Obj** c = SubObj(t, i)) Nodes(c, out);
}

bool IsLeafNode(Obj** t) { return FirstSubObj(t) >= (*t)->count; }

std::vector<int32_t> PathTo(Obj** root, Obj** node) {
  std::vector<int32_t> path;
  for (Obj** n = node; n && n != root; n = (*n)->parent) path.insert(path.begin(), (*n)->index);
  return path;
}

Obj** At(Obj** root, const std::vector<int32_t>& path) {
  Obj** n = root;
  for (int32_t k : path) {
    if (!n || k < FirstSubObj(n) || k >= (*n)->count) return nullptr;
    n = SubObj(n, k);
  }
  return n;
}

std::string Expr(Obj** s) { return ShowExpr(SubObj(s, 0)); }

// The statements of the main theory, in order.
std::vector<Obj**> Statements(Obj** theory) {
  std::vector<Obj**> out;
  for (int32_t i = FirstProp(theory); i < (*theory)->count; ++i)
    if (Obj** s = SubObj(theory, i); s && (*s)->type != oKind::Declaration) out.push_back(s);
  return out;
}

// Takes the replayed conclusions out of the notebook while a step is taken afresh, each with the
// case theory it stands in: a conclusion is a statement the notebook knows (x^2 = 0 makes x^2
// simplify to 0), which the step did not know when it was first taken. Each goes back to its
// place after.
class SetAside {
 public:
  SetAside(Notebook* nb, oPane* view, Obj** theory, const std::vector<Obj**>& statements)
      : nb_(nb), view_(view), theory_(theory) {
    for (Obj** s : statements) {
      while (s && (*s)->parent && (*s)->parent != theory) s = (*s)->parent;
      if (s && (*s)->parent == theory && std::find(held_.begin(), held_.end(), s) == held_.end()) held_.push_back(s);
    }
    // From the last place up, so that each place stays what it was when it goes back.
    std::sort(held_.begin(), held_.end(), [](Obj** a, Obj** b) { return (*a)->index > (*b)->index; });
    oWorkingNotebook working(nb_, view_);
    for (Obj** s : held_) {
      const int32_t at = (*s)->index;
      at_.push_back(at);
      TakeObj(theory_, at);
      DeleteObj(theory_, at, at + 1);
    }
    if (!held_.empty()) ForceReCompile();
  }
  ~SetAside() {
    oWorkingNotebook working(nb_, view_);
    for (size_t k = held_.size(); k-- > 0;) InsertObj(theory_, at_[k], held_[k]);
    if (!held_.empty()) ForceReCompile();
  }
  SetAside(const SetAside&) = delete;
  SetAside& operator=(const SetAside&) = delete;

 private:
  Notebook* nb_;
  oPane* view_;
  Obj** theory_;
  std::vector<Obj**> held_;
  std::vector<int32_t> at_;
};

// Kinds that stand for one another at a place: numbers however held, names bound or not.
int32_t Family(int32_t k) {
  if (KindIn(static_cast<uint8_t>(k), {oKind::Integer, oKind::Real, oKind::NumberText})) return 'i';
  if (KindIn(static_cast<uint8_t>(k), {oKind::VarRef, oKind::Symbol})) return 'v';
  return k;
}

// Where the recorded place of a step stands in expr, when it stands there as it was recorded:
// every node on the way of the recorded kind and slot count, the last of the recorded kind (a
// number for a number, a name for a name). The whole expression, or a whole side of a relation,
// is that whole whatever its shape now. Null when the place is not there.
Obj** StrictPlace(Obj** expr, const int32_t* w, uint32_t* where) {
  const auto whole = [](const int32_t* tail) {
    return (static_cast<uint32_t>(tail[0]) << 16 | (static_cast<uint32_t>(tail[1]) & 0xFFFFu)) == kWhole;
  };
  if (w[0] >= 0 && w[1] < 0 && whole(w + 2)) {
    *where = kWhole;
    return expr;
  }
  if (w[0] >= 0 && w[2] >= 0 && w[3] < 0 && whole(w + 4) && IsRelational(expr) && w[1] >= 0 && w[1] < (*expr)->count) {
    *where = kWhole;
    return SubObj(expr, w[1]);
  }
  Obj** cur = expr;
  for (;;) {
    const int32_t desc = *w++, index = *w++;
    if (desc < 0 || !cur) return nullptr;
    const int32_t kind = (desc >> 8) & 0xFF, count = desc & 0xFF;
    if (index < 0) {
      if (Family((*cur)->type) != Family(kind)) return nullptr;
      break;
    }
    if ((*cur)->type != kind || ((*cur)->count & 0xFF) != count || index >= (*cur)->count) return nullptr;
    cur = SubObj(cur, index);
  }
  *where = (static_cast<uint32_t>(w[0]) << 16) | (static_cast<uint32_t>(w[1]) & 0xFFFFu);
  if (static_cast<int32_t>(*where) >= -8 && static_cast<int32_t>(*where) <= -1) *where = kWhole;
  return cur;
}

// Two expressions have the same value at random points (where both have values); "" when they
// do, else where they differ.
std::string SameValues(Obj** theory, Obj** a, Obj** b, uint32_t seed) {
  property::Evaluator eval(theory);
  std::mt19937 rng(seed);
  for (int32_t k = 0, used = 0; k < 100 && used < 6; ++k) {
    std::vector<L> p;
    for (int32_t n = 0; n < property::kNameCount; ++n) {
      const L v = std::uniform_real_distribution<double>(0.2, 2.5)(rng);
      p.push_back(rng() % 2 ? -v : v);
    }
    const property::Value va = eval.Eval(a, p.data()), vb = eval.Eval(b, p.data());
    if (!va.ok || !vb.ok || !std::isfinite(va.size) || !std::isfinite(vb.size)) continue;
    ++used;
    const std::string d = property::Differ(va, vb, 1e-7L);
    if (!d.empty()) return d;
  }
  return "";
}

// ---- one case ----

struct Tally {
  int32_t cases = 0, compared = 0, tolerated = 0, marked = 0, skipped = 0;
};

class Case {
 public:
  Case(Pad& pad, uint32_t seed) : pad_(pad), nb_(pad.notebook()), rng_(seed), seed_(seed) {}

  // A conclusion made by command on parts (and definitions, for Substitute); null when it made
  // none (it changed nothing or failed), with the error in *error, or when it split the source
  // into cases (*cases set; the cases are taken away again). *alert: the first alert it gave.
  Obj** Run(const char* command, const std::vector<Sel>& parts, int16_t* error, bool* cases = nullptr,
            int16_t* alert = nullptr) {
    const std::vector<Obj**> before = Statements(pad_.Theory());
    {
      oWorkingNotebook working(nb_, pad_.view());
      ZeroTheSel();
      for (const Sel& p : parts) Select(p.obj, p.where);
      CommandContext ctx;
      ctx.notebook = nb_;
      ctx.view = pad_.view();
      // A step that ends in an alert (no solution, nothing to change) says so by its code.
      int16_t alerted = 0;
      auto pad = oEffects().alert;
      oEffects().alert = [&](int16_t id, int16_t code, const char* text) -> int16_t {
        if (!alerted) alerted = code;
        return pad ? pad(id, code, text) : int16_t{1};
      };
      *error = oCatchError([&] { RunCommand(command, ctx); });
      oEffects().alert = pad;
      if (*error) oDropError();
      if (alert) *alert = alerted;
      ZeroTheSel();
    }
    Obj** made = nullptr;
    for (Obj** s : Statements(pad_.Theory())) {
      if (std::find(before.begin(), before.end(), s) != before.end()) continue;
      if ((*s)->type == oKind::Conclusion && !made) made = s;
      if ((*s)->type == oKind::CaseTheory && cases) {
        *cases = true;
        Remove(s);
      }
    }
    return made;
  }

  void Remove(Obj** s) {
    oWorkingNotebook working(nb_, pad_.view());
    ResetUndo(*nb_);
    Obj** theory = (*s)->parent;
    DeleteObj(theory, (*s)->index, (*s)->index + 1);
  }

  // Replays in idle turns until there is nothing left to replay.
  void Idle() {
    oWorkingNotebook working(nb_, pad_.view());
    for (int32_t turn = 0; turn < 50 && ReplayTurn(nb_, [] { return true; }); ++turn) {
    }
  }

  // The part a manipulation works on.
  std::vector<Sel> Choose(const Manipulation& m, Obj** source, Obj** definition) {
    Obj** e = SubObj(source, 0);
    std::vector<Sel> sel;
    if (definition) sel.push_back({SubObj(definition, 0), kWhole});
    // A source y = e: the manipulation works on its right side.
    if (IsRelational(e) && m.source != Source::kRelation) e = SubObj(e, 1);
    std::vector<Obj**> nodes;
    Nodes(e, &nodes);
    switch (m.place) {
      case Place::kWhole: sel.push_back({e, kWhole}); break;
      case Place::kWholeOrPart: {
        std::vector<Obj**> inner;
        for (Obj** n : nodes)
          if (!IsLeafNode(n)) inner.push_back(n);
        sel.push_back({Pick(rng_, 2) || inner.empty() ? e : inner[static_cast<size_t>(Pick(rng_, static_cast<int32_t>(inner.size())))], kWhole});
        break;
      }
      case Place::kVariable:
        for (Obj** n : nodes)
          if ((*n)->type == oKind::VarRef) {
            sel.push_back({n, kWhole});
            break;
          }
        break;
      case Place::kTerm: {
        Obj** lhs = (*e)->count > 0 ? SubObj(e, 0) : nullptr;
        if (lhs && (*lhs)->type == oKind::Sum) sel.push_back({SubObj(lhs, (*lhs)->count - 1), kWhole});
        break;
      }
    }
    if (sel.size() == (definition ? 1u : 0u)) sel.clear();
    return sel;
  }

  // Edits the source as typing does; says what kind of edit it made.
  const char* Edit(Obj** source, const Manipulation& m) {
    Obj** e = SubObj(source, 0);
    std::vector<Obj**> nodes;
    Nodes(e, &nodes);
    const int32_t kind = Pick(rng_, 3);
    Obj** replaced = e;
    Typed by{};
    const bool names = m.source != Source::kNumeric && m.source != Source::kDecimal;
    if (kind == 0) {
      std::vector<Obj**> leaves;
      for (Obj** n : nodes)
        if (IsLeafNode(n)) leaves.push_back(n);
      replaced = leaves[static_cast<size_t>(Pick(rng_, static_cast<int32_t>(leaves.size())))];
      by = Atom(rng_, names);
    } else if (kind == 1 && nodes.size() > 1) {
      replaced = nodes[1 + static_cast<size_t>(Pick(rng_, static_cast<int32_t>(nodes.size()) - 1))];
      by = Expression(rng_, 1, names);
      // An exponent stays a small number: x^(8^3) would test how long Factor takes on a
      // polynomial of degree 512, not replay.
      Obj** p = (*replaced)->parent;
      if ((*p)->type == oKind::Power && (*replaced)->index == 1) by = Leaf(std::to_string(2 + Pick(rng_, 3)));
    } else {
      by = MakeSource(rng_, m.source);
      if (IsRelational(e) && m.source != Source::kRelation) by = Join(Leaf("y"), "=", by);
    }
    edited_ = by.plain;
    oWorkingNotebook working(nb_, pad_.view());
    Obj** node = ReadExpr(by.typed, {.encodeNumbers = false, .theory = pad_.Theory()});
    Obj** parent = (*replaced)->parent;
    SetObj(parent, (*replaced)->index, node);
    ChangeObj(node);
    return kind == 0 ? "leaf" : kind == 1 && nodes.size() > 1 ? "part" : "whole";
  }

  // What command makes when taken afresh on the part at path below the source's expression
  // (with the definition, when there is one): the conclusion's expression, or the copy it
  // starts from (start) when it changed nothing.
  struct Afresh {
    std::string expected;
    int16_t error = 0;
    bool cases = false;  // it split the source into cases
    bool asked = false;  // it asked a question
  };
  Afresh TakeAfresh(const char* command, Obj** definition, Obj** part, uint32_t where, Obj** start) {
    Afresh a;
    std::vector<Sel> sel;
    if (definition) sel.push_back({SubObj(definition, 0), kWhole});
    sel.push_back({part, where});
    const size_t shown = oScriptAnswer().shown.size();
    int16_t alert = 0;
    Obj** fresh = nullptr;
    {
      SetAside aside(nb_, pad_.view(), pad_.Theory(), aside_);
      fresh = Run(command, sel, &a.error, &a.cases, &alert);
    }
    a.asked = oScriptAnswer().shown.size() > shown;
    // A step that makes nothing and says why in an alert (no solution) ends in that message;
    // one that only had nothing to change ends in the copy it started from.
    if (!fresh && !a.error && alert != kMsgNothingToChange) a.error = alert;
    if (fresh) {
      a.expected = Expr(fresh);
      Remove(fresh);
    } else {
      a.expected = ShowExpr(start);
    }
    return a;
  }

  // Checks one replayed conclusion c of source against command taken afresh on the source at
  // the place c's step recorded. The definition, when there is one, is selected with it.
  // identity: c's two sides are equal for every value of the names (not so for a solved
  // relation, nor where a definition was substituted). name: the variable the step took, when
  // it took one (a step on x is not a step on a).
  std::string Check(Obj** c, Obj** source, const char* command, Obj** definition, bool identity,
                    const std::string& name, Tally& t) {
    Obj** theory = pad_.Theory();
    const int16_t replayError = static_cast<int16_t>(EqData(c)->error);
    if (replayError == 0 && identity) {
      // Without a relation of its own the source became e = e, and both sides keep e's value;
      // with one (y = e), the right side keeps the value of the source's right side.
      Obj** e = SubObj(c, 0);
      Obj** s = SubObj(source, 0);
      const bool sides = !IsRelational(s);
      if ((*e)->type == oKind::Equal && (*e)->count == 2 && (sides || ((*s)->type == oKind::Equal && (*s)->count == 2))) {
        const std::string d = sides ? SameValues(theory, SubObj(e, 0), SubObj(e, 1), seed_)
                                    : SameValues(theory, SubObj(s, 1), SubObj(e, 1), seed_);
        if (!d.empty()) return "the replayed " + Expr(c) + " does not hold: " + d;
      }
    }
    if (EqData(source)->error && (*source)->type == oKind::Conclusion) {
      if (replayError == 0) return "replayed without mark although its source " + Expr(source) + " is in error";
      ++t.marked;
      return "";
    }
    if (replayError) ++t.marked;
    ManipStep* step = StepAt(c, 1);
    if (!step) return "";
    // The place, in the form the conclusion starts from: the source's relation, or e = e,
    // whose right side stands for the source's expression.
    Obj** e = SubObj(source, 0);
    const bool relation = IsRelational(e);
    Obj** start = relation ? DupObj(e) : nEqual(DupObj(e), DupObj(e));
    ObjHolder hold(start);
    const auto inSource = [&](Obj** node) -> Obj** {
      std::vector<int32_t> path = PathTo(start, node);
      if (!relation) {
        if (path.empty() || path[0] != 1) return nullptr;
        path.erase(path.begin());
      }
      return At(e, path);
    };
    uint32_t where = kWhole;
    Obj** place = StrictPlace(start, StepOf(step)->data, &where);
    if (place && !name.empty() && ShowExpr(place) != name) place = nullptr;
    Obj** part = place ? inSource(place) : nullptr;
    if (!part) {
      // Not where it was: the re-finding's tolerance decides. Marked, or the step took a part
      // of the recorded kind and made what it makes afresh on one such part.
      ++t.tolerated;
      if (replayError) return "";
      int32_t kind = 0;
      for (const int32_t* w = StepOf(step)->data; w[0] >= 0 || w[1] >= 0; w += 2) {
        kind = (w[0] >> 8) & 0xFF;
        if (w[1] < 0) break;
      }
      std::vector<Obj**> nodes;
      Nodes(start, &nodes);
      std::vector<std::string> made;
      for (Obj** n : nodes) {
        Obj** p = inSource(n);
        if (!p || (n == start && !relation) || Family((*n)->type) != Family(kind) || made.size() >= 8) continue;
        if (!name.empty() && ShowExpr(n) != name) continue;
        const Afresh a = TakeAfresh(command, definition, p, kWhole, start);
        if (!a.error && !a.cases && a.expected == Expr(c)) return "";
        made.push_back(a.error ? "error " + std::to_string(a.error) : a.expected);
      }
      std::string list;
      for (const std::string& m : made) list += (list.empty() ? "" : "; ") + m;
      return "replayed without mark to " + Expr(c) + ", which the step makes on no part of the recorded kind (" + list + ")";
    }
    ++t.compared;
    const Afresh a = TakeAfresh(command, definition, part, where, start);
    // Afresh the step splits the source into cases, which one conclusion cannot hold.
    if (a.cases) return replayError ? "" : "afresh the step splits into cases; replayed without mark: " + Expr(c);
    // A question the step never met before waits for the user: the same step afresh asks it.
    if (replayError == kErrReplayAsks) return a.asked ? "" : "replayed waiting for an answer, but the step afresh asks nothing";
    if (a.error || replayError) {
      if (a.error != replayError)
        return "afresh: error " + std::to_string(a.error) + "; replayed: error " + std::to_string(replayError) +
               " with " + Expr(c);
      return "";
    }
    if (a.expected != Expr(c)) return "afresh: " + a.expected + "; replayed: " + Expr(c);
    return "";
  }

  const std::string& edited() const { return edited_; }
  // The replayed conclusions kept out of the notebook while a step is taken afresh.
  void SetAsideWhileAfresh(std::vector<Obj**> statements) { aside_ = std::move(statements); }

  std::mt19937& rng() { return rng_; }

 private:
  Pad& pad_;
  Notebook* nb_;
  std::mt19937 rng_;
  uint32_t seed_;
  std::string edited_;
  std::vector<Obj**> aside_;
};

// One case of the property: made, edited, replayed and checked. trail says how far it got.
void OneCase(Pad& pad, int32_t k, uint32_t seed, std::map<std::string, Tally>& byManipulation,
             std::map<std::string, Tally>& byEdit, std::vector<std::string>& failures, std::string& trail) {
  Case one(pad, seed);
  const Manipulation& m = kManipulations[static_cast<size_t>(k) % std::size(kManipulations)];
  const bool chain = k % 3 == 2;
  Typed text = MakeSource(one.rng(), m.source);
  // A third of the expressions stand as the right side of an equation y = e.
  const bool side = m.source != Source::kRelation && m.source != Source::kTarget && Pick(one.rng(), 3) == 0;
  if (side) text = Join(Leaf("y"), "=", text);
  trail = std::string(m.command) + " on " + text.plain;
  Obj** definition = m.source == Source::kTarget ? pad.Assume("a = " + std::to_string(2 + Pick(one.rng(), 7))) : nullptr;
  Obj** source = pad.Assume(text.plain);
  std::string name = std::string(m.command + 2);
  int16_t error = 0;
  Obj** first = nullptr;
  std::string firstName, secondName;
  if (std::vector<Sel> sel = one.Choose(m, source, definition); !sel.empty()) {
    if ((*sel.back().obj)->type == oKind::VarRef) firstName = ShowExpr(sel.back().obj);
    first = one.Run(m.command, sel, &error);
  }
  Obj** second = nullptr;
  const char* then = nullptr;
  // A chain: a second manipulation on a part of the first one's result, the first of three
  // tries that changes something.
  for (int32_t tries = 0; first && chain && !second && tries < 3; ++tries) {
    then = kSecondSteps[static_cast<size_t>(Pick(one.rng(), static_cast<int32_t>(std::size(kSecondSteps))))];
    Obj** rhs = SubObj(SubObj(first, 0), (*SubObj(first, 0))->count - 1);
    std::vector<Obj**> nodes;
    Nodes(rhs, &nodes);
    Obj** part = Pick(one.rng(), 2) ? rhs : nodes[static_cast<size_t>(Pick(one.rng(), static_cast<int32_t>(nodes.size())))];
    secondName = (*part)->type == oKind::VarRef ? ShowExpr(part) : "";
    const std::string on = ShowExpr(part);
    second = one.Run(then, {{part, kWhole}}, &error);
    if (second) {
      trail += std::string(", then ") + then + " on " + on;
      name += std::string(" then ") + (then + 2);
    }
  }
  if (!first) {
    ++byManipulation[name].skipped;
    return;
  }
  const std::string before = Expr(source);
  const char* edit = one.Edit(source, m);
  trail += std::string(", ") + edit + " edit typed as " + one.edited() + " giving " + Expr(source);
  one.Idle();
  {
    oWorkingNotebook working(pad.notebook(), pad.view());
    CheckReCompile();
  }
  trail += ", replayed";
  Tally& tm = byManipulation[name];
  Tally& te = byEdit[edit];
  ++tm.cases;
  ++te.cases;
  Tally t;
  const bool identity = m.source != Source::kRelation && m.source != Source::kTarget;
  one.SetAsideWhileAfresh({first, second});
  std::string d = one.Check(first, source, m.command, definition, identity, firstName, t);
  one.SetAsideWhileAfresh({second});
  if (d.empty() && second) d = one.Check(second, first, then, nullptr, identity, secondName, t);
  for (Tally* x : {&tm, &te}) {
    x->compared += t.compared;
    x->tolerated += t.tolerated;
    x->marked += t.marked;
  }
  if (!d.empty())
    failures.push_back("seed " + std::to_string(seed) + ": " + name + " on " + before + ", " + edit + " edit to " +
                       Expr(source) + " (typed " + one.edited() + "): " + d);
}

int32_t EnvCount(const char* name, int32_t otherwise) {
  const char* env = std::getenv(name);
  const int32_t n = env ? std::atoi(env) : 0;
  return n > 0 ? n : otherwise;
}

// Cases that longer runs found, run with every run: case k of a run from seed 1000 (k % 11 picks
// the manipulation, k % 3 == 2 a chain).
// - 1391: Isolate of x in 11x + 9 = 3, its result calculated, the 11 typed over with x*x: the
//   calculated conclusion still held x = -0.5454... while the Isolate replayed, and gave it the
//   sign of x.
const int32_t kFoundCases[] = {1391};

TEST_F(ReplayProperty, ReplayedConclusionsEqualTheStepTakenAfresh) {
  std::vector<std::string> failures;
  std::map<std::string, Tally> byManipulation, byEdit;
  const int32_t cases = EnvCount("QUANTORA_REPLAY_CASES", 300);
  // QUANTORA_REPLAY_FROM: the seed of case 0, for runs over other cases.
  const uint32_t first = static_cast<uint32_t>(EnvCount("QUANTORA_REPLAY_FROM", 1000));
  std::vector<int32_t> runs;
  for (int32_t k = 0; k < cases; ++k) runs.push_back(k);
  if (first == 1000)
    for (int32_t k : kFoundCases)
      if (k >= cases) runs.push_back(k);
  int32_t rc = property::RunOnPad([&](Pad& pad) {
    // The large-expansion and formula questions are answered yes, first run and afresh alike.
    oScriptAnswer().standing[kBigExpandDialog] = kBigExpandOkItem;
    const char* only = std::getenv("QUANTORA_REPLAY_SEED");
    for (int32_t k : runs) {
      const uint32_t seed = first + static_cast<uint32_t>(k);
      if (only && seed != static_cast<uint32_t>(std::atoi(only))) continue;
      std::string trail;
      const int16_t code = oCatchError([&] { OneCase(pad, k, seed, byManipulation, byEdit, failures, trail); });
      if (code) {
        oDropError();
        failures.push_back("seed " + std::to_string(seed) + ": error " + std::to_string(code) + " after " + trail);
      }
      pad.Clear();
    }
  });
  EXPECT_EQ(rc, 0);
  std::string report = "replay cases: conclusions compared with the step taken afresh / within the re-finding's "
                       "tolerance / marked with an error / manipulations that made nothing\n";
  for (const auto* table : {&byManipulation, &byEdit})
    for (const auto& [what, t] : *table) {
      char line[160];
      std::snprintf(line, sizeof line, "  %-28s %4d cases: %4d compared, %3d tolerated, %3d marked, %3d made nothing\n",
                    what.c_str(), t.cases, t.compared, t.tolerated, t.marked, t.skipped);
      report += line;
    }
  std::printf("%s", report.c_str());
  std::string lines;
  for (const std::string& f : failures) lines += f + "\n";
  EXPECT_EQ(lines, "");
}

}  // namespace
