// Axes.
#include "graphs/axes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "algebra/definitions.h"
#include "core/assertion_log.h"
#include "core/real_to_int.h"
#include "core/special_reals.h"
#include "expr/constructors.h"
#include "expr/display_utils.h"
#include "expr/leaves.h"
#include "expr/error_obj.h"
#include "expr/obj.h"
#include "expr/predef.h"
#include "expr/tree_ops.h"
#include "graphs/curves.h"
#include "graphs/frame_buttons.h"
#include "graphs/graph_records.h"
#include "graphs/projection.h"
#include "notebook/manip_replay.h"
#include "numeric/calculate.h"
#include "typeset/display_metrics.h"
#include "typeset/graph_port.h"
#include "typeset/prefs.h"
#include "typeset/size_draw.h"

namespace {

// Each table lists the tick mantissas of one decade. Its closing 10 is the next decade's 1, so the
// lengths below leave it out; counting it would produce that tick twice.
const double kLogTab0[] = {1, 2, 5, 10};
const double kLogTab1[] = {1, 1.5, 2, 3, 4, 5, 6, 8, 10};
const double kLogTab2[] = {1, 1.2, 1.4, 1.6, 1.8, 2, 2.5, 3, 3.5, 4, 4.5, 5, 6, 7, 8, 9, 10};
const double* const kLogTabs[3] = {kLogTab0, kLogTab1, kLogTab2};
const int32_t kLogTabLengths[3] = {3, 8, 16};

// The axis being drawn: its tick loop, its line's cache and parameter range.
struct AxisWork {
  // The loop's current value is read by LocateLabel, so PutAxisRange has to run before a label is
  // placed.
  AxisRangeLoop axrl;
  Obj** cache = nullptr;
  // The line's parameter values at cache positions 0 and 65535; LocateLabel uses them to turn a
  // tick's value into a position.
  double oldstart = 0, oldend = 1;
};
// Shared by the whole tick drawing. PlotAxis and DrawAxisMark must fill the cache, the span and
// the tick loop for their axis before they call LabelPoint or LabelAxis, otherwise the marks land
// on the axis drawn before. The cache is borrowed from the axis, not owned.
AxisWork aw;

double Ceil(double x) { return std::ceil(x); }
double Floor(double x) { return std::floor(x); }

bool LabelsFlipped(Obj** axis) { return AxisRec(axis)->side.itemCode == (kMenuLabelSide << 8 | 2); }

oColor AxisColour(Obj** axis) { return AxisRec(axis)->colour; }

// The parameter position of the current tick on the axis line and the pixels there: false when
// no record lies beyond it.
bool LocateLabel(int32_t* h, int32_t* v, int32_t* nh, int32_t* nv) {
  if (aw.cache == nullptr || aw.oldend == aw.oldstart) return false;
  const double current = aw.axrl.loop.current;
  // Scales the tick to the cache's position range: on a line from 0 to 10, the value 2.5 gives
  // floor(16383.75 + 0.5) = 16384.
  const int32_t p = oRealToInt32(std::floor((current - aw.oldstart) / (aw.oldend - aw.oldstart) * 65535 + 0.5));
  const int32_t n = CacheHead(aw.cache)->n;
  int32_t upper = -1;
  // Takes the first record strictly beyond the tick, which relies on the records being in
  // increasing position. A tick at or past the last record, or before the first one, finds no
  // segment to sit on and gets no label.
  for (int32_t i = 0; i < n; ++i)
    if (CachePoints(aw.cache)[i].position > p) {
      upper = i;
      break;
    }
  if (upper <= 0) return false;
  const CurvePoint lo = CachePoints(aw.cache)[upper - 1], hi = CachePoints(aw.cache)[upper];
  oPoint a{}, b{};
  if (!P3DToPix(&lo.p, &a, 0) || !P3DToPix(&hi.p, &b, 1)) return false;
  const int32_t dh = b.h - a.h, dv = b.v - a.v;
  // The normal is scaled so that its longer component is 4. A segment running right by 50 pixels
  // gives nh = 0, nv = 4, which is below the line because v grows downwards. The 1 keeps the
  // division valid when both records fall on the same pixel.
  const int32_t len = std::max({std::abs(dh), std::abs(dv), 1});
  *nh = -4 * dv / len;
  *nv = 4 * dh / len;
  int64_t w0, w1;
  // On a linear axis the tick divides the segment by cache position. On the other axes it divides
  // it by logarithms: 100 between records at 10 and 1000 has weights 10000 and 10000 and lands
  // halfway, where the plain values would put it near the lower end.
  if (aw.axrl.mode == -2) {
    w0 = p - lo.position;
    w1 = hi.position - p;
  } else {
    auto value = [](const CurvePoint& r) { return aw.oldstart + (aw.oldend - aw.oldstart) * r.position / 65535; };
    w0 = oRealToInt32(10000 * std::log10(current / value(lo)));
    w1 = oRealToInt32(10000 * std::log10(value(hi) / current));
    // On a falling range both logarithms come out negative; turning both keeps their ratio and
    // makes the total positive.
    if (w0 < 0) w0 = -w0, w1 = -w1;
  }
  // Half the total is added before dividing so that the pixel is rounded: with w1 = 3, w0 = 1 and
  // ends at 100 and 110, (300 + 110 + 2) / 4 gives 103.
  int64_t t = w0 + w1, bias = t >> 1;
  if (t < 1) t = 1, bias = 0;
  *h = static_cast<int32_t>((w1 * a.h + w0 * b.h + bias) / t);
  *v = static_cast<int32_t>((w1 * a.v + w0 * b.v + bias) / t);
  return true;
}

// Labels kept while a graph is drawn, placed when its drawing ends: the axis names first, then
// the tick values in the order they came, each skipped when it would overlap a label placed
// before it. Outside a graph's drawing labels are drawn at once.
struct PendingLabel {
  oZone box;
  oColor colour;
  std::string text, exponent;  // a tick value
  int32_t baseWidth = 0;
  Obj** name = nullptr;  // an axis name: a sized copy of the label (owned)
};
struct LabelPlacement {
  bool deferring = false;
  bool started = false;  // placed holds the frame's obstacles and the labels placed so far
  std::vector<PendingLabel> pending;
  std::vector<oZone> placed;
};
// One set of labels for the file: AxisLabelScope switches deferring on and off, the label
// functions add to pending, and PlaceLabels empties it.
LabelPlacement labels;

// The box of a tick value: width and height from the tiny font, aligned to (h, v).
struct ValueLayout {
  std::string text, exponent;
  int32_t baseWidth;
  oZone box;
};
// An alignment of -1 puts the box's left (or top) edge at the point, 0 centres it and 1 puts the
// right (or bottom) edge there.
ValueLayout LayOutValue(const DrawContext& dc, oGraphPort* port, double value, int32_t h, int32_t v, int32_t hAlign, int32_t vAlign,
                        int32_t digits) {
  ValueLayout l;
  l.text = AxisValueText(value, digits, &l.exponent);
  const int32_t font = dc.dTinyFont;
  l.baseWidth = port->stringWidth(l.text.c_str(), font);
  // The 2 extra units leave one on each side of the text, matching the left + 1 at which
  // PaintValue starts.
  const int32_t width = l.baseWidth + (l.exponent.empty() ? 0 : port->stringWidth(l.exponent.c_str(), font)) + 2;
  // An exponent is drawn 3 units higher than the digits, so the box grows by the same 3 units.
  const int32_t height = 3 * dc.dTinySize / 4 + (l.exponent.empty() ? 2 : 5);
  const int32_t left = h - width * (hAlign + 1) / 2;
  const int32_t top = v - height * (vAlign + 1) / 2;
  l.box = oZone{left, top, left + width, top + height, 0, 0};
  return l;
}

// Draws in the port's current colours, so the caller sets them first. The box is erased beforehand
// so that lines already drawn do not run through the digits.
void PaintValue(const DrawContext& dc, oGraphPort* port, const ValueLayout& l) {
  port->eraseZone(&l.box);
  const int32_t font = dc.dTinyFont;
  port->drawString(l.text.c_str(), font, l.box.left + 1, l.box.bottom - 1);
  if (!l.exponent.empty()) port->drawString(l.exponent.c_str(), font, l.box.left + 1 + l.baseWidth, l.box.bottom - 4);
}

// Sets its own colour and leaves the port black on white, so a caller that paints values
// afterwards must set their colour again.
void PaintName(DrawContext& dc, oGraphPort* port, Obj** copy, const oColor& colour) {
  port->setColors(&colour, &oWhite);
  port->eraseZone(&ObjZone(copy));
  DrawTree(dc, copy);
  port->setColors(&oBlack, &oWhite);
}

// Whether box, widened by a gap of two points, meets a label placed already, or reaches out of
// the graph's frame (where it would be cut and could read as another number).
bool Crowded(const DrawContext& dc, const oZone& box) {
  const int32_t one = std::max(dc.dOne, 1), gap = 2 * one;
  const oZone& frame = GraphNow().vbounds;
  if (box.left < frame.left + one || box.right > frame.right - one || box.top < frame.top + one ||
      box.bottom > frame.bottom - one)
    return true;
  // The comparisons are strict, so boxes exactly one gap apart are accepted: with a gap of 2 and a
  // placed label ending at 50, a box starting at 52 fits and one starting at 51 does not.
  for (const oZone& z : labels.placed)
    if (box.left - gap < z.right && z.left < box.right + gap && box.top - gap < z.bottom && z.top < box.bottom + gap)
      return true;
  return false;
}

// Draws the tick mark at once but queues the value while labels are deferred, so the mark remains
// even when its value is later skipped for lack of room.
void LabelPoint(DrawContext& dc, double value, double span, Obj** axis, int32_t digits) {
  oGraphPort* port = dc.DrawPort;
  if (port == nullptr) return;
  const oColor c = AxisColour(axis);
  port->setColors(&c, &oWhite);
  int32_t h, v, nh, nv;
  if (!LocateLabel(&h, &v, &nh, &nv)) return;
  const int32_t one = std::max(dc.dOne, 1);
  port->startDeluxeLine(std::max(dc.dQuarter, 1), &c, kLineSolid, 1);
  port->moveTo(h + nh, v + nv);
  port->line(-2 * one * nh, -2 * one * nv);
  port->endLine();
  // Turned only after the mark is drawn: the label side moves the value, not the mark.
  if (LabelsFlipped(axis)) nh = -nh, nv = -nv;
  // Dividing by 3 reduces a normal component of -4 to 4 to an alignment of -1, 0 or 1. With nh = 4
  // the alignment is -1, so the box starts at the point and extends away from the axis; a
  // component below 3 in size centres it.
  ValueLayout l =
      LayOutValue(dc, port, ShownTickValue(value, span), h + 2 * one * nh, v + 2 * one * nv, -nh / 3, -nv / 3, digits);
  if (!labels.deferring) {
    PaintValue(dc, port, l);
    return;
  }
  PendingLabel p;
  p.box = l.box;
  p.colour = c;
  p.text = std::move(l.text);
  p.exponent = std::move(l.exponent);
  p.baseWidth = l.baseWidth;
  labels.pending.push_back(std::move(p));
}

void LabelAxis(DrawContext& dc, Obj** label, Obj** axis) {
  oGraphPort* port = dc.DrawPort;
  if (port == nullptr) return;
  int32_t h, v, nh, nv;
  if (!LocateLabel(&h, &v, &nh, &nv)) return;
  if (LabelsFlipped(axis)) nh = -nh, nv = -nv;
  const oColor c = AxisColour(axis);
  port->setColors(&c, &oWhite);
  // Sizing and moving write into the tree, so a copy is used and the axis's own label stays as it
  // is. The copy is disposed here after immediate painting, or else belongs to the pending label.
  Obj** copy = DupObj(label);
  SizeTree(dc, copy, 0);
  oZone z = ObjZone(copy);
  const int32_t width = z.right - z.left, height = z.bottom - z.top;
  // The name stands off the axis by two points along its normal, as the tick labels do, at any
  // resolution.
  const int32_t one = std::max(dc.dOne, 1);
  // Same alignment rule as LayOutValue. The width is multiplied before it is halved, so a centred
  // name 21 wide moves left by 10; halving the 1 first would give 0.
  const int32_t left = h + 2 * one * nh - width * ((-nh) / 3 + 1) / 2;
  const int32_t top = v + 2 * one * nv - height * ((-nv) / 3 + 1) / 2;
  ObjZone(copy) = oZone{left, top, left + width, top + height, z.math, z.base};
  if (!labels.deferring) {
    PaintName(dc, port, copy, c);
    DisposeObj(copy);
    return;
  }
  PendingLabel p;
  p.box = ObjZone(copy);
  p.colour = c;
  p.name = copy;
  labels.pending.push_back(std::move(p));
  port->setColors(&oBlack, &oWhite);
}

// What drawing an axis leaves behind: the temporary line range, the tick loop's variable and
// the port's colours.
struct AxisCleanup {
  DrawContext& dc;
  Obj** temporary;
  ~AxisCleanup() {
    if (temporary) DisposeObj(temporary);
    EndRange(&aw.axrl.loop);
    if (dc.DrawPort) dc.DrawPort->setColors(&oBlack, &oWhite);
  }
};

}  // namespace

// Children 1 to 3 are the locus, the range and the label, the order that AxisComplete and the
// drawing functions read them in.
Obj** NewAxis(const DrawContext& dc, Obj** locus, Obj** range, Obj** label, uint8_t resolution) {
  Obj** p = NewObj('X', RecordExtra('X', 4, sizeof(AxisData)));
  (*p)->count = 4;
  // The initial cache size doubles with each resolution step, 3 at 0 and 96 at 5; the cap of 12
  // limits it to 12288.
  SetPlotCacheHandle(p, NewCurveCache(3 << std::min<int32_t>(resolution, 12)));
  SetObj(p, 1, locus);
  SetObj(p, 2, range);
  SetObj(p, 3, label);
  AxisData* d = AxisRec(p);
  SetPopupItem(&d->side, kMenuLabelSide, 1);
  const Prefs* prefs = dc.UpdatePrefs;
  // Without preferences in the context the axis is opaque black.
  d->colour = prefs != nullptr ? prefs->colour : oColor{0, 0, 0, 255};
  SetColorPopup(&d->colour, &d->colourPopup);
  for (LineStart& l : d->lines) l.offset = -1;
  return p;
}

Obj** NewAxis(Obj** locus, Obj** range, Obj** label, uint8_t resolution) {
  const DrawContext none(TheDisplayStyle);
  return NewAxis(none, locus, range, label, resolution);
}

// The handle that ResolveCurve returns is stored back, so the axis holds the resolved cache from
// then on.
void ResolveAxis(Obj** axis, int32_t direction) {
  SetPlotCacheHandle(axis, ResolveCurve(PlotCacheHandle(axis), direction, axis));
}

// Sets up the tick loop from var = lo : hi, or from log10(var) = lo : hi, whose ends are
// exponents. The mode chosen here tells PutAxisRange how to read the loop: -2 for even steps on a
// linear axis, -3 for even steps in value on a short logarithmic one, 0 to 2 for a mantissa table,
// -1 for powers of ten. A step of 0 asks for an automatic one.
void SetAxisRange(Obj** e, AxisRangeLoop* l, double step) {
  *l = AxisRangeLoop{};
  if (e == nullptr || (*e)->type != oKind::Equal || (*e)->count < 2) ErrorNObj(kErrNoRangeVar, e);
  Obj** left = SubObj(e, 0);
  Obj** right = SubObj(e, 1);
  Obj** var = nullptr;
  bool log = false;
  if (left != nullptr && IsKnowable(left)) {
    var = left;
  } else if (left != nullptr && (*left)->type == oKind::Call && (*left)->count >= 2 && SubObj(left, 1) != nullptr &&
             IsKnowable(SubObj(left, 1)) && PredefID(SubObj(left, 0)) == kPredefLog10) {
    var = SubObj(left, 1);
    log = true;
  } else {
    ErrorNObj(kErrNoRangeVar, e);
  }
  if (right == nullptr || (*right)->type != oKind::Range) ErrorNObj(kErrNoRangeVar, e);
  const double lo = CalcToReal(SubObj(right, 0)), hi = CalcToReal(SubObj(right, 1));
  // The sign of a given step is ignored; the direction comes from the ends alone.
  double inc = step == 0 ? FindInc((hi - lo) / 3) : std::fabs(step);
  if (lo > hi) inc = -inc;
  RangeLoop& L = l->loop;
  // An error from SetRange is raised again with the range equation attached.
  auto set = [&](double a, double b, double s, uint8_t kind) {
    int16_t err = oCatchError([&] { SetRange(var, &L, a, b, s, kind); });
    if (err != 0) ErrorNObj(err, e);
  };
  if (!log) {
    // With an automatic step, ticks at the very ends are left out: 0 : 10 in steps of 2 starts at
    // ceil(0.001) * 2 = 2 and ends at floor(4.999) * 2 = 8. With a given step the tolerance works
    // the other way, so the same range runs from 0 to 10 and rounding errors do not lose an end
    // tick.
    if (step == 0)
      set(Ceil(lo / inc + 0.001) * inc, Floor(hi / inc - 0.001) * inc, inc, 1);
    else
      set(Ceil(lo / inc - 0.001) * inc, Floor(hi / inc + 0.001) * inc, inc, 1);
    l->mode = -2;
    return;
  }
  // From here on the step is measured in decades.
  const double d = std::fabs(inc);
  // The ticks are closer than a tenth of a decade, so they are spaced evenly in value instead. The
  // step is what d spans at the middle of the axis: for lo = 1, hi = 1.2 and d = 0.05 it is 0.122
  // * 12.59, about 1.54, before FindInc rounds it.
  if (d < 0.1) {
    double inc2 = FindInc((std::pow(10, d) - 1) * std::pow(10, (lo + hi) / 2));
    if (lo > hi) inc2 = -inc2;
    set(Ceil(std::pow(10, lo) / inc2 + 0.01) * inc2, Floor(std::pow(10, hi) / inc2 - 0.01) * inc2, inc2, 1);
    l->mode = -3;
    if (L.step < 0) ++L.last;
  } else if (d < 1) {
    // The finer the step, the denser the table: d = 0.5 gives three ticks a decade, d = 0.2 eight
    // and d = 0.12 sixteen.
    const int32_t k = d > 0.3162 ? 0 : d > 0.1414 ? 1 : 2;
    l->mode = k;
    l->table = kLogTabs[k];
    l->length = kLogTabLengths[k];
    l->decade = oRealToInt32(std::floor(lo));
    const bool rising = hi >= lo;
    // Rising, this is the first entry not below m; falling, the last entry not above it, or entry
    // 0.
    auto index = [&](double m) {
      if (rising) {
        int32_t j = 0;
        while (j < l->length && l->table[j] < m) ++j;
        return j;
      }
      int32_t j = l->length - 1;
      while (j > 0 && l->table[j] > m) --j;
      return j;
    };
    // Example with table 0, lo = 0.5 and hi = 2.3: the first mantissa is 3.16, so first = 2 (the
    // 5). With hd = 2 and mh = 1.995 the end index is 1, and last = 1 + 2 * 3 - 2 - 1 = 4. The
    // five ticks are 5, 10, 20, 50 and 100, all below 199.5.
    l->first = index(std::pow(10, lo - l->decade));
    const int32_t hd = oRealToInt32(std::floor(hi - l->decade));
    const double mh = std::pow(10, hi - l->decade - hd);
    int32_t last = index(mh) + hd * l->length - l->first - 1;
    // Falling ticks are counted downwards. From 2.3 to 0.5 with table 0, first = 0 in decade 2 and
    // the sum is 1 - 6 - 0 - 1 = -6, so last becomes 4: ticks 100, 50, 20, 10 and 5, all above
    // 3.16.
    if (!rising) last = -last - 2;
    // The loop is filled by hand because table ticks are not evenly spaced; start, end and step
    // stay exponents here, and only PutAxisRange produces values.
    L.var = var;
    L.step = inc;
    L.start = lo;
    L.end = hi;
    L.i = 0;
    L.last = last;
  } else {
    set(Ceil(lo / inc + 0.01) * inc, Floor(hi / inc - 0.01) * inc, inc, 3);
    // The loop counts in exponents, to which PutAxisRange raises ten.
    l->mode = -1;
    if (L.step < 0) ++L.last;
  }
}

// Moves the loop to tick k, or to a point between ticks for kAxisMiddle, where the axis name goes.
// The value is also given to the range variable, so a label expression calculated afterwards
// yields this tick's number.
double PutAxisRange(AxisRangeLoop* l, int32_t k) {
  RangeLoop& L = l->loop;
  L.i = k;
  double value;
  if (l->mode == -2 || l->mode == -3) {
    value = k == kAxisMiddle ? L.start + L.step / 2 : L.start + k * L.step;
  } else if (l->mode == -1) {
    value = k == kAxisMiddle ? std::pow(10, L.start + L.step / 2) : std::pow(10, L.start + k * L.step);
  } else if (k == kAxisMiddle) {
    value = (l->table[l->first] + l->table[l->first + 1]) / 2 * std::pow(10, l->decade);
  } else if (L.step >= 0) {
    // Counts entries from the start of the first decade: the remainder picks the mantissa and the
    // quotient the decade. With first = 2 and three entries, k = 2 gives g = 4, entry 1 one decade
    // up, which is 20 when the decade is 0.
    const int32_t g = k + l->first;
    value = l->table[g % l->length] * std::pow(10, g / l->length + l->decade);
  } else {
    // C++ division truncates towards zero, so 100 decades are added to keep g positive while k
    // counts down, and are taken off again in the power. With first = 0 and three entries, k = 1
    // gives 299: entry 2 and 99 - 100, the 5 of the decade below.
    const int32_t g = l->first + 100 * l->length - k;
    value = l->table[g % l->length] * std::pow(10, g / l->length + l->decade - 100);
  }
  L.current = value;
  if (L.var != nullptr) SetTempValue(L.var, value);
  return value;
}

// Turns the rounding residue of a tick at zero, such as 1e-17 on a span of 10, into a plain 0. A
// span of 0 switches this off; the callers pass it for logarithmic axes, where very small values
// are real ticks.
double ShownTickValue(double value, double span) {
  return span != 0 && std::fabs(value) / span < 1e-5 ? 0 : value;
}

// The mantissa is returned and the exponent given separately, so that it can be drawn raised:
// 12345678 at three digits gives "1.23x10" with the exponent "+07".
std::string AxisValueText(double value, int32_t digits, std::string* exponent) {
  exponent->clear();
  if (std::isinf(value)) return std::string(1, static_cast<char>(0xB0));
  if (std::isnan(value)) return "?";
  if (std::fabs(value) < oMINREAL) return "0";
  char buf[128];
  snprintf(buf, sizeof buf, "%-1.*g", std::clamp(digits, 1, 40), value);
  std::string text = buf;
  std::string mant = text, exp;
  const size_t e = text.find('e');
  if (e != std::string::npos) {
    mant = text.substr(0, e);
    exp = text.substr(e + 1);
  }
  // Groups of three digits counted away from the decimal point, on both sides.
  const size_t first = mant.find_first_of("0123456789");
  if (first == std::string::npos) {
    _oAssertionFailure(__FILE__, __LINE__, "firstDigit != NULL");
    return text;
  }
  const size_t point = mant.find('.');
  // The sign is set aside so that it does not count as a digit: -1234567 becomes -1 234 567, and a
  // fraction 14159 becomes 141 59.
  const std::string sign = mant.substr(0, first);
  std::string whole = mant.substr(first, point == std::string::npos ? std::string::npos : point - first);
  std::string frac = point == std::string::npos ? "" : mant.substr(point + 1);
  std::string out;
  for (size_t i = 0; i < whole.size(); ++i) {
    if (i > 0 && (whole.size() - i) % 3 == 0) out += ' ';
    out += whole[i];
  }
  if (point != std::string::npos) {
    out += '.';
    for (size_t i = 0; i < frac.size(); ++i) {
      if (i > 0 && i % 3 == 0) out += ' ';
      out += frac[i];
    }
  }
  out = sign + out;
  if (!exp.empty()) {
    out += "x10";
    *exponent = exp;
  }
  return out;
}

void DrawValue(DrawContext& dc, double value, int32_t h, int32_t v, int32_t hAlign, int32_t vAlign, int32_t digits) {
  oGraphPort* port = dc.DrawPort;
  if (port == nullptr) return;
  ValueLayout l = LayOutValue(dc, port, value, h, v, hAlign, vAlign, digits);
  if (!labels.deferring) {
    PaintValue(dc, port, l);
    return;
  }
  // A contour's level labels take their place among the axes' labels.
  PendingLabel p;
  p.box = l.box;
  // The colour is taken now, because by the time the label is placed the port will have others.
  p.colour = port->color;
  p.text = std::move(l.text);
  p.exponent = std::move(l.exponent);
  p.baseWidth = l.baseWidth;
  labels.pending.push_back(std::move(p));
}

// Scopes must not be nested: an inner one would drop the outer one's labels here and end the
// deferring when it closes.
AxisLabelScope::AxisLabelScope(DrawContext& dc, Obj** graph) : dc_(dc), graph_(graph) {
  DiscardLabels();
  labels.deferring = true;
}

// Labels not yet placed are dropped, not drawn, so PlaceLabels has to be called while the scope is
// alive.
AxisLabelScope::~AxisLabelScope() {
  DiscardLabels();
  labels.deferring = false;
}

// The pending list owns the sized name copies, so they are disposed before it is cleared.
void AxisLabelScope::DropPending() {
  for (PendingLabel& p : labels.pending)
    if (p.name != nullptr) DisposeObj(p.name);
  labels.pending.clear();
}

void AxisLabelScope::DiscardLabels() {
  DropPending();
  labels.placed.clear();
  labels.started = false;
}

// May be called more than once in a scope: the obstacles are collected only the first time and
// placed labels are remembered, so later values also keep clear of earlier ones.
void AxisLabelScope::PlaceLabels() {
  DrawContext& dc = dc_;
  oGraphPort* port = dc.DrawPort;
  if (port != nullptr) {
    // The frame's buttons and icons are drawn over the image: a value under them would be cut.
    if (!labels.started) labels.placed = GraphFrameObstacles(dc, graph_);
    labels.started = true;
    // Names first: an axis is read by its name, and a value next to another name is skipped.
    for (PendingLabel& p : labels.pending) {
      if (p.name == nullptr) continue;
      PaintName(dc, port, p.name, p.colour);
      labels.placed.push_back(p.box);
    }
    for (const PendingLabel& p : labels.pending) {
      if (p.name != nullptr || Crowded(dc, p.box)) continue;
      port->setColors(&p.colour, &oWhite);
      PaintValue(dc, port, ValueLayout{p.text, p.exponent, p.baseWidth, p.box});
      labels.placed.push_back(p.box);
    }
    port->setColors(&oBlack, &oWhite);
  }
  DropPending();
}

// For log10(x) = 0 : 2 this builds x = 10^0 : 10^2, so the line is sampled over the variable
// itself. The new tree holds copies and belongs to the caller; null means that the range can be
// used as it is.
Obj** AxisLineRange(Obj** range) {
  Obj** left = (*range)->type == oKind::Equal ? SubObj(range, 0) : nullptr;
  if (left != nullptr && (*left)->type == oKind::Call && PredefID(SubObj(left, 0)) == kPredefLog10) {
    Obj** bounds = SubObj(range, 1);
    if (bounds != nullptr && (*bounds)->type == oKind::Range)
      return NewBin('=', DupObj(SubObj(left, 1)),
                    NewBin(':', NewBin('^', NewInt(10), DupObj(SubObj(bounds, 0))),
                           NewBin('^', NewInt(10), DupObj(SubObj(bounds, 1)))));
  }
  return nullptr;
}

bool AxisComplete(Obj** axis) {
  for (int32_t i = 1; i <= 3; ++i)
    if (SubObj(axis, i) == nullptr || hasUnknown(SubObj(axis, i))) return false;
  return true;
}

// Draws a single tick, or the name for kAxisMiddle, from the cache the axis already holds, without
// plotting the line again.
void DrawAxisMark(DrawContext& dc, Obj** axis, int32_t k) {
  if (!AxisComplete(axis)) return;
  Obj** range = SubObj(axis, 2);
  Obj** label = SubObj(axis, 3);
  Obj** temporary = AxisLineRange(range);
  AxisCleanup cleanup{dc, temporary};
  // The line's parameter span, as the curve machinery samples it.
  RangeLoop line;
  line.init(temporary != nullptr ? temporary : range, 65535, 2);
  // Reproduces the span of positions 0 to 65535. Only these numbers are needed, so the loop is
  // ended before the tick loop takes the variable.
  aw.oldstart = line.start;
  aw.oldend = line.start + 65535 * line.step;
  EndRange(&line);
  aw.cache = PlotCacheHandle(axis);
  SetAxisRange(range, &aw.axrl, 0);
  const RangeLoop& L = aw.axrl.loop;
  if (k == kAxisMiddle) {
    PutAxisRange(&aw.axrl, kAxisMiddle);
    LabelAxis(dc, label, axis);
    return;
  }
  const int32_t digits = NDigits(L.step, L.start, L.end) + 2;
  // Only a linear axis passes a span, so only there are tiny values shown as 0.
  const double span = aw.axrl.mode == -2 ? std::fabs(L.end - L.start) : 0;
  PutAxisRange(&aw.axrl, k);
  LabelPoint(dc, CalcToReal(label), span, axis, digits);
}

void PlotAxis(DrawContext& dc, Obj** axis) {
  Obj** locus = SubObj(axis, 1);
  Obj** range = SubObj(axis, 2);
  Obj** label = SubObj(axis, 3);
  if (!AxisComplete(axis)) return;
  const oColor colour = AxisColour(axis);
  Obj** temporary = AxisLineRange(range);
  Obj** line = temporary != nullptr ? temporary : range;
  AxisCleanup cleanup{dc, temporary};
  Obj** cache = PlotCacheHandle(axis);
  // PlotCurve gets the handle by address and may replace it; the destructor puts the current one
  // back into the axis when the function is left.
  struct Store {
    Obj** axis;
    Obj*** cache;
    ~Store() { SetPlotCacheHandle(axis, *cache); }
  } store{axis, &cache};
  PlotCurve(dc, &cache, locus, line, 0, &colour, 1);
  // Takes the parameter span the curve was just plotted over, so it must follow PlotCurve and
  // precede the first label.
  StealMinMax(&aw.oldstart, &aw.oldend);
  aw.cache = cache;
  SetAxisRange(range, &aw.axrl, 0);
  const RangeLoop& L = aw.axrl.loop;
  const int32_t digits = NDigits(L.step, L.start, L.end) + 2;
  const double span = aw.axrl.mode == -2 ? std::fabs(L.end - L.start) : 0;
  for (int32_t i = 0;; ++i) {
    aw.axrl.loop.i = i;
    if (BeyondRange(&aw.axrl.loop)) break;
    PutAxisRange(&aw.axrl, i);
    // The number shown is the label expression calculated at this tick, not the range variable
    // itself, so a label such as 2x shows doubled values.
    LabelPoint(dc, CalcToReal(label), span, axis, digits);
  }
  // When labels are not deferred, the name is painted after the values and erases those beneath
  // it.
  PutAxisRange(&aw.axrl, kAxisMiddle);
  LabelAxis(dc, label, axis);
}
