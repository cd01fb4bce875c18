// The head of a notebook file: the version record and what it decides, the window record, the
// preferences record with its older forms, and the whole notebook written and read back.
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "expr/constructors.h"
#include "expr/leaves.h"
#include "expr/tree_ops.h"
#include "file_fixture.h"
#include "notebook/file_head.h"
#include "notebook/file_read.h"
#include "notebook/infix_text.h"
#include "notebook/key_handlers.h"
#include "notebook/nb_prefs.h"
#include "notebook/session.h"
#include "platform/graphics.h"
#include "platform/host/headless/headless_host.h"
#include "platform/scroll_pane.h"
#include "platform/window.h"
#include "typeset/prefs.h"

namespace {

// The bytes are copied out before the block is released, so the caller owns nothing but the
// string. Carriage returns become newlines, which lets the tests write their expected text with
// \n.
std::string Lines(char* block, int32_t n) {
  std::string s(block, static_cast<size_t>(n));
  _oDisposeMem(block);
  for (char& c : s)
    if (c == '\r') c = '\n';
  return s;
}

// Runs the preferences writer by itself, without the version and window records before it. The
// tests cut this text up by line and field to build altered or shortened records.
std::string PrefsRecord(const Prefs& p) {
  NotebookWriter out;
  WriteOutPrefs(out, &p);
  int32_t n = 0;
  char* block = out.Finish(&n);
  return Lines(block, n);
}

// The default preferences record with field number `field` (counted from 1 as the record
// lists them) replaced; fields 35 and 36 (the pattern line) are not replaceable here.
std::string WithField(const std::string& record, int field, const std::string& value) {
  static const int kFirstField[7] = {1, 5, 21, 35, 37, 49, 60};
  std::vector<std::string> lines;
  size_t start = 0;
  // A line counts only when a newline closes it; text after the last newline is dropped.
  for (size_t at; (at = record.find('\n', start)) != std::string::npos; start = at + 1)
    lines.push_back(record.substr(start, at - start));
  std::string out;
  for (size_t l = 0; l < lines.size(); ++l) {
    std::vector<std::string> tokens;
    // Splitting at each single blank keeps empty tokens, so a line with a trailing or doubled
    // blank is joined again below exactly as it was.
    size_t s = 0;
    for (size_t at; (at = lines[l].find(' ', s)) != std::string::npos; s = at + 1)
      tokens.push_back(lines[l].substr(s, at - s));
    tokens.push_back(lines[l].substr(s));
    int k = field - kFirstField[l];
    // The seventh line has no following entry in the table, so the test for it must come before
    // the lookup of l + 1. The upper bound keeps a surplus token at the end of a line from being
    // taken for the first field of the next one. Field 1 gets its "~f" back because the record
    // mark and the first value form one token.
    if (l != 3 && k >= 0 && k < static_cast<int>(tokens.size()) &&
        (l + 1 == 7 || field < kFirstField[l + 1]))
      tokens[static_cast<size_t>(k)] = field == 1 ? "~f" + value : value;
    for (size_t t = 0; t < tokens.size(); ++t) out += (t ? " " : "") + tokens[t];
    out += "\n";
  }
  return out;
}

// The first `count` lines of a record.
std::string FirstLines(const std::string& record, int count) {
  // The record must hold at least `count` newlines: a failed find gives npos, and adding 1 wraps
  // the position to 0, so the search would begin again at the start.
  size_t at = 0;
  for (int k = 0; k < count; ++k) at = record.find('\n', at) + 1;
  return record.substr(0, at);
}

// The structure is zeroed before the defaults go in, so a field that DefaultPrefs leaves alone is
// 0 and not indeterminate.
Prefs DefaultRecordPrefs() {
  Prefs p{};
  DefaultPrefs(&p);
  return p;
}

// Tolerances need this in place of std::to_string, which prints six decimals and would turn 1e-8
// into 0.000000, hiding a difference.
std::string FullText(double x) {
  char text[40];
  FormatReal(x, text, true, 1);
  return text;
}

// Every field the record saves, with its value, so that two records compare field by field.
std::vector<std::pair<std::string, std::string>> SavedFields(const Prefs& p) {
  // std::to_string has no overload for the small integer types, so they are promoted and print as
  // numbers, not as characters.
  auto s = [](auto v) { return std::to_string(v); };
  // The order is the same on each call, so the entries at one index of two lists are the same
  // field. An array is joined into one string and counts as different as soon as one element
  // differs. graphMenuSwitch and spareSwitch3 are not listed, since a written 1 in their fields
  // reads back as 0.
  return {
      {"fontSizes", s(p.fontSizes[0]) + " " + s(p.fontSizes[1]) + " " + s(p.fontSizes[2])},
      {"iconMode", s(p.iconMode)},
      {"palette", s(p.palette)},
      {"autoSimplify", s(p.autoSimplify)},
      {"autoCasing", s(p.autoCasing)},
      {"fontFamily", p.fontFamily},
      {"postScriptInPict", s(p.postScriptInPict)},
      {"fortranish", s(p.fortranish)},
      {"spareSwitch", s(p.spareSwitch)},
      {"displayedDigits", s(p.displayedDigits)},
      {"autoCollapse", s(p.autoCollapse)},
      {"realConstName", p.realConstName},
      {"intConstName", p.intConstName},
      {"nextConstNumber", s(p.nextConstNumber)},
      {"graphPictScreenRes", s(p.graphPictScreenRes)},
      {"manualRedraw", s(p.manualRedraw)},
      {"italicNames", s(p.italicNames)},
      {"otherConstName", p.otherConstName},
      {"commentWidth", s(p.commentWidth)},
      {"headerPattern", p.headerPattern},
      {"showSteps", s(p.showSteps)},
      {"keyCommands", s(p.keyCommands[0]) + " " + s(p.keyCommands[1]) + " " + s(p.keyCommands[2]) + " " +
                          s(p.keyCommands[3])},
      {"reManipulate", s(p.reManipulate)},
      {"overlays", s(p.overlays[0]) + s(p.overlays[1]) + s(p.overlays[2])},
      {"rulerMode", s(p.rulerMode)},
      {"rulerUnits", s(p.rulerUnits)},
      {"colour", s(p.colour.red) + " " + s(p.colour.green) + " " + s(p.colour.blue)},
      {"autoSave", s(p.autoSave)},
      {"spareSetting1", s(p.spareSetting1)},
      {"axesThroughZero", s(p.axesThroughZero)},
      {"spareSetting2", s(p.spareSetting2)},
      {"spareSettings", s(p.spareSettings[0]) + " " + s(p.spareSettings[1]) + " " + s(p.spareSettings[2]) + " " +
                            s(p.spareSettings[3])},
      {"knowledgeSwitch", s(p.knowledgeSwitch)},
      {"liveUpdate", s(p.liveUpdate)},
      {"graphSaving", s(p.graphSaving)},
      {"enterKeyFlags", s(p.enterKeyFlags)},
      {"spareSetting3", s(p.spareSetting3)},
      {"textCopySwitch", s(p.textCopySwitch)},
      {"symbolFontSwitch", s(p.symbolFontSwitch)},
      {"psFontSettings", s(p.psFontSettings[0]) + " " + s(p.psFontSettings[1])},
      {"spareSwitch2", s(p.spareSwitch2)},
      {"graphPictSwitch", s(p.graphPictSwitch)},
      {"printStyle", s(p.printStyle)},
      {"numIntTolerances", FullText(p.numIntTolerances[0]) + " " + FullText(p.numIntTolerances[1]) + " " +
                               FullText(p.numIntTolerances[2])},
      {"numIntLevels", s(p.numIntLevels) + " " + s(p.numIntMinLevels)},
  };
}

// The values must differ from the defaults and still be ones the reader accepts unchanged; a value
// it would adjust, such as 14 displayed digits, could not come back as set.
void SetOddPrefs(Prefs* p) {
  p->fontSizes[0] = 20;
  p->fontSizes[1] = 11;
  p->fontSizes[2] = 8;
  p->iconMode = 4;
  p->palette = 3;
  p->autoSimplify = 0;
  p->autoCasing = 0;
  snprintf(p->fontFamily, sizeof p->fontFamily, "%s", "DejaVu Sans");
  p->postScriptInPict = 0;
  p->fortranish = 0;
  p->spareSwitch = 0;
  p->displayedDigits = 9;
  p->autoCollapse = 1;
  snprintf(p->realConstName, sizeof p->realConstName, "%s", "C");
  // The blank matters: fields are separated by blanks, so this name has to be written in a form
  // that keeps its two words together.
  snprintf(p->intConstName, sizeof p->intConstName, "%s", "two words");
  p->nextConstNumber = 123456;
  p->graphPictScreenRes = 1;
  p->manualRedraw = 1;
  p->italicNames = 2;
  // An empty string must still occupy its place in the record, or the fields after it would be
  // read one position off.
  p->otherConstName[0] = 0;
  p->commentWidth = 500;
  // A tab, a quote, a backslash and a byte above ASCII are characters that the quoted pattern
  // cannot simply hold as they are or that a text conversion might change.
  snprintf(p->headerPattern, sizeof p->headerPattern, "%s", "Page\t#\"x\\y\xA5");
  p->showSteps = 0;
  // The defaults are 0x6641, 0x6642, 0x6603 and 0x6642 in this order, so each of the four differs
  // from its own default.
  p->keyCommands[0] = 0x6642;
  p->keyCommands[1] = 0x6641;
  p->keyCommands[2] = 0x6642;
  p->keyCommands[3] = 0x6641;
  p->reManipulate = 0;
  // overlays[1] keeps its value; the other two are enough to set the joined entry in SavedFields
  // apart.
  p->overlays[0] = 0;
  p->overlays[2] = 0;
  p->rulerMode = 1;
  p->rulerUnits = 2;
  p->colour = oColor{10, 20, 30, 255};
  p->autoSave = 1;
  p->spareSetting1 = 5;
  p->axesThroughZero = 1;
  p->spareSetting2 = 7;
  // Four different numbers, because the record stores the second and third in exchanged places and
  // a mix-up between writing and reading would otherwise go unseen.
  for (int k = 0; k < 4; ++k) p->spareSettings[k] = k + 1;
  p->knowledgeSwitch = 0;
  p->liveUpdate = 0;
  p->graphSaving = 3;
  p->enterKeyFlags = 17;
  p->spareSetting3 = 5;
  p->textCopySwitch = 0;
  p->symbolFontSwitch = 1;
  p->psFontSettings[0] = p->psFontSettings[1] = 1;
  p->spareSwitch2 = 1;
  p->graphPictSwitch = 1;
  p->printStyle = 1;
  p->numIntTolerances[0] = 1e-3;
  p->numIntTolerances[1] = 2.5e-5;
  p->numIntTolerances[2] = 0.25;
  p->numIntLevels = 30;
  p->numIntMinLevels = 4;
}

TEST_F(FileTest, WholeNotebookWithoutAView) {
  ASSERT_EQ(Read("~A(a=b)~p0\n0 "), 0);
  std::string text = WriteFile();
  char version[16];
  OwnVersionText(version, sizeof version);
  // Without a view the window record holds fixed figures. The 200 after the program's own version
  // is the oldest version able to read the file.
  EXPECT_EQ(text.substr(0, text.find("~f")), "~v" + std::string(version) + " 200\n~w143 5 289 549 0 0 0 0 ");
  // The expected ending is 16 characters long, counting both newlines and the blank after the 0.
  EXPECT_EQ(text.substr(text.size() - 16), "~A(a=b)~p0\n0 ~e\n");
}

TEST_F(FileTest, EveryPreferenceSurvivesSaveAndReopen) {
  Prefs defaults = DefaultRecordPrefs();
  // The preferences are set before the reading. The text read next has no ~f record, so they are
  // still in place when the notebook is written.
  SetOddPrefs(&nb->prefs);
  ASSERT_EQ(Read("~T~A(a)~p0\n0 ~A(b)~p0\n1 ~A(a+b)~p0\n0 ~c2\n2 0 -1 0 0 -1 1 0 -1 ~t~p1\n0 ~A(c)~p0\n0 "), 0)
      << loggedInfo();
  // NewActive replaces `nb`, so the first notebook must be remembered here for the comparison of
  // its preferences.
  Notebook* first = nb;
  std::string text = WriteFile();
  nb = NewActive();
  ASSERT_EQ(Read(text), 0) << text << loggedInfo();
  auto odd = SavedFields(first->prefs), read = SavedFields(nb->prefs), plain = SavedFields(defaults);
  for (size_t k = 0; k < odd.size(); ++k) {
    // A field left at its default proves nothing, because it could match in a fresh notebook even
    // if the record lost it. A field newly added to SavedFields therefore needs an odd value in
    // SetOddPrefs as well.
    EXPECT_NE(odd[k].second, plain[k].second) << odd[k].first << " is not set apart from its default";
    EXPECT_EQ(read[k].second, odd[k].second) << odd[k].first;
  }
  // Comparing the whole text also covers what SavedFields does not look at: the statements, their
  // grouping and the other records.
  EXPECT_EQ(WriteFile(), text);
}

// `get` brings fields of different types to one integer. For a tolerance it gives 1 when the field
// holds the wanted real, so `expected` is then a yes or no and not the value itself.
struct FieldCase {
  int field;
  const char* value;
  std::function<int32_t(const Prefs&)> get;
  int32_t expected;
};

TEST_F(FileTest, PreferenceFieldsReadAsTheyMust) {
  std::string record = PrefsRecord(DefaultRecordPrefs());
  // Some values are taken as written and others are changed without an error: 14 and 17 digits
  // become 15 while 9 stays, and 44 levels become 43 while 20 stays. A minimum of 2.5 levels gives
  // the default 0.
  const FieldCase cases[] = {
      {53, "1", [](const Prefs& p) { return int32_t{p.graphMenuSwitch}; }, 0},
      {71, "1", [](const Prefs& p) { return int32_t{p.spareSwitch3}; }, 0},
      {25, "14", [](const Prefs& p) { return p.displayedDigits; }, 15},
      {25, "17", [](const Prefs& p) { return p.displayedDigits; }, 15},
      {25, "9", [](const Prefs& p) { return p.displayedDigits; }, 9},
      {6, "1", [](const Prefs& p) { return p.iconMode; }, 3},
      {57, "9", [](const Prefs& p) { return p.spareSettings[1]; }, 9},  // stored first, third, second, fourth
      // The numeric-integration fields: what the Numeric Integration dialog would not take is
      // read as the default.
      {72, "0.25", [](const Prefs& p) { return int32_t{p.numIntTolerances[0] == 0.25}; }, 1},
      {72, "0.7", [](const Prefs& p) { return int32_t{p.numIntTolerances[0] == 1e-8}; }, 1},
      {74, "1e-20", [](const Prefs& p) { return int32_t{p.numIntTolerances[2] == 0.01}; }, 1},
      {75, "20", [](const Prefs& p) { return p.numIntLevels; }, 20},
      {75, "44", [](const Prefs& p) { return p.numIntLevels; }, 43},
      {76, "12", [](const Prefs& p) { return p.numIntMinLevels; }, 12},
      {76, "2.5", [](const Prefs& p) { return p.numIntMinLevels; }, 0},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.field) + " " + c.value);
    // A fresh notebook for each row keeps a value read in one row from satisfying the next.
    nb = NewActive();
    ASSERT_EQ(Read(WithField(record, c.field, c.value) + "~A(a)~p0\n0 "), 0) << loggedInfo();
    EXPECT_EQ(c.get(nb->prefs), c.expected);
    // The statement arrives whole only if the reader consumed the altered record exactly to its
    // end.
    EXPECT_EQ(Tree(), "A0 (a)");
  }
  EXPECT_EQ(Read(WithField(record, 2, "2")), 13136);  // a size below 3
}

TEST_F(FileTest, OlderPreferenceRecordsTakeDefaults) {
  std::string record = PrefsRecord(DefaultRecordPrefs());
  // Puts in values that are not the defaults, so that a default found after the reading must have
  // been set by the reader and not merely been left there.
  auto scramble = [](Prefs* p) {
    for (int32_t& k : p->keyCommands) k = 1;
    p->autoSave = 1;
    p->liveUpdate = 0;
    p->graphSaving = 3;
    p->textCopySwitch = 1;
    p->colour = oColor{1, 2, 3, 255};
    p->spareSwitch3 = 1;
    p->numIntLevels = 5;
  };
  // A first key command of '?': line 5 ends the record and every later field takes its default.
  scramble(&nb->prefs);
  ASSERT_EQ(Read(FirstLines(record, 4) + "? 1 ? 1 1 1\n~A(a)~p0\n0 "), 0) << loggedInfo();
  EXPECT_EQ(Tree(), "A0 (a)");  // the statement after the record is read, not skipped
  // This reference stays with the first notebook. Once `nb` is replaced below, the checks have to
  // go through nb->prefs.
  const Prefs& p = nb->prefs;
  EXPECT_EQ(p.keyCommands[0], 0x6641);
  EXPECT_EQ(p.keyCommands[1], 0x6642);
  EXPECT_EQ(p.keyCommands[2], 0x6603);
  EXPECT_EQ(p.keyCommands[3], 0x6642);
  EXPECT_EQ(p.colour.red, 128);
  EXPECT_EQ(p.autoSave, 0);
  EXPECT_EQ(p.liveUpdate, 1);
  EXPECT_EQ(p.graphSaving, 1);
  EXPECT_EQ(p.textCopySwitch, 0);
  EXPECT_EQ(p.numIntLevels, 43);

  // A '?' in field 50: line 6 ends the record.
  nb = NewActive();
  scramble(&nb->prefs);
  ASSERT_EQ(Read(FirstLines(record, 5) + "8405120 ?\n~A(a)~p0\n0 "), 0) << loggedInfo();
  EXPECT_EQ(Tree(), "A0 (a)");
  EXPECT_EQ(nb->prefs.keyCommands[0], 0x6641);  // read from line 5
  EXPECT_EQ(nb->prefs.autoSave, 0);
  EXPECT_EQ(nb->prefs.spareSetting1, -1);
  EXPECT_EQ(nb->prefs.liveUpdate, 1);
  EXPECT_EQ(nb->prefs.graphSaving, 1);

  // A '?' in field 61: line 7 ends the record; field 71 stays as it was.
  nb = NewActive();
  scramble(&nb->prefs);
  ASSERT_EQ(Read(FirstLines(record, 6) + "0 ?\n~A(a)~p0\n0 "), 0) << loggedInfo();
  EXPECT_EQ(Tree(), "A0 (a)");
  EXPECT_EQ(nb->prefs.liveUpdate, 0);
  EXPECT_EQ(nb->prefs.graphSaving, 1);
  EXPECT_EQ(nb->prefs.spareSetting3, 2);
  EXPECT_EQ(nb->prefs.textCopySwitch, 0);
  // Here the 1 from `scramble` survives, whereas a complete record sets this field to 0 even when
  // it holds a 1.
  EXPECT_EQ(nb->prefs.spareSwitch3, 1);
}

// The preferences' string fields read back as the text written, whatever the text holds; a text
// that neither form can hold (quotes with blanks) reads back without its quotes.
TEST_F(FileTest, StringFieldsReadBackAsWritten) {
  struct Case {
    const char* text;
    const char* readBack;
  };
  // Quotes inside a text without blanks survive, as in the third row. They are lost when the text
  // also has blanks, and a quote at the very start is lost even without a blank.
  const Case cases[] = {
      {"Times", "Times"},          {"two words", "two words"},      {"~K\"Times\"", "~K\"Times\""},
      {"say \"hi\"", "say hi"},    {"\"q", "q"},                    {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Prefs p = DefaultRecordPrefs();
    // The same text goes into two fields, so one that ran past its end or stopped short would also
    // spoil what is read after it.
    snprintf(p.fontFamily, sizeof p.fontFamily, "%s", c.text);
    snprintf(p.realConstName, sizeof p.realConstName, "%s", c.text);
    const std::string record = PrefsRecord(p);
    nb = NewActive();
    ASSERT_EQ(Read(record + "~A(a)~p0\n0 "), 0) << record << loggedInfo();
    EXPECT_STREQ(nb->prefs.fontFamily, c.readBack);
    EXPECT_STREQ(nb->prefs.realConstName, c.readBack);
    EXPECT_EQ(Tree(), "A0 (a)");
    // Writing again can give the same record only where the text came back unchanged; the rows
    // that lose their quotes are left out.
    if (std::string(c.text) == c.readBack) {
      EXPECT_EQ(PrefsRecord(nb->prefs), record);
    }
  }
}

TEST_F(FileTest, HeaderPattern) {
  Prefs p = DefaultRecordPrefs();
  snprintf(p.headerPattern, sizeof p.headerPattern, "%s", "A\tB");
  std::string record = PrefsRecord(p);
  // The letter f before the quote marks a mapped pattern, in which the tab is written as \aj.
  EXPECT_NE(record.find("f\"A\\ajB\"\n"), std::string::npos) << record;
  ASSERT_EQ(Read(record), 0);
  EXPECT_STREQ(nb->prefs.headerPattern, "A\tB");

  std::string seventy;
  for (int k = 0; k < 70; ++k) seventy += static_cast<char>('a' + k % 26);
  snprintf(p.headerPattern, sizeof p.headerPattern, "%s", seventy.c_str());
  record = PrefsRecord(p);
  // A long pattern is broken after 61 characters by a backslash and a newline, which leaves 9 of
  // the 70 for the next line. The reader must join the two parts without adding a character.
  EXPECT_NE(record.find(seventy.substr(0, 61) + "\\\n" + seventy.substr(61) + "\"\n"), std::string::npos) << record;
  nb = NewActive();
  ASSERT_EQ(Read(record), 0);
  EXPECT_EQ(nb->prefs.headerPattern, seventy);

  // Records without the mapping letter hold the pattern as it is; "?" is the default one.
  std::string lines = PrefsRecord(DefaultRecordPrefs());
  size_t line4 = FirstLines(lines, 3).size(), line5 = FirstLines(lines, 4).size();
  nb = NewActive();
  ASSERT_EQ(Read(lines.substr(0, line4) + "\"?\"\n" + lines.substr(line5)), 0) << loggedInfo();
  EXPECT_STREQ(nb->prefs.headerPattern, DefaultRecordPrefs().headerPattern);
  nb = NewActive();
  // A missing pattern has an error code of its own, 13340. An unknown escape in a mapped pattern
  // gives the general code for bad data, 13136.
  EXPECT_EQ(Read(lines.substr(0, line4) + "\n" + lines.substr(line5)), 13340);
  nb = NewActive();
  EXPECT_EQ(Read(lines.substr(0, line4) + "f\"\\zz\"\n" + lines.substr(line5)), 13136);
}

const std::array<uint8_t, kKindTableSize>* seenPrecedences = nullptr;
uint8_t seenVersion150 = 0;
// Stands in as the reader of the 'D' record and notes which precedence table and version flag are
// in force in the middle of a reading, which cannot be seen from outside afterwards. It takes
// nothing from the stream.
void NotePrecedences(NotebookReader& in, Sel*) {
  seenPrecedences = precedtab;
  seenVersion150 = in.version150;
}

TEST_F(FileTest, VersionRecord) {
  // Both a version that is too old and one that needs a newer program raise an alert, yet the
  // reading goes on and the statement arrives.
  ASSERT_EQ(Read("~v99\n~A(a)~p0\n0 "), 0);
  EXPECT_EQ(alerts, std::vector<int16_t>{13339});
  EXPECT_EQ(Tree(), "A0 (a)");
  alerts.clear();
  nb = NewActive();
  ASSERT_EQ(Read("~v999 998\n~A(a)~p0\n0 "), 0);
  EXPECT_EQ(alerts, std::vector<int16_t>{13338});
  EXPECT_EQ(Tree(), "A0 (a)");
  alerts.clear();
  nb = NewActive();
  ASSERT_EQ(Read("~v999 200\n~A(a)~p0\n0 "), 0);  // newer, but readable by this program
  EXPECT_TRUE(alerts.empty());

  // Version 150 reads with the old precedences, and the current ones are back afterwards.
  RegisterRecordReader('D', NotePrecedences);
  for (const char* text : {"~v150\n~D", "~v150\n~D~k", "~v151\n~D"}) {
    SCOPED_TRACE(text);
    // Set back to null so that a pointer from the previous text cannot pass the check if the
    // record reader is not called this time.
    seenPrecedences = nullptr;
    nb = NewActive();
    // The result is deliberately left unchecked: the current table must be back in force however
    // the reading ended.
    Read(text);
    EXPECT_EQ(seenPrecedences, strcmp(text, "~v151\n~D") == 0 ? &precedtabcurrent : &precedtab150);
    EXPECT_EQ(precedtab, &precedtabcurrent);
    // The version's flag belonged to that reading only.
    EXPECT_EQ(seenVersion150, strcmp(text, "~v151\n~D") == 0 ? 0 : 1);
  }
}

TEST_F(FileTest, HeadOfTheFile) {
  // The text starts after the "~v" mark, which the caller of ReadVersionAndName has already taken.
  // Whatever stands before the next '~' is passed over.
  std::string head = "300 200\n junk ~w143 5 289 549 10 20 30 0 ";
  auto in = std::make_unique<NotebookReader>(oNewIMemoryStream(head.data(), static_cast<int32_t>(head.size())));
  char h1[kHeaderStringSize], h2[kHeaderStringSize];
  ASSERT_EQ(oCatchError([&] { ReadVersionAndName(*in, h1, h2); }), 0);
  EXPECT_EQ(in->version, 300);
  EXPECT_STREQ(h1, "");
  EXPECT_STREQ(h2, "");
  // The reader stops in front of the next mark, so the test takes "~w" itself; ReadWinInfo expects
  // to start at the first figure.
  EXPECT_EQ(in->NextChar(), '~');
  EXPECT_EQ(in->NextChar(), 'w');
  oZone window{};
  oPoint scroll{}, panorama{};
  ASSERT_EQ(oCatchError([&] { ReadWinInfo(*in, &window, &scroll, &panorama); }), 0);
  // The record lists top, left, height and width, while ZoneText shows left, top, right and
  // bottom: 5 + 549 = 554 and 143 + 289 = 432.
  EXPECT_EQ(ZoneText(window), "5 143 554 432");
  EXPECT_EQ(scroll.v, 10);
  EXPECT_EQ(panorama.v, 20);
  EXPECT_EQ(scroll.h, 30);
  EXPECT_EQ(panorama.h, 1);  // at least 1

  // Figures out of range (a notebook taller than the scroll range, a window on a larger screen)
  // are brought into range; only a field that is no number is bad data.
  for (const char* record : {"-9000 99999 289 549 22000000 99999999999999999999999 -5 12000000 ",
                             "-9000 99999 289 549 22000000 99999999999999999999999 -5 x "}) {
    SCOPED_TRACE(record);
    in = std::make_unique<NotebookReader>(oNewIMemoryStream(record, static_cast<int32_t>(strlen(record))));
    const int16_t code = oCatchError([&] { ReadWinInfo(*in, &window, &scroll, &panorama); });
    if (strchr(record, 'x') != nullptr) {
      EXPECT_EQ(code, 13136);
      continue;
    }
    ASSERT_EQ(code, 0);
    // Top -9000 is raised to -2000 and left 99999 lowered to 5000, but the size is kept: 5000 +
    // 549 = 5549 and -2000 + 289 = -1711.
    EXPECT_EQ(ZoneText(window), "5000 -2000 5549 -1711");
    EXPECT_EQ(scroll.v, 10000000);
    EXPECT_EQ(panorama.v, 10000000);
    EXPECT_EQ(scroll.h, 0);
    EXPECT_EQ(panorama.h, 10000000);
  }

  // A first header string of 50 encoded bytes keeps 31 of them; a character that encodes no
  // four bits is bad data.
  std::string pairs;
  static const char kOffsets[8] = {'A', 'C', 'E', 'G', 'B', 'D', 'F', 'H'};
  // Each character carries four bits as a distance from a letter that changes with its position,
  // in a cycle of eight. The first pair is 'A' + 4 = 'E' and 'C' + 1 = 'D', giving 4 and 1, that
  // is the byte 0x41. The 100 characters make 50 such bytes.
  for (int k = 0; k < 100; ++k) pairs += static_cast<char>(kOffsets[k % 8] + (k % 2 == 0 ? 4 : 1));
  head = "300 200\n$" + pairs + " ~";
  in = std::make_unique<NotebookReader>(oNewIMemoryStream(head.data(), static_cast<int32_t>(head.size())));
  ASSERT_EQ(oCatchError([&] { ReadVersionAndName(*in, h1, h2); }), 0);
  EXPECT_EQ(strlen(h1), 31u);
  EXPECT_EQ(static_cast<uint8_t>(h1[0]), 0x41);
  head = "300 200\n$A~ ~";
  in = std::make_unique<NotebookReader>(oNewIMemoryStream(head.data(), static_cast<int32_t>(head.size())));
  EXPECT_EQ(oCatchError([&] { ReadVersionAndName(*in, h1, h2); }), 13136);
  in.reset();
}

// A plot node with a payload word and two expressions (not through the constructors).
Obj** Plot(uint8_t kind, Obj** second) {
  // Slot 0 is the payload word and slots 1 and 2 hold expressions, hence the count of 3. The plot
  // takes over `second`.
  Obj** p = NewObj(kind, RecordExtra(kind, 3, 0));
  (*p)->count = 3;
  SetObj(p, 1, NewSym("x"));
  SetObj(p, 2, second);
  return p;
}

// The two expressions are taken out and disposed of one by one, and then the bare handle is
// released, so slot 0 is never treated as an expression.
void DisposePlot(Obj** p) {
  DisposeObj(TakeObj(p, 1));
  DisposeObj(TakeObj(p, 2));
  _DisposeObjHandle(p);
}

TEST_F(FileTest, OldestVersionAbleToRead) {
  // Kinds F and Y need version 300 even with a plain symbol. For kind S the second expression
  // decides: a symbol gives 200, a bracketed product or a matrix gives 300.
  struct Case {
    uint8_t kind;
    Obj** second;
    int16_t oldest;
  } cases[] = {
      {'L', NewSym("y"), 200},
      {'F', NewSym("y"), 300},
      {'Y', NewSym("y"), 300},
      {'S', NewSym("y"), 200},
      {'S', NewUn('(', NewBin('*', NewSym("a"), NewSym("b"))), 300},
      {'S', NewMatrix(1, 1), 300},
  };
  for (Case& c : cases) {
    // The new matrix gets an expression in its single cell before anything walks the tree.
    if ((*c.second)->type == 'm') SetObj(c.second, 0, NewSym("m"));
    Obj** plot = Plot(c.kind, c.second);
    // The plot is placed under an '=' so that goan has to find it inside a larger expression and
    // not at the top.
    Obj** holder = NewBin('=', NewSym("g"), plot);
    EXPECT_EQ(goan(holder), c.oldest) << c.kind;
    // The plot must leave the tree before the holder is disposed of, since it needs DisposePlot
    // and would otherwise be released twice.
    Obj** taken = TakeObj(holder, 1);
    DisposePlot(taken);
    DisposeObj(holder);
  }
}

}  // namespace

namespace {

TEST_F(FileTest, WindowRecordOfAView) {
  // The host has to be in place before the windows are initialised and the view is created.
  oSetHost(std::make_unique<oHeadlessHost>());
  oInitWindows();
  auto* view = new oScrollPane;
  view->initScrollPane("Notebook", oZone{30, 60, 530, 460, 0, 0}, 7);
  oPoint at{40, 200};
  view->setPanorama(1000, 3000, &at, 0);
  std::string text = WriteFile(view);
  std::string record = text.substr(text.find("~w"), text.find("~f") - text.find("~w"));
  oZone shown{};
  view->getLocation(&shown);
  char expected[128];
  // The last four figures are pairs of position and range, vertical first. The range is the
  // panorama less the visible part, such as 3000 - portHeight, so it is the furthest scroll
  // position and not the full size.
  snprintf(expected, sizeof expected, "~w%d %d %d %d %d %d %d %d ", shown.top, shown.left, shown.bottom - shown.top,
           shown.right - shown.left, view->portZone.top, 3000 - view->portHeight, view->portZone.left,
           1000 - view->portWidth);
  EXPECT_EQ(record, expected);
  // Checks the same figures against plain numbers, independent of what the view reports: 460 - 60
  // = 400 high and 530 - 30 = 500 wide.
  EXPECT_EQ(record.substr(0, 16), "~w60 30 400 500 ");
  // With a scroll position of 0 the comparison above could not tell a saved position from one that
  // was left out.
  EXPECT_GT(view->portZone.top, 0);

  // Read back, the record gives the window's zone, scroll position and panorama.
  NotebookReader in(oNewIMemoryStream(record.data() + 2, static_cast<int32_t>(record.size() - 2)));
  oZone window{};
  oPoint scroll{}, panorama{};
  ASSERT_EQ(oCatchError([&] { ReadWinInfo(in, &window, &scroll, &panorama); }), 0);
  EXPECT_EQ(ZoneText(window), "30 60 530 460");
  EXPECT_EQ(scroll.v, view->portZone.top);
  EXPECT_EQ(panorama.v, 3000 - view->portHeight);
  // The windows are freed while the host still exists. The globals are then cleared so that no
  // later test meets a pointer to a freed window, and the host goes last.
  oFreeWindows();
  oActiveWindow = mNextActiveWindow = mFrontmostWindow = mCloseAfterDeactivate = nullptr;
  mResetThePort();
  oSetHost(nullptr);
}

}  // namespace
