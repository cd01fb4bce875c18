// qprobe: tries one operation of the expression engine from the command line.
//
//   qprobe [--structure] OP ARG...
//
// Arguments are expressions in the test syntax (tests/expr/expr_text.h); numbers are read as
// integers and reals, except by encode and calculate, which read them as number text. Every predefined name with a short name is declared in
// a main theory first (with the class of its row: constant, operator or function), so sin, ln, e,
// i, \xB0 (infinity) read as references. The result
// prints in infix (and also in structure with --structure). An error prints its code, its
// text and the expression attached to it, and the exit status is 1.
//
// It is built with the tests: build/debug/bin/qprobe after ./test, e.g.
//   qprobe print 'a - b*c^2'      qprobe format 1e-5 0      qprobe raAdd 1/2 1/3
//   qprobe calculate 'x + sin(2)'   (every other name is a variable without a value, in every
//                                    operation that works on names)
//   qprobe simplify '@([@([x]]'  qprobe simplify --terms 'pi/(2*e)'
//   qprobe derive 'x^3*sin(x)' x
// Kinds whose simplification handlers are not built yet keep their node (and log "UnSimp").
//
// Operations form the table kOps below; a later engine service is added with one line.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "algebra/algebra_hooks.h"
#include "app/engine_start.h"
#include "notebook/notebook.h"
#include "algebra/algebra_kinds.h"
#include "algebra/collect.h"
#include "algebra/derivative.h"
#include "algebra/expand.h"
#include "algebra/factoring.h"
#include "algebra/partial_fractions.h"
#include "algebra/poly_roots.h"
#include "algebra/polynomial.h"
#include "expr/constructors.h"
#include "expr/variables.h"
#include "algebra/equiv.h"
#include "algebra/knowledge.h"
#include "algebra/simplify.h"
#include "algebra/term_list.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/resources.h"
#include "expr/error_obj.h"
#include "expr/handlers.h"
#include "expr/leaves.h"
#include "expr/predef.h"
#include "expr/rational.h"
#include "expr/theory_hooks.h"
#include "expr/tree_ops.h"
#include "expr_text.h"
#include "algebra/integrate.h"
#include "integrals/integral_table.h"
#include "numeric/calculate.h"
#include <fstream>

namespace {

Obj** gTheory = nullptr;
bool gStructure = false;

bool gNumbersAsText = false;

Obj** Read(const std::string& text) {
  ExprReadOptions options;
  options.theory = gTheory;
  options.encodeNumbers = !gNumbersAsText;
  return ReadExpr(text, options);
}

std::string Result(Obj** h) {
  ObjHolder held(h);
  std::string out = ShowExpr(h);
  if (gStructure) out.append("\n").append(ShowStructure(h));
  return out;
}

double ReadReal(const std::string& text) {
  ObjHolder e(Read(text));
  return GetReal(e.get());
}

std::string OpPrint(const std::vector<std::string>& a) { return Result(Read(a[0])); }

std::string OpEncode(const std::vector<std::string>& a) {
  Obj** e = Read(a[0]);
  TravObj(e, [](Obj** node, void*) {
    if ((*node)->type == 'n') EncodeNum(node);
  }, [](Obj**, void*) {});
  return Result(e);
}

std::string OpReal(const std::vector<std::string>& a) { return Result(NewReal(ReadReal(a[0]))); }

std::string OpComplex(const std::vector<std::string>& a) {
  double re = ReadReal(a[0]);
  double im = ReadReal(a[1]);
  return Result(NewComplex(re, im));
}

// format X [MODE [keep-e [DIGITS]]]
std::string OpFormat(const std::vector<std::string>& a) {
  double x = ReadReal(a[0]);
  int32_t mode = a.size() > 1 ? std::atoi(a[1].c_str()) : 0;
  bool keepE = a.size() > 2 && a[2] == "keep-e";
  if (a.size() > 3) gDisplayedDigits = std::atoi(a[3].c_str());
  char buf[40];
  FormatReal(x, buf, keepE, mode);
  return EscapeBytes(buf);
}

rt ReadFraction(const std::string& text) {
  ObjHolder e(Read(text));
  if ((*e)->type == '/') return rt{GetInt(SubObj(e.get(), 0)), GetInt(SubObj(e.get(), 1))};
  return rt{GetInt(e.get()), 1};
}

template <bool (*Op)(rt, rt, rt*)>
std::string OpFraction(const std::vector<std::string>& a) {
  rt x = ReadFraction(a[0]), y = ReadFraction(a[1]), out{};
  if (!Op(x, y, &out)) return "overflow";
  return std::to_string(out.num) + "/" + std::to_string(out.den);
}

// Names the predefined theory does not know become variables without values, so that
// calculate and simplify keep them and work on the rest.
void DeclareFreeNames(Obj** e) {
  struct Names {
    std::vector<std::string> list;
  } names;
  TravObj(e, [](Obj** node, void* data) {
    if ((*node)->type == '\'') static_cast<Names*>(data)->list.emplace_back(LeafText(node));
  }, [](Obj**, void*) {}, &names);
  std::sort(names.list.begin(), names.list.end());
  names.list.erase(std::unique(names.list.begin(), names.list.end()), names.list.end());
  for (const std::string& name : names.list)
    InsertObj(gTheory, (*gTheory)->count, NewTestDeclaration(name.c_str(), 2, 0));
}

// simplify [--auto | --terms] EXPR
std::string OpSimplify(const std::vector<std::string>& a) {
  std::string mode = a.size() > 1 ? a[0] : "";
  const std::string& text = a.back();
  {
    // Free names are declared and compiled as calculate does, so names read as the program's.
    ObjHolder first(Read(text));
    DeclareFreeNames(first.get());
  }
  Compile(gTheory);
  if (mode.empty()) return Result(Simplify(Read(text)));
  if (mode == "--auto") {
    // The passes DoAutoSimplify would run, each shown.
    std::string out;
    ObjHolder e(Read(text));
    for (int32_t pass = 1; pass <= 10; ++pass) {
      ObjHolder before(DupObj(e.get()));
      e.reset(Simplify(e.release()));
      char head[24];
      snprintf(head, sizeof head, "%spass %d: ", pass > 1 ? "\n" : "", pass);
      out += head;
      out += ShowExpr(e.get());
      if (IsSameThing(e.get(), before.get())) break;
    }
    return out;
  }
  if (mode == "--terms") {
    Obj** e = Read(text);
    bool product = (*e)->type == '*' || (*e)->type == '/';
    TermList* list = product ? NewTermList(e, '*', '/', '^') : NewTermList(e, '+', '-', '*');
    char buf[48];
    if (list->constIsRational) snprintf(buf, sizeof buf, "constant %d/%d", list->constNum, list->constDen);
    else snprintf(buf, sizeof buf, "constant %.17g", list->realConst);
    std::string out = buf;
    for (int32_t i = 0; i < list->count; ++i) {
      const TermEntry& t = list->entries[i];
      snprintf(buf, sizeof buf, "\n%d/%d  ", t.num, t.den);
      out += buf;
      out += ShowExpr(t.term);
    }
    DisposeTermList(list);
    return out;
  }
  std::string unknown = "unknown option ";
  unknown += mode;
  return unknown;
}

std::string OpCalculate(const std::vector<std::string>& a) {
  ObjHolder first(Read(a[0]));
  DeclareFreeNames(first.get());
  // The theory's knowledge, as the program compiles it before it calculates.
  Compile(gTheory);
  ObjHolder e(Read(a[0]));
  Obj** result = Calculate(e.get());
  e.release();
  return Result(result);
}

// Expand, one-level Expand and Collect with automatic simplification on, as the commands run
// them; names without a declaration become variables. A large expansion is done without asking.
std::string OpEngineStep(Obj** (*step)(Obj**), const std::vector<std::string>& a) {
  ObjHolder first(Read(a[0]));
  DeclareFreeNames(first.get());
  Compile(gTheory);
  AlgebraHooks().AskConfirmation = [](Obj**, uint8_t*, uint8_t) { return 1; };
  AutoSimplifyMode = 1;
  return Result(step(Read(a[0])));
}
std::string OpExpand(const std::vector<std::string>& a) { return OpEngineStep(Expand, a); }
std::string OpExpand1(const std::vector<std::string>& a) { return OpEngineStep(ExpandShallow, a); }
std::string OpCollect(const std::vector<std::string>& a) { return OpEngineStep(Collect, a); }

// Long division of two polynomials in the variable chosen from the dividend.
std::string OpDivide(const std::vector<std::string>& a) {
  ObjHolder n(Read(a[0])), d(Read(a[1]));
  DeclareFreeNames(n.get());
  DeclareFreeNames(d.get());
  Compile(gTheory);
  n.reset(Read(a[0]));
  d.reset(Read(a[1]));
  AutoSimplifyMode = 1;
  PolynomialVarGuard guard;
  if (!ChoosePolynomialVar(n.get())) return "no polynomial variable";
  Obj** q = nullptr;
  Obj** r = nullptr;
  DividePoly(n.release(), d.release(), &q, &r);
  ObjHolder remainder(r);
  std::string out = "quotient " + Result(DoAutoSimplify(CleanupPoly(q)));
  return out + "\nremainder " + Result(DoAutoSimplify(CleanupPoly(remainder.release())));
}

// Factor as the command runs it (automatic simplification off); the formula questions are
// answered with the formula.
std::string OpFactor(const std::vector<std::string>& a) {
  ObjHolder first(Read(a[0]));
  DeclareFreeNames(first.get());
  Compile(gTheory);
  AlgebraHooks().AskConfirmation = [](Obj**, uint8_t*, uint8_t) { return 1; };
  AutoSimplifyMode = 0;
  return Result(Factor(Read(a[0])));
}

// factorpoly EXPR [VAR]: FactorPoly in VAR (else the variable chosen from EXPR).
std::string OpFactorPoly(const std::vector<std::string>& a) {
  {
    ObjHolder first(Read(a[0] + (a.size() > 1 ? " + " + a[1] : std::string())));
    DeclareFreeNames(first.get());
  }
  Compile(gTheory);
  AlgebraHooks().AskConfirmation = [](Obj**, uint8_t*, uint8_t) { return 1; };
  AutoSimplifyMode = 0;
  ObjHolder e(Read(a[0]));
  PolynomialVarGuard guard;
  ObjHolder var(a.size() > 1 ? Read(a[1]) : nullptr);
  if (!ChoosePolynomialVar(var.get() ? var.get() : e.get())) return "no polynomial variable";
  return Result(FactorPoly(e.release()));
}

// partfrac N D: the partial fractions of N/D (D a product of factors), or "not split".
std::string OpPartFrac(const std::vector<std::string>& a) {
  ObjHolder n(Read(a[0])), d(Read(a[1]));
  DeclareFreeNames(n.get());
  DeclareFreeNames(d.get());
  Compile(gTheory);
  n.reset(Read(a[0]));
  d.reset(Read(a[1]));
  AlgebraHooks().AskConfirmation = [](Obj**, uint8_t*, uint8_t) { return 1; };
  AutoSimplifyMode = 1;
  Obj** split = PartialFractions(n.get(), d.get());
  if (split == nullptr) return "not split";
  (void)n.release();
  (void)d.release();
  return Result(DoAutoSimplify(split));
}

// derive EXPR [VAR]: the partial derivative in VAR (the first variable of EXPR when none is
// given), simplified until a pass changes nothing (at most 10 passes).
std::string OpDerive(const std::vector<std::string>& a) {
  {
    ObjHolder first(Read(a[0] + (a.size() > 1 ? " + " + a[1] : std::string())));
    DeclareFreeNames(first.get());
  }
  Compile(gTheory);
  ObjHolder e(Read(a[0]));
  ObjHolder var(a.size() > 1 ? Read(a[1]) : nullptr);
  if (!var) {
    Obj** first = GetAVariable(e.get(), nullptr, nullptr, 2, false);
    if (first == nullptr) return "no variable";
    var.reset(DupObj(first));
  }
  Obj** op = NewUn('p', var.release());
  SetDerivVariant(op, 'p');
  ObjHolder d(sDerivative(nTimes(op, e.release())));
  for (int32_t pass = 0; pass < 10; ++pass) {
    ObjHolder before(DupObj(d.get()));
    d.reset(Simplify(d.release()));
    if (IsSameThing(d.get(), before.get())) break;
  }
  return Result(d.release());
}

// table FILE: for each line of FILE, an integrand in x, the integral table alone on it (no other
// method of the integrator, and no check of the answer): the number of the rule that answered
// and its result simplified, or 0 and the integral as it stayed. The names n and c are constants. A rule's answer can so be judged
// apart from the integrator's own check, which would pass a wrong one over in silence.
std::string OpTable(const std::vector<std::string>& a) {
  std::ifstream in(a[0]);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  std::string all = "x";
  for (const std::string& line : lines) all += " + (" + line + ")";
  // n and c are constants, as in a new notebook; every other name is a variable.
  for (const char* constant : {"n", "c"}) InsertObj(gTheory, (*gTheory)->count, NewTestDeclaration(constant, 1, 0));
  {
    ObjHolder first(Read(all));
    DeclareFreeNames(first.get());
  }
  Compile(gTheory);
  AutoSimplifyMode = 1;
  qintegrals::IntegralTableDialogs().load = [] { return true; };
  auto settle = [](Obj** e) {
    for (int32_t pass = 0; pass < 10; ++pass) {
      ObjHolder before(DupObj(e));
      e = Simplify(e);
      if (IsSameThing(e, before.get())) break;
    }
    return e;
  };
  std::string out;
  for (const std::string& line : lines) {
    std::string answer;
    const int16_t code = oCatchError([&] {
      Obj** f = settle(Read(line));
      ObjHolder r(qintegrals::TableIntegral(cantdoit(Read("x"), f)));
      const int32_t rule = qintegrals::LastIntegralRule();
      if (rule != 0) r.reset(settle(r.release()));
      answer = std::to_string(rule) + "\t" + ShowExpr(r.get());
    });
    if (code != 0) {
      oDropError();
      ResetErrorNObj();
      answer = "error\t" + std::to_string(code);
    }
    out += answer + "\n";
  }
  qintegrals::UnloadIntegralTables();
  return out;
}

struct Op {
  const char* name;
  int32_t args;
  bool numbersAsText;  // the operation's arguments keep their number text
  std::string (*run)(const std::vector<std::string>&);
  const char* help;
};
const Op kOps[] = {
    {"print", 1, false, OpPrint, "EXPR          the expression as read"},
    {"encode", 1, true, OpEncode, "EXPR         every number text turned into an integer or a real"},
    {"real", 1, false, OpReal, "NUMBER         the tidiest node for the number's value"},
    {"complex", 2, false, OpComplex, "RE IM     the node for RE + IM i"},
    {"format", 1, false, OpFormat, "NUMBER [MODE [keep-e [DIGITS]]]  the number's text"},
    {"raAdd", 2, false, OpFraction<raAdd>, "A B       exact sum of two fractions n/d"},
    {"raSub", 2, false, OpFraction<raSub>, "A B       exact difference"},
    {"raMult", 2, false, OpFraction<raMult>, "A B      exact product"},
    {"raDiv", 2, false, OpFraction<raDiv>, "A B       exact quotient"},
    {"simplify", 1, false, OpSimplify,
     "[--auto | --terms] EXPR  one pass; --auto each automatic pass; --terms the term list"},
    {"derive", 1, false, OpDerive, "EXPR [VAR]  the partial derivative in VAR, simplified"},
    {"calculate", 1, true, OpCalculate, "EXPR     the Calculate command: numbers where there are values"},
    {"expand", 1, false, OpExpand, "EXPR        Expand Fully"},
    {"expand1", 1, false, OpExpand1, "EXPR       Expand, one level"},
    {"collect", 1, false, OpCollect, "EXPR       Collect"},
    {"divide", 2, false, OpDivide, "N D         long division of polynomials: quotient and remainder"},
    {"factor", 1, false, OpFactor, "EXPR        Factor (formula questions answered yes)"},
    {"factorpoly", 1, false, OpFactorPoly, "EXPR [VAR]  leading coefficient times the factors in VAR"},
    {"partfrac", 2, false, OpPartFrac, "N D       partial fractions of N/D"},
    {"table", 1, false, OpTable, "FILE         the integral table alone on each integrand of FILE"},
};

int Usage() {
  fprintf(stderr, "usage: qprobe [--structure] OP ARG...\n");
  for (const Op& op : kOps) fprintf(stderr, "  %s %s\n", op.name, op.help);
  return 2;
}

Obj** PredefinedTheory() {
  Obj** main = NewTestMainTheory({});
  for (const IntrinRow& row : IntrinTable) {
    if (row.shortName == nullptr || row.shortName[0] == 0) continue;
    InsertObj(main, (*main)->count, NewTestDeclaration(row.shortName, row.kind, row.id));
  }
  return main;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "--structure") {
    gStructure = true;
    args.erase(args.begin());
  }
  if (args.empty()) return Usage();
  const Op* op = nullptr;
  for (const Op& o : kOps) {
    if (args[0] == o.name) op = &o;
  }
  if (op == nullptr || static_cast<int32_t>(args.size()) - 1 < op->args) return Usage();
  args.erase(args.begin());
  gNumbersAsText = op->numbersAsText;

  if (oCatchError([] { mInitResources(); }) != 0) {
    fprintf(stderr, "qprobe: the resource files could not be read\n");
  }
  // The engine as the program starts it.
  if (int16_t code = oCatchError([] {
        InitEngine();
        InstallNotebookHooks();  // the notebook's fills of the engine's upward hooks
      })) {
    fprintf(stderr, "qprobe: the engine did not start: error %d: %s\n", code, oErrorString(code));
    return 1;
  }
  gTheory = MainTheory = TheTheory = PredefinedTheory();

  std::string out;
  int16_t code = oCatchError([&] { out = op->run(args); });
  int status = 0;
  if (code == 0) {
    printf("%s\n", out.c_str());
  } else {
    printf("error %d: %s\n", code, EscapeBytes(oErrorString(code)).c_str());
    if (ErrorObj) printf("showing: %s\n", ShowExpr(ErrorObj).c_str());
    else if (const char* aux = oGetErrorAuxString()) printf("%s\n", aux);
    oDropError();
    ResetErrorNObj();
    status = 1;
  }
  TheTheory = MainTheory = nullptr;
  DisposeObj(gTheory);
  FreeEngine();
  return status;
}
