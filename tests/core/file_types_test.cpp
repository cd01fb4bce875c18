// File types, choosers, handing files to the desktop, opening, replacing and deleting files.
#include "core/file_types.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

#include "core/effects.h"
#include "core/errors.h"
#include "file_test_support.h"

using filetest::ScopedEnv;
using filetest::TempDir;
namespace fs = std::filesystem;

namespace {
std::string attribute(const std::string& path, const char* name) {
  char value[16];
  ssize_t n = getxattr(path.c_str(), name, value, sizeof value);
  return n < 0 ? std::string("<none>") : std::string(value, static_cast<size_t>(n));
}

// An empty string stands for a failing getcwd, so callers can compare two results without a
// separate error path.
std::string cwd() {
  char buf[PATH_MAX];
  return getcwd(buf, sizeof buf) ? buf : "";
}
}  // namespace

TEST(FileTypes, LetterFromTheExtensionIgnoringCase) {
  struct Case {
    const char* name;
    uint8_t letter;
  } cases[] = {
      {"x.VNB", 'n'}, {"x.vnb", 'n'}, {"x.vnp", 'n'},  {"y.KSA", 'N'}, {"z.Pict", 0xB9},
      {"w.html", 'h'}, {"w.HTM", 'h'}, {"m.xml", 'l'}, {"s.rm", 'w'},  {"v.", '?'},
      {"a.tar.png", 'g'}, {"noext", '?'},
  };
  // The folder does not exist, so the letter can come from the name alone. The last extension
  // decides, so "a.tar.png" gives 'g', and a missing or empty extension gives '?'.
  for (const Case& c : cases)
    EXPECT_EQ(oGetFileType(oFilename("/nonexistent-folder", c.name)), c.letter) << c.name;
  // With an empty folder the answer is '?', although the same extension gave 'n' above.
  EXPECT_EQ(oGetFileType(oFilename("", "x.vnb")), '?') << "no folder";
}

TEST(FileTypes, LetterFromThePlatformTypeWithoutExtension) {
  TempDir dir;
  fs::create_directory(dir / "folder");
  // A directory answers 'd' by being one. This check stands before the skip because it needs no
  // extended attributes.
  EXPECT_EQ(oGetFileType(oFilename(dir.path(), "folder")), 'd');
  if (!filetest::userAttributesWork(dir.path()))
    GTEST_SKIP() << "this file system keeps no user extended attributes";
  filetest::writeFile(dir / "picture", "");
  // The name has no extension, so the 'g' read back next must come from the type stored here.
  oSetFileType(oFilename(dir.path(), "picture"), 'g', 'x');
  EXPECT_EQ(oGetFileType(oFilename(dir.path(), "picture")), 'g');
  // Notebook and stationery notebook share a type; the stationery flag tells them apart.
  filetest::writeFile(dir / "plain", "");
  oSetFileType(oFilename(dir.path(), "plain"), 'n', 'x');
  EXPECT_EQ(oGetFileType(oFilename(dir.path(), "plain")), 'n');
  filetest::writeFile(dir / "stationery", "");
  oSetFileType(oFilename(dir.path(), "stationery"), 'N', 'x');
  EXPECT_EQ(oGetFileType(oFilename(dir.path(), "stationery")), 'N');
}

TEST(FileTypes, MacTypeOfALetter) {
  EXPECT_EQ(mGetMacType('q'), oFourCC('M', 'o', 'o', 'V'));
  EXPECT_EQ(mGetMacType('E'), oFourCC('E', 'x', 0xB9, 'r'));  // the first of its two rows
  // A letter without a Mac type maps to kAnyType and raises no error.
  EXPECT_EQ(mGetMacType('z'), kAnyType);
}

TEST(FileTypes, SetFileTypeWritesTypeAndCreator) {
  TempDir dir;
  if (!filetest::userAttributesWork(dir.path()))
    GTEST_SKIP() << "this file system keeps no user extended attributes";
  struct Case {
    uint8_t letter, creatorLetter;
    std::string type, creator;
  } cases[] = {
      {'n', 'x', "Vo\x91"
                 "2",
       "????"},
      {'n', 'F', "Vo\x91"
                 "2",
       "Ex\xB9r"},
      {'t', 'e', "TEXT", "EX\xB9r"},
      {'t', 'F', "TEXT", "????"},
  };
  for (const Case& c : cases) {
    std::string path = dir / "f";
    filetest::writeFile(path, "");
    oSetFileType(oFilename(dir.path(), "f"), c.letter, c.creatorLetter);
    EXPECT_EQ(attribute(path, kTypeAttribute), c.type) << c.letter << c.creatorLetter;
    EXPECT_EQ(attribute(path, kCreatorAttribute), c.creator) << c.letter << c.creatorLetter;
    // Removing the file drops its attributes too, so the next row starts on a fresh file and
    // cannot pass on values left by this one.
    unlink(path.c_str());
  }
  // An unknown letter changes nothing.
  filetest::writeFile(dir / "g", "");
  oSetFileType(oFilename(dir.path(), "g"), 'z', 'e');
  // The creator letter 'e' is a known one here, yet the unknown type letter alone is enough to
  // leave the file untouched.
  EXPECT_EQ(attribute(dir / "g", kTypeAttribute), "<none>");
}

TEST(FileOpen, MissingFileRaisesErrnoWithItsNameAndKeepsTheCurrentFolder) {
  TempDir dir;
  // The working folder is noted first, because an open must leave it as it was whether it fails or
  // succeeds. Both outcomes are compared with this value.
  std::string before = cwd();
  int16_t code = oCatchError([&] { oFileOpen(oFilename(dir.path(), "missing.vnb"), "rb"); });
  EXPECT_EQ(code, 2);  // ENOENT
  // The auxiliary string is checked before oDropError ends the handling of this error. It holds
  // the bare name, without the folder.
  ASSERT_NE(oGetErrorAuxString(), nullptr);
  EXPECT_STREQ(oGetErrorAuxString(), "missing.vnb");
  EXPECT_EQ(cwd(), before);
  oDropError();

  // Characters that mean something to formats or shells are only bytes of the name.
  filetest::writeFile(dir / "100% a b.txt", "ok");
  FILE* f = nullptr;
  EXPECT_EQ(oCatchError([&] { f = oFileOpen(oFilename(dir.path(), "100% a b.txt"), "rb"); }), 0);
  ASSERT_NE(f, nullptr);
  // Three zeroed bytes leave a terminator behind the two that fread stores, which EXPECT_STREQ
  // relies on.
  char buf[3] = {};
  EXPECT_EQ(fread(buf, 1, 2, f), 2u);
  EXPECT_STREQ(buf, "ok");
  fclose(f);
  EXPECT_EQ(cwd(), before);
}

TEST(FileOpen, RenameReplaceAndDelete) {
  TempDir dir;
  // An empty target name raises kErrFileNotFound before any real files are involved.
  EXPECT_EQ(oCatchError([&] { oRenameReplace(oFilename(dir.path(), ""), oFilename(dir.path(), "t")); }),
            kErrFileNotFound);
  filetest::writeFile(dir / "target", "old");
  filetest::writeFile(dir / "temp", "new");
  // The first argument is the name that stays, the second the file that takes its place.
  // Afterwards "target" holds "new" and the folder lists nothing else, so the temporary name is
  // gone too.
  EXPECT_EQ(oCatchError([&] { oRenameReplace(oFilename(dir.path(), "target"), oFilename(dir.path(), "temp")); }),
            0);
  EXPECT_EQ(filetest::readFile(dir / "target"), "new");
  EXPECT_EQ(filetest::listFolder(dir.path()), (std::vector<std::string>{"target"}));

  // Both flags start at the opposite of the expected result, so a call that did not run could not
  // pass the checks.
  bool first = false, second = true;
  EXPECT_EQ(oCatchError([&] {
              first = oDeleteFile(oFilename(dir.path(), "target"));
              // Deleting a file that is already gone returns false and raises nothing, while a
              // directory, tried below, raises EISDIR.
              second = oDeleteFile(oFilename(dir.path(), "target"));
            }),
            0);
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
  fs::create_directory(dir / "folder");
  EXPECT_EQ(oCatchError([&] { oDeleteFile(oFilename(dir.path(), "folder")); }), EISDIR);
}

TEST(OpenWithDesktop, XdgOpenGetsThePathAsItsOneArgumentAndNothingElseRuns) {
  TempDir dir;
  filetest::makeFakeXdgOpen(dir);
  // The fake's folder goes first so that it hides a real xdg-open. The old PATH stays behind it,
  // so touch can still be found and a shell that interpreted the name would leave a visible file.
  // The null check is needed because std::string cannot be built from a null pointer.
  ScopedEnv path("PATH", dir / "bin:" + std::string(getenv("PATH") ? getenv("PATH") : ""));
  const std::string name = "a b;$(touch pwned);`touch pwned2` | x";
  filetest::writeFile(dir / name, "");
  oOpenUsingDoubleClick(oFilename(dir.path(), name));
  // The log ends each argument with a NUL, so a path split at its spaces would show up as several
  // entries. Reading it here relies on the script having finished when oOpenUsingDoubleClick
  // returns.
  EXPECT_EQ(filetest::fakeXdgOpenArguments(dir), (std::vector<std::string>{dir / name}));
  // The commands inside the name use relative paths, so their files would appear in the working
  // folder. The temporary folder is checked as well.
  EXPECT_FALSE(fs::exists("pwned"));
  EXPECT_FALSE(fs::exists("pwned2"));
  EXPECT_FALSE(fs::exists(dir / "pwned"));
}

TEST(FileDialogs, OpenDialogOffersTheLettersExtensionsAndCancelKeepsTheName) {
  oFileChooserRequest seen;
  bool confirm = false;
  oEffects().fileChooser = [&](const oFileChooserRequest& r, std::string& folder,
                               std::string& name) {
    // The hook fills in a folder and a name even when it answers false. That makes the cancelled
    // run meaningful: the caller's name must stay /before/kept.vnb although other values were
    // written.
    seen = r;
    folder = "/chosen";
    name = "picked.vnb";
    return confirm;
  };
  oFilename name("/before", "kept.vnb");
  EXPECT_FALSE(oOpenFileDialog("Open which notebook?", name, "nN"));
  EXPECT_FALSE(seen.save);
  EXPECT_EQ(seen.prompt, "Open which notebook?");
  // The letters expand in order: 'n' gives *.vnb and *.vnp, then 'N' adds *.ksa.
  EXPECT_EQ(seen.patterns, (std::vector<std::string>{"*.vnb", "*.vnp", "*.ksa"}));
  EXPECT_EQ(name.fullPath(), "/before/kept.vnb");

  confirm = true;
  EXPECT_TRUE(oOpenFileDialog("Open", name, "nE"));  // "E" has no extension: any file
  // One letter without an extension empties the whole list, including the patterns that 'n' would
  // have given.
  EXPECT_TRUE(seen.patterns.empty());
  EXPECT_EQ(name.fullPath(), "/chosen/picked.vnb");

  oFilename target("/docs", "Untitled.vnb");
  EXPECT_TRUE(oSaveFileDialog("Save as", target));
  EXPECT_TRUE(seen.save);
  // The save dialog is handed the current name and folder as its starting point, and the confirmed
  // choice replaces both.
  EXPECT_EQ(seen.name, "Untitled.vnb");
  EXPECT_EQ(seen.folder, "/docs");
  EXPECT_EQ(target.fullPath(), "/chosen/picked.vnb");
  // The hook captures locals by reference, so it must be removed before they go out of scope.
  oResetEffects();
}
