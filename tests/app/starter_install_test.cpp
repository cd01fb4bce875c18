// Installing a downloaded starter library from zip archives made here: a good one replaces
// "Starters" and keeps the user's earlier starters under a free old name; every bad one leaves
// "Starters" file for file as it was and no temporary folder.
#include "app/starter_install.h"

#include <archive.h>
#include <archive_entry.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Entry {
  std::string path;
  std::string data;  // a file's bytes
  // Decides which fields writeZip uses: `data` is ignored for 'd', is the link's target for 'l',
  // and is written as content only for 'f'.
  char kind = 'f';   // 'f' file, 'd' folder, 'l' symbolic link to data
};

void writeZip(const std::string& path, const std::vector<Entry>& entries) {
  archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  // A failed ASSERT returns from this function only, and the calling test goes on; gtest allows it
  // here because the function returns void.
  ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK);
  for (const Entry& e : entries) {
    archive_entry* ae = archive_entry_new();
    archive_entry_set_pathname(ae, e.path.c_str());
    archive_entry_set_perm(ae, 0644);
    if (e.kind == 'd') {
      archive_entry_set_filetype(ae, AE_IFDIR);
    } else if (e.kind == 'l') {
      archive_entry_set_filetype(ae, AE_IFLNK);
      archive_entry_set_symlink(ae, e.data.c_str());
    } else {
      archive_entry_set_filetype(ae, AE_IFREG);
      archive_entry_set_size(ae, static_cast<la_int64_t>(e.data.size()));
    }
    archive_write_header(a, ae);
    if (e.kind == 'f') archive_write_data(a, e.data.data(), e.data.size());
    archive_entry_free(ae);
  }
  archive_write_close(a);
  archive_write_free(a);
}

// Every file and folder under root with its bytes ("/" for a folder).
std::map<std::string, std::string> tree(const fs::path& root) {
  std::map<std::string, std::string> out;
  if (!fs::exists(root)) return out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    // Paths are taken relative to the root so that "Starters" can be compared with the
    // "Starters-old" it was renamed to.
    const std::string rel = fs::relative(e.path(), root).string();
    if (e.is_directory()) {
      out[rel] = "/";
    } else {
      std::ifstream in(e.path(), std::ios::binary);
      out[rel] = std::string(std::istreambuf_iterator<char>(in), {});
    }
  }
  return out;
}

class StarterInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this has to be a writable array. The blanks
    // in the name put paths with blanks through the installer.
    char pattern[] = "/tmp/quantora install XXXXXX";
    dir = mkdtemp(pattern);
    program = dir / "Quantora";
    fs::create_directories(program / "Starters" / "Mine");
    std::ofstream(program / "Starters" / "Mine" / "own.vnb") << "my own starter";
    // Beside the program folder, not in it, so that programFolder() lists only what the
    // installation leaves there.
    zip = (dir / "StartersFull.zip").string();
  }
  void TearDown() override { fs::remove_all(dir); }
  // `error` and `oldName` are filled by the call and hold the outcome of the latest one.
  bool install(const std::string& sum, const oStarterLimits& limits = {}) {
    return InstallStarterArchive(zip, sum, program.string(), limits, error, oldName);
  }
  // Only "Starters" and what the test made stay in the program folder.
  std::vector<std::string> programFolder() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(program)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path dir, program;
  std::string zip, error, oldName;
};

// Everything lies under one "Starters/" folder, which is taken off when unpacking:
// "Starters/y.vnb" ends up as "y.vnb" in the new folder, not as "Starters/y.vnb" inside it.
const std::vector<Entry> kGood = {{"Starters/", "", 'd'},
                                  {"Starters/1) Algebra/", "", 'd'},
                                  {"Starters/1) Algebra/x.vnb", "~v300 200\n"},
                                  {"Starters/y.vnb", "~v300 200\n"}};

TEST_F(StarterInstall, AGoodArchiveReplacesStartersAndKeepsTheOldOnesAside) {
  writeZip(zip, kGood);
  const auto before = tree(program / "Starters");
  ASSERT_TRUE(install(oFileSHA256(zip))) << error;
  EXPECT_EQ(oldName, "Starters-old");
  EXPECT_EQ(tree(program / "Starters-old"), before);
  EXPECT_EQ(tree(program / "Starters"),
            (std::map<std::string, std::string>{{"1) Algebra", "/"},
                                                {"1) Algebra/x.vnb", "~v300 200\n"},
                                                {"y.vnb", "~v300 200\n"}}));
  // Again: the first old folder is taken, so the second goes beside it.
  ASSERT_TRUE(install(oFileSHA256(zip))) << error;
  EXPECT_EQ(oldName, "Starters-old 2");
  // The second installation must leave the first old folder alone, since that is the one holding
  // the user's own starters.
  EXPECT_EQ(tree(program / "Starters-old"), before);
  EXPECT_EQ(programFolder(), (std::vector<std::string>{"Starters", "Starters-old", "Starters-old 2"}));
}

TEST_F(StarterInstall, AnArchiveOfBareEntriesIsTheNewFolderItself) {
  // No "Starters/" folder around the entries, so nothing is taken off their paths and "b/c.vnb"
  // stays as it is.
  writeZip(zip, {{"a.vnb", "a"}, {"b/", "", 'd'}, {"b/c.vnb", "c"}});
  ASSERT_TRUE(install(oFileSHA256(zip))) << error;
  EXPECT_EQ(tree(program / "Starters"),
            (std::map<std::string, std::string>{{"a.vnb", "a"}, {"b", "/"}, {"b/c.vnb", "c"}}));
}

TEST_F(StarterInstall, ABadArchiveChangesNothing) {
  // Limits low enough for tiny archives to pass them one at a time: four entries of one byte
  // exceed only the 3 entries, and two entries of 6 bytes make 12 and exceed only the 10 bytes.
  oStarterLimits small;
  small.maxEntries = 3;
  small.maxBytes = 10;
  const struct {
    const char* what;
    std::vector<Entry> entries;
    bool wrongSum;
    bool truncate;
  } cases[] = {
      {"checksum mismatch", kGood, true, false},
      {"truncated", {{"a.vnb", std::string(5000, 'x')}, {"b.vnb", "b"}}, false, true},
      {"parent component", {{"a.vnb", "a"}, {"../x", "x"}}, false, false},
      {"parent inside", {{"a/../../x", "x"}}, false, false},
      {"absolute", {{"/x", "x"}}, false, false},
      {"symbolic link", {{"a.vnb", "a"}, {"link", "/etc/passwd", 'l'}}, false, false},
      {"invalid UTF-8", {{"a\xFF.vnb", "a"}}, false, false},
      {"too many entries", {{"a", "1"}, {"b", "1"}, {"c", "1"}, {"d", "1"}}, false, false},
      {"too many bytes", {{"a", "123456"}, {"b", "123456"}}, false, false},
  };
  const auto before = tree(program / "Starters");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeZip(zip, c.entries);
    if (c.truncate) fs::resize_file(zip, fs::file_size(zip) / 2);
    // Taken after the cut, so a truncated archive matches its checksum and has to be refused on
    // other grounds.
    const std::string sum = c.wrongSum ? std::string(64, '0') : oFileSHA256(zip);
    EXPECT_FALSE(install(sum, small));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(tree(program / "Starters"), before);
    EXPECT_EQ(programFolder(), (std::vector<std::string>{"Starters"}));
  }
  // No checksum to check against: nothing is installed.
  writeZip(zip, kGood);
  EXPECT_FALSE(install(""));
  EXPECT_EQ(tree(program / "Starters"), before);
}

TEST(StarterPaths, WhatMayBeUnpacked) {
  // A slash at the end is how an archive names a folder, so "a/" passes; \xC3\xA9 is a valid UTF-8
  // letter.
  for (const char* ok : {"a", "a/b.vnb", "a/", "1) Algebra/x_y.vnb", "caf\xC3\xA9/x"})
    EXPECT_TRUE(oSafeArchivePath(ok)) << ok;
  // Empty, absolute, with a "." or ".." component anywhere, with an empty component as in "a//b",
  // or not valid UTF-8. "a/../b" is refused although it would stay inside the folder.
  for (const char* bad : {"", "/a", "..", "../a", "a/..", "a/../b", "./a", "a//b", "a\xFF"})
    EXPECT_FALSE(oSafeArchivePath(bad)) << bad;
}

TEST(StarterChecksum, MatchesAKnownDigest) {
  char pattern[] = "/tmp/quantora-sum-XXXXXX";
  const int fd = mkstemp(pattern);
  ASSERT_GE(fd, 0);
  // Exactly three bytes with no line end; "abc" is the standard SHA-256 example, and one more byte
  // would give another digest.
  ASSERT_EQ(write(fd, "abc", 3), 3);
  close(fd);
  EXPECT_EQ(oFileSHA256(pattern), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  unlink(pattern);
  // A file that cannot be read gives an empty digest, and the installer refuses an empty checksum,
  // so a failed read cannot pass for a match.
  EXPECT_EQ(oFileSHA256(pattern), "");
}

}  // namespace
