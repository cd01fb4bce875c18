/*
 * Loads dialog templates from resource text and checks either the decoded window and items or the
 * error raised. Both tests go through loadTemplate, which turns a raised error into a code and its
 * text, so a table of malformed inputs can run in one loop. The caller supplies the output
 * template and can therefore also see what a failed load did to it.
 */
#include "platform/dialog_templates.h"

#include <gtest/gtest.h>

#include <string>

#include "core/errors.h"
#include "core/resources.h"

namespace {

std::pair<int16_t, std::string> loadTemplate(const std::string& text, int16_t id, oDialogTemplate& t) {
  oResourceFile file;
  // Parsing the resource text is guarded together with the template load, so an error from either
  // comes back the same way.
  int16_t code = oCatchError([&] {
    file.LoadText(text, "dialogs.rsrc");
    oLoadDialogTemplate(file, id, t);
  });
  // The error's text is copied into a string before oDropError discards the error; on success it
  // stays empty.
  const char* aux = code ? oGetErrorAuxString() : nullptr;
  std::string what = aux ? aux : "";
  oDropError();
  return {code, what};
}

TEST(DialogTemplates, ReadsWindowAndItems) {
  oDialogTemplate t;
  auto [code, what] = loadTemplate(
      "== DLOG 825 Initial value\ntitle\tInitial Value\nsize\t300\t120\n"
      "== DITL 825\n"
      "1\tbutton\t200 90 280 112\tOK\n"
      "2\tbutton\t110 90 190 112\tCancel\n"
      "3\tuser\t20 10 280 50\n"
      "4\tstatic\t20 56 120 72\tValue:\\nx\xE2\x82\x80 = \xE2\x80\xA6\n"
      "5\tedit\t130 56 280 78\n"
      "6\tcheck\t0 0 0 0\tShow\n"
      "7\tradio\t0 0 0 0\tOne\n",
      825, t);
  ASSERT_EQ(code, 0) << what;
  EXPECT_EQ(t.id, 825);
  EXPECT_EQ(t.title, "Initial Value");
  EXPECT_EQ(t.width, 300);
  EXPECT_EQ(t.height, 120);
  // Fatal on a mismatch, because the checks below index all seven entries. Items count from 1 in
  // the text and from 0 here, so item 4 is items[3].
  ASSERT_EQ(t.items.size(), 7u);
  const uint8_t kinds[] = {kButtonDItem, kButtonDItem, kUserDItem, kStaticTextDItem,
                           kEditTextDItem, kCheckDItem, kRadioDItem};
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(t.items[i].kind, kinds[i]) << "item " << i + 1;
  EXPECT_EQ(t.items[0].text, "OK");
  // The rectangle is written left, top, right, bottom: "200 90 280 112".
  EXPECT_EQ(t.items[0].left, 200);
  EXPECT_EQ(t.items[0].top, 90);
  EXPECT_EQ(t.items[0].right, 280);
  EXPECT_EQ(t.items[0].bottom, 112);
  EXPECT_EQ(t.items[2].text, "");
  // Escapes undone; characters without a form in the program's set become '?'.
  EXPECT_EQ(t.items[3].text, "Value:\nx? = \xC9");
  EXPECT_STREQ(oDialogItemKindName(kEditTextDItem), "edit");
  EXPECT_EQ(oDialogItemKindName(7), nullptr);
}

TEST(DialogTemplates, MissingOrMalformedTemplatesRaiseNamingTheResource) {
  const std::string dlog = "== DLOG 900\ntitle\tT\nsize\t100\t100\n";
  struct Case {
    std::string text;
    const char* expected;
  } cases[] = {
      {"== DITL 900\n", "DLOG 900: missing"},
      {dlog, "DITL 900: missing"},
      {"== DLOG 900\ntitle\tT\n== DITL 900\n", "DLOG 900: no size line"},
      {"== DLOG 900\nsize\t0\t100\n== DITL 900\n", "DLOG 900 line 1: bad size"},
      {"== DLOG 900\nwidth\t100\n== DITL 900\n", "DLOG 900 line 1: expected"},
      {dlog + "== DITL 900\n2\tbutton\t0 0 10 10\tOK\n", "DITL 900 line 1: item 2 out of order"},
      {dlog + "== DITL 900\n1\tpicture\t0 0 10 10\n", "unknown item kind \"picture\""},
      {dlog + "== DITL 900\n1\tbutton\t0 0 10\tOK\n", "bad rectangle"},
      {dlog + "== DITL 900\n1\tbutton\t0 0 10 10 5\tOK\n", "bad rectangle"},
      {dlog + "== DITL 900\n1\tbutton\t10 0 0 10\tOK\n", "bad rectangle"},
      {dlog + "== DITL 900\n1\tbutton\t0 0 40000 10\tOK\n", "bad rectangle"},
      {dlog + "== DITL 900\n1\tbutton\t0 0 10 10\tO\\qK\n", "bad item text"},
      {dlog + "== DITL 900\n1\tbutton\t0 0 10 10\tOK\textra\n", "line 1: expected"},
      {dlog + "== DITL 900\n1\tstatic\t0 0 10 10\t" + std::string(256, 'a') + "\n", "bad item text"},
  };
  for (const Case& c : cases) {
    oDialogTemplate t;
    // A mark that differs from the requested 900, so a partly filled output would show.
    t.id = 1;
    auto [code, what] = loadTemplate(c.text, 900, t);
    EXPECT_EQ(code, kErrBadData) << c.text;
    EXPECT_NE(what.find(c.expected), std::string::npos) << c.text << " gave: " << what;
    EXPECT_EQ(t.id, 1) << "a failed load leaves the output alone";
  }
}

}  // namespace
