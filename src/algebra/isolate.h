// Isolate and Move Over: a relation rewritten around a part, level by level, by the unwrapping
// handler of each kind on the way down (the per-kind table UnWrapMsg), splitting the relation
// into case theories where a level has more than one answer (a square's two roots, a division
// of an inequality by something of unknown sign). Also the sign and parity tests the handlers
// rely on. Everything a command needs from the notebook (undo journal, the automatic-casing
// setting, a recorded case path to follow) is passed in through oUnwrapState.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

struct Obj;

inline constexpr int16_t kErrTooManyCases = 13250;
inline constexpr int16_t kErrCommuteNotSum = 13253;
inline constexpr int16_t kErrCommuteBlocked = 13254;
inline constexpr int16_t kErrMoveBlocked = 13255;
inline constexpr int16_t kErrNotInRelation = 13268;
inline constexpr int16_t kErrReplayCaseGone = 13282;
inline constexpr int16_t kErrReplayCaseCount = 13283;

// Sign flags of Possible: the signs a value may have. 63: nothing is known.
enum : int32_t { kMayPositive = 1, kMayZero = 2, kMayNegative = 4, kMayNotReal = 8, kMayAnything = 63 };
// Parity codes of IsEven.
enum : int32_t { kParityOdd = 16, kParityEven = 64, kParityUnknowable = 256, kParityUndetermined = 0 };

int32_t Possible(Obj** e);
int32_t IsEven(Obj** e);
// The complex cube root of unity -1/2 + i*sqrt(3)/2 (-1/2 - i*sqrt(3)/2 when negative).
Obj** cuberoot1(bool negative);

// Handler modes.
enum : int32_t { kUnwrapCount = 11, kUnwrapSetUp = 22, kUnwrapPerform = 33 };
// The keep index of the quadratic-pair and absolute-value forms.
inline constexpr int32_t kKeepQuadratic = -2;
inline constexpr int32_t kKeepAbsolute = -3;
// The most levels one case path records (and may split).
inline constexpr int32_t kMaxCaseLevels = 5;
inline constexpr int32_t kMaxCases = 20;

// The state of one Isolate or Move Over (command or replay): the inputs, the handlers' state
// kept between the modes of one level, and the frontier of cases. Reset for every command.
struct oUnwrapState {
  // Inputs.
  uint8_t autoCasing = 0;
  bool replaying = false;
  // A recorded case path to follow while replaying, oldest level first: (case, count).
  std::vector<std::pair<int32_t, int32_t>> replayPath;
  size_t replayNext = 0;
  // Undo journal of the case theories made: inserted once complete, and a statement about to
  // move into one.
  std::function<void(Obj**)> inserted, deleting;

  // The quadratic pair or absolute value form (set by CheckWrap).
  uint8_t quadratic = 0, absValue = 0;
  Obj** qsum = nullptr;  // the sum holding both terms, or the selected content of |...|
  int32_t qpos1 = -1, qpos2 = -1;
  Obj** qvar = nullptr;  // owned copy of the selected variable

  // Handler-local state between the modes of one level.
  bool pzero = false, pnonzero = true;
  int32_t otherFlags = kMayAnything;  // the sign of the other factors (or the other child)
  int32_t nroots = -1, retEven = 0;
  Obj** assumption = nullptr;  // set by case set-up, owned until taken

  // The frontier: per case its relation and its case path, latest level first.
  struct Case {
    Obj** relation = nullptr;
    std::vector<std::pair<int32_t, int32_t>> path;
  };
  std::vector<Case> frontier;
  int16_t error = 0;  // met while unwrapping; 0 none

  oUnwrapState() = default;
  oUnwrapState(const oUnwrapState&) = delete;
  oUnwrapState& operator=(const oUnwrapState&) = delete;
  ~oUnwrapState();
  void ResetLevel();
};

// Relations that unwrap: < = > <= >=.
bool IsUnwrapRelation(Obj** e);
uint8_t MirrorRelation(uint8_t kind);
// Swaps the two sides and mirrors the kind.
void FlipRelational(Obj** relation);
// The relation above part (climbing through any nodes), or null when a statement or the root
// comes first.
Obj** RelationAbove(Obj** part);

// The part to unwrap for a selection (with a second one for a quadratic pair), or null when it
// cannot be unwrapped. Sets the quadratic or absolute-value form in st.
Obj** CheckWrap(oUnwrapState& st, Obj** part, Obj** second);

// Move Over's flattening of the products, quotients and negations just above a part, at most
// four levels: true when the part's parent or grandparent is then rel. A quotient's part may
// become a reciprocal node (part is updated); the relation's value is kept.
bool CanRearrange(Obj**& part, Obj** rel);

// The unwrapping proper on a part inside a relation of a statement: isolate (or move over)
// and split into case theories beside the statement. Raises 13268 when the part lies in no
// relation. The cases end up in st.frontier.
void EssentialUnWrap(oUnwrapState& st, Obj** part, bool isolate);

// Registers the handlers of UnWrapMsg.
void InstallUnwrapHandlers();
