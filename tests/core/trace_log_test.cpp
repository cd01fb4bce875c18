/*
 * Checks where trace messages go and how their lines end. Output goes to stderr until oTraceFile
 * installs a file, and returns there after oTraceFile(nullptr). Both tests reset the log first,
 * since its state lasts between calls.
 */
#include "core/trace_log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {
std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string tempPath() {
  // A writable array, since mkstemp puts the real name in place of the X's; it also creates the
  // file.
  char path[] = "/tmp/quantora_trace_XXXXXX";
  int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  ::close(fd);
  return path;
}
}  // namespace

TEST(TraceLog, TabJoinsMessagesOnOneLine) {
  oResetTraceLog();
  testing::internal::CaptureStderr();
  // A message ending in a tab gets no line feed, so the next one continues its line.
  oTrace("a\t");
  oTrace("b");
  oTrace("%d-%s", 7, "x");
  oTrace("%s", "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "a\tb\n7-x\n\n");
}

TEST(TraceLog, TraceFileTakesOverUnbufferedUntilClosed) {
  oResetTraceLog();
  std::string first = tempPath(), second = tempPath();
  FILE* f = fopen(first.c_str(), "wt");
  FILE* g = fopen(second.c_str(), "wt");
  ASSERT_TRUE(f && g);
  oTraceFile(f);
  oTraceFile(g);  // ignored: the first file stays
  EXPECT_EQ(KZDebugStream, f);
  oTrace("to the file %d", 1);
  fputs("raw", KZDebugStream);  // unbuffered: on disk without a flush
  EXPECT_EQ(fileText(first), "to the file 1\nraw");
  fclose(g);

  oTraceFile(nullptr);
  EXPECT_EQ(KZDebugStream, stderr);
  testing::internal::CaptureStderr();
  oTrace("back");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "back\n");
  EXPECT_EQ(fileText(first), "to the file 1\nraw");
  EXPECT_EQ(fileText(second), "");
  remove(first.c_str());
  remove(second.c_str());
}
