// EPSI previews of EPS files.
#include "output/eps_preview.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "core/effects.h"
#include "core/errors.h"
#include "core/temporary_file.h"
#include "platform/pixmap.h"

namespace {

// An error code of 0 becomes -36, so the caller still raises a real error; the file's name goes in
// first, as the text that accompanies it.
[[noreturn]] void Fail(const oFilename& file, int code) {
  oErrorAuxString(file.get_Cname());
  oError(static_cast<int16_t>(code ? code : -36));
}

std::string ReadAll(const oFilename& file) {
  const int fd = open(file.fullPath().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail(file, errno);
  std::string bytes;
  char buf[65536];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      // The close below may change errno, so the read's own error is kept first.
      const int e = errno;
      close(fd);
      Fail(file, e);
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return bytes;
}

// The preview's comment lines.
std::string Preview(oPixMap* pm) {
  static const char kHex[] = "0123456789ABCDEF";
  const int32_t w = pm->portWidth, h = pm->portHeight;
  std::string out = "%%BeginPreview: " + std::to_string(w) + " " + std::to_string(h) + " 1 " + std::to_string(h) + "\n";
  for (int32_t y = 0; y < h; ++y) {
    out += '%';
    for (int32_t x0 = 0; x0 < w; x0 += 8) {
      uint8_t byte = 0;
      // The leftmost pixel takes the high bit: if only pixels 0 and 3 of a group differ from
      // white, the byte is 0x80 | 0x10 = 0x90, written "90". In a width of 10 the second byte has
      // two real pixels, and its six padding bits stay 0.
      for (int32_t k = 0; k < 8; ++k)
        if (x0 + k < w && (pm->rawPixel(x0 + k, y) & 0xFFFFFF) != 0xFFFFFF) byte |= static_cast<uint8_t>(0x80 >> k);
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
    out += '\n';
    oTakeABreath();
  }
  out += "%%EndPreview\n";
  return out;
}

}  // namespace

void mAttachMacPreview(const oFilename& file, oPixMap* pixmap) {
  if (!pixmap || pixmap->portWidth <= 0 || pixmap->portHeight <= 0) return;
  std::string eps = ReadAll(file);
  size_t at = eps.find("%%EndComments");
  at = at == std::string::npos ? eps.find('\n') : eps.find_first_of("\r\n", at);
  // The preview must start on a new line, so the position moves past the line's end: two
  // characters for a CR LF pair, one for a lone CR or LF. Without any line end it goes to the end
  // of the text.
  if (at == std::string::npos) at = eps.size();
  else if (eps[at] == '\r' && at + 1 < eps.size() && eps[at + 1] == '\n') at += 2;
  else at += 1;
  eps.insert(at, Preview(pixmap));
  TemporaryFile out(file);
  const int fd = out.openForWriting();
  if (fd < 0) Fail(file, errno);
  size_t done = 0;
  while (done < eps.size()) {
    const ssize_t n = write(fd, eps.data() + done, eps.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int e = errno;
      close(fd);
      Fail(file, e);
    }
    done += static_cast<size_t>(n);
  }
  // Some file systems report a failed write only at close, so this result is checked before the
  // commit.
  if (close(fd) != 0) Fail(file, errno);
  out.commit();
}
