// File streams: writing through a temporary file that replaces the target only on close, and
// reading with line ends normalised.
#include "core/file_streams.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <csignal>
#include <ctime>

#include "core/errors.h"
#include "file_test_support.h"

using filetest::TempDir;

TEST(OFileStream, TargetChangesOnlyAtCloseAndNoTemporaryRemains) {
  TempDir dir;
  filetest::writeFile(dir / "note.txt", "old content");
  // An unusual mode, to show at the end that the replacement file takes over the permissions of
  // the old one.
  chmod((dir / "note.txt").c_str(), 0640);
  oFilename target(dir.path(), "note.txt");
  int16_t code = oCatchError([&] {
    oOFileStream* s = oNewOFileStream(target, false);
    s->putText("a\r\nb", 4);
    s->putString("|a\r\nb|");
    s->putChar('c');
    s->putF("%d%s", 42, "\r");
    s->putBytes("\x00\xFF", 2);
    s->putInt(100);
    // In order: putText 4, putString 6, putChar 1, putF 3 for 42 and the CR, putBytes 2, and
    // putInt 3, which writes 100 as b!D. The sum is 19, the length of the file compared below.
    EXPECT_EQ(s->count, 4 + 6 + 1 + 3 + 2 + 3);
    EXPECT_EQ(filetest::readFile(dir / "note.txt"), "old content");
    // The two entries are the untouched target and the temporary file beside it.
    EXPECT_EQ(filetest::listFolder(dir.path()).size(), 2u);
    s->close();
  });
  ASSERT_EQ(code, 0);
  // putText turns CR and LF each into one line feed; the other writers change nothing.
  EXPECT_EQ(filetest::readFile(dir / "note.txt"),
            std::string("a\n\nb|a\r\nb|c42\r\x00\xFF"
                        "b!D",
                        19));
  EXPECT_EQ(filetest::listFolder(dir.path()), (std::vector<std::string>{"note.txt"}));
  struct stat st;
  ASSERT_EQ(stat((dir / "note.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(OFileStream, AnAbandonedStreamLeavesTheTargetAndNoTemporary) {
  TempDir dir;
  filetest::writeFile(dir / "keep.vnb", "precious");
  int16_t code = oCatchError([&] {
    oOFileStream* s = oNewOFileStream(oFilename(dir.path(), "keep.vnb"), true);
    s->putString("half a notebook");
    // Deleting without close discards the temporary file, so half-written content never replaces
    // the target.
    delete s;  // what a writer's owner does when the writer raised
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(filetest::readFile(dir / "keep.vnb"), "precious");
  EXPECT_EQ(filetest::listFolder(dir.path()), (std::vector<std::string>{"keep.vnb"}));
  // A folder that cannot be written raises at creation, naming the target.
  EXPECT_NE(oCatchError([&] { oNewOFileStream(oFilename(dir / "no-such-folder", "x"), true); }), 0);
  // The auxiliary text is the bare file name, without its folder.
  EXPECT_STREQ(oGetErrorAuxString(), "x");
  oDropError();
}

TEST(OFileStream, AWriteFailureKeepsTheTargetAndStaysFailed) {
  TempDir dir;
  filetest::writeFile(dir / "big.vnb", "the old notebook");
  // The size limit and the ignored signal would last for the rest of the process, so they are set
  // in a child. It reports through its exit code: 10 if creation failed, 20 if a wrong error code
  // came back.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A file-size limit makes the disk refuse the write with EFBIG.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
    oOFileStream* s = nullptr;
    int16_t create = oCatchError([&] { s = oNewOFileStream(oFilename(dir.path(), "big.vnb"), true); });
    if (create != 0) _exit(10);
    std::string chunk(4096, 'x');
    int16_t first = oCatchError([&] {
      // Eight chunks of 4096 bytes are 32768, far over the limit of 1000. Which call raises
      // doesn't matter, because the frame is around the whole loop.
      for (int i = 0; i < 8; ++i) s->putText(chunk.data(), static_cast<int32_t>(chunk.size()));
    });
    // The swallowing writer goes on quietly; the failure is kept for close.
    uint8_t bytes[4] = {1, 2, 3, 4};
    // Called outside a frame on purpose: a raise here would escape and end the child without exit
    // code 0.
    s->putHexText(bytes, 4);
    int16_t later = oCatchError([&] { s->putChar('y'); });
    int16_t closed = oCatchError([&] { s->close(); });
    // The first error is kept: a later write and the close both raise EFBIG again, so a failed
    // save can't pass for a finished one.
    _exit(first == EFBIG && later == EFBIG && closed == EFBIG ? 0 : 20);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(filetest::readFile(dir / "big.vnb"), "the old notebook");
  EXPECT_EQ(filetest::listFolder(dir.path()), (std::vector<std::string>{"big.vnb"}));
}

namespace {
// Saves text to target through a whole stream, from creation to close, and fails the test if any
// step raises. An ASSERT leaves only this helper, so the caller goes on.
void WriteThrough(const oFilename& target, const std::string& text) {
  ASSERT_EQ(oCatchError([&] {
              oOFileStream* s = oNewOFileStream(target, true);
              s->putString(text.c_str());
              s->close();
            }),
            0);
}
}  // namespace

TEST(OFileStream, SavingThroughALinkReplacesItsTargetAndKeepsTheLink) {
  TempDir dir;
  std::filesystem::create_directories(dir / "real");
  filetest::writeFile(dir / "real/a.vnb", "old");
  // A relative link, and a link to that link from another folder.
  ASSERT_EQ(symlink("real/a.vnb", (dir / "link.vnb").c_str()), 0);
  std::filesystem::create_directories(dir / "other");
  ASSERT_EQ(symlink((dir / "link.vnb").c_str(), (dir / "other/second.vnb").c_str()), 0);
  const struct {
    const char* folder;
    const char* name;
  } cases[] = {{"", "link.vnb"}, {"other", "second.vnb"}};
  for (const auto& c : cases) {
    // An empty folder stands for the temporary folder itself.
    const std::string folder = *c.folder ? dir / c.folder : dir.path();
    WriteThrough(oFilename(folder, c.name), std::string("new through ") + c.name);
    EXPECT_EQ(filetest::readFile(dir / "real/a.vnb"), std::string("new through ") + c.name);
    struct stat st;
    // lstat looks at the link itself, where stat would follow it and report the regular file.
    ASSERT_EQ(lstat((folder + "/" + c.name).c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.name;
  }
  // The listings show that no temporary file is left, either beside the real file or beside the
  // link.
  EXPECT_EQ(filetest::listFolder(dir / "real"), (std::vector<std::string>{"a.vnb"}));
  EXPECT_EQ(filetest::listFolder(dir / "other"), (std::vector<std::string>{"second.vnb"}));
}

TEST(OFileStream, TemporariesOfInterruptedSavesGoWhenTheFolderIsSavedTo) {
  TempDir dir;
  const char* old = ".a.vnb.qtmp-abc123";
  const char* fresh = ".b.vnb.qtmp-xyz789";  // a save under way in another program
  // Each of these misses one part of the temporary name's form: the .qtmp- ending, the sixth
  // character after it, or the leading dot. They must survive although they are made old below.
  const char* others[] = {".hidden", ".c.vnb.qtmp-short", "d.vnb.qtmp-abc123"};
  filetest::writeFile(dir / old, "half");
  filetest::writeFile(dir / fresh, "half");
  for (const char* name : others) filetest::writeFile(dir / name, "kept");
  // An hour before this process started.
  const timespec hourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
  // The fresh file is left out and keeps its current time, so its age alone protects it.
  for (const char* name : {old, others[0], others[1], others[2]})
    ASSERT_EQ(utimensat(AT_FDCWD, (dir / name).c_str(), hourAgo, 0), 0);
  // Saving a different name is enough to sweep the folder; only the old temporary file goes.
  WriteThrough(oFilename(dir.path(), "saved.vnb"), "saved");
  EXPECT_EQ(filetest::listFolder(dir.path()),
            (std::vector<std::string>{".b.vnb.qtmp-xyz789", ".c.vnb.qtmp-short", ".hidden",
                                      "d.vnb.qtmp-abc123", "saved.vnb"}));
}

TEST(IFileStream, LineEndsBecomeLineFeeds) {
  TempDir dir;
  filetest::writeFile(dir / "in.txt", std::string("a\r\nb\rc\nd\r", 9));
  oIFileStream* s = oNewIFileStream(oFilename(dir.path(), "in.txt"));
  std::string got;
  // The nine bytes become eight characters: CR LF gives one line feed, and a lone CR gives one as
  // well, even as the last byte.
  for (int c; (c = s->getChar()) >= 0;) got += static_cast<char>(c);
  EXPECT_EQ(got, "a\nb\nc\nd\n");
  EXPECT_EQ(s->getChar(), -1);
  // Positions count raw bytes, so 2 is the LF after the CR. Pushing Z back moves the position to
  // 1, and reading Z returns it to 2.
  s->seek(2);
  s->unGetChar('Z');
  EXPECT_EQ(s->tell(), 1);
  EXPECT_EQ(s->getChar(), 'Z');
  EXPECT_EQ(s->getChar(), '\n');  // the LF of the CR LF at 1..2
  EXPECT_EQ(s->getChar(), 'b');
  s->close();
}

TEST(IFileStream, AllBinaryDataReturnsTheRestWhole) {
  TempDir dir;
  std::string rest;
  // 7 and 256 share no factor, so 5000 steps go through every byte value, CR, LF and zero among
  // them. A binary read must leave those as they are.
  for (int i = 0; i < 5000; ++i) rest += static_cast<char>(i * 7 % 256);
  filetest::writeFile(dir / "data.bin", "hdr" + rest);
  oIFileStream* s = oNewIFileStream(oFilename(dir.path(), "data.bin"));
  char hdr[3];
  int32_t got = 0;
  s->getBinary(hdr, 3, got);
  EXPECT_EQ(got, 3);
  // The pushed-back character counts as unread, so it comes first in the data returned below.
  s->unGetChar('r');
  std::string all = s->getAllBinaryData();
  EXPECT_EQ(all, "r" + rest);
  s->close();

  // The code is the system's own error number: 2 is ENOENT, no such file.
  EXPECT_EQ(oCatchError([&] { oNewIFileStream(oFilename(dir.path(), "absent")); }), 2);
  oDropError();
}
