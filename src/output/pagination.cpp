// Notebook pagination in the standard style.
#include "output/pagination.h"

#include <algorithm>

#include "core/memory.h"
#include "editor/edxstring.h"
#include "editor/ematrix.h"
#include "editor/estring.h"
#include "expr/kind_sets.h"
#include "expr/rows.h"
#include "expr/tree_ops.h"
#include "graphs/graph_draw.h"
#include "graphs/graph_records.h"
#include "graphs/limits.h"
#include "graphs/projection.h"
#include "notebook/comments.h"
#include "typeset/display_metrics.h"
#include "typeset/draw_context.h"
#include "typeset/size_draw.h"
#include "typeset/zone.h"

oPagination& Pagination() {
  static oPagination p;
  return p;
}

namespace {

oZone GlobalZone(DrawContext& dc, Obj** o) {
  Obj** main = o;
  while ((*main)->parent) main = (*main)->parent;
  SettWhere(dc, main);
  const oZone origin = dc.tWhere;
  SettWhere(dc, o);
  oZone z = dc.tWhere;
  oOffsetZone(&z, -origin.left, -origin.top);
  return z;
}

std::vector<int32_t> SentenceLineTops(Obj** s) {
  std::vector<int32_t> tops;
  if ((*s)->type == oKind::Rule) {
    const RuleData* d = KindRecord<RuleData>(s);
    for (const LineStart& l : d->lines) {
      if (l.offset < 0) break;
      tops.push_back(l.topY);
    }
  }
  return tops;
}

std::vector<int32_t> CommentLineBottoms(Obj** c, bool* table) {
  *table = false;
  std::vector<int32_t> bottoms;
  CommentData* d = CommentOf(c);
  if (!d || !d->text) return bottoms;
  eExpr* body = d->text->get(0);
  if (!body) return bottoms;
  if (body->count == 1 && body->get(0) && body->get(0)->isMatrix()) {
    // A body that is one matrix is laid out as a table: its pages end at row boundaries. The
    // bottom boundary is reported too, so that a last row that does not fit moves as well.
    auto* m = static_cast<eMatrix*>(body->get(0));
    *table = true;
    for (int32_t r = 0; r <= m->rows && m->rows > 0; ++r) bottoms.push_back(m->zone.top + m->topOffset(r));
    return bottoms;
  }
  if (!body->isDxString()) return bottoms;
  const eDxStringInfo* info = static_cast<eDxString*>(body)->info;
  if (!info) return bottoms;
  // Each line ends where the next begins; the sentinel holds the last line's bottom.
  for (int32_t i = 1; i <= info->lineCount; ++i) bottoms.push_back(info->lines()[i].top);
  return bottoms;
}

int32_t InsertSpacerComment(DrawContext& dc, Obj** theory, int32_t index) {
  Obj** spacer = NewComment("", 100, 'c');
  InsertObj(theory, index, spacer);
  SizeObj(dc, spacer);
  return dc.tHeight;
}

// The graph as laid out at the measuring port's scale: its frame below the statement's top, and
// the animation sentence under the frame.
bool GraphPageFacts(DrawContext& dc, Obj** g, oGraphPageFacts* facts) {
  if ((*g)->type != oKind::Graph2D && (*g)->type != oKind::Graph3D) return false;
  facts->flags = GraphRec(g)->flags;
  ScopedValue where(dc.tWhere);
  dc.tWhere = PageFacts().zone(dc, g);
  SetBounds(dc, g);
  facts->frame = GraphNow().vbounds;
  dc.tWhere = oZone{};
  facts->animationHeight = GetAnimBounds(dc, g);
  return true;
}

void DefaultFacts(oPageFacts& f) {
  f.zone = GlobalZone;
  f.lineTops = SentenceLineTops;
  f.commentLines = CommentLineBottoms;
  f.insertSpacer = InsertSpacerComment;
  f.graphFacts = GraphPageFacts;
}

bool IsSentenceKind(uint8_t k) {
  return KindIn(k, {oKind::SurfacePlot, oKind::FieldPlot, oKind::Rule, oKind::CurvePlot, oKind::ContourPlot,
                    oKind::GridPlot, oKind::ScatterPlot, oKind::Axis, oKind::Tag});
}

// Closing the page with clip k and advance a.
void ClosePage(int32_t k, int32_t a) {
  oPagination& p = Pagination();
  PageRow row;
  row.firstRow = p.thispage;
  row.page = p.vpageno;
  row.offset = p.vertoffset;
  row.spacerTheory = p.insTheory;
  row.spacerIndex = p.insIndex;
  row.clip = k;
  if (static_cast<int32_t>(p.pageRows.size()) <= p.vpageno) p.pageRows.resize(p.vpageno + 1);
  p.pageRows[p.vpageno] = row;
  p.vertoffset += a;
  p.vpageno += 1;
  p.currentpageheight = 0;
  p.cliphere = 0;
  p.insTheory = nullptr;
  p.insIndex = 0;
}

void EndRule(DrawContext& dc) {
  oPagination& p = Pagination();
  if (p.currentpageheight + dc.dFour < p.PageHeight)
    p.currentpageheight += dc.dFour;
  else
    ClosePage(p.currentpageheight, p.currentpageheight);
}

void TheoryWalk(DrawContext& dc, Obj** o) {
  oCheckStack();
  oPagination& p = Pagination();
  const int32_t first = FirstProp(o);
  for (int32_t i = first; i < (*o)->count; i = NextPropRow(o, i)) {
    Obj** r = SubObj(o, i);
    if (!r) continue;
    if (FitsOnCurrentPage(dc, r)) continue;
    bool closed = false;
    if ((*r)->type == oKind::CaseTheory && i == first) {
      p.temppageheight += dc.dIconSize + dc.dFour;
      if (p.temppageheight < p.PageHeight) {
        p.currentpageheight = p.temppageheight;
        ChopPages(dc, r, o);
        continue;
      }
      p.extrapageheight += PageFacts().insertSpacer(dc, o, i);
      const int32_t h = (PageFacts().zone(dc, r).top - dc.dOne) - p.vertoffset + p.extrapageheight;
      p.currentpageheight = h;
      p.insTheory = o;
      p.insIndex = i;
      ClosePage(p.cliphere, h);
      closed = true;
      // The spacer stands at i now: the statement is the next row.
      i = NextPropRow(o, i);
      r = SubObj(o, i);
    } else {
      if (ChopPages(dc, r, o)) continue;
      ClosePage(p.cliphere, p.currentpageheight);
      closed = true;
    }
    if (closed && !FitsOnCurrentPage(dc, r)) ChopPages(dc, r, o);
  }
  EndRule(dc);
}

// A graph's frame taller than the room left: sliced into page-high pieces.
void SliceGraph(const oZone& f) {
  oPagination& p = Pagination();
  const int32_t room = p.PageHeight - p.currentpageheight;
  int32_t rest = f.bottom - f.top - room;
  p.currentpageheight = p.PageHeight;
  ClosePage(p.cliphere, p.PageHeight);
  while (rest >= 1 && rest > p.PageHeight) {
    ClosePage(0, p.PageHeight);
    rest -= p.PageHeight;
  }
  p.currentpageheight = rest >= 1 ? rest : 0;
}

void GraphPropWalk(DrawContext& dc, Obj** o) {
  oCheckStack();
  oPagination& p = Pagination();
  for (int32_t i = FirstProp(o); i < (*o)->count; i = NextPropRow(o, i)) {
    Obj** r = SubObj(o, i);
    if (!r) continue;
    const int32_t pageBefore = p.vpageno;
    if (FitsOnCurrentPage(dc, r) || ChopUpLines(dc, r)) {
      p.cliphere = 0;
      continue;
    }
    // A one-line statement that does not fit has ended the page above itself already: ending it
    // once more would leave a page without ink (the statement then starts the page after it).
    if (p.vpageno == pageBefore) ClosePage(p.cliphere, p.currentpageheight);
    if (!FitsOnCurrentPage(dc, r)) ChopPages(dc, r, o);
    p.cliphere = 0;
  }
  EndRule(dc);
}

uint8_t GraphRules(DrawContext& dc, Obj** o) {
  oCheckStack();
  oPagination& p = Pagination();
  if (FitsOnCurrentPage(dc, o)) return 1;
  oGraphPageFacts g;
  const oZone z = PageFacts().zone(dc, o);
  if (!PageFacts().graphFacts(dc, o, &g)) {
    // Without the graph's facts it is one block: sliced when taller than a page, else moved.
    g.flags = 0;
    g.frame = z;
  }
  // A graph that does not fit on a page with nothing on it yet is sliced: moving it on would
  // end that page empty, and paginating it again would find the same page.
  const bool freshPage = p.currentpageheight == 0;
  if (!(g.flags & 1)) {
    if (z.bottom - z.top > p.PageHeight || freshPage) {
      SliceGraph(z);
      return 1;
    }
    ClosePage(p.cliphere, p.currentpageheight);
    if (FitsOnCurrentPage(dc, o)) return 1;
    ChopPages(dc, o, (*o)->parent);
    return 1;
  }
  const int32_t f = g.frame.bottom - g.frame.top;
  const int32_t firstProp = FirstProp(o);
  const oZone pz = firstProp < (*o)->count && SubObj(o, firstProp) ? PageFacts().zone(dc, SubObj(o, firstProp)) : z;
  const int32_t d = (pz.top - z.top) - f - dc.dTwo;
  if (f >= p.PageHeight || (freshPage && f + dc.dTwo >= p.PageHeight)) {
    SliceGraph(g.frame);
    GraphPropWalk(dc, o);
    return 1;
  }
  if (p.currentpageheight + f + dc.dTwo < p.PageHeight) {
    p.currentpageheight += f + dc.dTwo;
    if (g.flags & 0x10) {
      const int32_t a = g.animationHeight;
      if (p.currentpageheight + a < p.PageHeight) {
        p.currentpageheight += a;
      } else {
        p.cliphere = p.currentpageheight;
        ClosePage(p.currentpageheight, p.currentpageheight);
        p.currentpageheight = a;
      }
    }
    if (d + p.currentpageheight < p.PageHeight) {
      p.currentpageheight += d;
    } else {
      p.cliphere = p.currentpageheight;
      ClosePage(p.currentpageheight, p.currentpageheight);
      p.currentpageheight = d;
    }
    GraphPropWalk(dc, o);
    return 1;
  }
  ClosePage(p.currentpageheight, p.currentpageheight);
  if (FitsOnCurrentPage(dc, o)) return 1;
  ChopPages(dc, o, (*o)->parent);
  return 1;
}

}  // namespace

oPageFacts& PageFacts() {
  static oPageFacts f = [] {
    oPageFacts d;
    DefaultFacts(d);
    return d;
  }();
  return f;
}

void ResetPageFacts() { DefaultFacts(PageFacts()); }

uint8_t FitsOnCurrentPage(DrawContext& dc, Obj** o) {
  oPagination& p = Pagination();
  const int32_t h = PageFacts().zone(dc, o).bottom - p.vertoffset + p.extrapageheight;
  const bool pageBreak = (*o)->type == oKind::PageBreak;
  if (h < p.PageHeight) {
    p.currentpageheight = h;
    if (pageBreak) {
      p.cliphere = h;
      ClosePage(h, h);
    }
    return 1;
  }
  if (!pageBreak) return 0;
  p.cliphere = p.currentpageheight;
  ClosePage(p.currentpageheight, p.currentpageheight);
  return 1;
}

uint8_t ChopPages(DrawContext& dc, Obj** o, Obj** parent) {
  oCheckStack();
  (void)parent;
  const uint8_t k = (*o)->type;
  switch (static_cast<oKind>(k)) {
    case oKind::PageBreak:
      FitsOnCurrentPage(dc, o);
      return 1;
    case oKind::Table:
      return 0;
    case oKind::Comment:
      return FitsOnCurrentPage(dc, o) ? 1 : ChopUpLines(dc, o);
    case oKind::MainTheory:
    case oKind::CaseTheory:
      TheoryWalk(dc, o);
      return 1;
    case oKind::Graph2D:
    case oKind::Graph3D:
      return GraphRules(dc, o);
    default:
      return FitsOnCurrentPage(dc, o);
  }
}

namespace {

// Lines of heights edges[i] - edges[i - 1] (edges[-1] taken as first) laid onto the pages from
// index from on: a line that does not fit ends the page above it, clipped `shift` units higher.
uint8_t LayLines(const std::vector<int32_t>& edges, size_t from, int32_t before, int32_t shift) {
  oPagination& p = Pagination();
  uint8_t result = 0;
  int32_t previous = before;
  for (size_t i = from; i < edges.size(); ++i) {
    const int32_t l = edges[i] - previous;
    previous = edges[i];
    if (p.currentpageheight + l >= p.PageHeight) {
      const int32_t clip = p.currentpageheight - shift;
      ClosePage(clip, clip);
      p.currentpageheight = l;
      result = 1;
    } else {
      p.currentpageheight += l;
    }
  }
  return result;
}

}  // namespace

uint8_t ChopUpLines(DrawContext& dc, Obj** s) {
  oPagination& p = Pagination();
  const uint8_t k = (*s)->type;
  if (IsSentenceKind(k)) {
    std::vector<int32_t> y = PageFacts().lineTops(s);
    const int32_t y1 = y.size() >= 2 ? y[1] : 0;
    if (y1 == 0) {
      p.cliphere = p.currentpageheight;
      ClosePage(p.currentpageheight, p.currentpageheight);
      return 0;
    }
    if (y1 < 0) return 0;
    // The lines whose tops follow the first, up to the first top that is not below it.
    size_t n = 1;
    while (n < y.size() && y[n] > 0) ++n;
    y.resize(n);
    return LayLines(y, 1, y[0], 0);
  }
  if (k != oKind::Comment) return 0;
  bool table = false;
  const std::vector<int32_t> lines = PageFacts().commentLines(s, &table);
  const int32_t n = static_cast<int32_t>(lines.size());
  // A table's rows end their page at the row; a text's lines one unit above the line.
  if (table) return LayLines(lines, 0, 0, 0);
  if (n == 1) {
    p.cliphere = p.currentpageheight;
    return 0;
  }
  if (n < 1) return 0;
  return LayLines(lines, 0, 0, dc.dOne);
}


void PaginateMainTheory(DrawContext& dc, Obj** main) {
  oPagination& p = Pagination();
  p.maxpagesacross = 1;
  p.pageRows.clear();
  p.thispage = FirstProp(main);
  p.vertoffset = p.vpageno = p.currentpageheight = p.cliphere = p.extrapageheight = 0;
  // Reset for every pagination: kept from the last one, it would put a spacer before every case.
  p.temppageheight = 0;
  p.insTheory = nullptr;
  p.insIndex = 0;
  ChopPages(dc, main, main);
  ClosePage(p.cliphere, p.currentpageheight);
  p.totalPageRows = p.totalpages = p.vpageno;
  PageRow closing;
  closing.firstRow = p.thispage;
  closing.page = p.vpageno;
  closing.offset = p.vertoffset + p.PageHeight;
  p.pageRows.resize(p.vpageno + 1);
  p.pageRows[p.vpageno] = closing;
}

void RemoveSpacers() {
  oPagination& p = Pagination();
  // Last first: a spacer removed does not move those inserted before it.
  for (int32_t i = std::min(p.vpageno, static_cast<int32_t>(p.pageRows.size())) - 1; i >= 0; --i) {
    PageRow& r = p.pageRows[i];
    if (r.spacerTheory && r.spacerIndex != 0) DeleteObj(r.spacerTheory, r.spacerIndex, r.spacerIndex + 1);
    r.spacerTheory = nullptr;
    r.spacerIndex = 0;
  }
}
