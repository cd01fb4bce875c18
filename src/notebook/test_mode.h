// The developer test mode. Typing the access code in a notebook switches it on for the rest of
// the run; from then on the F-key block runs test actions instead of its commands: random
// numbers and polynomials put into the selection, the regression harness over a notebook of
// prepared examples, a memory report drawn in the palette, a screen-resolution cycle.
//
// The harness walks a theory: a comment whose first element starts with '#' names a
// manipulation, one starting with '@' a graph kind, '(' and ')' switch automatic simplification
// off and on. Each assumption opens a test group: its parts are selected, the named command
// runs, and the statement it adds must equal the statement that follows it, which is then
// deleted.
#pragma once

#include <cstdint>
#include <string>

struct DisplayStyle;
struct Obj;
class oPane;

inline constexpr int16_t kErrTestFailed = 13337;        // a test group failed; the notebook shows where
inline constexpr int16_t kErrUnknownManipulation = 4321;  // a '#' name that is no manipulation
inline constexpr int16_t kErrUnknownGraphKind = 1234;     // a '@' name that is no graph kind
// Names of the directives hold at most this many characters; longer ones are unknown.
inline constexpr size_t kTestNameLength = 15;

// The access code: QUANTORA_TEST_CODE when it is nine lower-case letters, else the default.
std::string TestAccessCode();

// Filters one key of a notebook ahead of the command dispatcher; true when the test mode used it.
bool TestKeystrokeFilter(int32_t key);
// One test action, -5..12; other numbers do nothing.
void RunTest(int32_t n);
// The regression harness over a theory's statements.
void TestTheory(Obj** theory);

// Replaces every selected part by a new node from gen, each selected whole, unjournalled.
void insertit(Obj** (*gen)());
// Random nodes: an integer, a real, a rational in lowest terms and a polynomial in x with
// rational coefficients.
Obj** nuint();
Obj** nureal();
Obj** nurat();
Obj** nupoly();
// The generator's next step, and the random number taken after it.
double TestRandomStep();
int32_t TestRandom();

// Adds 1 to *count and the record's size plus 8 to *bytes for every node below node.
void TopNBCount(Obj** node, int32_t* count, int64_t* bytes);
// Selects the first node at or below node (depth first) that equals pattern and is not selected
// yet; true when it selected one.
bool SelectMe(Obj** node, Obj** pattern);
// Gives first, its following siblings and all their children the screen's units and
// invalidates them.
void fixres(const DisplayStyle& style, oPane* first);

// Registers TestKeystrokeFilter.
void InstallTestMode();
// Frees the blocks test 5 kept (shutdown and session reset).
void FreeTestBlocks();

// Dragging a part onto a blank takes it (switched on by the developer test mode).
uint8_t& CanTake();
