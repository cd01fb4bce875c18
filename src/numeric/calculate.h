// The calculator: turns an expression tree into a value on the value stack, the entry points
// through which the rest of the program gets a number, the Calculate command with its fallback
// to calculating the parts of an expression that has no single value, temporary values of
// variables, and the hooks through which the calculator reaches the knowledge layer.
#pragma once

#include <cstdint>
#include <functional>

#include "expr/obj.h"
#include "numeric/complex.h"

enum : int16_t {
  kErrRecursionTooDeep = 13176,
  kErrNotAWildcard = 13189,      // a parameter of a function's definition that is no wildcard
  kErrNotAFunction = 13201,      // a call of a symbol that names no variable
  kErrConditionalShape = 13214,  // a conditional whose operand is not a two-column matrix
  kErrNoDefinition = 13223,      // a call of a name without a usable definition
  kErrListInsertion = 13224,     // insertion outside a list's positions or into a matrix
  kErrArgumentCount = 13228,     // arguments and parameters of a user function differ in number
  kErrTooManyArguments = 13229,  // more than 16 parameters
  kErrNoValue = 13248,           // a variable without a value
  kErrBeyondRange = 13448,       // a finite value beyond the largest number a calculation holds
};

// ---- Evaluation ----

// Pushes the value of e. While e's handler runs, e is the error object, so an error leaves the
// innermost node being calculated attached; on success the previous error object comes back.
// A null e raises 13245.
void CalcObj(Obj** e);
// Fills CalcMsg with the handlers of the numeric layer, leaving any entry a higher layer
// registered first, and makes the table's fallback the "no value" handler (logs "UndefCalc",
// raises 13245 showing the node). Idempotent; CalcObj calls it.
void InitCalcMsg();

// The children of a node from its first child slot: how many, and child i (null past them, so
// that a node with fewer slots than its kind expects is refused by CalcObj, not read past).
int32_t CalcChildCount(Obj** node);
Obj** CalcChild(Obj** node, int32_t i);

// Entry points: each runs a whole calculation (StartCalc(1), CalcObj, the pop, EndCalc) with e
// as the error object and gives back the previous one afterwards. None takes ownership of e.
double CalcToReal(Obj** e);
cx CalcToComplex(Obj** e);
int32_t CalcToInt(Obj** e);
void CalcTo2Vector(Obj** e, double& x, double& y);
void CalcTo3Vector(Obj** e, double& x, double& y, double& z);

// Consumes e and returns its numeric form. An equation's sides are calculated each on its own.
// An expression with no value as a whole (codes 13182, 13223, 13238, 13239, 13240, 13245, 13246,
// 13248) keeps its node and has its children calculated instead; other errors pass on (e is
// then still the caller's).
Obj** Calculate(Obj** e);
// Calculate, then the automatic simplification: the step function of the Calculate command.
Obj** CalculateIt(Obj** e);

// The handler of a function call (';'): built-ins, logarithms and Bessel functions of a given
// base or order, list insertion, tables used as functions and user-defined functions. The list
// built-ins (ids 128 to 191 but 171) are the algebra layer's, which registers its own handler
// for the kind and hands every other call here; without it they have no value (13223).
void caFcall(Obj** call);
// Binds the name of a call in place (a symbol, or a subscripted name whose base is one) and
// returns it; null when the call has none.
Obj** BindCallName(Obj** call);
// At most this many parameters of a user-defined function.
inline constexpr int32_t kMaxParameters = 16;

// ---- Temporary values ----

// The fields of a variable's knowledge record that hold its temporary value: a flags byte
// (kTempValueFlag set while the temporary value counts), the type '1', '2' or '3', and 16 bytes
// of value (a long, a double or a complex). Valid until the next allocation.
inline constexpr uint8_t kTempValueFlag = 1 << 2;
struct KnowTemp {
  uint8_t* flags;
  uint8_t* type;
  uint8_t* value;
};

void SetTempValue(Obj** var, double x);
// Pops the top entry into var's temporary value with the entry's type (of a matrix, only its
// first element).
void PopTempValue(Obj** var);
void ResetTempValue(Obj** var);
// Pushes the value of e, then clears var's temporary value, also when the evaluation fails (the
// error is raised again).
void CalcAtValue(Obj** var, Obj** e);

// ---- Other ----

// Whether a candidate definition d of the given kind ('=', 'f', 'd'; others are accepted at
// once) can be evaluated without endless recursion: false only when trying it fails with 13176.
// The stack level is restored whatever happens.
bool NotRecursive(Obj** d, uint8_t kind);
// The value-stack entry bound to a wildcard's letter, or null.
uint8_t* GetCalcWild(Obj** wildcard);

// Pushes the value of a name (a predefined constant, a variable or a subscripted element) and
// answers true, or pushes nothing and answers false when it has no value.
bool eElement(Obj** node);

// The recursion guard of deep calculations: raises 13176 showing obj when the machine stack is
// nearly exhausted, else lets the event loop breathe. CalcComeBack is its counterpart.
void CalcGoDeeper(Obj** obj);
inline void CalcComeBack() {}

// ---- Hooks ----

// What the calculator needs from higher layers: filled at start-up by the knowledge install
// (InstallKnowledge), the engine's start-up (DoAutoSimplify) and the table commands
// (CalcTabulation, commands/table_commands.cpp). An unset hook logs its name and raises 13134.
struct oCalcHooks {
  // Binds the names in e in place and encodes its number text.
  std::function<void(Obj** e)> EncodeObj;
  // Binds a symbol in place; afterwards it is a reference 'v' when it names a variable.
  std::function<void(Obj** symbol)> EncodeVar;
  // A variable, or a subscripted knowable thing with a usable subscript.
  std::function<bool(Obj** e)> IsKnowable;
  // The temporary-value fields of the knowledge record of a variable or subscripted element.
  std::function<KnowTemp(Obj** e)> GetVarKnowledge;
  // The definition of e (*value: an expression or a table 'N', owned by its statement; null
  // when none) and its temporary value (*tempType 0 when none, else '1', '2' or '3' with the
  // value in integer, real or complex). search: look for a definition among the equations;
  // noTable: a table counts as no definition.
  std::function<void(Obj** e, Obj*** value, uint8_t* tempType, cx* complex, double* real,
                     int32_t* integer, uint8_t search, uint8_t noTable)>
      GetVarValue;
  // Records a definition (or a matrix in a statement) as a dependency of the conclusion being
  // computed.
  std::function<void(Obj** definition)> AppendConting;
  // Pushes the value of table at argument; a null argument: at the current value of the
  // variable the table tabulates.
  std::function<void(Obj** argument, Obj** table)> CalcTabulation;
  // The automatic simplification of a calculated result (consumes it).
  std::function<Obj**(Obj** e)> DoAutoSimplify;
  // The random seed in use (the notebook's keystrokes stir the seeds).
  std::function<double*()> RandomSeed;
  // The active notebook's numeric-integration settings: the largest and the smallest number of
  // halvings of a range (depths) and the tolerances of nesting levels 1, 2 and 3 or more. False
  // when there are no preferences.
  std::function<bool(int32_t* levels, int32_t* minimum, double tolerances[3])> NumIntPrefs;
};
oCalcHooks& CalcHooks();
void ResetCalcHooks();
