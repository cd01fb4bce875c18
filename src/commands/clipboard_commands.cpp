// The copy and paste commands by text.
#include "commands/clipboard_commands.h"

#include <glib.h>

#include <cstring>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "algebra/conclusions.h"
#include "algebra/knowledge_effects.h"
#include "core/charset.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/not_built.h"
#include "core/input_streams.h"
#include "core/math_speak.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/output_streams.h"
#include "editor/enode.h"
#include "expr/constructors.h"
#include "expr/kinds.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/rows.h"
#include "expr/theories.h"
#include "expr/theory_hooks.h"
#include "expr/tree_ops.h"
#include "formats/expr_encoding.h"
#include "commands/web_page_commands.h"
#include "notebook/command_registry.h"
#include "notebook/commands.h"
#include "notebook/comments.h"
#include "notebook/file_head.h"
#include "notebook/file_read.h"
#include "notebook/file_records.h"
#include "notebook/infix_text.h"
#include "notebook/key_edit.h"
#include "notebook/nb_prefs.h"
#include "notebook/notebook.h"
#include "notebook/notebook_hooks.h"
#include "notebook/selection.h"
#include "notebook/shown_notebook.h"
#include "notebook/undo.h"
#include "platform/pasteboard.h"
#include "typeset/invalidate.h"

namespace {
bool isLetter(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }
}  // namespace

std::string PrepareTypedText(std::string text) {
  if (text.size() <= 2) return text;
  int32_t score = 0;
  for (const char ch : text) {
    const uint8_t c = static_cast<uint8_t>(ch);
    if (isDigit(c) || c == '.' || c == '-' || c == 'e' || c == 'E')
      ++score;
    else if (c == '\r' || c == '\n' || c == '\t')
      score += 3;
    else if (isLetter(c) || c == 0x40 || c == '#' || c == 0xA2 || c == 0xD2)
      --score;
  }
  if (score < 0) return text;
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;  // one line end
    out += c == '\r' || c == '\n' ? ';' : c == '\t' ? ',' : c;
  }
  for (size_t i = out.size(); i > 0 && (out[i - 1] == ';' || out[i - 1] == ','); --i)
    out[i - 1] = ' ';
  return out;
}

// ---- copying ---------------------------------------------------------------------------------

namespace {
// The dependency list of a conclusion or graph, or null.
Obj** contingsOf(Obj** s) {
  if ((*s)->type == oKind::Conclusion) return KindRecord<EquationData>(s)->contingencies;
  if (IsGraph(s) && KnowledgeEffects().GraphContings) return KnowledgeEffects().GraphContings(s);
  return nullptr;
}

// Pairs of source statements and their copies, for the copy under way.
std::unordered_map<Obj**, Obj**>* mtable = nullptr;

void listem(Obj** source, Obj** copy) {
  oCheckStack();
  for (int32_t i = FirstProp(source); i < (*source)->count && i < (*copy)->count; ++i) {
    Obj** s = SubObj(source, i);
    Obj** c = SubObj(copy, i);
    if (!s || !c) continue;
    (*mtable)[s] = c;
    if (IsTheory(s) || IsGraph(s)) listem(s, c);
  }
}

// A copy of a selected part, or an empty placeholder when it has none.
Obj** copyOfPart(const Sel& e) {
  Obj** part = ExtrSel(e.obj, e.where, 0);
  return part ? part : NewUnk();
}

// A failed oStartToCopy still counted its bracket.
void dropFailedBracket() {
  if (!_mThePasteboard && oStartCopyCount > 0) --oStartCopyCount;
}
}  // namespace

int32_t countem(Obj** statement) {
  oCheckStack();
  int32_t n = 1;
  if (IsTheory(statement) || IsGraph(statement))
    for (int32_t i = FirstProp(statement); i < (*statement)->count; ++i)
      if (Obj** s = SubObj(statement, i)) n += countem(s);
  return n;
}

void AdjustContingencies(Obj** theory) {
  oCheckStack();
  for (int32_t i = FirstProp(theory); i < (*theory)->count; ++i) {
    Obj** s = SubObj(theory, i);
    if (!s) continue;
    if (IsTheory(s)) AdjustContingencies(s);
    if (!HasContings(s)) continue;
    Obj** list = contingsOf(s);
    if (!list) continue;
    std::vector<Obj**> copies;
    bool complete = mtable != nullptr;
    for (int32_t k = 0; complete && k < ContingCount(list); ++k) {
      const auto it = mtable->find(ContingAt(list, k));
      complete = it != mtable->end();
      if (complete) copies.push_back(it->second);
    }
    if (!complete) {
      if ((*s)->type == oKind::Conclusion)
        DeContingentConclusion(s);
      else
        ZeroContings(s);
      continue;
    }
    ZeroContings(s);
    for (Obj** c : copies) AppendConting(s, c);
  }
}

Obj** BakeUpSelection(Sel* sel) {
  const int32_t n = SelSize(sel);
  if (n == 0) return nullptr;
  bool anyStatement = false;
  int32_t statements = 0;
  for (int32_t k = 0; k < n; ++k) {
    Obj** obj = sel[k].obj;
    if (!IsProp(obj)) continue;
    anyStatement = true;
    Obj** theory = (*obj)->parent;
    const int32_t end = theory ? PropAndKids(theory, (*obj)->index) : (*obj)->index + 1;
    for (int32_t i = (*obj)->index; theory && i < end; ++i) statements += countem(SubObj(theory, i));
  }
  if (!anyStatement) {
    if (n == 1) return ExtrSel(sel[0].obj, sel[0].where, 0);
    ObjHolder list(NewMatrix(1, n));
    for (int32_t k = 0; k < n; ++k) SetObj(list.get(), k, copyOfPart(sel[k]));
    return list.release();
  }
  ObjHolder main(NewMainTheory(nullptr));
  std::unordered_map<Obj**, Obj**> table;
  table.reserve(static_cast<size_t>(statements));
  struct TableInUse {
    explicit TableInUse(std::unordered_map<Obj**, Obj**>* t) { mtable = t; }
    ~TableInUse() { mtable = nullptr; }
  } inUse(&table);
  for (int32_t k = 0; k < n; ++k) {
    Obj** obj = sel[k].obj;
    if (!IsProp(obj)) {
      AppendProp(NewAssum(copyOfPart(sel[k])), main.get());
      continue;
    }
    Obj** theory = (*obj)->parent;
    if (!theory) continue;
    const int32_t first = (*obj)->index, end = PropAndKids(theory, first);
    const uint8_t base = (*obj)->level;
    for (int32_t i = first; i < end; ++i) {
      Obj** source = SubObj(theory, i);
      ObjHolder held(DupObj(source));
      const uint8_t level = (*source)->level;
      Obj** copy = held.get();
      AppendProp(held.release(), main.get());
      (*copy)->level = level == kInlineLevel ? kInlineLevel
                                             : static_cast<uint8_t>(level >= base ? level - base : 0);
      table[source] = copy;
      if (IsTheory(source) || IsGraph(source)) listem(source, copy);
    }
  }
  AdjustContingencies(main.get());
  return main.release();
}

char* CopySelAsText(Notebook& nb, int32_t* length) {
  ObjHolder tree(BakeUpSelection(nb.sel));
  if (!tree) return nullptr;
  NotebookWriter out;
  out.conclusionSteps = 1;
  out.graphCaches = (nb.prefs.graphSaving >> 1) & 1;
  out.lineBreakAt = out.count() + 45;
  out.displayedDigits = nb.prefs.textCopySwitch;
  PutObj(out, tree.get(), 0);
  return out.Finish(length);
}

// Text for an instant message: the record text of the selection, as copied.
char* CopySelForIMSend(Notebook& nb, int32_t* length) { return CopySelAsText(nb, length); }

// The selection, or one expression, as spoken mathematics: a text block of its own. The
// spoken-math writer writes nothing, so the text is empty.
char* IMObjToText(Obj** expression, int32_t* length) {
  *length = 0;
  if (!expression) return nullptr;
  NotebookWriter out;
  PutMathSpeakObj(expression, 0);
  return out.Finish(length);
}

char* CopySelForMathSpeak(Notebook& nb, int32_t* length) {
  *length = 0;
  ObjHolder tree(BakeUpSelection(nb.sel));
  if (!tree) return nullptr;
  return IMObjToText(tree.get(), length);
}

void CopySelAsExpr(CommandContext& ctx) {
  if (!ctx.notebook) return;
  Sel* sel = ctx.sel();
  const int32_t n = SelSize(sel);
  if (n == 0) return;
  if (n > 1) oError(kErrOnePartOnly);
  ObjHolder part(ExtrSel(sel[0].obj, sel[0].where, 0));
  if (!part) return;
  if (!ClipboardSeams().vornToExpr) oMissingHook("ClipboardSeams.vornToExpr");
  std::unique_ptr<eExpr> tree(ClipboardSeams().vornToExpr(part.get()));
  part.reset();
  struct StreamGuard {
    oOMemoryStream* s;
    ~StreamGuard() { delete s; }
  } out{oNewOMemoryStream(256)};
  WriteEncoding(out.s, tree.get(), "\n", oColor{255, 255, 255, 255}, 1, 0, 0, 0);
  tree.reset();
  char* text = nullptr;
  int32_t length = 0;
  oOMemoryStream* s = out.s;
  out.s = nullptr;
  s->finish(text, length);
  if (length <= 0) {
    _oDisposeMem(text);
    return;
  }
  if (!oStartToCopy()) {
    dropFailedBracket();
    _oDisposeMem(text);
    return;
  }
  oSetClipboardText(text, length, kFlavourExpr, 0);
  oFlushCopy();
}

namespace {
// The record text of the selection as the clipboard's text; with the encoding of one part
// beside it when withEncoding.
void copyRecordText(CommandContext& ctx, bool withEncoding) {
  if (!ctx.notebook) return;
  int32_t length = 0;
  char* text = CopySelAsText(ctx.nb(), &length);
  if (!text) return;
  if (!oStartToCopy()) {
    dropFailedBracket();
    _oDisposeMem(text);
    return;
  }
  if (length > 0)
    oSetClipboardText(text, length, kFlavourText, 0);
  else
    _oDisposeMem(text);
  // The encoding of one part rides along; any error of it (several parts, no converter) only
  // leaves it out.
  if (withEncoding && oCatchError([&] { CopySelAsExpr(ctx); }) != 0) oDropError();
  oFlushCopy();
}
}  // namespace

void CopySel(CommandContext& ctx) { copyRecordText(ctx, true); }

void CopySelAsPict(CommandContext& ctx) {
  if (!ctx.notebook || SelSize(ctx.sel()) == 0) return;
  if (!ClipboardSeams().copySelAsPict) oMissingHook("ClipboardSeams.copySelAsPict");
  ClipboardSeams().copySelAsPict();
}

namespace {
// Puts UTF-8 text on the clipboard as its only plain text.
void putPlainText(const std::string& text) {
  if (!oStartToCopy()) {
    dropFailedBracket();
    return;
  }
  oSetClipboardUtf8(text, kFlavourText);
  oFlushCopy();
}

// The texts of a statement, appended to out: its own, or a case theory's statements each, in
// order. Graphs, tables, declarations and page breaks have no such text.
void statementTexts(Obj** statement, const SelTextOf& textOf, std::vector<std::string>& out) {
  std::vector<Obj**> todo{statement};  // a stack, not recursion: case theories nest without bound
  while (!todo.empty()) {
    Obj** s = todo.back();
    todo.pop_back();
    switch (static_cast<oKind>((*s)->type)) {
      case oKind::Comment:
      case oKind::Assumption:
      case oKind::Conclusion:
      case oKind::Rule: out.push_back(textOf(s, true)); break;
      case oKind::CaseTheory:
        for (int32_t i = (*s)->count - 1; i >= FirstProp(s); --i)
          if (Obj** kid = SubObj(s, i)) todo.push_back(kid);
        break;
      default: break;
    }
  }
}
}  // namespace

void CopySelTexts(CommandContext& ctx, const SelTextOf& textOf) {
  if (!ctx.notebook) return;
  Sel* sel = ctx.sel();
  const int32_t n = SelSize(sel);
  std::vector<std::string> lines;
  for (int32_t k = 0; k < n; ++k) {
    Obj** obj = sel[k].obj;
    if (!IsProp(obj)) {
      ObjHolder part(copyOfPart(sel[k]));
      lines.push_back(textOf(part.get(), false));
      continue;
    }
    Obj** theory = (*obj)->parent;
    const int32_t first = (*obj)->index, end = theory ? PropAndKids(theory, first) : first + 1;
    for (int32_t i = first; i < end; ++i)
      if (Obj** s = theory ? SubObj(theory, i) : obj) statementTexts(s, textOf, lines);
  }
  if (lines.empty()) return;
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  putPlainText(text);
}

void CopySelAsPlainText(CommandContext& ctx) { CopySelTexts(ctx, PlainTextOf); }

void CopySelAsTypedMath(CommandContext& ctx) { copyRecordText(ctx, false); }

// ---- pasting ---------------------------------------------------------------------------------

namespace {
void collectStatements(Obj** theory, std::unordered_set<Obj**>& out) {
  oCheckStack();
  for (int32_t i = FirstProp(theory); i < (*theory)->count; ++i) {
    Obj** s = SubObj(theory, i);
    if (!s) continue;
    out.insert(s);
    if (IsTheory(s)) collectStatements(s, out);
  }
}

// Journals, in order, the statements below theory that were not there before.
void journalNewStatements(Obj** theory, const std::unordered_set<Obj**>& before) {
  oCheckStack();
  for (int32_t i = FirstProp(theory); i < (*theory)->count; ++i) {
    Obj** s = SubObj(theory, i);
    if (!s) continue;
    if (!before.count(s)) {
      UndoSavePropIns(s);
      continue;
    }
    if (IsTheory(s)) journalNewStatements(s, before);
  }
}

// Reads text with the notebook reader at the current selection.
void readAtSelection(const std::string& text) {
  NotebookReader in(oNewIMemoryStream(text.data(), static_cast<int32_t>(text.size())));
  const uint8_t fortranish = Typing().fortranish;
  Typing().fortranish = 1;
  const int16_t err = oCatchError([&] { InterpText(in); });
  Typing().fortranish = fortranish;
  if (err) oError(err);
}

// Runs a paste as one undoable change: the selected statements are journalled before, the
// statements it added after; an error puts everything back and is raised again.
template <class Work>
void journalled(Notebook& nb, Work&& work) {
  ResetUndo(nb);
  for (int32_t k = 0; nb.sel[k].obj; ++k) {
    Obj** statement = GetObjProp(nb.sel[k].obj);
    if (statement && (*statement)->parent) {
      UndoSave((*statement)->parent, (*statement)->index);
      PreserveConclusion(statement);
    }
  }
  std::unordered_set<Obj**> before;
  collectStatements(nb.mainTheory, before);
  Typing().fromKeyboard = 0;
  Typing().fromFile = 0;
  const int16_t err = oCatchError([&] { work(); });
  journalNewStatements(nb.mainTheory, before);
  if (err) {
    oDropError();
    // The paste is taken back whatever the taking back raises (compiling the notebook may ask
    // for a name), and its journal never stays for an Undo to play again.
    if (oCatchError([] { DoUndo(); }) != 0) oDropError();
    ResetUndo(nb);
    oError(err);
  }
}
}  // namespace

namespace {
// Text typed over a block of matrix cells goes into the block's first cell, whose content is
// kept aside, and then comes back out as the block's new content.
struct MatrixBlock {
  Notebook& nb;
  oPane* view;
  Obj** matrix = nullptr;
  uint32_t where = 0;
  int32_t cell = 0;
  ObjHolder kept;

  void begin(const Sel& e) {
    if (!e.obj || (*e.obj)->type != oKind::Matrix || e.where == kWhole || e.where == kWholeParens ||
        e.where == kCaretBefore || e.where == kCaretAfter)
      return;
    int32_t rows = 0, columns = 0;
    GetDimensions(e.obj, &rows, &columns);
    oZone z;
    GetSelMat(e.obj, e.where, &z);
    if (z.top < 0 || z.top >= rows || z.left < 0 || z.left >= columns) return;
    matrix = e.obj;
    where = e.where;
    cell = FirstSubObj(matrix) + z.top * columns + z.left;
    kept.reset(DupObj(SubObj(matrix, cell)));
    ZeroTheSel(nb, view);
    Select(nb, SubObj(matrix, cell), kWhole);
  }

  // Puts the typed content in place of the block; answers the node to re-size.
  Obj** end() {
    Obj** statement = GetObjProp(matrix);
    ObjHolder typed(TakeObj(matrix, cell));
    SetObj(matrix, cell, kept.release());
    typed.reset(SmoothObj(typed.release()));
    int32_t rows = 0, columns = 0;
    GetDimensions(matrix, &rows, &columns);
    oZone z;
    GetSelMat(matrix, where, &z);
    ZeroTheSel(nb, view);
    if (z.top == 0 && z.left == 0 && z.bottom >= rows && z.right >= columns && (*matrix)->parent) {
      Obj** parent = (*matrix)->parent;
      const int32_t index = (*matrix)->index;
      ObjHolder old(TakeObj(parent, index));
      Obj** now = typed.release();
      SetObj(parent, index, now);
      Select(nb, now, kWhole);
      return statement ? statement : now;
    }
    if (!NotebookHooks().InsertMatrix) oMissingHook("NotebookHooks.InsertMatrix");
    NotebookHooks().InsertMatrix(matrix, where, typed.release());
    return statement ? statement : matrix;
  }
};
}  // namespace

void InsertText(Notebook& nb, oPane* view, const char* text, int32_t length) {
  if (!ClipboardSeams().resetCompatFontMap) oMissingHook("ClipboardSeams.resetCompatFontMap");
  ClipboardSeams().resetCompatFontMap();
  Sel* sel = nb.sel;
  MatrixBlock block{nb, view, nullptr, 0, 0, ObjHolder()};
  if (sel[0].obj) block.begin(sel[0]);
  const std::string typed = PrepareTypedText(std::string(text, static_cast<size_t>(length)));
  Obj** first = sel[0].obj;
  // A part is replaced by what is typed, in parentheses so that it stays one operand.
  if (first && !IsProp(first)) {
    const bool placeholder = IsUnk(first);
    NotebookChar('(');
    if (!placeholder) NotebookChar(8);
  }
  readAtSelection(typed);
  if (block.matrix) {
    DeSizeObj(block.end());
  } else if (first && sel[0].obj) {
    DeSizeObj(GetObjProp(sel[0].obj) ? GetObjProp(sel[0].obj) : sel[0].obj);
  } else {
    DeSizeNotebook(&nb);
  }
}

std::string ClipboardPlainText() {
  int32_t mask = 0;
  oGetClipboardInfo(&mask);
  char* buffer = nullptr;
  int32_t length = 0;
  if (mask & kFlavourText) oGetClipboardText(&buffer, &length, kFlavourText);
  std::string text = buffer ? std::string(buffer, static_cast<size_t>(length)) : std::string();
  if (buffer) _oDisposeMem(buffer);
  return text;
}

namespace {
// The statement the selection lies in when it is a single empty statement, the "?" that New Math
// Statement makes, with no outline kids under it: a paste replaces it. Null otherwise.
Obj** SelectedBlank(const Sel* sel) {
  if (sel[0].obj == nullptr || sel[1].obj != nullptr) return nullptr;
  Obj** s = GetObjProp(sel[0].obj);
  if (s == nullptr || (*s)->type != oKind::Assumption || (*s)->parent == nullptr) return nullptr;
  const int32_t first = FirstSubObj(s);
  if ((*s)->count != first + 1 || !IsUnk(SubObj(s, first))) return nullptr;
  Obj** theory = (*s)->parent;
  if (PropAndKids(theory, (*s)->index) != (*s)->index + 1) return nullptr;
  return s;
}

// Takes the blank out of the notebook into the undo journal, after what was pasted in its place.
void RemoveBlank(Notebook& nb, Obj** blank) {
  Unselect(nb, blank);
  LiteDeSize(blank);
  UndoTakePropDel(blank);
}

// Parentheses typed around the whole of a statement's expression, the bracket of a pasted
// record or the one that keeps pasted text one operand, group nothing there: the expression
// takes their place, as when the notebook is compiled, so the statement shows what was copied.
void DropFieldParens(Sel* sel, Obj** statement) {
  if (statement == nullptr) return;
  const uint8_t t = (*statement)->type;
  if (t != oKind::Assumption && t != oKind::Conclusion) return;
  for (int32_t i = FirstSubObj(statement); i < (*statement)->count; ++i) {
    Obj** field = SubObj(statement, i);
    bool dropped = false;
    while (field != nullptr && (*field)->type == oKind::Parens && (*field)->count == 1 && SubObj(field, 0)) {
      // A selection of the parentheses themselves moves to what they hold; one inside it
      // stays, as that node moves up whole.
      for (int32_t k = 0; sel[k].obj != nullptr; ++k)
        if (sel[k].obj == field) sel[k].obj = SubObj(field, 0);
      Obj** inner = TakeObj(field, 0);
      SetMe(field, inner);
      field = inner;
      dropped = true;
    }
    if (dropped) DeSizeObj(statement);
  }
}
}  // namespace

void PasteText(CommandContext& ctx) {
  Notebook& nb = ctx.nb();
  std::string text = ClipboardPlainText();
  // The plain part a comment copy puts before its encoding.
  if (const size_t marker = text.find("]|Expr|["); marker != std::string::npos) text.resize(marker);
  if (text.empty()) {
    // Another program's picture becomes a comment after the selection.
    int32_t mask = 0;
    oGetClipboardInfo(&mask);
    if (!(mask & kFlavourPICT)) {
      oInfoDialog(kInfoNothingToPaste);
      return;
    }
    if (!DoNewPict(nullptr)) oBeep(1);
    return;
  }
  // Into an empty statement the paste goes in place of its "?": copied statements replace the
  // statement, text replaces the placeholder.
  Obj** blank = SelectedBlank(nb.sel);
  std::unordered_set<Obj**> before;
  collectStatements(nb.mainTheory, before);
  if (text[0] == '~') {
    journalled(nb, [&] {
      readAtSelection(text);
      if (blank && (*blank)->parent) RemoveBlank(nb, blank);
    });
  } else if (TextResemblance(text.c_str()) == 'n' && ClipboardSeams().pasteNewTable) {
    ClipboardSeams().pasteNewTable(nb, ctx.view, text.data(), static_cast<int32_t>(text.size()));
    blank = nullptr;
  } else {
    if (blank) {
      ZeroTheSel(nb, ctx.view);
      Select(nb, SubObj(blank, FirstSubObj(blank)), kWhole);
    }
    journalled(nb, [&] { InsertText(nb, ctx.view, text.data(), static_cast<int32_t>(text.size())); });
  }
  // The statements the paste made or typed into show what was copied, without the brackets
  // of the text it came as.
  std::unordered_set<Obj**> after;
  collectStatements(nb.mainTheory, after);
  for (Obj** s : after)
    if (!before.count(s) || s == blank) DropFieldParens(nb.sel, s);
  std::vector<Obj**> selected;
  for (int32_t k = 0; nb.sel[k].obj != nullptr; ++k) selected.push_back(GetObjProp(nb.sel[k].obj));
  for (Obj** s : selected) DropFieldParens(nb.sel, s);
  DeSizeNotebook(&nb);
  ChangeNotebook(nb);
}

void InstallClipboardCommands() {
  RegisterCommand("CopySel", CopySel);
  RegisterCommand("CopySelAsExpr", CopySelAsExpr);
  RegisterCommand("CopySelAsPict", CopySelAsPict);
  RegisterCommand("CopySelAsPlainText", CopySelAsPlainText);
  RegisterCommand("CopySelAsTypedMath", CopySelAsTypedMath);
  RegisterCommand("Paste", PasteText);
}
