// Document windows on the headless host: untitled names, New, saving and its failures,
// autosave, closing with the question about unsaved changes, and the opener.
#include "file_view_fixture.h"

#include "core/file_claims.h"
#include "core/file_types.h"
#include "core/messages.h"
#include "notebook/notebook.h"
#include "notebook/recovery.h"
#include "expr/obj.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "notebook/session.h"

namespace {

TEST_F(FileViewTest, UntitledNamesCountOnTheDesktopAndSkipNamesInUse) {
  WriteBytes(desktop() / "Untitled 2.vnb", "older work");
  EXPECT_EQ(NewUntitledName().fullPath(), (desktop() / "Untitled 1.vnb").string());
  // 2 exists on the disk: an autosave under that name would overwrite it.
  EXPECT_EQ(NewUntitledName().get_CFname(), "Untitled 3.vnb");
  EXPECT_EQ(ReadBytes(desktop() / "Untitled 2.vnb"), "older work");
}

TEST_F(FileViewTest, NewGivesTheDefaultDeclarationsAndASelectedEmptyAssumption) {
  FileView* v = DoNewNotebook();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(title(v), "Untitled 1.vnb");
  EXPECT_TRUE(v->untitled);
  EXPECT_EQ(Session.ActiveNBView, v);
  EXPECT_EQ(Session.ActiveNotebook, v->notebook);
  EXPECT_EQ(v->notebook->changed, 0);
  Obj** main = v->notebook->mainTheory;
  std::string names, predefs;
  Obj** last = nullptr;
  for (int32_t i = FirstProp(main); i < (*main)->count; ++i) {
    Obj** s = SubObj(main, i);
    last = s;
    if ((*s)->type != 'V') continue;
    const VarDefData* d = KindRecord<VarDefData>(s);
    if (d->behaviorPopup.value != 0)
      predefs += std::to_string(d->behaviorPopup.value) + " ";
    else
      names += LeafText(SubObj(s, 0)) + std::to_string(d->classPopup.value) + " ";
  }
  // Declarations go in front of what was declared before them.
  EXPECT_EQ(names, "k2 n1 c1 a2 z2 y2 x2 ");
  EXPECT_EQ(predefs, "16 32 257 256 1 ");
  ASSERT_NE(last, nullptr);
  EXPECT_EQ((*last)->type, 'A');
  InFront([&] {
    EXPECT_EQ(WorkingSel()[0].obj, SubObj(last, 0));
    EXPECT_EQ(WorkingSel()[0].where, kWhole);
    EXPECT_EQ(WorkingSel()[1].obj, nullptr);
  });
}

TEST_F(FileViewTest, AFailedSaveKeepsTheOriginalAndTheChanges) {
  const fs::path target = desktop() / "kept.vnb";
  WriteBytes(target, "the original bytes");
  FileView* v = DoNewNotebook();
  v->file = nameIn(desktop(), "kept.vnb");
  v->untitled = 0;
  v->notebook->changed = 1;
  v->notebook->userActions = 7;
  {
    UnwritableFolder refuse(desktop());
    EXPECT_FALSE(v->save());
  }
  EXPECT_EQ(ReadBytes(target), "the original bytes");
  EXPECT_EQ(std::distance(fs::directory_iterator(desktop()), fs::directory_iterator{}), 1);
  EXPECT_EQ(v->notebook->changed, 1);
  EXPECT_EQ(v->notebook->userActions, 7);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].substr(0, 4), "803 ");
}

TEST_F(FileViewTest, AutosaveThatFailsTriesAgainOnlyAfterTheNextChange) {
  FileView* v = DoNewNotebook();
  Notebook* nb = v->notebook;
  nb->prefs.autoSave = 1;
  InFront([] { AutoSaveUserAction(50); });
  UnwritableFolder refuse(desktop());
  for (int32_t turn = 1; turn <= 200; ++turn) v->background();
  EXPECT_EQ(beeps, 0);
  v->background();  // 50 changes times 201 idle turns pass 10,000
  EXPECT_EQ(beeps, 2);  // the autosave's and the error's
  EXPECT_EQ(shown.size(), 1u);
  for (int32_t turn = 0; turn < 500; ++turn) v->background();
  EXPECT_EQ(shown.size(), 1u) << "the failed save is not repeated";
  InFront([] { AutoSaveUserAction(1); });
  for (int32_t turn = 0; turn < 200; ++turn) v->background();
  EXPECT_EQ(beeps, 4);
  EXPECT_EQ(shown.size(), 2u);
  EXPECT_EQ(nb->userActions, 51);
}

TEST_F(FileViewTest, AutosaveWritesOnceTheChangesTimesTheIdleTurnsPassTheThreshold) {
  FileView* v = DoNewNotebook();
  v->notebook->prefs.autoSave = 1;
  InFront([] { AutoSaveUserAction(50); });
  for (int32_t turn = 1; turn <= 200; ++turn) v->background();
  EXPECT_FALSE(v->file.exists());
  v->background();
  EXPECT_EQ(beeps, 1);
  EXPECT_TRUE(v->file.exists());
  EXPECT_EQ(v->notebook->userActions, 0);
  EXPECT_TRUE(shown.empty());
}

TEST_F(FileViewTest, WithAutosaveOffNothingIsEverSaved) {
  FileView* v = DoNewNotebook();
  v->notebook->prefs.autoSave = 0;
  InFront([] { AutoSaveUserAction(10000); });
  for (int32_t turn = 0; turn < 300; ++turn) v->background();
  EXPECT_EQ(beeps, 0);
  EXPECT_TRUE(shown.empty());
  EXPECT_FALSE(v->file.exists());
  // Nor by the idle work of another notebook that has autosave on.
  FileView* w = DoNewNotebook();
  w->notebook->prefs.autoSave = 1;
  for (int32_t turn = 0; turn < 300; ++turn) w->background();
  EXPECT_FALSE(v->file.exists());
}

TEST_F(FileViewTest, ClosingAChangedNotebookAsksFirst) {
  FileView* v = DoNewNotebook();
  v->notebook->changed = 1;
  answers = {2};  // Cancel
  EXPECT_FALSE(v->close());
  ASSERT_EQ(views(), 1);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "802 0 Save the changes to \xD2Untitled 1.vnb\xD3 before closing it?");
  // Save on an untitled notebook asks for a name; cancelling that keeps the window too.
  answers = {1};
  EXPECT_FALSE(v->close());
  EXPECT_EQ(views(), 1);
  answers = {3};  // Don't Save
  EXPECT_TRUE(v->close());
  EXPECT_EQ(views(), 0);
  EXPECT_EQ(Session.NotebookList, nullptr);
  // An unchanged notebook closes without a question.
  shown.clear();
  EXPECT_TRUE(DoNewNotebook()->close());
  EXPECT_TRUE(shown.empty());
}

TEST_F(FileViewTest, AnOpenFileComesToTheFrontAndIsNotReadAgain) {
  const oFilename file = nameIn(home, "open.vnb");  // not on the disk: reading it would fail
  FileView* first = NewNotebookWindow(&file, &kZone, 0);
  FileView* other = DoNewNotebook();
  EXPECT_EQ(Session.ActiveNBView, other);
  EXPECT_EQ(OpenFileView(file, 0), first);
  EXPECT_EQ(views(), 2);
  EXPECT_EQ(Session.ActiveNBView, first);
  EXPECT_TRUE(shown.empty());
}

// A new window steps aside from a notebook at its place, and below that notebook's title bar
// even when the notebook gave up the top of its place (as it does to make room for the palette,
// keeping its bottom edge): stepping from the place asked for would cover that title bar.
TEST_F(FileViewTest, ANewWindowStepsBelowTheTitleBarOfTheNotebookAtItsPlace) {
  for (const int32_t gaveUp : {0, 100}) {
    SCOPED_TRACE(gaveUp);
    const oZone lowered{kZone.left, kZone.top + gaveUp, kZone.right, kZone.bottom, 0, 0};
    FileView* first = NewNotebookWindow(nullptr, &lowered, 1);
    FileView* second = NewNotebookWindow(nullptr, &kZone, 1);
    oZone a{}, b{};
    first->getLocation(&a);
    second->getLocation(&b);
    EXPECT_EQ(b.left, a.left + 24);
    EXPECT_EQ(b.top, a.top + 24);
    EXPECT_TRUE(second->close());
    EXPECT_TRUE(first->close());
  }
}

TEST_F(FileViewTest, ABadHeadLeavesNoWindowAndNamesTheFile) {
  const struct {
    const char* bytes;
    int16_t code;
    const char* place;
  } cases[] = {{"", kErrEmptyFile, "head.vnb, line 1"},
               {"\xFFx", kErrBadData, "head.vnb, line 1"},
               {"x", kErrBadData, "head.vnb, line 1"},
               {"\n\n~v300 200\n", kErrBadData, "head.vnb, line 4"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    WriteBytes(home / "head.vnb", c.bytes);
    FileView* v = nullptr;
    const int16_t code = oCatchError([&] { v = OpenFileView(nameIn(home, "head.vnb"), 0); });
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(v, nullptr);
    EXPECT_EQ(views(), 0);
    ASSERT_NE(oGetErrorAuxString(), nullptr);
    EXPECT_EQ(std::string(oGetErrorAuxString()), c.place);
    oDropError();
  }
}

TEST_F(FileViewTest, OnlyRegularFilesOpenAsNotebooks) {
  // Each would hang or fail obscurely if read: a device without end, a pipe without a writer,
  // a folder.
  ASSERT_EQ(mkfifo((home / "pipe.vnb").c_str(), 0600), 0);
  fs::create_directories(home / "folder.vnb");
  const oFilename names[] = {oFilename("/dev", "zero"), nameIn(home, "pipe.vnb"),
                             nameIn(home, "folder.vnb")};
  for (const oFilename& name : names) {
    SCOPED_TRACE(name.fullPath());
    FileView* v = nullptr;
    EXPECT_EQ(oCatchError([&] { v = OpenFileView(name, 0); }), kErrNotAFile);
    EXPECT_EQ(v, nullptr);
    EXPECT_EQ(views(), 0);
    EXPECT_EQ(std::string(oErrorString(kErrNotAFile)),
              "\xD2" + name.get_CFname() + "\xD3 is not a notebook file: folders, devices and pipes cannot be opened.");
    oDropError();
  }
}

TEST_F(FileViewTest, SaveAsNamesTheViewAndItsFileOpensAgainWithThePlaceholderSelected) {
  FileView* v = DoNewNotebook();
  Obj** main = v->notebook->mainTheory;
  const int32_t statements = (*main)->count;
  v->notebook->changed = 1;
  InFront([] { AutoSaveUserAction(3); });
  chosen = {home / "first.vnb"};
  InFront([] { EXPECT_TRUE(DoSaveNotebook()); });  // untitled: Save goes through Save As
  EXPECT_FALSE(v->untitled);
  EXPECT_EQ(title(v), "first.vnb");
  EXPECT_EQ(v->notebook->changed, 0);
  EXPECT_EQ(v->notebook->userActions, 0);
  const std::string written = ReadBytes(home / "first.vnb");
  ASSERT_FALSE(written.empty());
  EXPECT_EQ(oGetFileType(nameIn(home, "first.vnb")), 'n');
  EXPECT_TRUE(v->close());

  FileView* again = OpenFileView(nameIn(home, "first.vnb"), 0);
  ASSERT_NE(again, nullptr) << (shown.empty() ? "" : shown.back());
  EXPECT_EQ(title(again), "first.vnb");
  EXPECT_FALSE(again->untitled);
  EXPECT_EQ(Session.ActiveNBView, again);
  main = again->notebook->mainTheory;
  EXPECT_EQ((*main)->count, statements);
  Obj** last = SubObj(main, (*main)->count - 1);
  InFront([&] { EXPECT_EQ(WorkingSel()[0].obj, SubObj(last, 0)); });
  EXPECT_EQ(again->notebook->changed, 0);
  EXPECT_EQ(again->notebook->userActions, 0);
  EXPECT_TRUE(shown.empty());
  // Saved again, it writes the same bytes.
  EXPECT_TRUE(again->save());
  EXPECT_EQ(ReadBytes(home / "first.vnb"), written);
}

// The smallest notebook text: the version and window records and the end.
constexpr const char* kEmptyNotebook = "~v300 200\n~w60 40 500 600 0 220 0 133 ~e\n";

TEST_F(FileViewTest, StationeryOpensAsUntitledCopiesUnderFreeNames) {
  WriteBytes(home / "form.ksa", kEmptyNotebook);
  WriteBytes(desktop() / "Untitled 2.vnb", "older work");
  const oFilename form = nameIn(home, "form.ksa");
  FileView* a = OpenFileView(form, 0);
  FileView* b = OpenFileView(form, 0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(title(a), "Untitled 1.vnb");
  EXPECT_EQ(title(b), "Untitled 3.vnb");
  EXPECT_TRUE(a->untitled && b->untitled);
  EXPECT_TRUE(b->openedFile.equals(form));
  EXPECT_EQ(ReadBytes(desktop() / "Untitled 2.vnb"), "older work");
}

TEST_F(FileViewTest, ALeadingXIsSkipped) {
  WriteBytes(home / "x.vnb", std::string("x") + kEmptyNotebook);
  FileView* v = OpenFileView(nameIn(home, "x.vnb"), 0);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(title(v), "x.vnb");
  EXPECT_TRUE(shown.empty());
}

// A file damaged past some point opens what reads before it, as an untitled copy (a save must
// not put the fragment over the whole file), and the one alert names the reason and the line
// where reading stopped: the line a text editor shows the damage on.
TEST_F(FileViewTest, AReadErrorKeepsThePartReadAsAnUntitledCopy) {
  const std::string head = "~v300 200\n~w60 40 500 600 0 220 0 133 ~A(x=1)~p0\n";
  const struct {
    std::string body;
    int32_t line;
  } damaged[] = {
      {"0 ~k\n~A(y=2)~p0\n0 ~e\n", 3},
      {"0\n~k\n~e\n", 4},
      // A line continuation inside a statement's text: the line end after it is read ahead
      // and put back.
      {"0 ~A(y=1~\n  +1)~p0\n0 ~k\n~e\n", 5},
      // A bad number that ends its line: the line end read after it belongs to its line.
      {"0 ~A(y=2)~px\n0 ~e\n", 3},
      {"0 ~A(y=2)~p99999999999\n0 ~e\n", 3},
  };
  const std::string bytes = head + damaged[0].body;
  WriteBytes(home / "bad.vnb", bytes);
  FileView* v = OpenFileView(nameIn(home, "bad.vnb"), 0);
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(v->untitled);
  EXPECT_EQ(title(v), "Untitled 1.vnb");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].substr(0, 10), "803 13136 ");
  EXPECT_EQ(extras[0].substr(0, 36), "Reading \xD2" "bad.vnb\xD3 stopped at line 3.");
  EXPECT_EQ(v->notebook->changed, 0);
  v->notebook->changed = 1;
  InFront([] { EXPECT_TRUE(DoSaveNotebook() == false); });  // Save asks for a name; cancelled
  ASSERT_TRUE(v->saveUnderName(nameIn(home, "part.vnb")));
  const std::string part = ReadBytes(home / "part.vnb");
  EXPECT_NE(part.find("~A(x=1)"), std::string::npos) << part;
  EXPECT_EQ(part.find("y=2"), std::string::npos) << part;
  EXPECT_EQ(ReadBytes(home / "bad.vnb"), bytes);
  EXPECT_TRUE(v->close());

  for (const auto& d : damaged) {
    SCOPED_TRACE(d.body);
    WriteBytes(home / "bad.vnb", head + d.body);
    shown.clear();
    extras.clear();
    FileView* copy = OpenFileView(nameIn(home, "bad.vnb"), 0);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(extras[0].substr(0, 35), "Reading \xD2" "bad.vnb\xD3 stopped at line " + std::to_string(d.line));
    EXPECT_EQ(extras[0][35], '.');
    EXPECT_TRUE(copy->close());
  }
}

TEST_F(FileViewTest, AnEmergencyCloseWritesARecoveryCopyAndNeverTheFile) {
  FileView* v = DoNewNotebook();
  const oFilename file = nameIn(home, "abcdefghijklmnopqrstuvwxyz.vnb");  // 30 characters
  v->file = file;
  v->untitled = 0;
  WriteBytes(home / "abcdefghijklmnopqrstuvwxyz.vnb", "the original");
  v->notebook->changed = 1;
  Session.Lifeboats = 1;
  EXPECT_TRUE(v->close());
  EXPECT_TRUE(shown.empty()) << "no question in an emergency";
  EXPECT_EQ(ReadBytes(home / "abcdefghijklmnopqrstuvwxyz.vnb"), "the original");
  EXPECT_FALSE(fs::exists(home / "abcdefghijklmnopqrstuvwxyz. rec"));
  const std::string copy = ReadBytes(RecoveryCopyOf(file).fullPath());
  EXPECT_EQ(copy.substr(0, 3), "~v3");
  // The recovery name of a name made of several-byte characters counts characters.
  EXPECT_EQ(RecoveryName(nameIn(home, std::string(30, 'a') + "\xC3\xA9")).get_CFname(),
            std::string(27, 'a') + " rec");
  EXPECT_EQ(RecoveryName(nameIn(home, std::string(26, 'a') + "\xC3\xA9\xC3\xA9")).get_CFname(),
            std::string(26, 'a') + "\xC3\xA9 rec");
}

TEST_F(FileViewTest, AChangedNotebookGetsARecoveryCopyAfterAMinuteNeverOverItsFile) {
  auto& clock = static_cast<oHeadlessHost&>(oHost());
  const fs::path file = desktop() / "work.vnb";
  WriteBytes(file, "the saved notebook");
  FileView* v = DoNewNotebook();
  v->file = nameIn(desktop(), "work.vnb");
  v->untitled = 0;
  v->recoveryTicks = clock.tickCount();
  const fs::path copy = RecoveryCopyOf(v->file).fullPath();
  RecoveryIdle();
  EXPECT_FALSE(fs::exists(copy)) << "nothing changed";
  v->notebook->changed = 1;
  v->notebook->userActions = 3;
  clock.advance(kRecoveryTicks - 1);
  RecoveryIdle();
  EXPECT_FALSE(fs::exists(copy)) << "not yet a minute";
  clock.advance(1);
  RecoveryIdle();
  ASSERT_TRUE(fs::exists(copy));
  EXPECT_EQ(ReadBytes(copy).substr(0, 3), "~v3");
  EXPECT_EQ(ReadBytes(file), "the saved notebook");
  // Saving writes the notebook and drops the copy.
  ASSERT_TRUE(v->save());
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_TRUE(fs::is_empty(RecoveryFolder()));
  EXPECT_NE(ReadBytes(file), "the saved notebook");
}

TEST_F(FileViewTest, TheNextStartOffersCopiesNewerThanTheirNotebooks) {
  // Three notebooks with copies: one saved after its copy was made, one whose copy the user
  // discards, one the user opens.
  const char* names[] = {"saved.vnb", "discarded.vnb", "opened.vnb"};
  std::vector<fs::path> copies;
  for (const char* name : names) {
    WriteBytes(desktop() / name, "the saved notebook");
    FileView* v = DoNewNotebook();
    v->file = nameIn(desktop(), name);
    v->untitled = 0;
    v->notebook->changed = 1;
    ASSERT_EQ(WriteRecoveryCopy(v), 0);
    copies.push_back(RecoveryCopyOf(v->file).fullPath());
  }
  ResetFileViews();
  InstallFileViews();
  const auto later = fs::last_write_time(copies[0]) + std::chrono::seconds(5);
  fs::last_write_time(desktop() / "saved.vnb", later);
  answers = {2, 1};  // discard the first offered, open the second
  OfferRecoveryCopies();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].substr(0, 6), "806 0 ");
  EXPECT_NE(shown[0].find("discarded.vnb"), std::string::npos);
  EXPECT_NE(shown[1].find("opened.vnb"), std::string::npos);
  EXPECT_FALSE(fs::exists(copies[0])) << "older than its notebook";
  EXPECT_FALSE(fs::exists(copies[1])) << "discarded";
  ASSERT_EQ(views(), 1);
  FileView* v = Session.NBViewList;
  EXPECT_EQ(v->file.fullPath(), (desktop() / "opened.vnb").string());
  EXPECT_EQ(v->notebook->changed, 1);
  EXPECT_EQ(ReadBytes(desktop() / "opened.vnb"), "the saved notebook") << "unchanged until Save";
  // Saving the recovered notebook writes it over its notebook and ends the copy.
  ASSERT_TRUE(v->save());
  EXPECT_EQ(ReadBytes(desktop() / "opened.vnb").substr(0, 3), "~v3");
  EXPECT_FALSE(fs::exists(copies[2]));
}

// A copy belongs to the running copy of the program that writes it. Another running copy holds
// the claim (here an object of this process: a claim is per open file, so it stands for another
// process as well). A copy of a notebook open there is never offered, even as it lies on the disk
// between its writing and its claim; once the notebook is no longer open there, it is.
TEST_F(FileViewTest, ACopyOfANotebookOpenInAnotherRunningCopyIsNeverOffered) {
  WriteBytes(desktop() / "shared.vnb", "the saved notebook");
  FileView* v = DoNewNotebook();
  v->file = nameIn(desktop(), "shared.vnb");
  v->untitled = 0;
  v->notebook->changed = 1;
  ASSERT_EQ(WriteRecoveryCopy(v), 0);
  const fs::path copy = RecoveryCopyOf(v->file).fullPath();
  ResetFileViews();  // its claim on the copy goes with the view
  InstallFileViews();
  {
    oFileClaim open;
    int32_t holder = 0;
    ASSERT_TRUE(open.claim(nameIn(desktop(), "shared.vnb"), &holder));
    OfferRecoveryCopies();
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(fs::exists(copy));
    EXPECT_EQ(views(), 0);
  }
  answers = {2};
  OfferRecoveryCopies();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].substr(0, 6), "806 0 ");
  EXPECT_FALSE(fs::exists(copy));
}

// A copy is claimed before it is written: under a name another running copy of the program holds
// (the same notebook open there too) nothing is written, and the copy takes a name of its own.
TEST_F(FileViewTest, ACopyIsWrittenOnlyUnderANameThisCopyOfTheProgramHolds) {
  FileView* v = DoNewNotebook();
  v->file = nameIn(desktop(), "twice.vnb");
  v->untitled = 0;
  v->notebook->changed = 1;
  const oFilename theirs = RecoveryCopyOf(v->file);
  fs::create_directories(RecoveryFolder());
  WriteBytes(theirs.fullPath(), "the other copy's work");
  oFileClaim other;
  int32_t holder = 0;
  ASSERT_TRUE(other.claim(theirs, &holder));
  ASSERT_EQ(WriteRecoveryCopy(v), 0);
  EXPECT_EQ(ReadBytes(theirs.fullPath()), "the other copy's work");
  ASSERT_FALSE(v->recoveryCopy.equals(theirs));
  const fs::path mine = v->recoveryCopy.fullPath();
  EXPECT_EQ(ReadBytes(mine).substr(0, 3), "~v3");
  oFileClaim probe;
  EXPECT_FALSE(probe.claim(v->recoveryCopy, &holder)) << "the new copy is held";
  // Saved, the notebook's copy goes; the other's stays.
  ASSERT_TRUE(v->save());
  EXPECT_FALSE(fs::exists(mine));
  EXPECT_EQ(ReadBytes(theirs.fullPath()), "the other copy's work");
}

TEST_F(FileViewTest, TheFileCommandsReachTheViews) {
  InFront([] { tUserCommand(0x7560); });  // New needs no notebook
  ASSERT_EQ(views(), 1);
  chosen = {home / "as.vnb"};
  InFront([] { tUserCommand(0x7568); });  // Save As
  EXPECT_EQ(title(Session.NBViewList), "as.vnb");
  EXPECT_TRUE(fs::exists(home / "as.vnb"));
  fs::remove(home / "as.vnb");
  InFront([] { tUserCommand(0x7563); });  // Save: the view's own file now
  EXPECT_TRUE(fs::exists(home / "as.vnb"));
  InFront([] { tUserCommand(0x7562); });  // Close
  EXPECT_EQ(views(), 0);
  EXPECT_TRUE(shown.empty());
}

// Every cut of a notebook file either opens or ends with one error that names the file and
// the line; no window or notebook is left behind. A cut that opens without the end record is
// shown as an untitled copy, with one error: the file was cut short (a cut between records), or
// reading stopped at a line (a cut inside one).
TEST_F(FileViewTest, EveryTruncationOpensOrShowsOneError) {
  FileView* v = DoNewNotebook();
  ASSERT_TRUE(v->saveUnderName(nameIn(home, "whole.vnb")));
  ASSERT_TRUE(v->close());
  const std::string whole = ReadBytes(home / "whole.vnb");
  for (size_t n = 0; n < whole.size(); ++n) {
    SCOPED_TRACE(n);
    WriteBytes(home / "cut.vnb", whole.substr(0, n));
    shown.clear();
    extras.clear();
    FileView* cut = nullptr;
    const int16_t raised = oCatchError([&] { cut = OpenFileView(nameIn(home, "cut.vnb"), 0); });
    if (raised != 0) {
      ASSERT_NE(oGetErrorAuxString(), nullptr);
      EXPECT_EQ(std::string(oGetErrorAuxString()).substr(0, 8), "cut.vnb,");
      oDropError();
    }
    if (cut != nullptr) {
      EXPECT_EQ(raised, 0);
      const bool ended = n >= whole.rfind("~e") + 2;
      EXPECT_EQ(cut->untitled, ended ? 0 : 1);
      size_t told = 0;
      for (size_t i = 0; i < shown.size(); ++i) {
        const std::string& d = shown[i];
        if (d.compare(0, 4, "803 ") != 0 || d.compare(4, 5, "13338") == 0 || d.compare(4, 5, "13339") == 0)
          continue;
        ++told;
        if (d.compare(0, 10, "803 13473 ") != 0) {
          EXPECT_EQ(extras[i].substr(0, 34), "Reading \xD2" "cut.vnb\xD3 stopped at line ") << d;
        }
      }
      EXPECT_EQ(told, ended ? 0u : 1u);
      EXPECT_TRUE(cut->close());
    } else {
      // Warnings about the version, after which reading goes on, and information do not end
      // the reading; exactly one error does.
      size_t errors = raised != 0 ? 1 : 0;
      for (size_t i = 0; i < shown.size(); ++i) {
        const std::string& d = shown[i];
        if (d.compare(0, 4, "803 ") != 0 || d.compare(4, 5, "13338") == 0 ||
            d.compare(4, 5, "13339") == 0)
          continue;
        ++errors;
        EXPECT_EQ(extras[i].substr(0, 14), "cut.vnb, line ");
      }
      EXPECT_EQ(errors, 1u);
    }
    EXPECT_EQ(views(), 0);
    EXPECT_EQ(Session.NotebookList, nullptr);
  }
}

TEST_F(FileViewTest, EveryTableOfEveryNotebookLosesItsPicture) {
  FileView* a = DoNewNotebook();
  DoNewNotebook();
  // A table at the top, and one in a case theory inside a case theory.
  Obj** main = a->notebook->mainTheory;
  Obj** outer = NewTheory();
  Obj** inner = NewTheory();
  Obj** top = NewObj('N', 0);
  Obj** deep = NewObj('N', 0);
  InsertObj(inner, FirstProp(inner), deep);
  InsertObj(outer, FirstProp(outer), inner);
  InsertObj(main, (*main)->count, outer);
  InsertObj(main, (*main)->count, top);
  std::vector<Obj**> dropped;
  std::vector<Notebook*> graphs, comments;
  FileViewHooks().DePxCache = [&](Obj** t) { dropped.push_back(t); };
  FileViewHooks().DeDrawAllGraphs = [&](Notebook* nb) { graphs.push_back(nb); };
  FileViewHooks().DeDrawAllComments = [&](Notebook* nb) { comments.push_back(nb); };
  int32_t palettes = 0;
  NotebookHooks().InvalidatePalette = [&] { ++palettes; };
  oInvalidatePixMaps();
  EXPECT_EQ(palettes, 1);
  EXPECT_EQ(graphs.size(), 2u);
  EXPECT_EQ(comments.size(), 2u);
  EXPECT_EQ(dropped, (std::vector<Obj**>{top, deep}));
  // The doubles see this test's locals: the notebooks' disposal later must not reach them.
  FileViewHooks().DePxCache = nullptr;
  FileViewHooks().DeDrawAllGraphs = nullptr;
  FileViewHooks().DeDrawAllComments = nullptr;
  NotebookHooks().InvalidatePalette = nullptr;
}

}  // namespace
