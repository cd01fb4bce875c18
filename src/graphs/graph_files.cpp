// Graph and plot records of notebook text.
#include "graphs/graph_files.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/errors.h"
#include "core/output_streams.h"
#include "expr/handlers.h"
#include "expr/kinds.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/rows.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "graphs/axes.h"
#include "graphs/contours.h"
#include "graphs/curves.h"
#include "graphs/graph_draw.h"
#include "graphs/fields.h"
#include "graphs/graph_records.h"
#include "graphs/grids.h"
#include "graphs/scatter.h"
#include "graphs/surfaces.h"
#include "graphs/tags.h"
#include "graphs/limits.h"
#include "notebook/file_read.h"
#include "notebook/file_records.h"
#include "notebook/infix_text.h"
#include "notebook/notebook.h"
#include "platform/popup_menu.h"
#include "platform/popup_values.h"
#include "typeset/display_metrics.h"

namespace {

// Saves graphs and plots as tilde records in notebook text and builds them again when that text is
// read. A writer puts out its object's own fields, then its expressions or properties, then any
// cache; the matching reader takes the same fields in the same order, so the two must change
// together. Plot readers take their fields, settle the place with PlotPlace, make the plot with
// blank expressions, insert it and select its first blank, where the text that follows lands.
// Cache records come last and replace the cache of the plot holding the place. InstallGraphRecords
// ties these functions to their record letters.
constexpr int32_t kMaxPackedColour = 285212671;
constexpr int32_t kMaxFieldColour = 385875967;

// Being noreturn lets callers carry on as if the failed check had held: PlotPlace, for one,
// returns its plot straight after the test.
[[noreturn]] void BadData() { oError(kErrBadFileData); }

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return std::clamp(v, lo, hi); }

void SetPopupValue(popm* p, int32_t menu, int32_t value) { oInitPopupValue(p, menu, value); }

// A value that no item of the menu carries takes the default.
void SetPopupValueOr(popm* p, int32_t menu, int32_t value, int32_t fallback) {
  oInitPopupValue(p, menu, oLookupPopupValue(menu, value) != 0 ? value : fallback);
}

// The low 24 bits of a colour field into the colour and its popup.
void ReadColour(int32_t packed, oColor* colour, popm* popup) {
  // The mask drops whatever a field carries above its colour bits, which the upper limits allow to
  // be present. The field has no alpha left after that, so the colour is made opaque before the
  // popup is set from it.
  oUnpackColor(colour, static_cast<uint32_t>(packed) & 0xFFFFFF, kConfPacked);
  colour->alpha = 255;
  SetColorPopup(colour, popup);
}

// The screen's 16 points: a spinning graph's speed is kept in screen units and stored per 64
// of them.
int32_t ScreenSixteen(const DisplayStyle& style) {
  // The fallback of 16 keeps txG3D from dividing by zero when the style holds no positive size.
  return style.oScreenSixteenPoints > 0 ? style.oScreenSixteenPoints : 16;
}

// The flags field shared by the graph records.
int32_t FlagsField(Obj** g) {
  // txG3D calls this too, so the flags and end popup must be reachable through GraphRec for both
  // kinds of graph. Bits 0 and 1 are details and animation, bit 2 is set when the end popup is 0,
  // and bit 3 marks the graph that is animating now. A detailed, still graph with end value 0
  // gives 1 + 4 = 5.
  const GraphRecord* r = GraphRec(g);
  return ((r->flags & kGraphDetails) ? 1 : 0) | ((r->flags & kGraphAnimated) ? 2 : 0) | (r->end.value == 0 ? 4 : 0) |
         (g == gAnimatingGraph ? 8 : 0);
}

// The inverse of FlagsField for bits 0 to 2; a 5 sets details, clears the animated flag and puts
// the end popup at 0. Other bits already in the record's flags are kept. Bit 3 is left to the
// readers, which note the graph on the notebook instead.
void ApplyFlagsField(Obj** g, int32_t flags) {
  GraphRecord* r = GraphRec(g);
  r->flags = static_cast<uint8_t>((r->flags & ~(kGraphDetails | kGraphAnimated)) | ((flags & 1) ? kGraphDetails : 0) |
                                  ((flags & 2) ? kGraphAnimated : 0));
  // The sense is reversed: a set bit means end value 0, a clear one means 1.
  SetPopupValue(&r->end, kMenuEnd, (flags & 4) ? 0 : 1);
}

// Writes nothing when the writer leaves caches out or the plot has none, so a plot record must be
// readable without a cache record after it.
void txCurveCache(NotebookWriter& out, Obj** cache) {
  if (!out.graphCaches || cache == nullptr) return;
  const CurveCacheHeader* h = CacheHead(cache);
  // A cache longer than a reader accepts (a fine family of curves) is saved empty and invalid: it
  // is computed again when the notebook is read.
  if (h->n > kMaxSavedCurveRecords) {
    out.putF("~gc-1 0 ? ");
    return;
  }
  // The invalid state travels as -1, which rdGraphicCache turns back into kCacheInvalid; other
  // states go out unchanged.
  const int32_t validity = h->validity == kCacheInvalid ? -1 : h->validity;
  out.putF("~gc%d %d ? ", validity, static_cast<int>(h->n));
  // The points are reached through the handle again on each turn and copied out, so no pointer
  // into the cache is held while the text is written.
  for (int32_t i = 0; i < CacheHead(cache)->n; ++i) {
    const CurvePoint c = CachePoints(cache)[i];
    // Points are written as they are held: a point whose bit says "not computed" but which
    // holds coordinates (the first point after reading) keeps them, so text read and written
    // again stays the same.
    const bool valid = !(c.p.flags & kPointOffScale) && c.p.x != kSFixedNone;
    // The flags themselves are not written. An off-scale point is told by its x alone, from which
    // the reader sets the off-scale flag again; y and z go out as they are.
    out.putF("%d %d %d %d\n", static_cast<int>(c.position), valid ? c.p.x : -32768, static_cast<int>(c.p.y),
                            static_cast<int>(c.p.z));
  }
}

// The sheet: rows, columns, the two level reals, then per record its flag bits (bit 0 in bit 31
// down to bit 3 in bit 28) over its packed colour, and x, y, z.
void txSheetCache(NotebookWriter& out, Obj** sch) {
  // As with curve caches, nothing is written when caches are left out or there is no sheet.
  if (!out.graphCaches || sch == nullptr) return;
  const SheetHeader h = *SheetHead(sch);
  out.putF("~gs%d %d %g %g ? ", static_cast<int>(h.rows), static_cast<int>(h.columns), h.firstLevel,
                          h.step);
  for (int32_t i = 0; i < h.rows * h.columns; ++i) {
    const Point3D p = SheetPoints(sch)[i];
    // Red 1, green 2, blue 3 with only flag bit 0 set packs to 0x80010203.
    uint32_t packed = static_cast<uint32_t>(p.red) << 16 | static_cast<uint32_t>(p.green) << 8 | p.blue;
    for (int32_t b = 0; b < 4; ++b)
      if (p.flags & (1 << b)) packed |= 1u << (31 - b);
    // The packed word is written as a signed number, so a record with flag bit 0 set comes out
    // negative: 0x80010203 is -2147417597. The reader asks for the full signed range and casts
    // back to get the same bits.
    out.putF("%d %d %d %d\n", static_cast<int>(static_cast<int32_t>(packed)), static_cast<int>(p.x),
                            static_cast<int>(p.y), static_cast<int>(p.z));
  }
}

// Where a plot read from a file goes: into the graph whose fixed children were just read
// (first is set), else after the plot holding the place. Anything else is bad data, found
// before the plot is made.
Obj** PlotPlace(Sel* place, bool* first) {
  // With no place or no object in it, all three handles stay null, first stays false and the call
  // ends in BadData.
  Obj** at = place != nullptr ? place->obj : nullptr;
  Obj** s = at != nullptr ? GetObjProp(at) : nullptr;
  Obj** g = at != nullptr ? EnclosingGraph(at) : nullptr;
  *first = g != nullptr && s == g && at != g;
  // The place is inside the graph but in no plot: its nearest property is the graph itself, so it
  // stands in one of the fixed children.
  if (*first) return g;
  // A row of a graph other than a plot (the definition row of an animated graph) may come before.
  if (s == nullptr || EnclosingGraph(s) == nullptr || (!IsPlot(s) && !((*s)->parent && IsGraph((*s)->parent))))
    BadData();
  return s;
}

// For the first plot, where is the graph and the plot becomes its first property, directly after
// the fixed children. For later plots where is not used: the insertion goes by the place, which
// PlotPlace has already checked.
void InsertPlot(Obj** plot, Obj** where, bool first, Sel* place) {
  if (first) {
    (*plot)->level = 0;
    InsertObj(where, FirstProp(where), plot);
    // This path goes round InsertReadStatement, so the graph's objects are given their notebook
    // here.
    ChangeObjNotebook(where);
    return;
  }
  InsertReadStatement(plot, place);
}

// New plots are made at the resolution of the graph around the place, or at 5 when there is none.
uint8_t PlaceResolution(Sel* place) {
  Obj** g = place != nullptr && place->obj != nullptr ? EnclosingGraph(place->obj) : nullptr;
  return g != nullptr ? GraphRec(g)->resolution : 5;
}

// Inserts the finished graph and moves the reading inside it: the first fixed child is selected
// whole, so the next text replaces that blank. The level goes up by one for what the graph
// contains and stops at 255.
void EnterGraph(NotebookReader& in, Obj** g, Sel* place) {
  InsertReadStatement(g, place);
  Select(SubObj(g, GraphFirstChild(g)), kWhole);
  if (in.place().theoryLevel < 255) ++in.place().theoryLevel;
}

// The fixed children a reading types into: all blanks.
void BlankChildren(Obj** g) {
  // The fixed children lie from GraphFirstChild up to, but not including, FirstProp; the
  // properties start there.
  for (int32_t i = GraphFirstChild(g); i < FirstProp(g); ++i) SetObj(g, i, NewUnk());
}

// What follows a plot's own fields: its expressions, its record p and its cache.
void txPlotBody(NotebookWriter& out, Obj** p) {
  // The expressions must come before the cache: rdGraphicCache looks at the plot's second child to
  // learn whether it is a family of curves, and that child is still a blank until its text has
  // been read.
  txAllSubs(out, p);
  txPropInfo(out, p);
  txCurveCache(out, PlotCacheHandle(p));
}

}  // namespace

// ---- writers ----


void txGraph(NotebookWriter& out, Obj** g) {
  // The field order is frame, flags, scales, resolution, margin, speed. It differs from txG3D,
  // where the resolution follows the margin.
  const GraphRecord* r = GraphRec(g);
  out.putF("~G%d %d %d %d\n", static_cast<int>(static_cast<int16_t>(r->frame.top)),
                          static_cast<int>(static_cast<int16_t>(r->frame.left)),
                          static_cast<int>(static_cast<int16_t>(r->frame.bottom)),
                          static_cast<int>(static_cast<int16_t>(r->frame.right)));
  out.putF("%d %d %d %d %d\n", FlagsField(g), static_cast<int>(r->scales.value), static_cast<int>(r->resolution),
                          static_cast<int>(r->margin.value), static_cast<int>(r->speed.value));
  txAllProps(out, g);
  out.put("~t");
  txPropInfo(out, g);
}

void txG3D(NotebookWriter& out, Obj** g) {
  const Graph3DRecord* r = Graph3DRec(g);
  // Here the flags share a line with the frame and come before the matrix, and rdG3D reads them in
  // that position.
  out.putF("~Z%d %d %d %d %d\n", static_cast<int>(static_cast<int16_t>(r->frame.top)),
                          static_cast<int>(static_cast<int16_t>(r->frame.left)),
                          static_cast<int>(static_cast<int16_t>(r->frame.bottom)),
                          static_cast<int>(static_cast<int16_t>(r->frame.right)), FlagsField(g));
  for (int row = 0; row < 3; ++row)
    out.putF("%1.5f %1.5f %1.5f\n", static_cast<double>(r->matrix[3 * row]),
                            static_cast<double>(r->matrix[3 * row + 1]), static_cast<double>(r->matrix[3 * row + 2]));
  out.putF("%d %d %d %d %d ", static_cast<int>(r->scales.value), static_cast<int>(r->perspective.value),
                          static_cast<int>(r->margin.value), static_cast<int>(r->resolution), static_cast<int>(r->speed.value));
  const int32_t sixteen = ScreenSixteen(TheDisplayStyle);  // the screen's, whatever draws the graph
  // Only the graph that is turning now saves a speed; others save zeros, which the reader takes as
  // standing still. If 16 points are 32 units on this screen, a speed of 8 is stored as 8 * 64 /
  // 32 = 16, and a screen with 16 units reads it back as 16 * 16 / 64 = 4.
  if (g == gRotatingGraph)
    out.putF("%d %d ? ?\n", static_cast<int>(gRotatingVelocity[0] * 64 / sixteen),
                            static_cast<int>(gRotatingVelocity[1] * 64 / sixteen));
  else
    out.put("0 0 ? ?\n");
  txAllProps(out, g);
  out.put("~t");
  txPropInfo(out, g);
}

void txCurvePlot(NotebookWriter& out, Obj** p) {
  const CurveData* d = CurveRec(p);
  // The question mark holds the place of a field that rdCurvePlot reads and drops; leaving it out
  // would shift the expressions into the fields.
  out.putF("~L%d %d ? ", static_cast<int>(d->style.value), static_cast<int>(oPackColor2(&d->colour)));
  txPlotBody(out, p);
}

void txAxis(NotebookWriter& out, Obj** p) {
  const AxisData* d = AxisRec(p);
  out.putF("~X%d %d ", static_cast<int>(d->side.value), static_cast<int>(oPackColor2(&d->colour)));
  txPlotBody(out, p);
}

void txGrid(NotebookWriter& out, Obj** p) {
  const GridData* d = GridRec(p);
  // The colour comes before the style here, the reverse of a curve record.
  out.putF("~R%d %d ", static_cast<int>(oPackColor2(&d->colour)), static_cast<int>(d->style.value));
  txAllSubs(out, p);
  txPropInfo(out, p);
  // A grid holds several caches, each written as a record of its own, up to the first empty entry.
  // The reader puts each one into the first empty entry, which restores their order.
  Obj** gch = PlotCacheHandle(p);
  for (int32_t i = 0; i < GridCacheCount(gch) && GridCacheEntry(gch, i) != nullptr; ++i)
    txCurveCache(out, GridCacheEntry(gch, i));
}

void txSurfacePlot(NotebookWriter& out, Obj** p) {
  const SurfaceData* d = SurfaceRec(p);
  // The colouring decides what the next fields mean, but three are written in each case, so the
  // reader can take them before it looks at the colouring. Colourings 3 and 6 store a popup value
  // where 1 and 2 store a colour.
  const int32_t style = d->colouring.value;
  out.putF("~D%d %d %d ", static_cast<int>(d->outline.value), static_cast<int>(d->shading.value),
                          static_cast<int>(style));
  if (style == 1)
    out.putF("%d ? ? ", static_cast<int>(oPackColor2(&d->colour1)));
  else if (style == 2)
    out.putF("%d %d ? ", static_cast<int>(oPackColor2(&d->colour1)),
                            static_cast<int>(oPackColor2(&d->colour2)));
  else if (style == 3 || style == 6)
    out.putF("%d ? ? ", static_cast<int>(d->first.value));
  else
    out.put("? ? ? ");
  txAllSubs(out, p);
  txPropInfo(out, p);
  txSheetCache(out, PlotCacheHandle(p));
}

// The levels popup less one and two reserved fields, then the colon fields that newer readers
// look ahead to (older readers type them into the blanks that the expressions then replace).
void txContourPlot(NotebookWriter& out, Obj** p) {
  const ContourData* d = ContourRec(p);
  // A popup value of 4 is stored as 3, and rdContour adds the 1 back. The last colon has no space
  // after it, so the first expression follows it directly.
  out.putF("~O%d ? ? %d:%d:%d:%d:", static_cast<int>(d->levels.value - 1),
                          static_cast<int>(d->resolution.value), static_cast<int>(d->style.value),
                          static_cast<int>(oPackColor2(&d->colour)), static_cast<int>(d->labels.value));
  txAllSubs(out, p);
  txPropInfo(out, p);
  txSheetCache(out, PlotCacheHandle(p));
}

void txScatPlot(NotebookWriter& out, Obj** p) {
  const ScatterData* d = ScatterRec(p);
  // The field order is marker, one unused, colour, two unused; rdScatPlot steps over the unused
  // ones.
  out.putF("~S%d ? %d ? ? ", static_cast<int>(d->marker.value), static_cast<int>(oPackColor2(&d->colour)));
  txPlotBody(out, p);
}

void txField(NotebookWriter& out, Obj** p) {
  const FieldData* d = FieldRec(p);
  // Nine fields in all, four of them unused: two before the colour and two after it.
  out.putF("~F%d %d %d %d ? ? %d ? ? ", static_cast<int>(d->style.value), static_cast<int>(d->heads.value),
                          static_cast<int>(d->density.value), static_cast<int>(d->length.value),
                          static_cast<int>(oPackColor2(&d->colour)));
  txPlotBody(out, p);
}

void txTag(NotebookWriter& out, Obj** p) {
  const TagData* d = TagRec(p);
  // The two unused fields stand between the pointer and the colour.
  out.putF("~Y%d %d ? ? %d ", static_cast<int>(d->alignment.value), static_cast<int>(d->pointer.value),
                          static_cast<int>(oPackColor2(&d->colour)));
  txPlotBody(out, p);
}

// ---- readers ----

void rdGraph(NotebookReader& in, Sel* place) {
  oZone frame{};
  in.GetRect(&frame);
  const int32_t flags = in.GetShort(0, 15);
  const int32_t scales = in.GetShort(1, 2);
  const int32_t resolution = Clamp(in.GetShort(0, 12), 0, 10);
  int32_t margin = in.GetShort(0, 7);
  // A margin of 0 takes 4, which also keeps the index margin - 1 into the margins table from going
  // below zero.
  if (margin == 0) margin = 4;
  int32_t speed = in.GetShort(-1, 120);
  // A stored -1 stands for the default speed, 10.
  if (speed == -1) speed = 10;
  if (in.version150) {
    // Older files stored the plot area: the frame is its margins (in points) larger.
    const int32_t* pad = kGraphMargins[margin - 1];
    frame.top -= pad[0];
    frame.left -= pad[1];
    frame.bottom += pad[2];
    frame.right += pad[3];
  }
  Obj** g = NewGraph(NewUnk(), NewUnk());
  BlankChildren(g);
  GraphRecord* r = GraphRec(g);
  r->frame = frame;
  r->resolution = static_cast<uint8_t>(resolution);
  ApplyFlagsField(g, flags);
  SetPopupValue(&r->scales, kMenuScales, scales);
  SetPopupValue(&r->margin, kMenuMargin, margin);
  SetPopupValue(&r->speed, kMenuSpeed, speed);
  // The graph's children and plots are still to be read at this point, so the animation is only
  // noted on the notebook. If several graphs carry the bit, the last one read is kept.
  if (flags & 8) {
    if (Notebook* nb = WorkingNotebook()) nb->pendingAnimation = g;
  }
  EnterGraph(in, g, place);
}

void rdG3D(NotebookReader& in, Sel* place) {
  oZone frame{};
  in.GetRect(&frame);
  const int32_t flags = in.GetShort(0, 15);
  if (in.version150) {
    frame.top -= 20;
    frame.left -= 20;
    frame.bottom += 20;
    frame.right += 20;
  }
  float matrix[9];
  // The nine numbers come row by row. A field that is no number is bad data, found here before the
  // graph is made, so there is nothing to undo.
  for (float& m : matrix) {
    char buf[100];
    in.LayoutFields(buf, 1, 96);
    double v = 0;
    if (sscanf(buf, "%lf", &v) != 1) BadData();
    m = static_cast<float>(v);
  }
  const int32_t scales = in.GetShort(1, 2);
  // Values of 8 to 10 are accepted from the text but brought down to 7; the magnification is
  // treated alike.
  const int32_t perspective = Clamp(in.GetShort(1, 10), 1, 7);
  const int32_t magnification = Clamp(in.GetShort(1, 10), 1, 7);
  const int32_t resolution = Clamp(in.GetShort(0, 12), 0, 10);
  int32_t speed = in.GetShort(-1, 120);
  if (speed == -1) speed = 10;
  // Braced initialisers are evaluated left to right, so the two speeds are read in the order they
  // were written.
  int32_t spin[2] = {in.GetShort(-9999, 9999), in.GetShort(-9999, 9999)};
  // Two unused fields, read only to move past them.
  in.GetShort(-99, 99);
  in.GetShort(-99, 99);
  Obj** g = NewG3D(NewUnk(), NewUnk(), NewUnk());
  BlankChildren(g);
  Graph3DRecord* r = Graph3DRec(g);
  r->frame = frame;
  memcpy(r->matrix, matrix, sizeof matrix);
  r->resolution = static_cast<uint8_t>(resolution);
  ApplyFlagsField(g, flags);
  SetPopupValue(&r->scales, kMenuScales, scales);
  SetPopupValue(&r->perspective, kMenuPerspective, perspective);
  SetPopupValue(&r->margin, kMenuMargin, magnification);
  SetPopupValue(&r->speed, kMenuSpeed, speed);
  // The velocity is one pair shared by all graphs, so a later graph with a speed replaces both it
  // and the pending graph. The notebook keeps the handle, since the contents of the graph are not
  // read yet.
  if (spin[0] != 0 || spin[1] != 0) {
    const int32_t sixteen = ScreenSixteen(TheDisplayStyle);  // the screen's, whatever draws the graph
    gRotatingVelocity[0] = spin[0] * sixteen / 64;
    gRotatingVelocity[1] = spin[1] * sixteen / 64;
    if (Notebook* nb = WorkingNotebook()) nb->pendingRotation = g;
  }
  if (flags & 8) {
    if (Notebook* nb = WorkingNotebook()) nb->pendingAnimation = g;
  }
  EnterGraph(in, g, place);
}

void rdCurvePlot(NotebookReader& in, Sel* place) {
  const int32_t style = Clamp(in.GetShort(1, 9), 1, 9);
  const int32_t colour = in.GetLong(0, kMaxPackedColour);
  // The unused third field of the record, dropped.
  in.GetLong(INT32_MIN + 1, INT32_MAX);
  bool first = false;
  Obj** where = PlotPlace(place, &first);
  Obj** p = NewCurvePlot(NewUnk(), NewUnk(), PlaceResolution(place));
  CurveData* d = CurveRec(p);
  SetPopupValue(&d->style, kMenuLineStyle, style);
  ReadColour(colour, &d->colour, &d->colourPopup);
  InsertPlot(p, where, first, place);
  // Selects the first blank expression, so the text after the fields replaces it.
  Select(SubObj(p, 1), kWhole);
}

void rdAxis(NotebookReader& in, Sel* place) {
  const int32_t side = in.GetShort(1, 2);
  int32_t colour = in.GetLong(-1, kMaxPackedColour);
  bool first = false;
  Obj** where = PlotPlace(place, &first);
  Obj** p = NewAxis(NewUnk(), NewUnk(), NewUnk(), PlaceResolution(place));
  AxisData* d = AxisRec(p);
  SetPopupValue(&d->side, kMenuLabelSide, side);
  // A colour of -1 means none was stored and takes the packed parts 128, 64, 128. Shifts bind
  // tighter than the bar, so no brackets are needed.
  if (colour == -1) colour = 128 << 16 | 64 << 8 | 128;
  ReadColour(colour, &d->colour, &d->colourPopup);
  InsertPlot(p, where, first, place);
  Select(SubObj(p, 1), kWhole);
}

void rdGrid(NotebookReader& in, Sel* place) {
  int32_t colour = in.GetLong(-1, kMaxPackedColour);
  int32_t style = in.GetShort(0, 128);
  // Style 0 becomes 1 here; other numbers that the line style menu lacks also end at 1 when the
  // popup is set.
  if (style == 0) style = 1;
  bool first = false;
  Obj** where = PlotPlace(place, &first);
  Obj** p = NewGrid(NewUnk(), NewUnk(), NewUnk(), NewUnk());
  GridData* d = GridRec(p);
  if (colour == -1) colour = 128 << 16 | 64 << 8 | 128;
  ReadColour(colour, &d->colour, &d->colourPopup);
  SetPopupValueOr(&d->style, kMenuLineStyle, style, 1);
  InsertPlot(p, where, first, place);
  Select(SubObj(p, 1), kWhole);
}

void rdSurface(NotebookReader& in, Sel* place) {
  // Outline values 3 and 4 are accepted from the text but both become 2.
  const int32_t outline = Clamp(in.GetShort(1, 4), 1, 2);
  const int32_t shading = Clamp(in.GetShort(1, 10), 1, 6);
  const int32_t style = in.GetShort(1, 100);
  // This field is a colour or a popup value depending on the colouring, so it is read under the
  // wide colour limit and sorted out in the switch below.
  const int32_t first = in.GetLong(0, kMaxFieldColour);
  const int32_t second = in.GetLong(0, kMaxFieldColour);
  in.GetShort(-99, 99);
  bool atFirst = false;
  Obj** where = PlotPlace(place, &atFirst);
  Obj** p = NewSurfacePlot(NewUnk(), NewUnk(), NewUnk(), NewUnk(), PlaceResolution(place));
  SurfaceData* d = SurfaceRec(p);
  SetPopupValue(&d->outline, kMenuOutline, outline);
  SetPopupValue(&d->shading, kMenuShading, shading);
  // A colouring that the menu lacks leaves the popup as the new plot was given it.
  if (oLookupPopupValue(kMenuColouring, style) != 0) SetPopupValue(&d->colouring, kMenuColouring, style);
  switch (style) {
    case 1: ReadColour(first, &d->colour1, &d->first); break;
    case 2:
      ReadColour(first, &d->colour1, &d->first);
      ReadColour(second, &d->colour2, &d->second);
      break;
    case 3: SetPopupValueOr(&d->first, kMenuColourMap, first, 1); break;
    case 6: SetPopupValueOr(&d->first, kMenuColourScheme, first, 1); break;
    // Colouring 5 uses no first popup, so its zone is emptied.
    case 5: d->first.zone = oZone{}; break;
    default: break;
  }
  InsertPlot(p, where, atFirst, place);
  Select(SubObj(p, 1), kWhole);
}

void rdContour(NotebookReader& in, Sel* place) {
  // Adds back the 1 that txContourPlot took off, then limits the result: a stored 3 gives 4, and
  // anything from 5 up gives 6.
  const int32_t levels = Clamp(in.GetShort(0, 20) + 1, 1, 6);
  in.GetShort(1, 10);
  in.GetShort(1, 10);
  bool atFirst = false;
  Obj** where = PlotPlace(place, &atFirst);
  Obj** p = NewContourPlot(NewUnk(), NewUnk(), NewUnk(), NewUnk(), PlaceResolution(place));
  ContourData* d = ContourRec(p);
  SetPopupValue(&d->levels, kMenuContourLevels, levels);
  // The newer form's colon fields are looked at, not taken: they are typed into the blanks as
  // the text that follows, and the expressions after them replace them.
  char buf[300];
  // One field is looked at first, and four only if it starts with a number from 1 to 10; otherwise
  // the text belongs to the older form and the new plot's settings stay.
  if (in.ReadNewData(buf, 1) != nullptr) {
    const long v = strtol(buf, nullptr, 10);
    if (v >= 1 && v <= 10 && in.ReadNewData(buf, 4) != nullptr) {
      long f[4] = {0, 0, 0, 0};
      char* at = buf;
      // Each strtol stops at a colon, which is stepped over before the next one: 2:1:255:1: gives
      // 2, 1, 255 and 1. Where no digits are found the field is 0 and the position does not move.
      for (long& field : f) {
        field = strtol(at, &at, 10);
        if (*at == ':') ++at;
      }
      SetPopupValueOr(&d->resolution, kMenuContourResolution, static_cast<int32_t>(f[0]), 1);
      SetPopupValueOr(&d->style, kMenuLineStyle, static_cast<int32_t>(f[1]), 1);
      ReadColour(static_cast<int32_t>(f[2] & 0xFFFFFF), &d->colour, &d->colourPopup);
      SetPopupValueOr(&d->labels, kMenuContourLabels, static_cast<int32_t>(f[3]), 1);
    }
  }
  // A fixed sheet resolution v has the sheet of resolution byte 11 - v.
  if (const int32_t v = d->resolution.value; v >= 2) {
    // A value of 3, for example, takes the side for resolution byte 8. Value 1 never gets here and
    // keeps the sheet the plot was made with. The new sheet goes in before the old one is disposed
    // of, so the plot does not hold a dead handle.
    Obj** old = PlotCacheHandle(p);
    SetPlotCacheHandle(p, NewSheetCache(SheetSide(static_cast<uint8_t>(11 - v)), SheetSide(static_cast<uint8_t>(11 - v))));
    _DisposeObjHandle(old);
  }
  InsertPlot(p, where, atFirst, place);
  Select(SubObj(p, 1), kWhole);
}

void rdScatPlot(NotebookReader& in, Sel* place) {
  const int32_t marker = in.GetShort(1, 2000);
  in.GetShort(-9999, 9999);
  const int32_t colour = in.GetLong(0, kMaxFieldColour);
  in.GetShort(-9999, 9999);
  in.GetShort(-9999, 9999);
  bool first = false;
  Obj** where = PlotPlace(place, &first);
  Obj** p = NewScatPlot(NewUnk(), NewUnk(), NewUnk(), PlaceResolution(place));
  ScatterData* d = ScatterRec(p);
  // A marker number that the menu lacks becomes 4.
  SetPopupValueOr(&d->marker, 222, marker, 4);
  ReadColour(colour, &d->colour, &d->colourPopup);
  InsertPlot(p, where, first, place);
  Select(SubObj(p, 1), kWhole);
}

void rdField(NotebookReader& in, Sel* place) {
  const int32_t style = in.GetShort(1, 6);
  const int32_t heads = in.GetShort(0, 1);
  const int32_t density = in.GetShort(1, 5);
  const int32_t length = in.GetShort(0, 5);
  in.GetShort(-9999, 9999);
  in.GetShort(-9999, 9999);
  int32_t colour = in.GetLong(-1, kMaxFieldColour);
  in.GetShort(-9999, 9999);
  in.GetShort(-9999, 9999);
  // A missing colour is white for a field, unlike the axis, grid and tag records.
  if (colour == -1) colour = 0xFFFFFF;
  bool first = false;
  Obj** where = PlotPlace(place, &first);
  // The constant-vector case of a new field reads the selection; a field read keeps its text.
  Sel* sel = WorkingSel();
  // The first selection entry is copied by value, emptied while the plot is made and then put
  // back, so the reading goes on from the same selection.
  const Sel firstEntry = sel ? sel[0] : Sel{nullptr, 0};
  if (sel) sel[0] = Sel{nullptr, 0};
  Obj** p = NewFieldP(NewUnk(), NewUnk(), NewUnk(), PlaceResolution(place));
  if (sel) sel[0] = firstEntry;
  FieldData* d = FieldRec(p);
  SetPopupValueOr(&d->style, kMenuFieldStyle, style, 1);
  SetPopupValue(&d->heads, kMenuFieldHeads, heads);
  SetPopupValue(&d->density, kMenuFieldDensity, density);
  SetPopupValue(&d->length, kMenuFieldLength, length);
  ReadColour(colour, &d->colour, &d->colourPopup);
  InsertPlot(p, where, first, place);
  Select(SubObj(p, 1), kWhole);
}

void rdTag(NotebookReader& in, Sel* place) {
  const int32_t alignment = in.GetShort(11, 33);
  const int32_t pointer = in.GetShort(0, 1);
  in.GetShort(-999, 999);
  in.GetShort(-999, 999);
  int32_t colour = in.GetLong(-1, kMaxPackedColour);
  if (colour == -1) colour = 128 << 16 | 64 << 8 | 128;
  bool first = false;
  Obj** where = PlotPlace(place, &first);
  Obj** p = NewTagPlot(NewUnk(), NewUnk(), PlaceResolution(place));
  TagData* d = TagRec(p);
  // The limits 11 to 33 also let through numbers that are not in the menu; those become 22.
  SetPopupValueOr(&d->alignment, kMenuTagAlignment, alignment, 22);
  SetPopupValue(&d->pointer, kMenuTagPointer, pointer);
  ReadColour(colour, &d->colour, &d->colourPopup);
  InsertPlot(p, where, first, place);
  Select(SubObj(p, 1), kWhole);
}

// Reads either kind of cache for the plot that holds the place: the letter c after the g brings
// curve points, any other letter a sheet. The place is selected again at the end, so a cache
// record does not move the reading.
void rdGraphicCache(NotebookReader& in, Sel* place) {
  Obj** plot = place != nullptr && place->obj != nullptr ? GetObjProp(place->obj) : nullptr;
  const int c = in.NextChar();
  if (c == 'c') {
    // These are the plots whose writers use txCurveCache; a curve cache after a surface or contour
    // plot is bad data.
    if (plot == nullptr || strchr("LXRSFY", (*plot)->type) == nullptr) BadData();
    const int32_t state = in.GetShort(-1, 1);
    const int32_t n = in.GetLong(0, kMaxSavedCurveRecords);
    in.GetLong(0, 100);
    Obj** cache = NewCurveCache(n);
    // Reading a field can fail partway through. Until the cache is handed to the plot the guard
    // owns it and disposes of it on the way out; clearing the guard's handle passes the ownership
    // on.
    struct Guard {
      Obj** cache;
      ~Guard() {
        if (cache) _DisposeObjHandle(cache);
      }
    } guard{cache};
    CacheHead(cache)->validity = state == -1 ? kCacheInvalid : static_cast<uint8_t>(state);
    for (int32_t i = 0; i < n; ++i) {
      CurvePoint& pt = CachePoints(cache)[i];
      pt = CurvePoint{};
      // Positions are unsigned, but negative numbers are accepted and wrap: -1 becomes 65535.
      pt.position = static_cast<uint16_t>(in.GetLong(-32768, 65536));
      pt.p.x = in.GetShort(INT16_MIN, INT16_MAX);
      pt.p.y = in.GetShort(INT16_MIN, INT16_MAX);
      pt.p.z = in.GetShort(INT16_MIN, INT16_MAX);
      // Points from version 1.10 text keep their coordinates but are not marked as computed.
      pt.p.flags = (pt.p.x != kSFixedNone && !in.version110) ? kPointComputed : 0;
      if (pt.p.x == kSFixedNone) pt.p.flags |= kPointOffScale;
    }
    CurvePoint* pts = CachePoints(cache);
    // A family's members follow one another, each starting again at position 0: only a fall
    // elsewhere is damage to repair.
    const bool family = (*plot)->type == oKind::CurvePlot && (*plot)->count > 2 && IsCurveFamily(SubObj(plot, 2));
    // Puts right a position that falls below the one before it. The bounds leave out the ends
    // because the repair looks two points back and one ahead.
    for (int32_t i = 2; i < n - 1; ++i) {
      if (family && pts[i].position == 0) continue;
      if (pts[i - 1].position > pts[i].position) {
        if (pts[i].position < pts[i - 2].position) {
          // This point is also below the one two back, so it is the odd one out and moves midway
          // between its neighbours: in 10, 20, 5, 40 the 5 becomes (20 + 40) / 2 = 30. Its
          // coordinates no longer fit, so it is marked off scale.
          pts[i].position = static_cast<uint16_t>((pts[i - 1].position + pts[i + 1].position) / 2);
          pts[i].p.flags = kPointOffScale;
          pts[i].p.x = kSFixedNone;
        } else {
          // Here the point before is too high: in 10, 50, 20, 40 the 50 becomes (10 + 20) / 2 =
          // 15.
          pts[i - 1].position = static_cast<uint16_t>((pts[i - 2].position + pts[i].position) / 2);
          pts[i - 1].p.flags = kPointOffScale;
          pts[i - 1].p.x = kSFixedNone;
        }
      }
    }
    if (n > 0) pts[0].p.flags &= static_cast<uint8_t>(~kPointComputed);
    if ((*plot)->type == oKind::GridPlot) {
      // A grid's lines come one record each, into its first empty entry.
      Obj** gch = PlotCacheHandle(plot);
      // When no entry is empty the grid cache is enlarged by one, so any number of line records
      // can follow.
      int32_t at = 0;
      while (at < GridCacheCount(gch) && GridCacheEntry(gch, at) != nullptr) ++at;
      if (at >= GridCacheCount(gch)) AllocGridCache(gch, at + 1);
      SetGridCacheEntry(gch, at, cache);
      guard.cache = nullptr;
      Select(place->obj, place->where);
      return;
    }
    // The old cache is disposed of only after the new one has taken its place in the plot.
    Obj** old = PlotCacheHandle(plot);
    SetPlotCacheHandle(plot, cache);
    guard.cache = nullptr;
    if (old != nullptr) _DisposeObjHandle(old);
  } else {
    if (plot == nullptr || ((*plot)->type != oKind::SurfacePlot && (*plot)->type != oKind::ContourPlot)) BadData();
    const int32_t rows = in.GetShort(1, 1029);
    const int32_t columns = in.GetShort(1, 1029);
    Obj** sch = NewSheetCache(rows, columns);
    struct Guard {
      Obj** sch;
      ~Guard() {
        if (sch) _DisposeObjHandle(sch);
      }
    } guard{sch};
    float reals[3] = {0, 0, 0};
    // Three fields are read but only two are used, the third being written as a question mark. A
    // field that is no number counts as 0 here, whereas rdG3D treats it as bad data.
    for (float& r : reals) {
      char buf[100];
      in.LayoutFields(buf, 1, 96);
      if (sscanf(buf, "%f", &r) != 1) r = 0;
    }
    SheetHead(sch)->firstLevel = reals[0];
    SheetHead(sch)->step = reals[1];
    for (int32_t i = 0; i < rows * columns; ++i) {
      // The cast keeps all 32 bits: -2147417597 is 0x80010203 again, which gives red 1, green 2,
      // blue 3 and flag bit 0.
      const uint32_t packed = static_cast<uint32_t>(in.GetLong(INT32_MIN, INT32_MAX));
      Point3D& p = SheetPoints(sch)[i];
      p.red = static_cast<uint8_t>(packed >> 16);
      p.green = static_cast<uint8_t>(packed >> 8);
      p.blue = static_cast<uint8_t>(packed);
      p.flags = 0;
      for (int32_t b = 0; b < 4; ++b)
        if (packed & (1u << (31 - b))) p.flags |= static_cast<uint8_t>(1 << b);
      p.x = in.GetShort(INT16_MIN, INT16_MAX);
      p.y = in.GetShort(INT16_MIN, INT16_MAX);
      p.z = in.GetShort(INT16_MIN, INT16_MAX);
    }
    // As in a curve cache, the first record keeps its coordinates but loses its computed mark, and
    // here its coloured mark too.
    SheetPoints(sch)[0].flags &= static_cast<uint8_t>(~(kPointComputed | kPaneColoured));
    Obj** old = PlotCacheHandle(plot);
    SetPlotCacheHandle(plot, sch);
    guard.sch = nullptr;
    if (old != nullptr) _DisposeObjHandle(old);
  }
  Select(place->obj, place->where);
}

// Must run before graph records are written or read. A plot letter needs both a writer and a
// reader; g has a reader only, because caches are written by the plots' own writers.
void InstallGraphRecords() {
  TextMsg.Register('G', txGraph);
  TextMsg.Register('Z', txG3D);
  TextMsg.Register('L', txCurvePlot);
  TextMsg.Register('X', txAxis);
  TextMsg.Register('R', txGrid);
  TextMsg.Register('S', txScatPlot);
  TextMsg.Register('F', txField);
  TextMsg.Register('Y', txTag);
  TextMsg.Register('D', txSurfacePlot);
  TextMsg.Register('O', txContourPlot);
  RegisterRecordReader('D', rdSurface);
  RegisterRecordReader('O', rdContour);
  RegisterRecordReader('R', rdGrid);
  RegisterRecordReader('S', rdScatPlot);
  RegisterRecordReader('F', rdField);
  RegisterRecordReader('Y', rdTag);
  RegisterRecordReader('G', rdGraph);
  RegisterRecordReader('Z', rdG3D);
  RegisterRecordReader('L', rdCurvePlot);
  RegisterRecordReader('X', rdAxis);
  RegisterRecordReader('g', rdGraphicCache);
}
