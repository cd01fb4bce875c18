// Choosing the variables of a new graph: the space variables that become its axes, the
// independent variables its plots run over, the dependent ones they compute and the abstract
// ones that are neither (a parameter, a point index, a vector's name), found in the selected
// equations and tables and in the existing graph's typical plot, completed from the template
// letters of the graph's kind.
#pragma once

#include <cstdint>
#include <vector>

struct Obj;
struct DrawContext;

inline constexpr int32_t kMaxGraphVars = 7;
inline constexpr int16_t kErrNoImplicitEquation = 13364;
inline constexpr int16_t kErrTableNotPlottable = 13365;
inline constexpr int16_t kErrTooFewSpaces = 13368;
inline constexpr int16_t kErrTooFewIndeps = 13369;
inline constexpr int16_t kErrTooFewDeps = 13370;
inline constexpr int16_t kErrTooManyGraphVars = 13379;
// A curve asked for over a selected expression that is no equation and not in one variable.
inline constexpr int16_t kErrCurveOfExpression = 13372;
// A curve asked for over a selected vector: its components are a parametric curve.
inline constexpr int16_t kErrCurveOfVector = 13426;

// One list of positions into the shared variables; an index of -1 is skipped by every search.
struct gnVarList {
  int32_t wanted = 0;
  int32_t count = 0;
  int32_t index[8] = {};
  gnVarList* partner = nullptr;
  // The variable at position i, or null when the list holds no position i.
  Obj** at(int32_t i) const;
  bool holds(int32_t varIndex) const;
};

struct GraphVarState {
  std::vector<Obj**> vars;  // the distinct variables, owned copies, at most kMaxGraphVars
  gnVarList spaces, indeps, deps, abstracts;
  Obj** equation = nullptr;   // the last selected equation (not owned)
  Obj** table = nullptr;      // the last selected numeric table (not owned)
  // The selected statement's expression when it is no equation: a curve graphs it as the
  // dependent variable's value (not owned).
  Obj** expression = nullptr;
  Obj** domainVar = nullptr;  // the selected table's argument (not owned)
  double domainMin = 0, domainMax = 0;
  uint8_t vectorForm = 0;         // the parametric variable names a vector
  uint8_t depChangeAllowed = 0;   // the dialog may change which rows are dependent
  uint8_t blank = 0;              // every position reads the one blank placeholder
  char spacelabel[7] = {};        // the template letters, space variables first
  uint8_t depdefaults[7] = {};
};
GraphVarState& GraphVars();

// Frees the variables and empties the four lists (partners linked).
void gnResetLists();
void gnResetVars();
// Adds a copy of var to the variables unless the same is there, then its index to the list
// unless held. More than kMaxGraphVars distinct variables raise kErrTooManyGraphVars.
void gnAddToList(gnVarList* list, Obj** var);
void share1var(gnVarList* l, int32_t i, gnVarList* m, int32_t j);
void ShareVars(int32_t minor);
bool FillInVars();
void DummyOutVars();
// The first letter of a variable's declared name (subscripts stripped); 0 for none.
uint8_t GraphVarLetter(Obj** var);
// Sets the template letters and dependence defaults of a minor type; independents is the
// wanted number of independent variables (it decides the defaults of x y z kinds).
void SetGraphTemplate(int32_t minor, int32_t independents);
// The choice for the current selection, asking in the graph-variable dialog when it is not
// clear. False when the dialog was cancelled or variables are missing (shown in the error
// dialog). Raises 13364, 13365 and 13379.
// The dialog's labels draw on dc, the context of the command that asks.
bool PickOutVars(DrawContext& dc, int32_t minor);
