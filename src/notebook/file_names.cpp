// Names of a notebook file declared before its statements are read: a scan of the typed text
// the statement records carry, and the declarations made from it.
#include "notebook/file_names.h"

#include <cstring>
#include <unordered_map>

#include "core/input_streams.h"
#include "expr/constructors.h"
#include "expr/obj.h"
#include "expr/predef.h"
#include "expr/tree_ops.h"
#include "expr/variables.h"
#include "notebook/key_edit.h"
#include "notebook/keystrokes.h"
#include "notebook/file_read.h"
#include "notebook/undo.h"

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

// The brackets of one statement's text, matched in one pass (the text may nest deeply): for
// each opening bracket the index of its closing one (npos when unclosed), and whether a comma or
// a semicolon stands directly inside it.
struct Brackets {
  std::vector<size_t> closing;
  std::vector<bool> separated;
  explicit Brackets(const std::string& text) : closing(text.size(), std::string::npos), separated(text.size(), false) {
    std::vector<size_t> open;
    for (size_t i = 0; i < text.size(); ++i) {
      if (IsOpening(text[i])) {
        open.push_back(i);
      } else if (IsClosing(text[i]) && !open.empty()) {
        closing[open.back()] = i;
        open.pop_back();
      } else if ((text[i] == ',' || text[i] == ';') && !open.empty()) {
        separated[open.back()] = true;
      }
    }
  }
};

// A stretch [from, to) of a statement's text.
struct Stretch {
  size_t from, to;
};

Stretch Trimmed(const std::string& text, Stretch s) {
  while (s.from < s.to && text[s.from] == ' ') ++s.from;
  while (s.to > s.from && text[s.to - 1] == ' ') --s.to;
  return s;
}

// One bracket pair around the whole stretch.
bool Wrapped(const std::string& text, const Brackets& b, Stretch s) {
  return s.to - s.from >= 2 && IsOpening(text[s.from]) && b.closing[s.from] == s.to - 1;
}

// Inside its brackets, blanks trimmed.
Stretch Inside(const std::string& text, Stretch s) { return Trimmed(text, Stretch{s.from + 1, s.to - 1}); }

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
    auto it = index_.find(name);
    if (it == index_.end()) {
      index_.emplace(name, names_.size());
      names_.push_back({name, cls});
    } else if (cls == 5) {
      names_[it->second].cls = 5;
    }
  }

  // name = matrix: the dialog proposes a matrix name (unless the name is also typed as a call).
  // A matrix typed as text is a bracket pair with a comma or a semicolon directly inside,
  // within any number of further brackets.
  void MatrixEquation(const std::string& text) {
    const Brackets b(text);
    Stretch s = Trimmed(text, Stretch{0, text.size()});
    while (Wrapped(text, b, s)) s = Inside(text, s);
    size_t end = s.from;
    while (end < s.to && IsNameChar(static_cast<uint8_t>(text[end]))) ++end;
    if (end == s.from) return;
    Stretch right = Trimmed(text, Stretch{end, s.to});
    if (right.from == right.to || text[right.from] != '=') return;
    right = Trimmed(text, Stretch{right.from + 1, right.to});
    bool matrix = false;
    for (; !matrix && Wrapped(text, b, right); right = Inside(text, right)) matrix = b.separated[right.from];
    if (!matrix) return;
    auto it = index_.find(ApostropheToVornText(text.substr(s.from, end - s.from)));
    if (it != index_.end() && names_[it->second].cls == 2) names_[it->second].cls = 3;
  }

  std::vector<FileNameProposal> names_;
  std::unordered_map<std::string, size_t> index_;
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

void DeclareFileNamesFirst(NotebookReader& in) {
  Obj** main = MainTheory;
  if (main == nullptr || in.stream() == nullptr) return;
  std::vector<FileNameProposal> names = ScanFileNames(in.stream());
  // Each declaration goes first in the theory: made from the last name back, they stand in the
  // order the text first uses them.
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    if (NameLookup(main, it->name.c_str()) != nullptr) continue;
    ObjHolder sym(NewSym(it->name.c_str()));
    oNameQuestion q{};
    LookupShortname(it->name.c_str(), &q.ids[0], &q.ids[1], &q.ids[2]);
    for (int32_t id : q.ids) q.meanings += id >= 0 ? 1 : 0;
    q.proposedClass = it->cls;
    UndoSaveDeclarationIns(DeclareAsAnswered(sym.get(), q, oDeclareAnswer{q.meanings > 0 ? 1 : 2, it->cls}, nullptr));
  }
}
