// Where a run's trace goes.
#include "platform/trace_destination.h"

#include <glib.h>

#include <filesystem>
#include <system_error>

#include "core/charset.h"
#include "core/program_folders.h"
#include "core/trace_log.h"

// Wraps the log file or standard error in a stdio stream that turns what is traced into UTF-8.
// mOpenTraceDestination picks the target and hands the stream to oTraceFile; what stdio then
// flushes reaches destinationWrite, which converts it and writes it on. A character cut at the end
// of one piece waits in pending_ and is put before the next, so pieces must pass through one
// oTraceUtf8 in order.
std::string oTraceUtf8::convert(const char* buf, size_t size) {
  std::string piece = pending_ + std::string(buf, size);
  pending_.clear();
  const gchar* end = nullptr;
  if (g_utf8_validate(piece.data(), static_cast<gssize>(piece.size()), &end)) return piece;
  const size_t valid = static_cast<size_t>(end - piece.data());
  const size_t tail = piece.size() - valid;
  // GLib returns -2 for the start of a character that is still incomplete. The longest UTF-8
  // character has four bytes, so at most three can wait: "caf" plus the byte C3 returns "caf" and
  // keeps C3.
  if (tail <= 3 && g_utf8_get_char_validated(end, static_cast<gssize>(tail)) == static_cast<gunichar>(-2)) {
    pending_ = piece.substr(valid);
    piece.resize(valid);
    return piece;
  }
  return oMacRomanToUtf8(piece);
}

namespace {

struct Destination {
  FILE* target = nullptr;
  bool owned = false;  // the log file, closed with the trace; standard error is not
  oTraceUtf8 text;
};

ssize_t destinationWrite(void* cookie, const char* buf, size_t size) {
  auto* d = static_cast<Destination*>(cookie);
  const std::string shown = d->text.convert(buf, size);
  std::fwrite(shown.data(), 1, shown.size(), d->target);
  std::fflush(d->target);
  // Reports the bytes taken, not the converted length, which may differ; stdio would read a
  // smaller count as a failed write.
  return static_cast<ssize_t>(size);
}

int destinationClose(void* cookie) {
  auto* d = static_cast<Destination*>(cookie);
  if (d->owned) std::fclose(d->target);
  delete d;
  return 0;
}

}  // namespace

std::string oTraceLogPath() { return oStateFolderPath() + "/trace.log"; }

bool mOpenTraceDestination(bool toTerminal) {
  if (oTraceGoesToFile()) return false;
  auto* d = new Destination;
  if (toTerminal) {
    d->target = stderr;
  } else {
    const std::filesystem::path log = oTraceLogPath();
    std::error_code ignored;
    std::filesystem::create_directories(log.parent_path(), ignored);
    std::filesystem::rename(log, std::filesystem::path(log).replace_filename("trace.previous.log"), ignored);
    d->target = std::fopen(log.c_str(), "w");
    d->owned = true;
  }
  if (d->target == nullptr) {
    delete d;
    return false;
  }
  cookie_io_functions_t io{};
  io.write = destinationWrite;
  io.close = destinationClose;
  if (FILE* f = fopencookie(d, "w", io)) {
    oTraceFile(f);
    return true;
  }
  if (d->owned) std::fclose(d->target);
  delete d;
  return false;
}
