// What a theory knows about its variables: one knowledge record per declared variable it can
// see (the enclosing theories' records first, so a variable has the same number in every theory
// nested in its own), element records for subscripted variables, and the compile passes that
// bind names, encode typed numbers and parentheses, fix function calls and products, and gather
// definitions, bounds, differentials, orders, independences and tables into the records.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "expr/knowledge_hooks.h"
#include "expr/obj.h"

enum : int16_t {
  kErrNotCompiled = 13181,      // a variable whose declaration was never compiled
  kErrOutsideTheory = 13182,    // a variable of a theory that does not enclose the current one
  kErrNotDefinition = 13186,
  kErrDifferentialForm = 13187,
  kErrArgsNotWild = 13189,
  kErrArgsNotDistinct = 13190,
  kErrNotFunction = 13191,
  kErrOrderForm = 13192,
  kErrOrderNotZero = 13193,
  kErrVariableNotLeft = 13194,
  kErrClassTooHigh = 13195,
  kErrDefinedAsItself = 13196,
  kErrDeclaredTwice = 13202,
  kErrDeclaredTwiceMany = 13481,  // ^0: how many declarations repeat a name
  kErrDeclarationName = 13203,
  kErrIndepNotVariable = 13205,
  kErrIndepTwice = 13206,
  kErrOrderRange = 13207,
  kErrDefinitionNotEquation = 13213,
  kErrNoDifferential = 13248,
  kErrTableHeader = 13294,
};

// A definition slot: not looked up yet, known to be empty, or a statement.
class DefSlot {
 public:
  DefSlot() : statement_(nullptr), state_(0) {}
  static DefSlot NotLookedUp() { return DefSlot(nullptr, 0); }
  static DefSlot None() { return DefSlot(nullptr, 1); }
  static DefSlot Of(Obj** statement) { return statement ? DefSlot(statement, 2) : None(); }
  bool notLookedUp() const { return state_ == 0; }
  bool none() const { return state_ == 1; }
  // The statement, or null when not looked up or empty.
  Obj** statement() const { return state_ == 2 ? statement_ : nullptr; }

 private:
  DefSlot(Obj** s, uint8_t state) : statement_(s), state_(state) {}
  Obj** statement_;
  uint8_t state_;
};

struct KnowList;

// Key of an element record: the kind of its subscript and the subscript's full value.
enum : uint8_t { kKeyFree = 0, kKeyInteger = 1, kKeyVariable = 2, kKeyBad = 3 };

enum : uint8_t {
  kKnowLowerInclusive = 1 << 0,
  kKnowUpperInclusive = 1 << 1,
  kKnowTemporary = 1 << 2,
};

struct knowledge {
  Obj** declaration;      // the 'V' of a variable record; null in element records
  uint8_t keyKind;        // element records: kKey*
  int32_t keyValue;       // element records: the integer subscript or the variable number
  KnowList* elements;     // records of the subscripted elements, or null
  DefSlot value;          // x = ..., f(x) = ..., or a table
  DefSlot lower;          // x > a, x >= a
  DefSlot upper;          // x < b, x <= b
  DefSlot differential;   // dx = ...
  Obj** independence;     // the 'I' statement naming the variable, or null
  DefSlot order;          // x^n = 0
  uint8_t flags;          // kKnow* bits
  uint8_t tempType;       // '1' long, '2' double, '3' complex
  uint8_t tempValue[16];
};
static_assert(std::is_trivially_copyable_v<knowledge>);

// Element records of one subscript level. The owner is the record the list belongs to.
struct KnowList {
  knowledge* owner = nullptr;
  std::vector<knowledge> records;  // capacity 2, doubling when full
};

// A theory's array: the records in variable-number order.
struct KnowArray {
  std::vector<knowledge> records;
};

// The current theory's array, or null (the theory itself is TheTheory).
extern KnowArray* TheTheoryKnowledge;

KnowArray* TheoryKnowledge(Obj** theory);

// ---- records ----
void ForgetKnow(knowledge* k);
void ForgetTheoryKnow(KnowArray* array, bool forget, bool free);
// Replaces *list by a deep copy of it (and of the lists nested in it).
void DupElemKnow(KnowList** list);
void freetk(KnowList* list);
void FreeKnowArray(KnowArray* array);

// ---- compiling ----
void Compile(Obj** theory);
void VirginCompile(Obj** theory);
void CheckReCompile();
void CheckReMiniCompile();
void ForceReCompile();
void EncodeObj(Obj** tree);
// Encodes a copy the program made of typed input (a replay's copy of its source) as a full
// compile would encode the input itself: numbers still held as typed text become numbers and
// typed parentheses go. It asks about no name: one not declared yet stays as typed, to be
// declared when its own statement is compiled.
void EncodeAsCompiled(Obj** tree);
void AllocKnowledge(Obj** theory);
void ReallocAllKnowledge(Obj** theory);
void AcquireKnowledge(Obj** theory);
void AcquireAllKnowledge(Obj** theory);
void ckTheory(Obj** theory);
// Shows decl (and other, the declaration it repeats) and says that name is declared twice; with
// a count above 1, that so many declarations repeat a name, this being the first.
void NameDeclTwice(Obj** decl, Obj** other, Obj** name, int32_t count = 1);
// Registers the encoding handlers in EncodeMsg (idempotent).
void InitEncodeTable();
