// Damaged notebook text: every truncation of a fixture notebook and a fixed series of byte
// corruptions read either completely or with one error, without crashing, hanging or leaking;
// a read error can name its line.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "core/errors.h"
#include "core/file_streams.h"
#include "core/input_streams.h"
#include "expr/tree_ops.h"
#include "file_fixture.h"
#include "notebook/file_read.h"
#include "notebook/key_handlers.h"
#include "notebook/notebook.h"
#include "notebook/session.h"

namespace {

const std::string kFolder = QUANTORA_FIXTURES "/notebooks";

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool Acceptable(int16_t err) {
  // Bad data, a record of a later subsystem, a damaged preferences line, a step list out of its
  // bounds: each is one clear error.
  return err == 0 || err == 13136 || err == 13134 || err == 13340 || err == 13270 || err == 13175;
}

class FileBadInputTest : public FileTest {
 protected:
  // Reads text into a fresh notebook; the notebook is dropped again so the series stays small.
  int16_t ReadFresh(const std::string& text) {
    Session.reset();
    // The notebooks are gone; so can their views be (each holds a backing surface).
    for (TestView* v : views_) delete v;
    views_.clear();
    nb = NewActive();
    return Read(text);
  }
};

// Statements of every kind this layer reads; a notebook with every preference set apart.
const char* const kFixtures[] = {"records.vnb", "preferences.vnb"};

TEST_F(FileBadInputTest, FixturesReadAndWriteBackUnchanged) {
  for (const char* name : kFixtures) {
    SCOPED_TRACE(name);
    std::string text = Bytes(kFolder + "/" + name);
    ASSERT_FALSE(text.empty());
    Session.reset();
    nb = NewActive();
    ASSERT_EQ(Read(text), 0) << loggedInfo();
    // Everything after the version record, which carries this program's own version.
    std::string written = WriteFile();
    EXPECT_EQ(written.substr(written.find("~w")), text.substr(text.find("~w")));
  }
}

TEST_F(FileBadInputTest, EveryTruncationEndsCleanly) {
  for (const char* name : kFixtures) {
    std::string text = Bytes(kFolder + "/" + name);
    for (size_t n = 0; n < text.size(); ++n) {
      int16_t err = ReadFresh(text.substr(0, n));
      EXPECT_TRUE(Acceptable(err)) << name << " cut at " << n << ": " << err;
    }
  }
}

TEST_F(FileBadInputTest, ByteCorruptionsEndCleanly) {
  std::string text = Bytes(kFolder + "/records.vnb") + Bytes(kFolder + "/preferences.vnb");
  std::mt19937 random(25);
  // QUANTORA_LONG_CHECKS=1 runs a longer series.
  const int rounds = getenv("QUANTORA_LONG_CHECKS") ? 20000 : 200;
  for (int round = 0; round < rounds; ++round) {
    std::string damaged = text;
    int changes = 1 + static_cast<int>(random() % 3);
    for (int k = 0; k < changes; ++k)
      damaged[random() % damaged.size()] = static_cast<char>(random() % 256);
    int16_t err = ReadFresh(damaged);
    EXPECT_TRUE(Acceptable(err)) << "round " << round << ": " << err;
  }
  EXPECT_EQ(Bytes(kFolder + "/records.vnb") + Bytes(kFolder + "/preferences.vnb"), text);
}

TEST_F(FileBadInputTest, AReadErrorNamesItsLine) {
  std::string path = kFolder + "/records.vnb";
  std::string before = Bytes(path);
  auto in = std::make_unique<NotebookReader>(new oLineCountingIStream(oNewIFileStream(oFilename(kFolder, "records.vnb"))));
  ZeroTheSel();
  Select(MainTheory, kWhole);
  EXPECT_EQ(oCatchError([&] { ReadInObj(*in); }), 0) << loggedInfo();
  EXPECT_EQ(in->Line(), 22);  // the line of the end record, whose line end was read last
  in.reset();
  EXPECT_EQ(Bytes(path), before);

  // A record letter nobody reads on line 17: the error leaves the stream on that line.
  std::string damaged = before;
  size_t at = damaged.find("~B?");
  damaged.replace(at, 3, "~k?");
  std::string tmp = std::filesystem::temp_directory_path().string();
  std::ofstream(tmp + "/quantora-damaged.vnb", std::ios::binary) << damaged;
  Session.reset();
  nb = NewActive();
  in = std::make_unique<NotebookReader>(new oLineCountingIStream(oNewIFileStream(oFilename(tmp, "quantora-damaged.vnb"))));
  ZeroTheSel();
  Select(MainTheory, kWhole);
  EXPECT_EQ(oCatchError([&] { ReadInObj(*in); }), 13136);
  EXPECT_EQ(in->Line(), 17);
  in.reset();
  std::filesystem::remove(tmp + "/quantora-damaged.vnb");
}

// Line ends put back count again when read again, a character at a time or as bytes (the raw
// records of pictures and text runs), and a line end read last belongs to the line it ends.
TEST(LineCounting, PutBackLineEndsCountAgainWhenReadAsBytes) {
  const std::string text = "ab\ncd\nef";
  oLineCountingIStream in(oNewIMemoryStream(text.data(), static_cast<int32_t>(text.size())));
  for (int c : {'a', 'b', '\n'}) EXPECT_EQ(in.getChar(), c);
  EXPECT_EQ(in.line(), 2);
  EXPECT_EQ(in.lineOfLastRead(), 1);
  in.unGetChar('\n');
  EXPECT_EQ(in.line(), 1);
  char bytes[4] = {};
  int32_t got = 0;
  in.getBinary(bytes, 4, got);
  ASSERT_EQ(got, 4);
  EXPECT_EQ(std::string(bytes, 4), "\ncd\n");
  EXPECT_EQ(in.line(), 3);
  EXPECT_EQ(in.lineOfLastRead(), 2);
  EXPECT_EQ(in.getChar(), 'e');
  EXPECT_EQ(in.lineOfLastRead(), 3);
}

}  // namespace
