// Assumptions and conclusions: the equation statement's record, the dependency lists that tie a
// conclusion to the statements it was derived from, the conversions between assumption and
// conclusion, and the cascade that follows an edit or a deletion (out of date, queued for
// re-derivation, cut loose). The commands that cut dependencies or swap two derivations are the
// commands library's (commands/engine_commands.h).
#pragma once

#include <cstdint>
#include <type_traits>
#include <unordered_map>

#include "expr/obj.h"

enum : int16_t {
  kErrNotConclusion = 13273,
  kErrDivertSelection = 13277,
  kErrDivertDependent = 13278,
};

// One recorded step of a derivation; the manipulation driver owns what follows these fields.
struct ManipStep {
  ManipStep* next;
  int32_t code;
};

// The kind data of 'A' and 'C' is `EquationData` (expr/obj.h).

inline EquationData* EqData(Obj** s) { return KindRecord<EquationData>(s); }
inline uint8_t EqFlags(Obj** s) { return EqData(s)->flags; }

// Counts changes to what decides which conclusions are due for replay: a conclusion's out-of-date
// flag, its kind and its dependency list. The replay driver keeps the walk it made through the
// dependencies for as long as this count moves only by its own replays.
extern uint32_t DerivationChanges;
inline void NoteDerivationChange() { ++DerivationChanges; }

// The conclusion being derived, whose dependencies grow while it is derived; null when none.
extern Obj** TheConclusion;
void SetTheConclusion(Obj** conclusion);

Obj** NewAssum(Obj** expression);
void TxConclusion(Obj** statement, Obj** source);
void ImplicitIzeStep(Obj** conclusion);

// Dependency lists: a handle of a count and that many statement handles.
Obj** NewContings(int32_t n);
int32_t ContingCount(Obj** list);
Obj** ContingAt(Obj** list, int32_t i);
void ZeroContings(Obj** conclusion);
void AppendConting(Obj** conclusion, Obj** object);
bool DependsOn(Obj** statement, Obj** source);
// Every dependency on a key of `moves` held by a statement below root (conclusions and graphs,
// in nested theories too) becomes one on its value, in the same place of the list, so that the
// indexes recorded steps keep into the list still name the same statement. A statement about to
// be disposed hands its dependants to the one it stands for this way.
void RepointDependants(Obj** root, const std::unordered_map<Obj**, Obj**>& moves);

void DupConclusion(Obj** copy, Obj** source);
void DeFrockConclusion(Obj** conclusion);
void DeContingentConclusion(Obj** conclusion);

void DQScan(Obj** theory, Obj** source, uint8_t cut);
void CheckInfluence(Obj** p, Obj** source, uint8_t cut);
// object was edited: the knowledge is compiled again, and what depends on its statement is out
// of date (queued to be derived again) or its graph redrawn. The notebook that made the edit
// marks itself changed.
void ChangeObj(Obj** object);
void PropFuneral(Obj** statement);
void decodeem(Obj** tree, Obj** declaration);
