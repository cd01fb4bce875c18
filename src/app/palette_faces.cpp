// The faces of the palette buttons that build mathematics: each code's typed text (what the
// code types into an empty placeholder, written as the notebook's reader reads it), read once
// by that reader into a tree and drawn by the typesetter at the largest size that fits the face,
// the middle of its ink on the middle of the face.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/palette.h"
#include "core/assertion_log.h"
#include "core/command_codes.h"
#include "core/errors.h"
#include "core/input_streams.h"
#include "expr/constructors.h"
#include "expr/kind_sets.h"
#include "expr/kinds.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "notebook/file_read.h"
#include "notebook/nb_prefs.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "notebook/undo.h"
#include "platform/pixmap.h"
#include "typeset/display.h"
#include "typeset/display_metrics.h"
#include "typeset/graph_port.h"
#include "typeset/prefs.h"
#include "typeset/size_draw.h"

namespace {

struct TypedFace {
  uint32_t code;
  const char* text;
};

// What each code types into an empty placeholder, as typed text. Where the notebook would write
// "?-?" or "?...?", the first placeholder is in parentheses: typed, "?-" reads as a product with
// a negation and "?." as the start of a number.
constexpr TypedFace kTypedFaces[] = {
    {kCmdParentheses, "(?)"}, {kCmdAbsoluteValue, "abs(?)"}, {kCmdPower, "?^?"}, {kCmdSubscript, "?_?"}, {kCmdRoot, "root(?):(?)"},
    {kCmdSquareRoot, "sqrt(?)"}, {kCmdDefiniteIntegral, "Integral(?*d*?):(?):(?)"},
    {kCmdEvaluateAt, "EvaluateAt(?):(?=-1):(?=1)"}, {kCmdFactorialOperator, "?!"}, {kCmdMultiplyOperator, "?*?"}, {kCmdAddOperator, "?+?"},
    {kCmdDivideOperator, "?/?"}, {kCmdLessOperator, "?<?"}, {kCmdEqualsOperator, "?=?"}, {kCmdGreaterOperator, "?>?"}, {kCmdIntegral, "Integral(?*d*?)"},
    {kCmdPiecewise, "Conditional(?,(?<0);?,(?>=0))"}, {kCmdGreaterOrEqual, "?>=?"}, {kCmdNotEqual, "?<>?"}, {kCmdLessOrEqual, "?<=?"},
    {kCmdCrossProduct, "?*#?"}, {kCmdDotProduct, "?*@?"}, {kCmdTranspose, "?^*"}, {kCmdPartialDerivative, "Diff(?)*?"},
    {kCmdSum, "Summation(?):(?):(?)*?"}, {kCmdProduct, "PiProduct(?):(?):(?):(?)"}, {kCmdNegate, "-?"},
    {kCmdSubtract, "(?)-?"}, {kCmdLimit, "Limit(?):(?):(?)"}, {kCmdRange, "(?)...?"},
    {kCmdLimitFromAbove, "LimitP(?):(?):(?)"}, {kCmdLimitFromBelow, "LimitN(?):(?):(?)"}, {kCmdDerivative, "Derivative(?)*?"},
    {kCmdIntegralSign, "Integral(?)"}, {kCmdIntegralWithLimits, "Integral(?):(?):(?)"}, {0x5212, "?,?"}, {0x5213, "?,?,?"},
    {0x5214, "?,?,?,?"}, {0x5221, "?;?"}, {0x5222, "?,?;?,?"}, {0x5223, "?,?,?;?,?,?"},
    {0x5224, "?,?,?,?;?,?,?,?"}, {0x5231, "?;?;?"}, {0x5232, "?,?;?,?;?,?"},
    {0x5233, "?,?,?;?,?,?;?,?,?"}, {0x5234, "?,?,?,?;?,?,?,?;?,?,?,?"}, {0x5241, "?;?;?;?"},
    {0x5242, "?,?;?,?;?,?;?,?"}, {0x5243, "?,?,?;?,?,?;?,?,?;?,?,?"},
    {0x5244, "?,?,?,?;?,?,?,?;?,?,?,?;?,?,?,?"},
};

// Kinds whose text form closes every operand in parentheses of its own (abs(x), Integral(f):(x),
// and a matrix's relations, as in (x<0)): reading the text keeps those parentheses as nodes of
// their own, which the trees the keys build do not hold. A lone placeholder operand is written
// in parentheses too, where a following '.' or '-' would otherwise join it (a number, a
// negation).
bool argumentsInParens(uint8_t kind) {
  return KindIn(kind, {oKind::Abs, oKind::SquareRoot, oKind::Root, oKind::Integral, oKind::Limit, oKind::Summation,
                       oKind::RangeProduct, oKind::EvalAt, oKind::Derivative, oKind::Conditional, oKind::Matrix});
}

void dropArgumentParens(Obj** e) {
  if (IsLeaf(e)) return;
  const bool args = argumentsInParens((*e)->type);
  for (int32_t i = FirstSubObj(e); i < (*e)->count; ++i) {
    Obj** kid = SubObj(e, i);
    if (!kid) continue;
    Obj** content = (*kid)->type == oKind::Parens && (*kid)->count > FirstSubObj(kid) ? SubObj(kid, FirstSubObj(kid)) : nullptr;
    if (content && (args || (*content)->type == oKind::Unknown)) {
      Obj** inner = TakeObj(kid, FirstSubObj(kid));
      SetObj(e, i, inner);  // disposes the parenthesis node it replaces
      kid = inner;
    }
    dropArgumentParens(kid);
  }
}

// Number text becomes numbers, as the notebook's compile makes them of what it read.
void encodeNumbers(Obj** e) {
  if ((*e)->type == oKind::NumberText) {
    EncodeNum(e);
    return;
  }
  if (IsLeaf(e)) return;
  for (int32_t i = FirstSubObj(e); i < (*e)->count; ++i)
    if (Obj** kid = SubObj(e, i)) encodeNumbers(kid);
}

}  // namespace

const char* PaletteTypedText(uint32_t code) {
  for (const TypedFace& f : kTypedFaces)
    if (f.code == code) return f.text;
  return nullptr;
}

std::vector<uint32_t> PaletteTypedCodes() {
  std::vector<uint32_t> out;
  for (const TypedFace& f : kTypedFaces) out.push_back(f.code);
  return out;
}

Obj** ReadPaletteText(const char* text) {
  if (!text) return nullptr;
  // The text is read as a file's assumption record, into a main theory of no notebook, by a
  // reader of its own: the notebooks, their selection, the undo journal and the typing
  // switches are left as they were.
  const std::string record = std::string("~A(") + text + ")";
  ObjHolder theory(NewMainTheory(nullptr));
  // The reading borrows the selection of the notebook worked on (and puts it back); drawn
  // outside any event of a notebook, the palette borrows its front notebook's, the one it is
  // drawn for, and works on that one meanwhile.
  std::optional<oWorkingNotebook> working;
  if (!Session.NotebookFixed && Session.ActiveNotebook) working.emplace(Session.ActiveNotebook, Session.ActiveView);
  Sel savedSel[kSelPairs];
  SaveSel(savedSel);
  struct Switches {
    uint8_t fortranish = Session.Fortranish, fromFile = Session.FromFile,
            fromKeyboard = Session.FromKeyboard,
            changeThisTime = WorkingCommand().changeThisTime, wasMulti = WorkingCommand().wasMultiSelection;
    int32_t nmods = WorkingJournal() ? WorkingJournal()->nmods : 0;
    Notebook* nb = WorkingNotebook();
    uint8_t changed = WorkingNotebook() ? WorkingNotebook()->changed : 0;
    ~Switches() {
      Session.Fortranish = fortranish;
      Session.FromFile = fromFile;
      Session.FromKeyboard = fromKeyboard;
      WorkingCommand().changeThisTime = changeThisTime;
      WorkingCommand().wasMultiSelection = wasMulti;
      // File reading journals nothing; entries about the scratch theory would outlive it.
      for (UndoJournal* j = WorkingJournal(); j && j->nmods > nmods;) {
        --j->nmods;
        DisposeObjQuiet(j->saved[j->nmods]);
        j->saved[j->nmods] = nullptr;
      }
      if (nb && WorkingNotebook() == nb) nb->changed = changed;
    }
  };
  int16_t err = 0;
  {
    Switches keep;
    NotebookReader in(oNewIMemoryStream(record.data(), static_cast<int32_t>(record.size())));
    Session.Fortranish = 1;
    Session.FromFile = 1;
    Session.FromKeyboard = 0;
    ZeroTheSel();
    Select(theory.get(), kWhole);
    err = oCatchError([&] { InterpText(in); });
    ZeroTheSel();
  }
  RestoreSel(savedSel);
  if (err != 0) {
    oDropError();
    return nullptr;
  }
  Obj** t = theory.get();
  if ((*t)->count != FirstProp(t) + 1) return nullptr;
  Obj** statement = SubObj(t, FirstProp(t));
  if (!statement || (*statement)->count < 1) return nullptr;
  // The record's own parentheses around the text.
  Obj** tree = TakeObj0(statement);
  if ((*tree)->type == oKind::Parens && (*tree)->count > FirstSubObj(tree) && SubObj(tree, FirstSubObj(tree))) {
    Obj** inner = TakeObj(tree, FirstSubObj(tree));
    DisposeObjQuiet(tree);
    tree = inner;
  }
  dropArgumentParens(tree);
  encodeNumbers(tree);
  return tree;
}

namespace {

// The trees of the codes read since the palette window opened (a code whose text did not read
// is tried again later: the reader's handlers may not be installed yet).
std::map<uint32_t, Obj**>& faceTrees() {
  static std::map<uint32_t, Obj**> trees;
  return trees;
}

// How a face is drawn: the size, and the shift that puts the middle of its ink (which is not
// the middle of the typesetter's box: an integral sign leans, a limit's word hangs below) on
// the middle of the face.
struct FacePlacement {
  int32_t size = 0, dh = 0, dv = 0;
  // A face too large at the smallest size: its ink at that size made smaller, grey on white.
  std::shared_ptr<oPixMap> shrunk;
};
std::map<std::tuple<uint32_t, int32_t, int32_t, std::string>, FacePlacement>& facePlacements() {
  static std::map<std::tuple<uint32_t, int32_t, int32_t, std::string>, FacePlacement> placed;
  return placed;
}

// The typesetter's fonts at main size s for the faces, made once per family and size.
std::map<std::tuple<std::string, bool, int32_t>, std::unique_ptr<Prefs>>& madePrefs() {
  static std::map<std::tuple<std::string, bool, int32_t>, std::unique_ptr<Prefs>> made;
  return made;
}
Prefs* facePrefs(const std::string& family, bool italic, int32_t s) {
  std::unique_ptr<Prefs>& p = madePrefs()[{family, italic, s}];
  if (!p) {
    p = std::make_unique<Prefs>();
    std::snprintf(p->fontFamily, sizeof p->fontFamily, "%s", family.c_str());
    p->fontSizes[0] = s;
    p->fontSizes[1] = std::max(5, s * 3 / 4);
    p->fontSizes[2] = std::max(5, s * 5 / 8);
    p->italicNames = italic ? 1 : 0;
    PrecalcFonts(p.get(), 0);
  }
  return p.get();
}

// Sets the typesetter's display source to the face fonts for a scope, and back after.
class FaceFonts {
 public:
  FaceFonts(DrawContext& dc, Prefs* p, oGraphPort* port)
      : dc_(dc), prefs_(dc.UpdatePrefs), sizePort_(dc.SizePort), drawPort_(dc.DrawPort),
        style0_(dc.style.TheTypeStyles[0]), style11_(dc.style.TheTypeStyles[11]),
        metricSystem_(dc.MetricSystem) {
    SetUpdatePrefs(dc, p);
    SetSizePort(dc, port);
  }
  ~FaceFonts() {
    if (prefs_)
      SetUpdatePrefs(dc_, prefs_);
    else
      UseBuiltinDisplaySource(dc_);
    dc_.style.TheTypeStyles[0] = style0_;
    dc_.style.TheTypeStyles[11] = style11_;
    dc_.MetricSystem = metricSystem_;
    if (sizePort_) SetSizePort(dc_, sizePort_);
    dc_.SizePort = sizePort_;
    dc_.DrawPort = drawPort_;
  }
  FaceFonts(const FaceFonts&) = delete;
  FaceFonts& operator=(const FaceFonts&) = delete;

 private:
  DrawContext& dc_;
  Prefs* prefs_;
  oMeasurePort* sizePort_;
  oGraphPort* drawPort_;
  tsts style0_, style11_;
  int32_t metricSystem_;
};

// The box of the pixels of p that are not white; empty when there are none.
oZone inkOf(oPixMap* p) {
  oZone ink{p->portWidth, p->portHeight, 0, 0, 0, 0};
  for (int32_t v = 0; v < p->portHeight; ++v)
    for (int32_t h = 0; h < p->portWidth; ++h)
      if ((p->rawPixel(h, v) & 0xFFFFFF) != 0xFFFFFF) {
        ink.left = std::min(ink.left, h);
        ink.top = std::min(ink.top, v);
        ink.right = std::max(ink.right, h + 1);
        ink.bottom = std::max(ink.bottom, v + 1);
      }
  return ink;
}

// Draws tree on a new picture of a zone three times width x height, centred on its middle
// third, at size s on a port of sixteen device units per 16 points.
std::unique_ptr<oPixMap> drawnFace(DrawContext& dc, Obj** tree, int32_t width, int32_t height, int32_t sixteen, int32_t s,
                                   const std::string& family, bool italic) {
  oZone whole{0, 0, 3 * width, 3 * height, 0, 0};
  std::unique_ptr<oPixMap> picture(oNewPixMap(&whole, sixteen, oNativeRGB24Layout()));
  if (!picture) return picture;
  picture->eraseZone(&whole);
  FaceFonts fonts(dc, facePrefs(family, italic, s), picture.get());
  picture->setColors(&oBlack, nullptr);
  DrawExprInZone(dc, picture.get(), oZone{width, height, 2 * width, 2 * height, 0, 0}, tree, nullptr, false);
  return picture;
}

// The largest size (from that of the palette's plain text down) at which the tree's ink fits
// width x height, and its shift, found by drawing it offscreen on a port of the target's
// resolution.
FacePlacement placeFace(DrawContext& dc, Obj** tree, int32_t width, int32_t height, int32_t sixteen, bool big,
                        const std::string& family, bool italic) {
  FacePlacement p;
  const int32_t largest = big ? 28 : 14, smallest = 5;
  std::unique_ptr<oPixMap> picture;
  oZone ink{};
  // The ink at the largest size gives the size to start from; the gaps that do not shrink
  // with the type make the sizes below it worth trying, one after another.
  int32_t s = std::min(largest, std::max(smallest, height));
  for (bool first = true;; first = false) {
    picture = drawnFace(dc, tree, width, height, sixteen, s, family, italic);
    if (!picture) return p;
    ink = inkOf(picture.get());
    p.size = s;
    if (ink.left >= ink.right) return p;
    p.dh = (3 * width - ink.left - ink.right) / 2;
    p.dv = (3 * height - ink.top - ink.bottom) / 2;
    const int32_t inkWidth = ink.right - ink.left, inkHeight = ink.bottom - ink.top;
    if ((inkWidth <= width && inkHeight <= height) || s == smallest) break;
    const int32_t scaled = std::min(s * width / inkWidth, s * height / inkHeight);
    s = first ? std::clamp(scaled, smallest, s - 1) : s - 1;
  }
  if (ink.right - ink.left <= width && ink.bottom - ink.top <= height) return p;
  // The typesetter's gaps and brackets do not shrink with the type: the ink at the smallest
  // size is made smaller, each pixel the mean of the block of ink pixels it stands for.
  const int32_t inkWidth = ink.right - ink.left, inkHeight = ink.bottom - ink.top;
  const double scale = std::max(static_cast<double>(inkWidth) / width, static_cast<double>(inkHeight) / height);
  oZone small{0, 0, std::max(1, static_cast<int32_t>(inkWidth / scale)), std::max(1, static_cast<int32_t>(inkHeight / scale)),
              0, 0};
  p.shrunk.reset(oNewPixMap(&small, sixteen, oNativeRGB24Layout()));
  if (!p.shrunk) return p;
  uint8_t* base = nullptr;
  int32_t rowBytes = 0;
  p.shrunk->get24Data(&base, &rowBytes);
  if (!base) return p;
  for (int32_t y = 0; y < small.bottom; ++y)
    for (int32_t x = 0; x < small.right; ++x) {
      const int32_t x0 = ink.left + static_cast<int32_t>(x * scale), y0 = ink.top + static_cast<int32_t>(y * scale);
      const int32_t x1 = std::max(x0 + 1, ink.left + static_cast<int32_t>((x + 1) * scale));
      const int32_t y1 = std::max(y0 + 1, ink.top + static_cast<int32_t>((y + 1) * scale));
      int64_t sum = 0, n = 0;
      for (int32_t v = y0; v < std::min(y1, ink.bottom); ++v)
        for (int32_t h = x0; h < std::min(x1, ink.right); ++h, ++n) sum += picture->rawPixel(h, v) & 0xFF;
      const uint8_t level = static_cast<uint8_t>(n ? sum / n : 255);
      const oColor grey{level, level, level, 255};
      oPixMap::set24Pixel(base, rowBytes, x, y, &grey);
    }
  p.shrunk->set24Data(base, 1);
  return p;
}

}  // namespace

namespace {

// The tree a face draws: the tree read, inside parentheses of no mark of their own when it is
// itself in parentheses, which the typesetter draws only for a node that has a parent.
std::map<uint32_t, Obj**>& drawTrees() {
  static std::map<uint32_t, Obj**> trees;
  return trees;
}

Obj** faceDrawTree(uint32_t code) {
  auto it = drawTrees().find(code);
  if (it != drawTrees().end()) return it->second;
  Obj** tree = PaletteFaceTree(code);
  if (!tree) return nullptr;
  Obj** drawn = (*tree)->type == oKind::Parens ? NewUn('(', DupObj(tree)) : DupObj(tree);
  drawTrees()[code] = drawn;
  return drawn;
}

}  // namespace

Obj** PaletteFaceTree(uint32_t code) {
  auto& trees = faceTrees();
  auto it = trees.find(code);
  if (it != trees.end()) return it->second;
  const char* text = PaletteTypedText(code);
  if (!text) return nullptr;
  Obj** tree = ReadPaletteText(text);
  if (tree) trees[code] = tree;
  return tree;
}

void FreePaletteFaces() {
  for (auto& [code, tree] : faceTrees()) DisposeObjQuiet(tree);
  faceTrees().clear();
  for (auto& [code, tree] : drawTrees()) DisposeObjQuiet(tree);
  drawTrees().clear();
  facePlacements().clear();
  madePrefs().clear();
}

bool DrawPaletteFace(DrawContext& dc, oGraphPort* port, uint32_t code, const oZone& z, const oColor& ink) {
  if (!port || !PaletteTypedText(code)) return false;
  Obj** tree = faceDrawTree(code);
  if (!tree) return false;
  const bool big = BigPalette();
  // Inside the bevel, which is drawn over the face's edges.
  const int32_t inset = 2 * Palette().ButtonBevelAmount;
  const int32_t width = z.right - z.left - 2 * inset, height = z.bottom - z.top - 2 * inset;
  if (width <= 0 || height <= 0) return false;
  // The faces are drawn in the font of the front notebook, the one the palette is shown for.
  const Prefs* current = Session.ActiveNotebook ? &Session.ActiveNotebook->prefs : nullptr;
  const std::string family = current && current->fontFamily[0] ? current->fontFamily : "Times";
  const bool italic = current && current->italicNames;
  auto key = std::make_tuple(code, width, height, family + (italic ? "/i" : ""));
  auto& placed = facePlacements();
  auto found = placed.find(key);
  if (found == placed.end())
    found = placed.emplace(key, placeFace(dc, tree, width, height, port->sixteenPoints, big, family, italic)).first;
  const FacePlacement& p = found->second;
  oZone clip = z;
  port->clipToZone(&clip);
  if (p.shrunk) {
    const int32_t w = p.shrunk->portWidth, h = p.shrunk->portHeight;
    port->restorePix((z.left + z.right - w) / 2, (z.top + z.bottom - h) / 2, p.shrunk.get());
    port->clipToZone(nullptr);
    return true;
  }
  FaceFonts fonts(dc, facePrefs(family, italic, p.size), port);
  port->setColors(&ink, nullptr);
  const oZone fit{z.left + inset + p.dh, z.top + inset + p.dv, z.right - inset + p.dh, z.bottom - inset + p.dv, 0, 0};
  DrawExprInZone(dc, port, fit, tree, nullptr, false);
  port->clipToZone(nullptr);
  return true;
}
