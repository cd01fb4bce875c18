// File names and program folders.
#include "core/filename.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "core/effects.h"
#include "core/file_types.h"
#include "core/program_folders.h"
#include "file_test_support.h"

using filetest::ScopedEnv;
using filetest::TempDir;
namespace fs = std::filesystem;

TEST(Filename, DefaultNameIsEmptyInEveryForm) {
  oFilename a, b;
  EXPECT_STREQ(a.get_Cname(), "");
  EXPECT_EQ(a.get_CFname(), "");
  // The first byte of this form is the length, so 0 means an empty name.
  EXPECT_EQ(a.get_Pname()[0], 0);
  EXPECT_EQ(a.fullPath(), "");
  EXPECT_EQ(a.getFileURL(), "");
  EXPECT_FALSE(a.exists());
  EXPECT_TRUE(a.equals(b));
  EXPECT_TRUE(oFilenamesEqual(a, b));
}

TEST(Filename, EqualityComparesFolderAndNameExactly) {
  // Case matters in comparisons, unlike in the lookup of a file type by extension.
  EXPECT_FALSE(oFilename("/tmp", "A.vnb") == oFilename("/tmp", "a.vnb"));
  EXPECT_FALSE(oFilename("/tmp", "a.vnb") == oFilename("/var", "a.vnb"));
  // A trailing slash on the folder makes no difference.
  EXPECT_TRUE(oFilename("/tmp/", "a.vnb") == oFilename("/tmp", "a.vnb"));
}

TEST(Filename, LengthPrefixedFormIsCutAt255OnACharacterBoundary) {
  oFilename ascii("/tmp", std::string(300, 'x'));
  const unsigned char* p = ascii.get_Pname();
  // Byte 0 holds the length, bytes 1 to 255 the text and byte 256 a closing zero. The
  // 300-character name is cut in this form, while get_Cname still returns all of it.
  EXPECT_EQ(p[0], 255);
  EXPECT_EQ(p[256], 0);
  EXPECT_EQ(strlen(ascii.get_Cname()), 300u);
  // 254 ASCII bytes and a two-byte character: the character does not fit and is left out whole.
  oFilename accented("/tmp", std::string(254, 'x') + "\xC3\xA9");
  // 254 + 2 is 256, one more than fits. A plain cut at 255 would keep the first byte of the
  // character without its second.
  EXPECT_EQ(accented.get_Pname()[0], 254);
}

TEST(Filename, TimestampFileUsesTheClockHookInUTC) {
  oEffects().now = [] { return static_cast<time_t>(1767323045); };  // 2026-01-02 03:04:05 UTC
  oFilename name("/some/folder", "old.txt");
  oTimestampFile(name, "trace");
  // The clock hook is removed before the checks, so a failing check cannot leave the fixed time in
  // place for later tests.
  oResetEffects();
  EXPECT_EQ(name.folder(), "/some/folder");
  // The old name is replaced as a whole and the folder is kept. Each date and time field is padded
  // to two digits, as in 03-04-05.
  EXPECT_EQ(name.get_CFname(), "trace_2026-01-02-03-04-05.txt");
}

TEST(Filename, SubFileOnlyInsideAFolder) {
  TempDir dir;
  filetest::writeFile(dir / "plain", "x");
  oFilename plain(dir.path(), "plain");
  // A plain file cannot hold a child, so the call returns false and leaves the name as it was.
  EXPECT_FALSE(plain.setToSubFile("child"));
  EXPECT_EQ(plain.fullPath(), dir / "plain");

  fs::create_directory(dir / "sub");
  oFilename folder(dir.path(), "sub");
  EXPECT_TRUE(folder.setToSubFile("child"));
  EXPECT_EQ(folder.folder(), dir / "sub");
  EXPECT_EQ(folder.get_CFname(), "child");

  // The inverse step: the folder part gives up its last component, which becomes the name, so
  // dir/sub/child turns back into dir/sub.
  folder.setToParentDir();
  EXPECT_EQ(folder.folder(), dir.path());
  EXPECT_EQ(folder.get_CFname(), "sub");
}

TEST(Filename, FileURLIsPercentEncoded) {
  oFilename name("/tmp/x", "a b.vnb");
  EXPECT_EQ(name.getFileURL(), "file:///tmp/x/a%20b.vnb");
  // The percent sign is itself escaped, to %25, and the two UTF-8 bytes of the accented letter get
  // one escape each. Slashes between folders stay as they are.
  EXPECT_EQ(oFilename("/t", "100%;\xC3\xA9").getFileURL(), "file:///t/100%25%3B%C3%A9");
}

TEST(Filename, SafeSaveNamesAreHiddenUniqueAndBesideTheTarget) {
  oFilename target("/data/notes", "paper.vnb"), t1, t2;
  EXPECT_TRUE(oGetSafeSaveName(target, t1));
  oGetSafeSaveName(target, t2);
  EXPECT_EQ(t1.folder(), target.folder());
  // A result of 0 from rfind with position 0 means "starts with". The leading dot hides the file,
  // and the target's name follows it.
  EXPECT_EQ(t1.get_CFname().rfind(".paper.vnb", 0), 0u);
  // The two names differ although neither file was created, so uniqueness does not depend on
  // finding the first one on disk.
  EXPECT_NE(t1.get_CFname(), t2.get_CFname());
  // A name at the length limit still leaves a temporary name within it.
  oGetSafeSaveName(oFilename("/d", std::string(255, 'n')), t1);
  // A dot added to 255 characters already exceeds the limit, so the target's name has to be
  // shortened.
  EXPECT_LE(t1.get_CFname().size(), 255u);
}

class ProgramFolders : public ::testing::Test {
 protected:
  // This must stay the first member: the variables below build their values from it. Members are
  // destroyed in reverse, so the environment is restored before the folder is deleted.
  TempDir dir;
  ScopedEnv home{"HOME", dir / "home"};
  ScopedEnv data{"XDG_DATA_HOME", dir / "data"};
  ScopedEnv state{"XDG_STATE_HOME", dir / "state"};
  // Unset, so that the configuration folder is looked for under the test's HOME and the settings
  // of whoever runs the tests play no part.
  ScopedEnv config{"XDG_CONFIG_HOME", std::nullopt};

  void SetUp() override {
    fs::create_directories(dir / "home");
    fs::create_directories(dir / "shipped/Quantora/Starters");
    filetest::writeFile(dir / "shipped/Quantora/Starters/Intro.vnb", "intro");
    filetest::writeFile(dir / "shipped/Quantora/Starters/Calculus.vnb", "calculus");
    oSetShippedDataFolder(dir / "shipped");
  }
  // The shipped folder is a setting that outlives the fixture object, so it is cleared before the
  // temporary folder disappears.
  void TearDown() override { oSetShippedDataFolder(""); }
};

TEST_F(ProgramFolders, StartersAreCopiedOnceAndThenLeftAsTheUserChangedThem) {
  oFilename starters;
  // SetUp does not create the data folder, so this first call has to make the whole path as well
  // as copy the starters.
  oGetStarterDirectory(starters);
  EXPECT_EQ(starters.fullPath(), dir / "data/Quantora/Starters");
  EXPECT_EQ(filetest::listFolder(starters.fullPath()),
            (std::vector<std::string>{"Calculus.vnb", "Intro.vnb"}));
  EXPECT_EQ(filetest::readFile(dir / "data/Quantora/Starters/Intro.vnb"), "intro");

  fs::remove(dir / "data/Quantora/Starters/Intro.vnb");
  // The starters folder now exists, so the deleted Intro.vnb must not be copied again.
  oGetEditStarters(starters);
  EXPECT_EQ(filetest::listFolder(starters.fullPath()), (std::vector<std::string>{"Calculus.vnb"}));
  // No half-made copy is left behind.
  EXPECT_EQ(filetest::listFolder(dir / "data/Quantora"), (std::vector<std::string>{"Starters"}));

  oFilename prefs;
  oGetPrefsFilename(prefs, "Preferences");
  EXPECT_EQ(prefs.fullPath(), dir / "data/Quantora/Preferences");
}

TEST_F(ProgramFolders, XdgDefaultsFollowHome) {
  // These two override the fixture's values for this test. They are destroyed first and put the
  // fixture's values back, after which the fixture restores the original ones.
  ScopedEnv noData("XDG_DATA_HOME", std::nullopt);
  ScopedEnv relative("XDG_STATE_HOME", "relative/state");  // not absolute: ignored
  EXPECT_EQ(oProgramFolderPath(), dir / "home/.local/share/Quantora");
  EXPECT_EQ(oStateFolderPath(), dir / "home/.local/state/Quantora");
  oFilename cat;
  oGetVornTextCat(cat);
  // The path is built from the shipped folder without a look at the disk: SetUp creates no such
  // file.
  EXPECT_EQ(cat.fullPath(), dir / "shipped/VornText.cat");
}

TEST_F(ProgramFolders, DesktopFollowsUserDirsThenDesktopThenHome) {
  fs::create_directories(dir / "home/.config");
  // The desktop entry comes after a comment and another folder's entry, both of which must be
  // passed over, and its $HOME must be expanded.
  filetest::writeFile(dir / "home/.config/user-dirs.dirs",
                      "# written by xdg-user-dirs-update\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
                      "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
  fs::create_directories(dir / "home/Desktop");
  oFilename desktop;
  oGetDesktopFilename(desktop);
  // The entry wins over the existing Desktop folder, even though Schreibtisch itself was not
  // created.
  EXPECT_EQ(desktop.fullPath(), dir / "home/Schreibtisch");

  fs::remove(dir / "home/.config/user-dirs.dirs");
  oGetDesktopFilename(desktop);
  EXPECT_EQ(desktop.fullPath(), dir / "home/Desktop");

  fs::remove(dir / "home/Desktop");
  oGetDesktopFilename(desktop);
  EXPECT_EQ(desktop.fullPath(), dir / "home");

  oFilename made;
  // A null folder means the desktop, which at this point has fallen back to the home folder.
  oConstructFilename(made, nullptr, "Report", ".txt");
  EXPECT_EQ(made.fullPath(), dir / "home/Report.txt");
}

TEST_F(ProgramFolders, ListingCapsAtTheFirstHundredNames) {
  fs::create_directories(dir / "many");
  // Files are created from the highest number down, so a list in creation order would start at
  // n149. The three-digit padding makes text order agree with number order.
  for (int i = 149; i >= 0; --i) {
    char name[32];
    snprintf(name, sizeof name, "n%03d.vnb", i);
    filetest::writeFile(dir / ("many/" + std::string(name)), "");
  }
  std::vector<oFilename> list;
  // The folder to list goes in the folder part, with an empty name.
  oGetAllFiles(list, oFilename(dir / "many", ""), 'n');
  ASSERT_EQ(list.size(), 100u);
  EXPECT_EQ(list.front().get_CFname(), "n000.vnb");
  EXPECT_EQ(list.back().get_CFname(), "n099.vnb");
  EXPECT_EQ(list.front().folder(), dir / "many");
}

TEST_F(ProgramFolders, ListingMatchesByTypeOrByExactEnding) {
  fs::create_directories(dir / "mixed");
  for (const char* name : {"a.vnb", ".b.vnb", "c.VNB", "d.txt", "typed"})
    filetest::writeFile(dir / ("mixed/" + std::string(name)), "");
  std::vector<oFilename> list;
  auto names = [&] {
    std::vector<std::string> out;
    for (const oFilename& f : list) out.push_back(f.get_CFname());
    return out;
  };
  // With 'g', d.txt and the notebooks are returned as well. The hidden .b.vnb is the one left out.
  oGetAllFiles(list, oFilename(dir / "mixed", ""), 'g');
  EXPECT_EQ(names(), (std::vector<std::string>{"a.vnb", "c.VNB", "d.txt", "typed"}));

  if (!filetest::userAttributesWork(dir / "mixed"))
    GTEST_SKIP() << "this file system keeps no user extended attributes";
  oSetFileType(oFilename(dir / "mixed", "typed"), 'n', 'e');
  oGetAllFiles(list, oFilename(dir / "mixed", ""), 'n');
  // "a.vnb" matches by its ending and "typed" by its stored type. "c.VNB" is missing because the
  // ending is compared with case here. Two names, not six, also show that a call replaces the old
  // contents of the list.
  EXPECT_EQ(names(), (std::vector<std::string>{"a.vnb", "typed"}));
}
