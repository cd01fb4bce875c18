// The notebook test driver's lines for graphs: `read` puts notebook text into the active
// notebook, `image` runs the imaging queue, `graph N` shows statement N's frame, flags, pop-ups,
// limits and plot area, and `cache N.P` the records of plot P of that graph. A sine curve's records
// are checked against plain arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

#include "algebra/calc_operators.h"
#include "algebra/knowledge.h"
#include "core/errors.h"
#include "core/input_streams.h"
#include "expr/theory_hooks.h"
#include "expr/tree_ops.h"
#include "graphs/curves.h"
#include "graphs/graph_draw.h"
#include "graphs/graph_records.h"
#include "graphs/graphs_start.h"
#include "graphs/limits.h"
#include "graphs/surfaces.h"
#include "notebook/commands.h"
#include "notebook/file_read.h"
#include "notebook/infix_text.h"
#include "commands/install_commands.h"
#include "notebook/notebook.h"
#include "notebook/session.h"
#include "file_fixture.h"
#include "notebook_driver.h"
#include "platform/host/headless/headless_host.h"
#include "typeset/display_metrics.h"
#include "typeset/size_draw.h"

namespace {

Obj** Statement(const std::string& n) {
  const int32_t k = std::atoi(n.c_str());
  Obj** m = MainTheory;
  if (!m || k < 0 || FirstProp(m) + k >= (*m)->count) return nullptr;
  return SubObj(m, FirstProp(m) + k);
}

std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

std::string ZoneWords(const oZone& z) {
  return std::to_string(z.left) + " " + std::to_string(z.top) + " " + std::to_string(z.right) + " " +
         std::to_string(z.bottom);
}

void InstallGraphVerbs() {
  auto& verbs = NotebookDriver::Verbs();
  // read TEXT: notebook record text ("\n" for a line break) read into the main theory.
  verbs["read"] = [](const std::string& rest) {
    std::string text;
    for (size_t i = 0; i < rest.size(); ++i) {
      if (rest[i] == '\\' && i + 1 < rest.size() && rest[i + 1] == 'n') {
        text += '\n';
        ++i;
      } else {
        text += rest[i];
      }
    }
    NotebookReader in(oNewIMemoryStream(text.data(), static_cast<int32_t>(text.size())));
    ZeroTheSel();
    Select(MainTheory, kWhole);
    const int16_t err = oCatchError([&] { ReadInObj(in); });
    if (err) oError(err);
    Compile(MainTheory);
    return std::string();
  };
  // image: the view is drawn (a graph without its picture joins the imaging queue), then the
  // queue is run, one graph per idle turn.
  verbs["image"] = [](const std::string&) {
    const oZone all{0, 0, 2000, 4000, 0, 0};
    WorkingNotebook()->paint(&all, Session.ActiveView);
    int32_t n = 0;
    while (n < 100 && bggraphs(WorkingNotebook())) ++n;
    return "imaged " + std::to_string(n) + "\n";
  };
  verbs["graph"] = [](const std::string& rest) {
    Obj** g = Statement(rest);
    if (!g || !IsGraph(g)) return std::string("no graph\n");
    const GraphRecord* r = GraphRec(g);
    char flags[8];
    std::snprintf(flags, sizeof flags, "0x%02X", r->flags);
    std::string out = "frame " + ZoneWords(r->frame) + " flags " + flags + " resolution " +
                      std::to_string(r->resolution) + "\n";
    out += "popups speed " + std::to_string(r->speed.value) + " end " + std::to_string(r->end.value) + " scales " +
           std::to_string(r->scales.value) + " margin " + std::to_string(r->margin.value);
    if (Is3DGraph(g)) out += " perspective " + std::to_string(Graph3DRec(g)->perspective.value);
    out += "\n";
    SettWhere(Metrics, g);
    SetLimits(Metrics, g);
    const CurrentGraph& now = GraphNow();
    if (!now.threeD)
      out += "limits " + Num(now.hmin) + " " + Num(now.hmax) + " " + Num(now.vmin) + " " + Num(now.vmax) + "\n";
    out += "plot area " + ZoneWords(now.gbounds) + "\n";
    return out;
  };
  // cache G.P: the records of plot P of the graph at statement G.
  verbs["cache"] = [](const std::string& rest) {
    const size_t dot = rest.find('.');
    Obj** g = Statement(rest.substr(0, dot));
    if (!g || !IsGraph(g) || dot == std::string::npos) return std::string("no graph\n");
    const int32_t p = FirstProp(g) + std::atoi(rest.c_str() + dot + 1);
    if (p >= (*g)->count) return std::string("no plot\n");
    Obj** plot = SubObj(g, p);
    Obj** cache = PlotCacheHandle(plot);
    if (!cache) return std::string("no cache\n");
    std::string out;
    auto record = [&](const Point3D& q) {
      out += std::to_string(q.flags) + " " + std::to_string(q.x) + " " + std::to_string(q.y) + " " +
             std::to_string(q.z) + "\n";
    };
    if ((*plot)->type == 'D' || (*plot)->type == 'O') {
      out += "sheet " + std::to_string(SheetHead(cache)->rows) + " " + std::to_string(SheetHead(cache)->columns) + "\n";
      for (int32_t i = 0; i < SheetHead(cache)->rows * SheetHead(cache)->columns; ++i) record(SheetPoints(cache)[i]);
      return out;
    }
    out += "curve " + std::to_string(CacheHead(cache)->validity) + " " + std::to_string(CacheHead(cache)->n) + "\n";
    for (int32_t i = 0; i < CacheHead(cache)->n; ++i) {
      out += std::to_string(CachePoints(cache)[i].position) + " ";
      record(CachePoints(cache)[i].p);
    }
    return out;
  };
}

// The text after "== name\n" up to the next dump.
std::string Dump(const std::string& output, const std::string& name, size_t from = 0) {
  const size_t at = output.find("== " + name + "\n", from);
  if (at == std::string::npos) return "";
  const size_t start = at + name.size() + 4;
  const size_t end = output.find("== ", start);
  return output.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST(GraphDriver, ImageGraphAndCacheLines) {
  oSetHost(std::make_unique<oHeadlessHost>());
  {
    NotebookDriver d;
    LoadProgramResources();
    InstallCommandDispatch();
    InstallTextWriters();
    InstallRecordReaders();
    InstallGraphs();
    InstallCalcOperators();
    InstallGraphVerbs();
    TheoryHooks().QueryForNewNames = [] { return false; };
    const std::string script =
        "new\n"
        "read ~V?v0 (x)~p0\\n0 ~V?v0 (y)~p0\\n0 ~V?c1 ('p)~p0\\n0 ~V?f256 (sin)~p0\\n0 "
        "~G1 1 160 352\\n0 1 5 4 10\\n(0...2*'p):(-2...2):(?=0...2*'p):('p/5):(10)"
        "~L1 16711680 ? (x,sin(x)):(x=0...2*'p)~p0\\n0 ~t~p0\\n0 \n"
        "graph 4\nimage\ngraph 4\ncache 4.0\nlog\n";
    ASSERT_TRUE(d.Run(script)) << d.failure() << d.output();
    const std::string& out = d.output();
    // Read, the graph must be imaged; imaged, its picture is complete.
    EXPECT_EQ(Dump(out, "graph").substr(0, 46), "frame 1 1 352 160 flags 0x04 resolution 5\npopu") << out;
    EXPECT_NE(Dump(out, "graph").find("popups speed 10 end 1 scales 1 margin 4\nlimits 0 6.28319 -2 2\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(Dump(out, "image"), "imaged 1\n") << out;
    const std::string after = Dump(out, "graph", out.find("== image"));
    EXPECT_NE(after.find("flags 0x20"), std::string::npos) << after;
    // Every record of the curve lies on (t, sin t) at its parameter position, in the window's
    // normalised coordinates (x 0..2 pi and y -2..2 onto -4096..4096).
    std::istringstream cache(Dump(out, "cache"));
    std::string kind;
    int32_t validity = 0, n = 0;
    cache >> kind >> validity >> n;
    EXPECT_EQ(kind, "curve");
    EXPECT_EQ(validity, 0);
    ASSERT_GT(n, 20);
    int32_t previous = -1;
    for (int32_t i = 0; i < n; ++i) {
      int32_t position = 0, flags = 0, x = 0, y = 0, z = 0;
      ASSERT_TRUE(cache >> position >> flags >> x >> y >> z) << i;
      EXPECT_GT(position, previous) << i;
      previous = position;
      const double t = position * 2 * M_PI / 65535;
      EXPECT_NEAR(x / 4096.0, t / M_PI - 1, 1.5 / 4096) << i;
      EXPECT_NEAR(y / 4096.0, std::sin(t) / 2, 1.5 / 4096) << i;
    }
    EXPECT_EQ(Dump(out, "log"), "") << out;
  }
  NotebookDriver::Verbs().clear();
  oSetHost(nullptr);
}

}  // namespace
