// Assumptions, conclusions, dependency lists and the cascade after edits and deletions.
#include "algebra/conclusions.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "algebra/definitions.h"
#include "algebra/derivation_steps.h"
#include "algebra/knowledge_effects.h"
#include "core/assertion_log.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/object_heap.h"
#include "expr/constructors.h"
#include "expr/error_obj.h"
#include "expr/knowledge_hooks.h"
#include "expr/rows.h"
#include "expr/theory_hooks.h"
#include "expr/tree_ops.h"
#include "expr/variables.h"

Obj** TheConclusion = nullptr;
uint32_t DerivationChanges = 0;

namespace {

// Dependency list block: a count, then the statement handles.
struct ContingHeader {
  int32_t count;
  int32_t unused;
};
constexpr int32_t kContingSize = static_cast<int32_t>(sizeof(Obj**));

Obj** ContingsOf(Obj** p) {
  if ((*p)->type == oKind::Conclusion) return EqData(p)->contingencies;
  if (IsGraph(p)) return KEFFECT(GraphContings, p);
  return nullptr;
}

Obj*** ContingSlots(Obj** list) {
  return reinterpret_cast<Obj***>(reinterpret_cast<uint8_t*>(*list) + sizeof(ContingHeader));
}

void FreeSteps(Obj** statement) {
  ManipStep* step = EqData(statement)->steps;
  EqData(statement)->steps = nullptr;
  while (step) {
    ManipStep* next = step->next;
    FreeStepRecord(step);
    step = next;
  }
}

// A conclusion back to an assumption: off the queue, steps freed, dependency list disposed.
void ToAssumption(Obj** c) {
  NoteDerivationChange();
  KEFFECT(DeQueueReManipulate, c);
  FreeSteps(c);
  Obj** list = EqData(c)->contingencies;
  EqData(c)->contingencies = nullptr;
  if (list) _DisposeObjHandle(list);
  (*c)->type = 'A';
  THOOK(DeSizeObj, c);
}

Obj** EnclosingGraph(Obj** s) {
  for (Obj** p = s; p; p = (*p)->parent) {
    if (IsGraph(p)) return p;
  }
  return nullptr;
}

}  // namespace

void SetTheConclusion(Obj** conclusion) { TheConclusion = conclusion; }

Obj** NewAssum(Obj** expression) {
  ObjHolder held(expression);
  Obj** s = NewObj('A', RecordExtra('A', 1, sizeof(EquationData)));
  (*s)->count = 1;
  SetObj(s, 0, held.release());
  return s;
}

Obj** NewContings(int32_t n) {
  if (n < 0) n = 0;
  Obj** list = AllocObjHandle(static_cast<int32_t>(sizeof(ContingHeader)) + n * kContingSize);
  memset(*list, 0, sizeof(ContingHeader) + static_cast<size_t>(n) * kContingSize);
  reinterpret_cast<ContingHeader*>(*list)->count = n;
  return list;
}

int32_t ContingCount(Obj** list) { return list ? reinterpret_cast<ContingHeader*>(*list)->count : 0; }
Obj** ContingAt(Obj** list, int32_t i) { return ContingSlots(list)[i]; }

bool DependsOn(Obj** statement, Obj** source) {
  Obj** list = ContingsOf(statement);
  for (int32_t i = 0; i < ContingCount(list); ++i) {
    if (ContingAt(list, i) == source) return true;
  }
  return false;
}

void RepointDependants(Obj** root, const std::unordered_map<Obj**, Obj**>& moves) {
  if (root == nullptr || moves.empty()) return;
  // A loop over an explicit stack: theories nest as deep as a notebook does.
  std::vector<Obj**> theories{root};
  while (!theories.empty()) {
    Obj** theory = theories.back();
    theories.pop_back();
    for (int32_t i = FirstProp(theory); i < (*theory)->count; ++i) {
      Obj** s = SubObj(theory, i);
      if (s == nullptr) continue;
      if (Obj** list = ContingsOf(s)) {
        for (int32_t k = 0; k < ContingCount(list); ++k) {
          auto found = moves.find(ContingAt(list, k));
          if (found == moves.end()) continue;
          ContingSlots(list)[k] = found->second;
          NoteDerivationChange();
        }
      }
      if (IsTheory(s)) theories.push_back(s);
    }
  }
}

void ZeroContings(Obj** conclusion) {
  Obj** list = ContingsOf(conclusion);
  if (list == nullptr) {
    _oAssertionFailure(__FILE__, __LINE__, "ZeroContings");
    return;
  }
  reinterpret_cast<ContingHeader*>(*list)->count = 0;
  NoteDerivationChange();
}

void AppendConting(Obj** conclusion, Obj** object) {
  if (conclusion == nullptr) conclusion = TheConclusion;
  if (conclusion == nullptr || object == nullptr) return;
  Obj** statement = GetObjProp(object);
  if (statement == nullptr || !HasContings(conclusion)) return;
  Obj** list = ContingsOf(conclusion);
  if (list == nullptr || DependsOn(conclusion, statement)) return;
  int32_t n = ContingCount(list);
  int32_t size = static_cast<int32_t>(sizeof(ContingHeader)) + (n + 1) * kContingSize;
  if (_GetObjHandleSize(list) < size) _ResizeObjHandle(list, size, 4 * kContingSize);
  ContingSlots(list)[n] = statement;
  reinterpret_cast<ContingHeader*>(*list)->count = n + 1;
  NoteDerivationChange();
}

void TxConclusion(Obj** statement, Obj** source) {
  NoteDerivationChange();
  if ((*statement)->type == oKind::Assumption) {
    (*statement)->type = 'C';
    EquationData* d = EqData(statement);
    d->steps = nullptr;
    d->flags = static_cast<uint8_t>((d->flags & ~kEquationOutOfDate) | kEquationWasAssumption);
    d->error = 0;
  } else if ((*statement)->type == oKind::Conclusion) {
    KEFFECT(DeQueueReManipulate, statement);
    FreeSteps(statement);
  } else {
    _oAssertionFailure(__FILE__, __LINE__, "txconc");
    return;
  }
  Obj** list = NewContings(source ? 1 : 0);
  if (source) ContingSlots(list)[0] = source;
  Obj** old = EqData(statement)->contingencies;
  EqData(statement)->contingencies = list;
  if (old) _DisposeObjHandle(old);
  if (source) {
    RememberStepContingent(statement, source);
    Obj** e = (*source)->count >= 1 ? SubObj(source, 0) : nullptr;
    RememberStep(e && IsRelational(e) ? 1023 : 1022, statement);
  }
}

void ImplicitIzeStep(Obj** conclusion) {
  if (ManipStep* s = EqData(conclusion)->steps) s->code = 1021;
}

void DupConclusion(Obj** copy, Obj** source) {
  NoteDerivationChange();
  Obj** list = EqData(source)->contingencies;
  if (list) _ObjHandleCopy(&list);
  EqData(copy)->contingencies = list;
  EqData(copy)->steps = nullptr;
  ManipStep** tail = &EqData(copy)->steps;
  for (ManipStep* s = EqData(source)->steps; s; s = s->next) {
    int32_t size = oGetObjBlockSize(s);
    auto* c = static_cast<ManipStep*>(oAllocObjBlock(size));
    memcpy(static_cast<void*>(c), s, static_cast<size_t>(size));
    c->next = nullptr;
    *tail = c;
    tail = &c->next;
  }
}

void DeFrockConclusion(Obj** conclusion) {
  NoteDerivationChange();
  // Called while a conclusion is disposed, which must not raise: without the manipulation
  // layer's queue nothing can be queued; the steps are freed all the same.
  if (ObjQuietMode() && !KnowledgeEffects().DeQueueReManipulate) {
    FreeSteps(conclusion);
    return;
  }
  KEFFECT(DeQueueReManipulate, conclusion);
  FreeSteps(conclusion);
}

void DeContingentConclusion(Obj** conclusion) { ToAssumption(conclusion); }

namespace {

// What one scan for out-of-date conclusions walks: the statements below a theory in the order
// the scan meets them (a theory, then each of its statements, a statement that is a theory
// followed by what it holds), and, for each statement others depend on, the places of those
// others in that order. A marked conclusion's dependants below its own theory are then found by
// looking them up instead of walking the theory again for each conclusion marked.
struct ScanIndex {
  std::vector<Obj**> order;
  std::vector<int32_t> end;  // one past the last place below each place
  std::unordered_map<Obj**, int32_t> theoryAt;
  std::unordered_map<Obj**, std::vector<int32_t>> dependants;

  void Add(Obj** s) {
    oCheckStack();
    auto at = static_cast<int32_t>(order.size());
    order.push_back(s);
    end.push_back(at + 1);
    Obj** list = ContingsOf(s);
    for (int32_t i = 0; i < ContingCount(list); ++i) {
      std::vector<int32_t>& places = dependants[ContingAt(list, i)];
      if (places.empty() || places.back() != at) places.push_back(at);
    }
    if (!IsTheory(s)) return;
    theoryAt[s] = at;
    for (int32_t i = FirstProp(s); i < (*s)->count; ++i) {
      if (Obj** c = SubObj(s, i)) Add(c);
    }
    end[static_cast<size_t>(at)] = static_cast<int32_t>(order.size());
  }
};

// One theory being scanned for the dependants of source: the places still to visit.
struct ScanFrame {
  Obj** source;
  uint8_t cut;
  const std::vector<int32_t>* places;
  size_t next, stop;
  int32_t first;         // the theory's own place, visited once
  Obj** visitAgain;      // a theory met in the walk is visited again as the walk enters it
};

// The work for p in a scan for source: cut, mark out of date and queue, or dequalify a graph.
// True when p was newly marked, whose own dependants are then due.
bool Influence(Obj** p, Obj** source, uint8_t cut) {
  Obj** list = ContingsOf(p);
  if (list == nullptr || ContingCount(list) == 0 || !DependsOn(p, source)) return false;
  if (cut) {
    ZeroContings(p);
    if ((*p)->type == oKind::Conclusion) ToAssumption(p);
  }
  if ((*p)->type == oKind::Conclusion && !(EqFlags(p) & kEquationOutOfDate)) {
    EqData(p)->flags |= kEquationOutOfDate;
    NoteDerivationChange();
    THOOK(DeDrawObj, p);
    if (KEFFECT(ReDeriveDependants)) KEFFECT(QueueReManipulate, p);
    return true;
  }
  if (IsGraph(p)) KEFFECT(DeQualifyGraph, p, 0);
  return false;
}

// Whether theory, or a statement below it, lists source among what it depends on. When none
// does, a scan for source has nothing to mark: typing into a statement of a long notebook then
// costs a walk of its statements per key, not an index of them.
// This runs for every change typed or pasted, a character at a time, so it allocates nothing
// while the theories still to look into are few (cases nest a few levels): only those wait on
// the stack, each statement is asked as its theory is walked.
bool AnyDependant(Obj** theory, Obj** source) {
  if (DependsOn(theory, source)) return true;
  if (!IsTheory(theory)) return false;
  constexpr size_t kNearby = 32;
  Obj** nearby[kNearby];
  size_t waiting = 0;
  std::vector<Obj**> further;  // beyond the first kNearby waiting
  auto wait = [&](Obj** t) {
    if (waiting < kNearby) nearby[waiting++] = t;
    else further.push_back(t);
  };
  wait(theory);
  while (waiting > 0) {
    Obj** t = nullptr;
    if (!further.empty()) {
      t = further.back();
      further.pop_back();
    } else {
      t = nearby[--waiting];
    }
    for (int32_t i = FirstProp(t); i < (*t)->count; ++i) {
      Obj** c = SubObj(t, i);
      if (c == nullptr) continue;
      if (DependsOn(c, source)) return true;
      if (IsTheory(c)) wait(c);
    }
  }
  return false;
}

}  // namespace

void CheckInfluence(Obj** p, Obj** source, uint8_t cut) {
  if (Influence(p, source, cut)) DQScan((*p)->parent, p, 0);
}

// The scan visits the theory, then each statement below it in order, and for each conclusion it
// newly marks, scans that conclusion's theory for the conclusion's dependants before going on.
// The index visits exactly the statements that depend on the source being scanned for, in the
// same order, so the marking and the queue come out as a walk of the whole theory per marked
// conclusion would leave them, in time linear in the statements and their dependencies.
void DQScan(Obj** theory, Obj** source, uint8_t cut) {
  oCheckStack();
  if (theory == nullptr) return;
  if (!IsTheory(theory)) {
    CheckInfluence(theory, source, cut);
    return;
  }
  if (!AnyDependant(theory, source)) return;
  ScanIndex index;
  index.Add(theory);
  std::vector<ScanFrame> frames;
  auto open = [&](Obj** t, Obj** src, uint8_t c) {
    auto at = index.theoryAt.find(t);
    if (at == index.theoryAt.end()) {
      DQScan(t, src, c);  // outside the index (not met: a conclusion is no theory)
      return;
    }
    auto found = index.dependants.find(src);
    if (found == index.dependants.end()) return;
    const std::vector<int32_t>& places = found->second;
    int32_t from = at->second, to = index.end[static_cast<size_t>(from)];
    auto lo = std::lower_bound(places.begin(), places.end(), from);
    auto hi = std::lower_bound(lo, places.end(), to);
    frames.push_back(ScanFrame{src, c, &places, static_cast<size_t>(lo - places.begin()),
                               static_cast<size_t>(hi - places.begin()), from, nullptr});
  };
  auto visit = [&](Obj** p, Obj** src, uint8_t c) {
    if (Influence(p, src, c)) {
      Obj** parent = (*p)->parent;
      if (parent && IsTheory(parent)) open(parent, p, 0);
      else if (parent) CheckInfluence(parent, p, 0);
    }
  };
  open(theory, source, cut);
  while (!frames.empty()) {
    ScanFrame& f = frames.back();
    if (Obj** again = f.visitAgain) {
      f.visitAgain = nullptr;
      visit(again, f.source, f.cut);
      continue;
    }
    if (f.next == f.stop) {
      frames.pop_back();
      continue;
    }
    int32_t at = (*f.places)[f.next++];
    Obj** p = index.order[static_cast<size_t>(at)];
    if (at != f.first && IsTheory(p)) f.visitAgain = p;
    Obj** src = f.source;
    uint8_t c = f.cut;
    visit(p, src, c);  // may open a frame, which runs before this one goes on
  }
}

void ChangeObj(Obj** object) {
  ReCompile = ReMiniCompile = 1;
  if (!KEFFECT(ApplyMode)) {
    Obj** s = GetObjProp(object);
    if (s) {
      if ((*s)->type == oKind::Conclusion) _oAssertionFailure(__FILE__, __LINE__, "Change of a Conclusion");
      uint8_t t = (*s)->type;
      if (t == oKind::Assumption || t == oKind::Conclusion || t == oKind::Declaration || t == oKind::Table ||
          t == oKind::Rule)
        DQScan((*s)->parent, s, 0);
      if (Obj** g = EnclosingGraph(s)) {
        if (KEFFECT(GraphAnimated, g) && KEFFECT(FromKeyboard)) KEFFECT(FixAniParms, g, object);
        KEFFECT(DeQualifyGraph, g, 0);
      }
    }
  }
  Obj** parent = (*object)->parent;
  if ((*object)->type == oKind::NumberText && parent && (*parent)->type == oKind::Table) {
    KEFFECT(SetTableOptions, parent, static_cast<uint8_t>(KEFFECT(TableOptions, parent) | 8));
  }
}

void decodeem(Obj** tree, Obj** declaration) {
  oCheckStack();
  if (tree == nullptr) return;
  if ((*tree)->type == oKind::VarRef) {
    if (VarRefDecl(tree) == declaration) DecodeVar(tree);
    return;
  }
  for (int32_t i = FirstSubObj(tree); i < (*tree)->count; ++i) decodeem(SubObj(tree, i), declaration);
}

void PropFuneral(Obj** statement) {
  ReCompile = ReMiniCompile = 1;
  THOOK(ChangeNotebook, GetObjNotebook(statement));
  Obj** parent = (*statement)->parent;
  DQScan(parent, statement, 1);
  if ((*statement)->type == oKind::Declaration && parent) {
    for (int32_t i = FirstSubObj(parent); i < (*parent)->count; ++i) decodeem(SubObj(parent, i), statement);
  }
  if (Obj** g = EnclosingGraph(parent)) KEFFECT(DeQualifyGraph, g, 0);
  KEFFECT(DeQueueReManipulate, statement);
}
