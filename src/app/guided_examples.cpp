// Guided examples: the scripts as data and their interpreter.
//
// Script notation: [N] runs page N (a stop ends the example); ~ pauses; "..." types each
// character as a command; 0xNNNN sends that command code; `Name` or `Name` (a, b) calls a
// registered command; clear empties the selection; keep R1 / keep R2 remember the selection's
// first object; +R1 / +R2 select it whole; show{...} builds the page expression that the next
// pages draw; rule-kind makes the selected rule a simplification rule; +graph adds the graph the
// last new-graph command built to the selection; controls-on shows that graph's details (its
// range sentences and control popups); last-plot selects its last plot; make-red colours the
// plot kept as R1 red; x-to-wildcard puts ?x for every x of the statement kept as R1.
#include "app/guided_examples.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "algebra/conclusions.h"
#include "algebra/equiv.h"
#include "algebra/rules.h"
#include "app/dialog_runner.h"
#include "core/command_codes.h"
#include "core/errors.h"
#include "core/messages.h"
#include "expr/constructors.h"
#include "expr/kinds.h"
#include "expr/knowledge_hooks.h"
#include "expr/leaves.h"
#include "expr/predef.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "graphs/curves.h"
#include "graphs/graph_kind.h"
#include "graphs/graph_records.h"
#include "graphs/new_graph.h"
#include "notebook/command_registry.h"
#include "notebook/commands.h"
#include "notebook/file_view.h"
#include "notebook/infix_text.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "notebook/shown_notebook.h"
#include "platform/app_hooks.h"
#include "platform/popup_menu.h"
#include "typeset/invalidate.h"

namespace {

// Settings: simplify, casing, typed math, the full bracket.
const std::vector<oGuidedExample> kExamples = {
    {"A1", 182, 1, {},
     R"S([856] ~ 0x6641 ~ [857] ~ "y" ~ [858] ~ "=" ~ [859] ~ "x" ~ [860] ~ "^" ~ [861] ~ "2")S"},
    {"A2", 182, 2, {},
     R"S([862] ~ 0x6641 ~ [863] ~ "s"~"i"~"n"~"(" ~ [864] ~ "\" ~ [865] ~ "(" ~ [866] ~ "x"~"-"~"1" ~ [867] ~ 0x6302 0x6300 ~ [868] ~ "=" ~ [869] ~ "e"~"^"~"2" ~ [870])S"},
    {"A3", 182, 3, {},
     R"S([871] ~ 0x6641 ~ [872] ~ "5"~"-"~"x" ~ [873] ~ 0x6302 0x6300 ~ [874] ~ "/" ~ [875] ~ "(" ~ [876] ~ "2"~"+"~"x" ~ [877] ~ 0x6302 0x6300 ~ [878] ~ "=" ~ [879] ~ "l"~"n"~"("~"3")S"},
    {"A4", 182, 4, {},
     R"S([880] ~ 0x6641 ~ [881] ~ "'"~"p" ~ [882] ~ "-"~"e"~"+" ~ [883] ~ "3"~"0" ~ [884] ~ "'"~"o" ~ [885])S"},
    {"B1", 183, 1, {},
     R"S([886] ~ 0x6641 ~ [887] ~ "1"~"3"~"^"~"2"~"-"~"5"~"*"~"s"~"i"~"n"~"("~"3" ~ [888] ~ 0x6302 0x6300 ~ [889] ~ `DoCalculate`)S"},
    {"B2", 183, 2, {},
     R"S([890] ~ 0x6641 ~ [891] ~ 0x4600 ~ [892] ~ "("~"x"~"*"~"sin("~"x" ~ [893] ~ 0x0009 ~ "x" ~ [894] ~ 0x0009 ~ "1" ~ 0x0009 ~ "3" ~ [895] ~ 0x6302 0x6300 ~ [896] ~ `DoCalculate`)S"},
    {"B3", 183, 3, {},
     R"S([897] ~ 0x6641 ~ [898] ~ "sin(" ~ [899] ~ "30" ~ "'o" [900] ~ 0x6302 0x6300 ~ [901] ~ `DoSimplify`)S"},
    {"C1", 184, 1, {0, -1, true, false},
     R"S(`DoClarify` [902] ~ 0x6641 ~ "z^3-4*z+1" ~ [903] ~ 0x6302 0x6300 ~ [904] ~ `DoFactor` [905] ~)S"},
    {"C2", 184, 2, {-1, -1, false, true},
     R"S(show{assumption x^3 - x^2} `DoClarify` [906] ~ 0x6641 ~ "x^3-x^2" ~ [907] ~ 0x6302 0x6300 ~ [908] ~ `DoCollect` [909] ~)S"},
    {"C3", 184, 3, {0, -1, true, false},
     R"S(`DoClarify` [910] ~ 0x6641 ~ "x^2-5=3" ~ [911] ~ 0x6302 0x6300 ~ [912] ~ `DoApply` ~ [913] ~ "+" ~ "5" ~ [914] `StopApplying` [915] ~ 0x6302 0x6300 ~ `DoSimplify`)S"},
    {"D1", 185, 1, {0, -1, false, false},
     R"S(`DoClarify` [916] ~ 0x6641 ~ "3*x+5=9" [917] ~ 0x6302 0x6300 0x6303 0x6303 0x6304 `DoMoveOver` [918] ~ 0x6302 0x6300 0x6303 0x6304 `DoSimplify` [919] ~ 0x6302 0x6300 0x6303 0x6303 `DoMoveOver` [920] ~ 0x6302 0x6300 0x6303 0x6304 `DoSimplify` [921] ~)S"},
    {"D2", 185, 2, {1, -1, false, false},
     R"S(`DoClarify` [922] ~ 0x6641 ~ "x^2-5*x+3=0" 0x6306 [923] ~ 0x6303 0x6303 0x6303 keep R1 0x6306 0x6303 0x6303 0x6304 0x6303 0x6303 0x6304 +R1 [924] ~ `DoIsolate` [925] ~)S"},
    {"D3", 185, 3, {1, 0, false, false},
     R"S(`DoClarify` [926] ~ 0x6641 ~ "log_x(4)=16" 0x6306 [927] ~ 0x6303 0x6303 0x6303 0x6304 [928] ~ `DoIsolate` [929] ~ 0x6303 0x6304 0x6303 [930] `DoIsolate` [931])S"},
    {"E1", 186, 1, {},
     R"S([932] ~ 0x6641 ~ "y=x^2" [933] ~ 0x6306 ~ [934] ~ `DoNewGraphStuff` (2, 129) ~ [935] ~ `DoClarify`)S"},
    {"E2", 186, 2, {},
     R"S([936] ~ 0x6641 ~ "y=x^2" [937] ~ 0x6306 [938] ~ `DoNewGraphStuff` (2, 129) [939] ~ 0x6641 ~ "y=sin(x)" [940] ~ 0x6306 0x6303 "_2" [941] ~ 0x6306 +graph [942] ~ `DoNewGraphStuff` (3, 0) [943])S"},
    {"E3", 186, 3, {},
     R"S([944] ~ 0x6641 ~ "P=(1,2)" [945] ~ `DoClarify` [946] 0x6306 [947] ~ `DoNewGraphStuff` (2, 161) `DoClarify`)S"},
    {"F1", 187, 1, {-1, -1, true, false},
     R"S([948] ~ 0x6641 ~ "z=x^2-y^2" ~ [949] ~ 0x6306 [950] `DoNewGraphStuff` (2, 217) [951] ~)S"},
    {"F2", 187, 2, {-1, -1, true, false},
     R"S([952] ~ 0x6641 ~ "z=x^2+y^2" [953] ~ 0x6306 [954] ~ `DoNewGraphStuff` (2, 217) [955] ~ 0x6641 ~ "z=x-y" [956] ~ 0x6306 0x6303 "_2" [957] ~ 0x6306 +graph ~ [958] ~ `DoNewGraphStuff` (4, 0) ~ [959])S"},
    {"F3", 187, 3, {-1, -1, true, false},
     R"S([960] ~ 0x6641 ~ "P=(1,2,-3)" [961] ~ `DoClarify` [962] 0x6306 [963] ~ `DoNewGraphStuff` (2, 230))S"},
    {"F4", 187, 4, {-1, -1, true, false},
     R"S([964] ~ 0x6641 ~ "F=(t,t^2,t^3)" [965] ~ `DoClarify` [966] ~ 0x6306 ~ [967] ~ `DoNewGraphStuff` (2, 242) ~)S"},
    {"G1", 188, 1, {-1, -1, false, true},
     R"S(`DoClarify` [968] ~ 0x6641 ~ "x=2" clear 0x6641 ~ "x=3" 0x6302 0x6300 keep R1 clear 0x6641 ~ "x+9" [969] ~ 0x6302 0x6300 ~ `DoCalculate` 0x6302 0x6300 clear [970] ~ [971] ~ clear +R1 `DoClarify` ~ [972] ~ 0x750d ~)S"},
    {"G2", 188, 2, {-1, -1, false, true},
     R"S(show{assumptions y = 4, y = 7, y + 13} [973] ~ 0x6641 ~ "y=4" 0x6302 0x6300 0x6303 0x6304 keep R1 clear 0x6641 ~ "y=7" 0x6302 0x6300 clear 0x6641 ~ "y+13" 0x6302 0x6300 keep R2 clear ~ [974] ~ clear +R2 ~ `DoCalculate` ~ [975] ~ clear +R1 ~ 0x7505 ~ `DoClarify` ~ [976] ~ clear +R1 0x6641 ~ "y+13" 0x6302 0x6300 ~ `DoCalculate` [977] ~ clear +R1 "9" ~)S"},
    {"G3", 188, 3, {-1, -1, false, true},
     R"S(show{rule sin(2x) to 2*sin(x)*cos(x)} [978] ~ 0x6644 ~ 0x6302 0x6303 ~ "sin(2x)" ~ 0x6304 ~ "2*sin(x)*cos(x)" 0x6302 rule-kind 0x6300 keep R1 rule-kind `DoClarify` clear ~ show{assumption sin(2x)} [979] 0x6641 ~ "sin(2x)" 0x6302 0x6300 `DoSimplify` show{assumption sin(2z)} [980] 0x6641 ~ "sin(2z)" 0x6302 0x6300 keep R2 `DoSimplify` clear show{rules sin(2x) to 2*sin(x)*cos(x) and sin(2*?x) to 2*sin(?x)*cos(?x)} [981] +R1 ~ "sin(2?x)" ~ 0x6304 ~ "2*sin(?x)*cos(?x)" `DoClarify` ~ clear [982] +R2 `DoSimplify`)S"},
    {"G4", 188, 4, {-1, -1, false, true},
     R"S(show{assumption Wexo(x) = x + sin(x)} [983] 0x6641 ~ "Wexo(x)=x+sin(x)" 0x6302 0x6300 keep R1 clear [984] ~ `DoClarify` ~ show{assumption Wexo(3)} [985] ~ 0x6641 ~ "Wexo(3)" ~ 0x6301 keep R2 ~ `DoCalculate` ~ clear show{assumptions Wexo(x) = x + sin(x) and Wexo(?x) = ?x + sin(?x)} [986] ~ +R1 x-to-wildcard `DoClarify` ~ clear show{assumption Wexo(3)} [987] +R2 ~ `DoCalculate` ~ show{assumptions Wexo(?x) = ?x + sin(?x) and y = Wexo(x)} [988] ~ 0x6641 ~ "y=Wexo(x)" ~ 0x6302 0x6300 `DoNewGraphStuff` (2, 129) [989])S"},
    {"G5", 188, 5, {-1, -1, false, true},
     R"S(show{assumptions y_1 = x^2 - 3 and y_2 = 2*x + 1} [990] 0x6641 "y_1=x^2-3" 0x6302 0x6300 `DoNewGraphStuff` (2, 129) 0x6641 "y_2=2*x+1" 0x6302 0x6300 +graph `DoNewGraphStuff` (3, 0) show{curve plots (x, y_1) and (x, y_2), each for x = -3 .. 3} [991] clear `DoClarify` ~ +graph controls-on `DoClarify` ~ clear show{curve plot (x, y_2) for x = -3 .. 3} [992] last-plot `DoClarify` keep R1 `DoClarify` [993] make-red `DoClarify`)S"},
};

// ---- tokens ----
struct Token {
  // Which fields count depends on the kind. Page keeps its number in n, Code its command code,
  // Keep and Plus the digit after R. Call has its name in text and its two arguments in a and b,
  // which stay 0 when the script gives none.
  enum Kind { Page, Pause, Type, Code, Call, Clear, Keep, Plus, PlusGraph, Show, Special } kind;
  std::string text;  // typed text, call name, show content, special name
  int32_t n = 0, a = 0, b = 0;
};

// Raised for any script text the interpreter cannot read. The noreturn mark lets callers use it
// where a value would otherwise have to be returned, so oError must not come back here.
[[noreturn]] void badScript() { oError(kErrUnimplemented); }

// Reads the script in one pass, with p on the first character not yet read. Each branch recognizes
// the start of a token, appends it and moves p behind it. RunGuidedExample has the whole script
// read, through ExampleMissing, before it opens a notebook, so a malformed script fails with
// nothing done.
std::vector<Token> tokenize(const char* s) {
  std::vector<Token> out;
  const char* p = s;
  // On a match p is already behind the word, so the branch goes on with what follows it; on a
  // mismatch p has not moved and the next branch can try. Only the beginning is compared, with no
  // test that the word ends there.
  auto word = [&](const char* w) {
    const size_t n = std::strlen(w);
    if (std::strncmp(p, w, n) != 0) return false;
    p += n;
    return true;
  };
  while (*p) {
    // The cast is needed because isspace is undefined for negative values, which a plain char
    // above 127 can have.
    if (std::isspace(static_cast<unsigned char>(*p))) {
      ++p;
    } else if (*p == '~') {
      out.push_back({Token::Pause, {}});
      ++p;
    } else if (*p == '[') {
      char* end;
      // For [856] strtol reads 856 and leaves end on the closing bracket. Anything else after the
      // digits makes the script bad.
      out.push_back({Token::Page, {}, static_cast<int32_t>(std::strtol(p + 1, &end, 10))});
      if (*end != ']') badScript();
      p = end + 1;
    } else if (*p == '"') {
      // Typed text runs to the next double quote. There is no escape character: a backslash is
      // typed like any other character, which example A2 relies on, and a double quote cannot be
      // typed this way.
      const char* end = std::strchr(p + 1, '"');
      if (!end) badScript();
      out.push_back({Token::Type, std::string(p + 1, end)});
      p = end + 1;
    } else if (word("0x")) {
      // The 0x is already consumed, so strtol gets only the digits: 0x6641 becomes 26177. It stops
      // at the first character that is not a hexadecimal digit, so a word beginning with a to f
      // needs a space before it; in 0x6300clear the c would be taken as one more digit.
      char* end;
      out.push_back({Token::Code, {}, static_cast<int32_t>(std::strtol(p, &end, 16))});
      p = end;
    } else if (*p == '`') {
      const char* end = std::strchr(p + 1, '`');
      if (!end) badScript();
      Token t{Token::Call, std::string(p + 1, end)};
      p = end + 1;
      while (*p == ' ') ++p;
      // The arguments are optional. Without a parenthesis a and b stay 0 and p stands on the next
      // token, since only spaces were skipped. For (2, 129) the first strtol reads 2 and stops on
      // the comma, the second skips the blank by itself, reads 129 and stops on the closing
      // parenthesis.
      if (*p == '(') {
        char* e;
        t.a = static_cast<int32_t>(std::strtol(p + 1, &e, 10));
        if (*e != ',') badScript();
        t.b = static_cast<int32_t>(std::strtol(e + 1, &e, 10));
        if (*e != ')') badScript();
        p = e + 1;
      }
      out.push_back(t);
    } else if (word("show{")) {
      // The description ends at the first closing brace, so it cannot contain one itself.
      const char* end = std::strchr(p, '}');
      if (!end) badScript();
      out.push_back({Token::Show, std::string(p, end)});
      p = end + 1;
    } else if (word("clear")) {
      out.push_back({Token::Clear, {}});
    } else if (word("keep R")) {
      // Exactly one digit is read, so R1 gives 1. RunGuidedExample uses it directly as an index
      // into its three kept objects, so a script may name nothing above R2.
      out.push_back({Token::Keep, {}, *p++ - '0'});
    } else if (word("+R")) {
      out.push_back({Token::Plus, {}, *p++ - '0'});
    } else if (word("+graph")) {
      out.push_back({Token::PlusGraph, {}});
    } else {
      // Any other word runs up to the next whitespace and must be one of the names below. Unlike
      // clear, it cannot be followed directly by ~ or another token. A new special step needs its
      // name here and a branch in special.
      const char* end = p;
      while (*end && !std::isspace(static_cast<unsigned char>(*end))) ++end;
      std::string w(p, end);
      if (w != "rule-kind" && w != "x-to-wildcard" && w != "controls-on" && w != "last-plot" &&
          w != "make-red")
        badScript();
      out.push_back({Token::Special, w});
      p = end;
    }
  }
  return out;
}

// ---- page expressions ----
Obj** sym(const char* name) { return NewSym(name); }
Obj** num(int32_t v) { return NewInt(v); }
Obj** sinOf(Obj** a) { return nFcall(256, a); }
Obj** cosOf(Obj** a) { return nFcall(257, a); }
// The argument comes as a function and not as a finished tree because it stands in two places.
// Each call builds a new one, so no node gets two parents.
Obj** twoSinCos(Obj** (*arg)()) { return nTimes(num(2), sinOf(arg()), cosOf(arg())); }
Obj** x() { return sym("x"); }
Obj** wildX() { return NewWild('x'); }
Obj** wexo(Obj** a) { return nFFcall(sym("Wexo"), a); }
// Builds the argument three times, once for each place it stands in. With x this gives Wexo(x) = x
// + sin(x), with wildX it gives Wexo(?x) = ?x + sin(?x).
Obj** wexoDefinition(Obj** (*arg)()) { return nEqual(wexo(arg()), nPlus(arg(), sinOf(arg()))); }
// n is the index of the y that is plotted: curveOf(2) plots (x, y_2) for x from -3 to 3.
Obj** curveOf(int32_t n) {
  return NewCurvePlot(nList(x(), nIndex(sym("y"), num(n))), nEqual(x(), nRange(num(-3), num(3))), 64);
}

// The statements of a show{} step, or an empty list for a text it has no builder for.
std::vector<Obj**> showStatements(const std::string& what) {
  // The whole text is compared, character for character, so the script, this chain and the list in
  // canShow must agree down to the blanks. The trees are built new on each call and belong to the
  // caller until they are inserted into a theory.
  if (what == "assumption x^3 - x^2")
    return {NewAssum(nMinus(nPower(x(), num(3)), nPower(x(), num(2))))};
  if (what == "assumptions y = 4, y = 7, y + 13")
    return {NewAssum(nEqual(sym("y"), num(4))), NewAssum(nEqual(sym("y"), num(7))),
            NewAssum(nPlus(sym("y"), num(13)))};
  if (what == "rule sin(2x) to 2*sin(x)*cos(x)")
    return {NewSimplifyRule(sinOf(nTimes(num(2), x())), twoSinCos(x))};
  if (what == "assumption sin(2x)") return {NewAssum(sinOf(nTimes(num(2), x())))};
  if (what == "assumption sin(2z)") return {NewAssum(sinOf(nTimes(num(2), sym("z"))))};
  if (what == "rules sin(2x) to 2*sin(x)*cos(x) and sin(2*?x) to 2*sin(?x)*cos(?x)")
    return {NewSimplifyRule(sinOf(nTimes(num(2), x())), twoSinCos(x)),
            NewSimplifyRule(sinOf(nTimes(num(2), wildX())), twoSinCos(wildX))};
  if (what == "assumption Wexo(x) = x + sin(x)") return {NewAssum(wexoDefinition(x))};
  if (what == "assumption Wexo(3)") return {NewAssum(wexo(num(3)))};
  if (what == "assumptions Wexo(x) = x + sin(x) and Wexo(?x) = ?x + sin(?x)")
    return {NewAssum(wexoDefinition(x)), NewAssum(wexoDefinition(wildX))};
  if (what == "assumptions Wexo(?x) = ?x + sin(?x) and y = Wexo(x)")
    return {NewAssum(wexoDefinition(wildX)), NewAssum(nEqual(sym("y"), wexo(x())))};
  if (what == "assumptions y_1 = x^2 - 3 and y_2 = 2*x + 1")
    return {NewAssum(nEqual(nIndex(sym("y"), num(1)), nMinus(nPower(x(), num(2)), num(3)))),
            NewAssum(nEqual(nIndex(sym("y"), num(2)), nPlus(nTimes(num(2), x()), num(1))))};
  if (what == "curve plots (x, y_1) and (x, y_2), each for x = -3 .. 3") return {curveOf(1), curveOf(2)};
  if (what == "curve plot (x, y_2) for x = -3 .. 3") return {curveOf(2)};
  return {};
}

// Whether showStatements has a builder for what (without building: the functions in the trees
// bind to the declarations of the example's notebook, which does not exist yet).
bool canShow(const std::string& what) {
  // A new show text must be added here and in showStatements. If it is absent here, ExampleMissing
  // raises the error before a notebook is made. If it is absent only there, the example breaks off
  // at the step itself, with work already in its notebook.
  static const char* const known[] = {
      "assumption x^3 - x^2", "assumptions y = 4, y = 7, y + 13",
      "rule sin(2x) to 2*sin(x)*cos(x)", "assumption sin(2x)", "assumption sin(2z)",
      "rules sin(2x) to 2*sin(x)*cos(x) and sin(2*?x) to 2*sin(?x)*cos(?x)",
      "assumption Wexo(x) = x + sin(x)", "assumption Wexo(3)",
      "assumptions Wexo(x) = x + sin(x) and Wexo(?x) = ?x + sin(?x)",
      "assumptions Wexo(?x) = ?x + sin(?x) and y = Wexo(x)",
      "assumptions y_1 = x^2 - 3 and y_2 = 2*x + 1",
      "curve plots (x, y_1) and (x, y_2), each for x = -3 .. 3", "curve plot (x, y_2) for x = -3 .. 3"};
  for (const char* k : known)
    if (what == k) return true;
  return false;
}

// The page expression the example owns: replaced by each show{}, freed at the example's end.
class PageExpression {
 public:
  // Also covers the early return when a page answers stop, so the global does not keep pointing to
  // the example's last theory.
  ~PageExpression() { set(nullptr); }
  void set(Obj** theory) {
    // This comes before the disposal so that the global never points to a freed tree. It is
    // cleared only while it still holds this object's theory; if other code has put its own there,
    // that one stays.
    if (DialogWidgetObj == mine_ && mine_) DialogWidgetObj = nullptr;
    if (mine_) DisposeObj(mine_);
    // From here on the theory belongs to this object. A null theory only lets go of the old one.
    mine_ = theory;
    if (theory) DialogWidgetObj = theory;
  }

 private:
  Obj** mine_ = nullptr;
};

// The statements keep the order of the description, because each is inserted one place behind the
// last, starting at the theory's first statement place. The caller owns the result; in a run that
// is PageExpression.
Obj** buildShow(const std::string& what) {
  std::vector<Obj**> statements = showStatements(what);
  if (statements.empty()) badScript();
  Obj** theory = NewMainTheory(nullptr);
  int32_t at = FirstProp(theory);
  for (Obj** s : statements) InsertObj(theory, at++, s);
  return theory;
}

oExampleActions defaultActions() {
  oExampleActions a;
  a.newNotebook = [] {
    DoNewNotebook();
    // The example makes its own statements: the empty statement a new notebook starts with
    // would stay behind, empty, so it is cleared first.
    if (Session.ActiveNotebook == nullptr) return;
    // Holds only for this clearing step. RunGuidedExample makes the notebook the working one again
    // for the script itself.
    oWorkingNotebook working(Session.ActiveNotebook, Session.ActiveView);
    // The selection may lie inside the statement, so the code climbs from the selected object to
    // the statement around it before judging it.
    Obj** s = WorkingSel() ? WorkingSel()[0].obj : nullptr;
    if (s && !IsProp(s)) s = GetObjProp(s);
    // Only an assumption whose first part is still unknown counts as empty; any other statement
    // stays. The count is tested before SubObj, which would otherwise ask for a part that does not
    // exist.
    if (s && (*s)->type == oKind::Assumption && (*s)->count > 0 && IsUnk(SubObj(s, 0))) {
      // The whole statement has to be selected first, since the clear command works on the
      // selection.
      tUserCommand(kCmdSelectStatement, 1);
      tUserCommand(kCmdClear, 1);
    }
  };
  a.page = [](int16_t id) -> int32_t {
#define QUANTORA_PAGE_CASE(name, pid, ok, cancel, widget) \
  if (id == pid) {                                        \
    PageAnswers answers{};                                \
    return Do##name##Dialog(&answers);                    \
  }
    // The list expands to one if per page, and the page whose number matches opens its dialog and
    // returns the dialog's answer. A number that matches none of them reaches badScript below. The
    // filled-in answers are dropped, as a script only needs to know whether to go on.
    QUANTORA_DIALOG_PAGES(QUANTORA_PAGE_CASE)
#undef QUANTORA_PAGE_CASE
    badScript();
  };
  a.pause = DoWait;
  a.command = [](int32_t code) { tUserCommand(code, 1); };
  a.call = [](const std::string& name, int32_t x, int32_t y) {
    CommandCall c;
    c.a = x;
    c.b = y;
    RunCommand(name.c_str(), c);
  };
  return a;
}

// Null when nothing is selected. KeptObject::keep and special both accept that, so a step without
// a selection does nothing harmful.
Obj** selectedObject() {
  Sel* s = WorkingSel();
  return s ? s[0].obj : nullptr;
}

// An object kept as R1 or R2, found again by its place in its statement: compiling the notebook
// may replace the parts of a statement, which would leave a plain handle to a freed node.
class KeptObject {
 public:
  // Climbs from the object to its statement, the last node below the theory, noting each index on
  // the way. Indexes go in at the front because get walks down again: an object at index 2 of a
  // part that is at index 1 of the statement gives the path 1, 2. A whole statement gives an empty
  // path, and null empties the slot.
  void keep(Obj** obj) {
    path_.clear();
    statement_ = obj;
    while (statement_ && (*statement_)->parent && !IsTheory((*statement_)->parent)) {
      path_.insert(path_.begin(), (*statement_)->index);
      statement_ = (*statement_)->parent;
    }
  }
  // The object at the kept place, or the deepest one of the path that still exists.
  Obj** get() const {
    Obj** at = statement_;
    for (int32_t i : path_) {
      // Each level is checked before stepping down, as the statement may have changed shape since
      // keep. With the path 1, 2 and a part 1 whose count is now only 2, the walk stops there and
      // the answer is part 1 itself. The statement's own handle is not looked up again, so it has
      // to outlive the run's use of it.
      if (!at || i < FirstSubObj(at) || i >= (*at)->count || !SubObj(at, i)) break;
      at = SubObj(at, i);
    }
    return at;
  }

 private:
  Obj** statement_ = nullptr;
  std::vector<int32_t> path_;
};

// The steps that appear once, on the selection, the graph just built or the object kept as R1.
void special(const std::string& what, Obj** r1) {
  // The graph command leaves its result here, and RunGuidedExample sets it to null at the start,
  // so it is null until the script has built a graph. Each step tests for the object it needs and
  // does nothing without it.
  Obj** graph = GraphWork().TheNewGraph;
  if (what == "rule-kind") {
    Obj** o = selectedObject();
    if (o && (*o)->type == oKind::Rule) SetRuleKind(o, kSimplificationRule);
  } else if (what == "controls-on") {
    if (graph) {
      // The flag changes what the graph shows, so the size worked out earlier no longer fits and
      // has to be dropped.
      GraphRec(graph)->flags |= kGraphDetails;
      DeSizeObj(graph);
    }
  } else if (what == "last-plot") {
    // The graph's own children begin at GraphFirstChild. When the count is not above that there is
    // no last one to take, and the selection stays as it was.
    if (graph && (*graph)->count > GraphFirstChild(graph))
      Select(SubObj(graph, (*graph)->count - 1), kWhole);
  } else if (what == "make-red") {
    if (r1 && (*r1)->type == oKind::CurvePlot) {
      CurveData* d = CurveRec(r1);
      // The colour is held twice, as the popup's value and in unpacked form. Both are set from the
      // same number so that the popup and the curve agree.
      oInitPopupValue(&d->colourPopup, kMenuColour, 0xFF0000);
      oUnpackColor(&d->colour, 0xFF0000, kConfPacked);
      DeSizeObj(r1);
    }
  } else if (what == "x-to-wildcard") {
    // Each child of R1 is replaced by its copy with ?x for x.
    if (!r1) return;
    // One pair of trees serves all the children: the name to look for and the wildcard to put in
    // its place.
    ObjHolder name(x()), wild(wildX());
    for (int32_t i = FirstSubObj(r1); i < (*r1)->count; ++i) {
      // The substitution works on a copy, which then takes the old child's place. Applied to the
      // statement Wexo(x) = x + sin(x), the result is Wexo(?x) = ?x + sin(?x).
      SetObj(r1, i, SubstAll(DupObj(SubObj(r1, i)), name.get(), wild.get()));
    }
    // The parts were exchanged directly and not through a command, so the request to compile
    // again, the dropped size and the notebook's change mark all have to be set here.
    ReCompile = ReMiniCompile = 1;
    DeSizeObj(r1);
    ChangeNotebook();
  }
}

// The statements of the notebook the example works on, one log line each, as a page opens: a
// walk through the example reads what every page shows beside (declarations and comments are
// left out: the example makes neither).
std::string TextOf(Obj** s) {
  std::string text;
  // An error while writing the text is caught and dropped, and the text stays empty. A statement
  // that cannot be written out must not end the example for the sake of a log line.
  if (oCatchError([&] { text = InfixText(s, 1); }) != 0) oDropError();
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// A graph by what it plots: its axes, grids and settings are the same in every graph.
std::string GraphText(Obj** g) {
  // The result is the word graph followed by the text of each remaining plot, with a blank before
  // each. A graph with nothing but axes and grids gives the word alone.
  std::string text = "graph";
  for (int32_t i = GraphFirstChild(g); i < (*g)->count; ++i) {
    Obj** p = SubObj(g, i);
    if (!p || !IsPlot(p) || (*p)->type == oKind::Axis || (*p)->type == oKind::GridPlot) continue;
    text += " " + TextOf(p);
  }
  return text;
}

// Called before the page's dialog opens, so the log has the state that the page talks about, after
// all the steps before it. Without an active notebook or its theory nothing is logged.
void LogStatements(const oGuidedExample& e, int16_t page) {
  Notebook* nb = Session.ActiveNotebook;
  Obj** theory = nb ? nb->mainTheory : nullptr;
  if (!theory) return;
  for (int32_t i = FirstProp(theory); i < (*theory)->count; ++i) {
    Obj** s = SubObj(theory, i);
    if (!s || (*s)->type == oKind::Declaration || (*s)->type == oKind::Comment) continue;
    const std::string text = IsGraph(s) ? GraphText(s) : TextOf(s);
    oLogCall("example %s page %d level %d %s", e.name, page, (*s)->level, text.c_str());
  }
}

}  // namespace

// One object, built on first use and shared by all callers. Because a reference is returned, a
// member that a test replaces stays replaced until ResetExampleActions.
oExampleActions& ExampleActions() {
  static oExampleActions a = defaultActions();
  return a;
}

// Assigns into the shared object instead of making another, so references taken earlier stay valid
// and see the defaults.
void ResetExampleActions() { ExampleActions() = defaultActions(); }

const std::vector<oGuidedExample>& GuidedExamples() { return kExamples; }

// The name must match exactly, including case. An unknown name gives null.
const oGuidedExample* GuidedExample(const char* name) {
  for (const oGuidedExample& e : kExamples)
    if (std::strcmp(e.name, name) == 0) return &e;
  return nullptr;
}

// Reads the script without running it, so it also lists pages behind a point where a user might
// stop. For A1 the result is 856 to 861.
std::vector<int16_t> ExamplePages(const oGuidedExample& e) {
  std::vector<int16_t> pages;
  for (const Token& t : tokenize(e.script))
    if (t.kind == Token::Page) pages.push_back(static_cast<int16_t>(t.n));
  return pages;
}

std::vector<std::string> ExampleMissing(const oGuidedExample& e) {
  std::vector<std::string> missing;
  // Adds each missing name once, however often the script calls it. Graph kinds pass through here
  // too, as the command's name with its two numbers, for example DoNewGraphStuff 2 217, so two
  // kinds count as two entries.
  auto need = [&](const std::string& name) {
    if (CommandRegistered(name.c_str())) return;
    for (const std::string& m : missing)
      if (m == name) return;
    missing.push_back(name);
  };
  for (const Token& t : tokenize(e.script)) {
    if (t.kind == Token::Call) need(t.text);
    // A graph of a kind the new-graph command does not build yet.
    if (t.kind == Token::Call && t.text == "DoNewGraphStuff" && !NewGraphStuffBuilt(t.a, t.b))
      need("DoNewGraphStuff " + std::to_string(t.a) + " " + std::to_string(t.b));
    // An unknown show text is a mistake in the script and not a feature the program lacks, so it
    // raises the error instead of joining the list.
    if (t.kind == Token::Show && !canShow(t.text)) badScript();
  }
  return missing;
}

int32_t RunGuidedExample(const oGuidedExample& e) {
  if (!ExampleMissing(e).empty()) {
    oInfoDialog(13373);
    return 0;
  }
  const std::vector<Token> script = tokenize(e.script);
  oExampleActions& act = ExampleActions();
  // The order from here matters: first the notebook, then making it the working one, then the
  // settings bracket, which stores the live update switch of whichever notebook is the working
  // one.
  act.newNotebook();
  // The steps work on the notebook just opened, which is now in front, not on the window the
  // example was chosen in.
  std::optional<oWorkingNotebook> working;
  // Optional, because there may be no active notebook to work on. It is declared before the
  // bracket and the page expression, so it is destroyed after them and is still in force while
  // they clean up.
  if (Session.ActiveNotebook) working.emplace(Session.ActiveNotebook, Session.ActiveView);
  // The graph steps work on graphs this example builds, never on one built before it.
  GraphWork().TheNewGraph = nullptr;
  const oExampleSettings& s = e.settings;
  // Asks the same questions as the bracket's constructor. Zero is a real setting, as in C1, and -1
  // means leave alone, hence the tests for at least 0.
  const bool hasSettings = s.full || s.simplify >= 0 || s.casing >= 0 || s.typedMath;
  oSettingsBracket bracket(s);
  PageExpression shown;
  // Sized so that R1 and R2 can be used as indexes directly; the numbering of the scripts starts
  // at 1.
  KeptObject kept[3];
  for (const Token& t : script) {
    switch (t.kind) {
      case Token::Page:
        LogStatements(e, static_cast<int16_t>(t.n));
        // A stop leaves at once, without the closing DoClarify and pause. The destructors put the
        // settings back and free the page expression, while the steps done so far stay in the
        // notebook.
        if (act.page(static_cast<int16_t>(t.n)) == 0) return 0;
        break;
      case Token::Pause:
        act.pause();
        break;
      case Token::Type:
        // Each character goes through the same entry as a command code, so y arrives as 121.
        // Reading it as unsigned char keeps values above 127 from turning negative.
        for (unsigned char c : t.text) act.command(c);
        break;
      case Token::Code:
        act.command(t.n);
        break;
      case Token::Call:
        act.call(t.text, t.a, t.b);
        break;
      case Token::Clear:
        ZeroTheSel();
        break;
      case Token::Keep:
        kept[t.n].keep(selectedObject());
        break;
      case Token::Plus:
        if (Obj** o = kept[t.n].get()) Select(o, kWhole);
        break;
      case Token::Show:
        // The new theory is complete before set disposes of the previous one.
        shown.set(buildShow(t.text));
        break;
      case Token::PlusGraph:
        if (Obj** g = GraphWork().TheNewGraph) Select(g, kWhole);
        break;
      case Token::Special:
        // R1 is looked up afresh for every special step, because an earlier step may have replaced
        // the parts of its statement.
        special(t.text, kept[1].get());
        break;
    }
  }
  if (hasSettings) {
    // The settings go back first, so that the closing DoClarify works under the user's own. The
    // bracket's destructor then finds it closed and does nothing more.
    bracket.restore();
    // The definitions example leaves its notebook as the last step drew it.
    if (std::strcmp(e.name, "G1") != 0) act.call("DoClarify", 0, 0);
  }
  act.pause();
  return 1;
}

// Each command looks up its example when it is called and uses the result without a null test, so
// every name given here must stand in kExamples.
void RegisterExampleCommands() {
  RegisterCommand("DoExampleA1", [](CommandContext&) { return RunGuidedExample(*GuidedExample("A1")); });
  RegisterCommand("DoExampleA2", [](CommandContext&) { return RunGuidedExample(*GuidedExample("A2")); });
  RegisterCommand("DoExampleA3", [](CommandContext&) { return RunGuidedExample(*GuidedExample("A3")); });
  RegisterCommand("DoExampleA4", [](CommandContext&) { return RunGuidedExample(*GuidedExample("A4")); });
  RegisterCommand("DoExampleB1", [](CommandContext&) { return RunGuidedExample(*GuidedExample("B1")); });
  RegisterCommand("DoExampleB2", [](CommandContext&) { return RunGuidedExample(*GuidedExample("B2")); });
  RegisterCommand("DoExampleB3", [](CommandContext&) { return RunGuidedExample(*GuidedExample("B3")); });
  RegisterCommand("DoExampleC1", [](CommandContext&) { return RunGuidedExample(*GuidedExample("C1")); });
  RegisterCommand("DoExampleC2", [](CommandContext&) { return RunGuidedExample(*GuidedExample("C2")); });
  RegisterCommand("DoExampleC3", [](CommandContext&) { return RunGuidedExample(*GuidedExample("C3")); });
  RegisterCommand("DoExampleD1", [](CommandContext&) { return RunGuidedExample(*GuidedExample("D1")); });
  RegisterCommand("DoExampleD2", [](CommandContext&) { return RunGuidedExample(*GuidedExample("D2")); });
  RegisterCommand("DoExampleD3", [](CommandContext&) { return RunGuidedExample(*GuidedExample("D3")); });
  RegisterCommand("DoExampleE1", [](CommandContext&) { return RunGuidedExample(*GuidedExample("E1")); });
  RegisterCommand("DoExampleE2", [](CommandContext&) { return RunGuidedExample(*GuidedExample("E2")); });
  RegisterCommand("DoExampleE3", [](CommandContext&) { return RunGuidedExample(*GuidedExample("E3")); });
  RegisterCommand("DoExampleF1", [](CommandContext&) { return RunGuidedExample(*GuidedExample("F1")); });
  RegisterCommand("DoExampleF2", [](CommandContext&) { return RunGuidedExample(*GuidedExample("F2")); });
  RegisterCommand("DoExampleF3", [](CommandContext&) { return RunGuidedExample(*GuidedExample("F3")); });
  RegisterCommand("DoExampleF4", [](CommandContext&) { return RunGuidedExample(*GuidedExample("F4")); });
  RegisterCommand("DoExampleG1", [](CommandContext&) { return RunGuidedExample(*GuidedExample("G1")); });
  RegisterCommand("DoExampleG2", [](CommandContext&) { return RunGuidedExample(*GuidedExample("G2")); });
  RegisterCommand("DoExampleG3", [](CommandContext&) { return RunGuidedExample(*GuidedExample("G3")); });
  RegisterCommand("DoExampleG4", [](CommandContext&) { return RunGuidedExample(*GuidedExample("G4")); });
  RegisterCommand("DoExampleG5", [](CommandContext&) { return RunGuidedExample(*GuidedExample("G5")); });
}
