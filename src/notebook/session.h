// The notebook layer's session state: the open notebooks, the front one and the one an event
// works on, the typing state of the key handlers, the comment editor's context, the mouse's
// tracking and the working copies of settings. A reading or writing of notebook text keeps its
// state in its own NotebookReader or NotebookWriter (file_read.h, infix_text.h). What a
// notebook owns (selection, preferences, undo journal, highlight, Apply mode, the comment being
// edited) lives in the notebook. One object, Session; reset() frees what the session owns and
// returns it to its start state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/geometry.h"
#include "editor/eselect.h"

struct Obj;
struct Prefs;
struct Sel;
struct oXorRegion;
class Notebook;
class FileView;
class oPane;

// The marker bit of BigExpandAnswerBits: answers below it were given.
inline constexpr int32_t kAnswerMarker = 16384;

// The random seeds' start values; the user's keystrokes stir them.
inline constexpr double kStartSeeds[16] = {
    0.45990349068959124, 0.8167599996228085,  0.15061147709981978, 0.9637471438475962,
    0.24250438093065346, 0.683217692274733,   0.27084775355280083, 0.20220892507028168,
    0.6299582297887875,  0.9165577160638908,  0.09779127631768683, 0.855457541413084,
    0.5214481192220709,  0.07060189123120914, 0.3960635508881628,  0.773986127756521};

// Where the random generator of the developer test mode starts.
inline constexpr double kTestSeedStart = 0.234567374;

// The key table of the program (keystrokes.cpp), which KeystrokeCommands points at.
int32_t* DefaultKeystrokeTable();

struct NotebookSession {
  // Frees the open notebooks, the undo journal, the highlight and the blink region, and puts
  // every field back to its start value.
  void reset();

  // ---- notebooks (notebook.cpp) ----
  Notebook* NotebookList = nullptr;
  Notebook* ActiveNotebook = nullptr;  // the front window's notebook: it routes the menus and palette
  oPane* ActiveView = nullptr;
  oPane* ActiveNBView = nullptr;  // the front document window's view (set by the file views)
  // The notebook and view the event being handled fixed (oWorkingNotebook, notebook.h).
  Notebook* FixedNotebook = nullptr;
  oPane* FixedView = nullptr;
  uint8_t NotebookFixed = 0;
  // The automatic casing mode of the manipulations (AutoCasing, notebook.h).
  uint8_t AutoCasingMode = 0;

  // ---- commands (commands.cpp) ----
  uint8_t lastOperator = 0;    // operator kind attached by the last typed operator
  uint8_t FromFile = 0;        // the file reader types: no journal, no announcement, no drawing
  uint8_t FromKeyboard = 0;    // the user types into fewer than four parts: journal and redraw
  // A key with more keys queued behind it (owed_layout.h): the notebook and view it goes to,
  // and the notebook whose key being typed leaves its sizing and highlight owed.
  Notebook* KeysQueuedIn = nullptr;
  oPane* KeysQueuedView = nullptr;
  Notebook* LayoutWaitsIn = nullptr;
  int32_t* KeystrokeCommands = DefaultKeystrokeTable();  // the key table in use
  uint8_t alternateform = 0;  // '+': subtraction; 'm': a new row; 'j': three slots
  Obj** testObj = nullptr;    // the node a selection test compares against

  // ---- typing keys (key_edit.cpp, control_keys.cpp) ----
  double seeds[16] = {kStartSeeds[0],  kStartSeeds[1],  kStartSeeds[2],  kStartSeeds[3],
                      kStartSeeds[4],  kStartSeeds[5],  kStartSeeds[6],  kStartSeeds[7],
                      kStartSeeds[8],  kStartSeeds[9],  kStartSeeds[10], kStartSeeds[11],
                      kStartSeeds[12], kStartSeeds[13], kStartSeeds[14], kStartSeeds[15]};
  int32_t whichseed = 0;
  // Where InsertIJ puts a matrix's indices (key_edit.h says how).
  int32_t InsertIJStartIndex = 1;
  int32_t InsertIJNestDepth = 0;
  int32_t InsertIJRowFactor = 0;
  int32_t InsertIJColFactor = 0;

  // ---- manipulations (manip_driver.cpp, manip_steps.cpp, manip_replay.cpp) ----
  uint8_t inplace = 0;
  int32_t sNProps = 0;
  int32_t fuzziness = 0;  // of the last GetStepSelection
  // Answers to large-expansion questions of the step being computed (marker bit and answers).
  int32_t BigExpandAnswerBits = kAnswerMarker;
  // Set while a recorded step is replayed: questions are answered from BigExpandAnswerBits.
  uint8_t ReManipulating = 0;
  // Set while the replay runs that the user asked for by clicking a conclusion waiting for an
  // answer: its questions are shown. Any other replay shows none (RefuseQuestionInReplay).
  uint8_t ReplayMayAsk = 0;
  // Set when a replay refused a question; the engine may have gone on without its answer
  // (a fallback in place of a name it would have declared), so the conclusion waits all the same.
  uint8_t ReplayRefusedQuestion = 0;
  // The step being replayed recorded no answer: a question it meets is asked, or waits.
  uint8_t ReplayStepUnanswered = 0;
  uint8_t NumOption = 0;  // the question being asked offers the numeric choice
  // The program message that question shows in place of the large-expansion text (0: none).
  int16_t ConfirmText = 0;

  // ---- questions about new names (commands/declare_commands.cpp) ----
  // While a command asks only about the names of what it acts on: those statements; and whether
  // the user cancelled a question about a name during that command.
  std::vector<Obj**> nameQuestionStatements;
  uint8_t nameQuestionsLimited = 0;
  uint8_t nameQuestionCancelled = 0;

  // ---- Take (commands/apply_commands.cpp) ----
  uint8_t sCanTake = 0;              // dragging a part onto a blank takes it (developer test mode)

  // ---- comments (comments.cpp) ----
  ExprContext myContext{};        // the editing context of comments
  Obj** commentTheory = nullptr;  // the theory of the comment being sized, drawn or edited

  // ---- document views (file_view.cpp) ----
  FileView* NBViewList = nullptr;  // every document view, newest first
  uint8_t oInSpankBaby = 0;        // a freshly read notebook is being shown for the first time
  uint8_t Lifeboats = 0;           // the quit under way is an emergency quit
  // A quit is under way: a notebook closed for it leaves its tree in the object heap, which the
  // process gives back whole as it ends, instead of freeing it node by node (notebook.cpp).
  // The trees so left, freed after all should the quit be cancelled.
  uint8_t Quitting = 0;
  std::vector<Obj**> treesLeftToExit;

  // ---- highlighting (hilite.cpp) ----
  // The highlight of the drop target under a drag (outline_commands.cpp sets it): its zones,
  // combined by exclusive or, and the highlighted cell of a drop among terms (-1: none).
  std::vector<oZone> ManHiliteRegion;
  int32_t ManHiliteRow = -1;
  int32_t ManHiliteCol = -1;

  // ---- the mouse in a notebook (click.cpp, context_menus.cpp, drag_manipulate.cpp) ----
  oPoint seldown{};          // the anchor of the press being tracked (a handler may clamp it)
  Obj** oldselObj = nullptr;  // the ghost: the candidate entry shown inverted (null: none)
  uint32_t oldselWhere = 0;
  int32_t savemenuid = 0;     // the item a pop-up showed before the click being handled
  int32_t rsavemenuid = 0;    // the same for a context click's pop-ups
  // The drag manipulation: the outlined selection and where the drag was last seen, and the
  // drop target shown inverted.
  std::vector<oZone> ghostregion;
  std::vector<oZone> lastHiliteRegion;
  int32_t lastHiliteRow = -1;
  int32_t lastHiliteCol = -1;
  oPoint lastup{};
  uint8_t manDragging = 0;    // a drag manipulation is being tracked

  // ---- working copies of settings that lower layers read (nb_prefs.cpp) ----
  uint8_t Fortranish = 1;        // typed math accepts the file syntax of typed text
  uint8_t PostScriptInPict = 1;  // pictures of graphs carry PostScript
  int32_t CurrentPalNum = 0;     // the palette design the menus show
  int32_t LastPaletteShown = 0;  // the palette design last shown

  // ---- the developer test mode (test_mode.cpp) ----
  uint8_t testmode = 0;            // on once the access code was typed
  int32_t passptr = 0;             // index of the access code's next character to match
  double testSeed = kTestSeedStart;
  std::string manipname;           // the manipulation the harness's last '#' directive named
  std::string gnname;              // the graph kind of its last '@' directive
  int64_t lastpmem = 0;            // the memory report's previous total
  int32_t omind = 0;               // memory reports made
  std::vector<void*> testBlocks;   // test 5's blocks (FreeTestBlocks)
};

extern NotebookSession Session;
