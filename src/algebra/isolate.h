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

inline constexpr int16_t kErrNoSolution = 13261;
inline constexpr int16_t kErrEveryValue = 13262;
inline constexpr int16_t kErrTooManyCases = 13250;
inline constexpr int16_t kErrCommuteNotSum = 13253;
inline constexpr int16_t kErrCommuteBlocked = 13254;
inline constexpr int16_t kErrMoveBlocked = 13255;
inline constexpr int16_t kErrNotInRelation = 13268;
inline constexpr int16_t kErrReplayCaseGone = 13282;
inline constexpr int16_t kErrReplayCaseCount = 13283;
// The replayed relation splits into cases where the step took it whole: one conclusion cannot
// hold them.
inline constexpr int16_t kErrReplayNewCases = 13491;

// Sign flags of Possible: the signs a value may have. 63: nothing is known.
enum : int32_t { kMayPositive = 1, kMayZero = 2, kMayNegative = 4, kMayNotReal = 8, kMayAnything = 63 };
// Parity codes of IsEven.
enum : int32_t { kParityOdd = 16, kParityEven = 64, kParityUnknowable = 256, kParityUndetermined = 0 };

int32_t Possible(Obj** e);
// The signs a real value of e may have (kMayPositive | kMayZero | kMayNegative), everything the
// names in it may be taken as real. 0: e has no real value (a constant off the real line, or a
// part that has none, such as the imaginary unit).
int32_t RealSign(Obj** e);
// Whether e has a real value wherever its names have real values (no root of a possibly
// negative radicand, no division by a possibly zero denominator, no function off its domain).
bool DefinedForAllReals(Obj** e);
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
//
// The unwrapping is equivalence-preserving over the reals: the cases together hold exactly
// where the source holds. While it runs, every case works on detached relations of its own; the
// statement is rewritten only at the end, when the cases that turned out to have no solution
// are dropped and the others are put into case theories (each with the assumptions that tell it
// apart). A case is a conjunction: a two-sided result (|u| < c gives -c < u and u < c) goes on
// unwrapping in both of its relations.
struct oUnwrapState {
  // Inputs.
  uint8_t autoCasing = 0;
  bool replaying = false;
  // A recorded case path to follow while replaying, oldest level first: (case, count).
  std::vector<std::pair<int32_t, int32_t>> replayPath;
  size_t replayNext = 0;
  // Undo journal of the case theories made: inserted once complete, and a statement about to
  // leave its theory for good; moved: the statement, now in a case theory, was at index `from`
  // of theory `was` with outline level `level`.
  std::function<void(Obj**)> inserted, deleting;
  std::function<void(Obj** prop, Obj** was, int32_t from, uint8_t level)> moved;

  // The quadratic pair or absolute value form (set by CheckWrap).
  uint8_t quadratic = 0, absValue = 0;
  Obj** qsum = nullptr;  // the sum holding both terms, or the selected content of |...|
  int32_t qpos1 = -1, qpos2 = -1;
  Obj** qvar = nullptr;  // owned copy of the selected variable

  // Handler-local state between the modes of one level.
  int32_t otherFlags = kMayAnything;  // the sign of the other factors (or of R)
  // What counting found, read by case set-up and performing: per case the handler's own code
  // of what the case does.
  std::vector<int32_t> plan;
  // Counting: the relation has no real solution; it holds for every real value of the kept
  // part; a single case that still needs its assumption.
  bool noSolution = false, everyValue = false, assumeAlone = false;
  // Performing: this case's relation is final (the levels below leave it as it is); the kind
  // the relation takes (0: as the flip says).
  bool caseDone = false;
  uint8_t newKind = 0;
  // Set by case set-up, owned until taken.
  std::vector<Obj**> assumptions;
  // The level being undone is the last, the one whose kept child is the selected part.
  bool finalLevel = false;
  // What the assumptions of the case being undone say of the signs of expressions in it.
  std::vector<std::pair<Obj**, int32_t>> known;

  // One level of a case's history: a split into n cases of which this is case c (n is 1 for a
  // single case that added assumptions), with the assumptions that tell the case apart.
  struct Level {
    int32_t c = 0, n = 1;
    std::vector<Obj**> assumptions;  // owned until the case is put into the notebook
  };
  enum class Status : uint8_t { kOpen, kNoSolution, kEveryValue };
  // The frontier: per case its relation and its case path, latest level first. While
  // unwrapping a case holds detached relations (conj, whose conjunction is the case); when the
  // unwrapping ends, relation is the case's relation in the notebook (a product of relations
  // for a conjunction).
  struct Case {
    Obj** relation = nullptr;
    std::vector<std::pair<int32_t, int32_t>> path;
    std::vector<Obj**> conj;
    std::vector<uint8_t> conjDone;
    std::vector<Level> levels;
    Status status = Status::kOpen;
  };
  std::vector<Case> frontier;
  int16_t error = 0;  // met while unwrapping; 0 none
  // How it ended: cases in the notebook, no real solution, or true for every real value of the
  // part (in the last two the statement is left as it was).
  enum class Outcome : uint8_t { kCases, kNoSolution, kEveryValue };
  Outcome outcome = Outcome::kCases;
  int32_t madeTheories = 0;  // case theories put into the notebook

  oUnwrapState() = default;
  oUnwrapState(const oUnwrapState&) = delete;
  oUnwrapState& operator=(const oUnwrapState&) = delete;
  ~oUnwrapState();
  void ResetLevel();
  // Frees what a case still owns (its detached relations and assumptions).
  static void DropCase(Case& c);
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
// relation. The cases end up in st.frontier and st.outcome; with no solution, or a relation
// true for every value of the part, the statement is left as it was.
void EssentialUnWrap(oUnwrapState& st, Obj** part, bool isolate);

// A case's relation simplified as automatic simplification does, each relation of a
// conjunction on its own (a conjunction is no arithmetic product) and kept once. Takes the
// relation and returns the result.
Obj** SimplifyCaseRelation(Obj** relation);

// Registers the handlers of UnWrapMsg.
void InstallUnwrapHandlers();
