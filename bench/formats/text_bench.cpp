// Text generation: FormatAsText of a ruled paragraph of 1,000 to 100,000 characters (words of
// nine letters and a blank pseudo-character), fitted against the length; and the web page of a
// notebook of 2,000 statements from their texts.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/input_streams.h"
#include "core/memory.h"
#include "core/output_streams.h"
#include "editor/cat_description.h"
#include "editor/echar.h"
#include "editor/edxstring.h"
#include "editor/eword.h"
#include "formats/expr_encoding.h"
#include "formats/text_generation.h"
#include "formats/web_page.h"
#include "typeset/display_metrics.h"
#include "typeset/type_styles.h"

namespace {

// Gathers the output in memory; BM_FormatAsText uses it to get the header's integers as the stream
// class writes them.
class Collect : public oOStream {
 public:
  std::string text;
  void putText(const char* t, int32_t length) override {
    text.append(t, static_cast<size_t>(length));
    addToCount(length);
  }
};

// Each word stands for ten characters, nine letters and the pseudo-character after it, held in two
// adjacent items: 1,000 characters give 100 words in 200 items. A remainder below ten is dropped.
eDxString* Paragraph(int32_t characters) {
  tsts style;
  ZeroTypeStyle(&style);
  SetTypeStyleFamily(&style, Metrics.style.TheTypeStyles[0].family);
  style.size = 12;
  const int32_t words = characters / 10;
  eDxString* p = eNewDxString(Metrics, 2 * words, nullptr);
  for (int32_t i = 0; i < words; ++i) {
    p->set(2 * i, eNewWord("abcdefghi", 10, &style, 0));
    p->set(2 * i + 1, eNewPseudo('s', &style, 0));
  }
  return p;
}

void BM_FormatAsText(benchmark::State& state) {
  ResetTypeStyles();
  InstallEncodingHooks();
  InstallTextGeneration();
  CatDescription cat;
  // The top-level template of plain text: the text alone.
  const std::string file = [] {
    std::string body;
    int32_t size = 518;
    for (int32_t i = 0; i < kCatStrings; ++i) {
      const std::string s = i == 127 ? "?a" : "";
      body += "Cs" + s + "\n";
      // Each entry counts its length plus one, so "?a" adds 3. The header carries the total, which
      // is why the body is built before it.
      size += static_cast<int32_t>(s.size()) + 1;
    }
    Collect head;
    head.putString("Cb");
    head.putInt(0);
    head.putInt(size);
    return head.text + "\n" + body + "Ce\n";
  }();
  // Both globals point at a local object, so they are cleared before it goes out of scope.
  DefaultCAT = CurrentCAT = &cat;
  cat.loadCATFile(oNewIMemoryStream(file.data(), static_cast<int32_t>(file.size())));
  eDxString* text = Paragraph(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) {
    int32_t length = 0;
    char* out = FormatAsText(Metrics, text, oColor{255, 255, 255, 255}, 1, &length);
    benchmark::DoNotOptimize(out);
    // The caller frees the returned buffer; doing so inside the loop keeps memory from growing,
    // and its cost is part of the measured time.
    _oDisposeMem(out);
  }
  delete text;
  DefaultCAT = CurrentCAT = nullptr;
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FormatAsText)->RangeMultiplier(10)->Range(1000, 100000)->Complexity();

// Counts lengths and drops the text, so the page benchmark does not pay for a growing string.
class Sink : public oOStream {
 public:
  void putText(const char*, int32_t length) override { addToCount(length); }
};

void BM_WebPageOf2000Statements(benchmark::State& state) {
  std::vector<WebPageItem> statements;
  for (int32_t i = 0; i < 2000; ++i) {
    WebPageItem item;
    // One statement in ten is a comment with characters that HTML reserves, a carriage return and
    // a byte above 127; the others read like x_1<=3 and x_2<=6.
    item.text = i % 10 == 0 ? "A comment with <markup> & a line\rand \x8E more" : "x_" + std::to_string(i) + "<=" + std::to_string(i * 3);
    statements.push_back(item);
  }
  for (auto _ : state) {
    Sink out;
    WriteHTMLFile(&out, "A notebook", "notes", 600, 40000, "Its paragraph", statements, "Download the notebook");
    benchmark::DoNotOptimize(out.count);
  }
}
BENCHMARK(BM_WebPageOf2000Statements);

}  // namespace
