// Names of a notebook file declared before its statements are read: a scan of the typed text
// the statement records carry, and the declarations made from it.
#include "notebook/file_names.h"

#include <algorithm>
#include <cstring>

#include "core/input_streams.h"
#include "expr/constructors.h"
#include "expr/obj.h"
#include "expr/predef.h"
#include "expr/tree_ops.h"
#include "expr/variables.h"
#include "notebook/key_edit.h"
#include "notebook/keystrokes.h"
#include "notebook/session.h"
#include "typeset/typeset_hooks.h"

namespace {

constexpr int kEnd = -1;

bool IsIntroducer(int c) { return c == '~' || c == 0xFF; }
bool IsNameChar(int c) { return c >= 0 && c <= 255 && keycharmap[c] == 1; }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsOpening(char c) { return c == '(' || c == '[' || c == '{'; }
bool IsClosing(char c) { return c == ')' || c == ']' || c == '}'; }

// What the scan does after a record's letter.
enum class After : uint8_t {
  kTyped,   // a statement whose expression is typed next (assumption, rule, independent variable)
  kFields,  // fields of numbers, settings or graph text: nothing typed into a statement follows
  kEnd,     // the end of the notebook
  kGiveUp,  // a declaration (the file names its own), or text this scan cannot take apart
};

After RecordKind(int letter) {
  switch (letter) {
    case 'A':
    case 'H':
    case 'I':
      return After::kTyped;
    case 'e':
      return After::kEnd;
    default:
      break;
  }
  // Records whose fields never hold an introducer of their own: page breaks, case theories and
  // their ends, definition marks, statement flags, dependencies, version and window, the
  // preferences, numeric tables and the graph records (their expressions break lines only with
  // the continuation, which the scan steps over).
  static constexpr char kFieldRecords[] = "BTtdpcvwfNGZLXYDFORSg";
  if (letter > 0 && std::strchr(kFieldRecords, letter) != nullptr) return After::kFields;
  return After::kGiveUp;
}

// The index of the bracket closing the one at open, or npos.
size_t Closing(const std::string& text, size_t open) {
  int32_t depth = 0;
  for (size_t i = open; i < text.size(); ++i) {
    if (IsOpening(text[i])) ++depth;
    if (IsClosing(text[i]) && --depth == 0) return i;
  }
  return std::string::npos;
}

// One bracket pair around the whole of text.
bool Wrapped(const std::string& text) {
  return text.size() >= 2 && IsOpening(text[0]) && Closing(text, 0) == text.size() - 1;
}

std::string Trimmed(const std::string& text) {
  size_t from = text.find_first_not_of(' ');
  if (from == std::string::npos) return std::string();
  size_t to = text.find_last_not_of(' ');
  return text.substr(from, to - from + 1);
}

// A matrix typed as text: brackets whose contents hold a comma or a semicolon outside any
// inner bracket, inside any number of further brackets.
bool IsMatrixText(std::string text) {
  text = Trimmed(text);
  while (Wrapped(text)) {
    const std::string inner = text.substr(1, text.size() - 2);
    int32_t depth = 0;
    for (char c : inner) {
      if (IsOpening(c)) ++depth;
      if (IsClosing(c)) --depth;
      if (depth == 0 && (c == ',' || c == ';')) return true;
    }
    text = Trimmed(inner);
  }
  return false;
}

class NameScan {
 public:
  // The names of one statement's typed text.
  void Statement(const std::string& text, bool assumption) {
    for (size_t i = 0; i < text.size();) {
      const uint8_t c = static_cast<uint8_t>(text[i]);
      if (c == '?' && i + 1 < text.size() && text[i + 1] >= 'a' && text[i + 1] <= 'z') {
        i += 2;  // a wildcard
      } else if (IsDigit(c) || (c == '.' && i + 1 < text.size() && IsDigit(text[i + 1]))) {
        i = Number(text, i);
      } else if (IsNameChar(c)) {
        size_t end = i;
        while (end < text.size() && IsNameChar(static_cast<uint8_t>(text[end]))) ++end;
        const bool call = end < text.size() && IsOpening(text[end]);
        Use(ApostropheToVornText(text.substr(i, end - i)), call ? 5 : 2);
        i = end;
      } else {
        ++i;
      }
    }
    if (assumption) MatrixEquation(text);
  }

  std::vector<FileNameProposal> Take() { return std::move(names_); }

 private:
  // A number as the editor types it: digits and a point, then an exponent mark (e or E) with
  // its sign and digits, so the e of 1e20 names nothing.
  static size_t Number(const std::string& text, size_t i) {
    while (i < text.size() && (IsDigit(text[i]) || text[i] == '.')) ++i;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
      ++i;
      if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
      while (i < text.size() && IsDigit(text[i])) ++i;
    }
    return i;
  }

  void Use(const std::string& name, int32_t cls) {
    // Typed before a bracket, the names of operators make their templates (abs, sqrt,
    // Integral, ...); a name the editor cannot hold is left to the compile after reading.
    if (name.empty() || name.size() >= static_cast<size_t>(kLeafTextSize)) return;
    if (cls == 5 && FindOpFunction(name.c_str()) != nullptr) return;
    auto it = std::find_if(names_.begin(), names_.end(), [&](const FileNameProposal& n) { return n.name == name; });
    if (it == names_.end()) {
      names_.push_back({name, cls});
    } else if (cls == 5) {
      it->cls = 5;
    }
  }

  // name = matrix: the dialog proposes a matrix name (unless the name is also typed as a call).
  void MatrixEquation(const std::string& typed) {
    std::string text = Trimmed(typed);
    while (Wrapped(text)) text = Trimmed(text.substr(1, text.size() - 2));
    size_t end = 0;
    while (end < text.size() && IsNameChar(static_cast<uint8_t>(text[end]))) ++end;
    if (end == 0) return;
    size_t at = text.find_first_not_of(' ', end);
    if (at == std::string::npos || text[at] != '=' || !IsMatrixText(text.substr(at + 1))) return;
    const std::string name = ApostropheToVornText(text.substr(0, end));
    for (FileNameProposal& n : names_)
      if (n.name == name && n.cls == 2) n.cls = 3;
  }

  std::vector<FileNameProposal> names_;
};

}  // namespace

std::vector<FileNameProposal> ScanFileNames(oIStream* in) {
  if (in == nullptr) return {};
  const int32_t start = in->tell();
  NameScan scan;
  std::string typed;
  bool typing = false, assumption = false, giveUp = false;
  int c = in->getChar();
  while (c != kEnd) {
    if (!IsIntroducer(c)) {
      if (typing) typed += static_cast<char>(c == '\n' || c == '\r' ? ' ' : c);
      c = in->getChar();
      continue;
    }
    const int letter = in->getChar();
    if (letter == '\n') {
      // A line continuation: the blanks after it vanish, the text goes on as if unbroken.
      do c = in->getChar();
      while (c == ' ');
      continue;
    }
    c = in->getChar();
    if (letter == ' ') continue;
    if (typing) scan.Statement(typed, assumption);
    typed.clear();
    const After after = RecordKind(letter);
    if (after == After::kGiveUp) {
      giveUp = true;
      break;
    }
    if (after == After::kEnd) break;
    typing = after == After::kTyped;
    assumption = letter == 'A';
    // The kind letter of a rule or an independent variable is a field, not typed text.
    if (typing && letter != 'A' && c != kEnd) c = in->getChar();
  }
  if (!giveUp && typing) scan.Statement(typed, assumption);
  in->seek(start);
  if (giveUp) return {};
  return scan.Take();
}

void DeclareFileNamesFirst() {
  Obj** main = MainTheory;
  if (main == nullptr || Session.getstream == nullptr) return;
  std::vector<FileNameProposal> names = ScanFileNames(Session.getstream);
  // Each declaration goes first in the theory: made from the last name back, they stand in the
  // order the text first uses them.
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    if (NameLookup(main, it->name.c_str()) != nullptr) continue;
    ObjHolder sym(NewSym(it->name.c_str()));
    oNameQuestion q{};
    LookupShortname(it->name.c_str(), &q.ids[0], &q.ids[1], &q.ids[2]);
    for (int32_t id : q.ids) q.meanings += id >= 0 ? 1 : 0;
    q.proposedClass = it->cls;
    DeclareAsAnswered(sym.get(), q, oDeclareAnswer{q.meanings > 0 ? 1 : 2, it->cls}, nullptr);
  }
  if (!names.empty() && TypesetHooks().LayoutNamesInPalette) TypesetHooks().LayoutNamesInPalette();
}
