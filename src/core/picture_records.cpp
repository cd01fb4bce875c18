// Embedded-picture records: writing and reading.
#include "core/picture_records.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/errors.h"

bool oufoWriteNative = true;
bool oufoWritePNG = true;

oPictureServices& oPictures() {
  static oPictureServices services;
  return services;
}

void oResetPictureServices() { oPictures() = oPictureServices(); }

bool oOverPictureBudget(int64_t width, int64_t height) {
  if (width <= 0 || height <= 0) return false;
  // Each side within the budget keeps the product far inside 64 bits.
  return !(width <= kPicturePixelBudget && height <= kPicturePixelBudget &&
           width * height <= kPicturePixelBudget);
}

void oCheckPictureBudget(int64_t width, int64_t height) {
  if (!oOverPictureBudget(width, height)) return;
  char size[96];
  std::snprintf(size, sizeof size, "%lld by %lld pixels", static_cast<long long>(width),
                static_cast<long long>(height));
  oErrorAuxString(size);
  oError(kErrPictureTooLarge);
}

namespace {
constexpr int32_t kTextLine = 60;      // characters of a text line
constexpr int32_t kWordsPerLine = 12;  // base-85 groups of a data line (60 digits)
// Bytes a record's buffer is given before any of them has been read.
constexpr int32_t kReserveAhead = 64 * 1024;


void putSeparator(oOStream* stream, const std::string& separator) {
  stream->putText(separator.data(), static_cast<int32_t>(separator.size()));
}

int32_t wordsFor(int32_t bytes) { return bytes / 4 + (bytes % 4 != 0); }

void pictProc(oUFOReadState& state, const uint8_t* data, int32_t length) {
  if (state.picture == nullptr && oPictures().pictHandle)
    oPictures().pictHandle(&state.picture, data, length);
}

void movieProc(oUFOReadState& state, const uint8_t* data, int32_t length) {
  if (state.picture == nullptr) oError(kErrBadData);
  if (oPictures().movieHandle) oPictures().movieHandle(&state.picture, data, length);
}
}  // namespace

const oUFOReadHandler oUFOReadHandlers[5] = {
    {'1', false, false, oUFO1Handler}, {'2', true, false, oUFO2Handler},
    {'3', true, true, oUFO3Handler},   {'p', true, true, pictProc},
    {'q', true, true, movieProc},
};

void oWriteUFOTextual(oOStream* stream, const std::string& separator, char letter,
                      const char* text, int32_t length) {
  if (length < 0) length = 0;
  putSeparator(stream, separator);
  stream->putChar(letter);
  stream->putInt(length);
  stream->putInt(length);
  putSeparator(stream, separator);
  for (int32_t at = 0; at < length; at += kTextLine) {
    if (at > 0) putSeparator(stream, separator);
    stream->putText(text + at, std::min(kTextLine, length - at));
  }
}

void oWriteUFOBinary(oOStream* stream, const std::string& separator, char letter,
                     const uint8_t* bytes, int32_t length, bool bigEndian) {
  if (length < 0) length = 0;
  // A reader refuses anything larger, so it is never written.
  if (length > kMaxUFORecordBytes) oError(kErrBadData);
  int32_t words = wordsFor(length);
  putSeparator(stream, separator);
  stream->putChar(letter);
  stream->putInt(5 * words);
  stream->putInt(length);
  putSeparator(stream, separator);
  for (int32_t w = 0; w < words; ++w) {
    uint8_t b[4] = {0, 0, 0, 0};  // a last partial word is padded with zeros
    for (int32_t i = 0; i < 4 && 4 * w + i < length; ++i) b[i] = bytes[4 * w + i];
    uint32_t value = bigEndian ? (uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 |
                                  uint32_t{b[2]} << 8 | b[3])
                               : (uint32_t{b[3]} << 24 | uint32_t{b[2]} << 16 |
                                  uint32_t{b[1]} << 8 | b[0]);
    char digits[5];
    for (int d = 4; d >= 0; --d) {
      digits[d] = static_cast<char>(value % 85 + 33);
      value /= 85;
    }
    if (w > 0 && w % kWordsPerLine == 0) putSeparator(stream, separator);
    stream->putText(digits, 5);
  }
}

namespace {
// The size record, then the PNG form. A failure to make the PNG only leaves it out.
void writeAlsoBitmap(oOStream* stream, const std::string& separator, mUFO* picture) {
  oUFOInfo info;
  if (oPictures().getInfo) info = oPictures().getInfo(picture);
  oOStringStream size;
  size.putInt(info.width);
  size.putInt(info.height);
  // The descent rides in the third number, which older readers skip.
  size.putInt(info.descent);
  size.putInt(-1);
  size.putInt(-1);
  oWriteUFOTextual(stream, separator, '1', size.text.data(),
                   static_cast<int32_t>(size.text.size()));
  if (!oufoWritePNG || !oPictures().encodePNG) return;
  std::string png;
  // Only making the PNG is allowed to fail quietly; a failing stream still reports.
  int16_t code = oCatchError([&] { png = oPictures().encodePNG(picture, info.width, info.height); });
  if (code != 0 || png.empty() || png.size() > static_cast<size_t>(kMaxUFORecordBytes)) return;
  oWriteUFOBinary(stream, separator, '3', reinterpret_cast<const uint8_t*>(png.data()),
                  static_cast<int32_t>(png.size()), true);
}
}  // namespace

void oWriteUFO(oOStream* stream, const char* lineBreak, mUFO* picture) {
  std::string separator = std::string("|") + (lineBreak ? lineBreak : "") + "|";
  if (oufoWriteNative && oPictures().writeComponents)
    oPictures().writeComponents(stream, separator, picture);
  writeAlsoBitmap(stream, separator, picture);
  putSeparator(stream, separator);
  stream->putChar('9');
}

void oUFO1Handler(oUFOReadState& state, const uint8_t* data, int32_t length) {
  if (state.picture) return;
  oIMemoryStream text(data, length);
  int32_t width = text.getInt();
  int32_t height = text.getInt();
  int32_t descent = text.getInt();
  for (int i = 0; i < 2; ++i) text.getInt();
  if (width <= 0 || height <= 0) oError(kErrBadData);
  state.width = width;
  state.height = height;
  // -1: the writer said nothing about a descent; a descent outside the picture is not one.
  state.descent = descent >= 0 && descent <= height ? descent : 0;
}

void oUFO2Handler(oUFOReadState&, const uint8_t*, int32_t) {}

void oUFO3Handler(oUFOReadState& state, const uint8_t* data, int32_t length) {
  if (state.picture) {
    // A native picture that came without pixels draws from these; a PNG that does not
    // decode leaves it as it was.
    if (oPictures().givePNG &&
        oCatchError([&] { oPictures().givePNG(state.picture, data, length); }) != 0)
      oDropError();
    return;
  }
  if (state.width <= 0 || state.height <= 0) oError(kErrBadData);
  // Printing resolution: twice the screen's, in units per 16 points, never below one a point.
  int32_t sixteenPoints = std::max<int32_t>(16, (oPictures().screenDpi * 2 + 4) / 9);
  if (oPictures().fromPNG)
    state.picture =
        oPictures().fromPNG(data, length, state.width, state.height, sixteenPoints, state.descent);
}

namespace {
// The rest of a separator after its opening "|".
void skipSeparator(oIStream* stream) { stream->skipToChar('|'); }

// One base-85 word: the first digit may follow separators and other non-digits.
uint32_t readWord(oIStream* stream) {
  int c;
  for (;;) {
    c = stream->getChar();
    if (c < 0) oError(kErrBadData);
    if (c == '|') {
      skipSeparator(stream);
      continue;
    }
    if (c >= '!' && c <= 'y') break;
  }
  uint64_t value = 0;
  for (int d = 0; d < 5; ++d) {
    if (d > 0) c = stream->getChar();
    if (c < '!' || c > 'u') oError(kErrBadData);
    value = value * 85 + static_cast<uint64_t>(c - 33);
  }
  if (value > 0xFFFFFFFFu) oError(kErrBadData);
  return static_cast<uint32_t>(value);
}

// Skips a record of an unknown letter by its character count. False when the data ends or a
// character of 128 or more comes first, which ends the picture.
bool skipRecord(oIStream* stream, int32_t count) {
  while (count > 0) {
    int c = stream->getChar();
    if (c < 0 || c >= 128) return false;
    if (c == '|') {
      skipSeparator(stream);
    } else if (c >= 33 && c <= 126) {
      --count;
    }
  }
  return true;
}

// The base-85 words of a record read from the stream in blocks rather than a character at a
// time (a record of pixels may run to hundreds of megabytes), with readWord's rules: separators
// and other non-digits may come before a word, none inside one. A block never asks for more
// characters than digits remain, so the stream is never read past the record's last digit.
class WordBlocks {
 public:
  WordBlocks(oIStream* stream, int32_t words) : stream_(stream), digitsLeft_(int64_t{words} * 5) {}

  // Decodes count words into out, four bytes a word, low byte first. Separators are passed and
  // the words lying whole in the block, digits only, taken in one pass; a word across the
  // block's end, or one with a character that is no digit, goes through next().
  void nextBytes(uint8_t* out, int32_t count) {
    while (count > 0) {
      // Before a word: a separator is passed to its closing '|', other non-digits one by one.
      while (at_ < filled_) {
        if (inSeparator_) {
          const void* close = std::memchr(buffer_ + at_, '|', static_cast<size_t>(filled_ - at_));
          if (close == nullptr) {
            at_ = filled_;
            break;
          }
          at_ = static_cast<int32_t>(static_cast<const uint8_t*>(close) - buffer_) + 1;
          inSeparator_ = false;
          continue;
        }
        const uint8_t c = buffer_[at_];
        if (c >= '!' && c <= 'y') break;
        if (c == '|') inSeparator_ = true;
        ++at_;
      }
      if (!inSeparator_) {
        const int32_t whole = std::min(count, (filled_ - at_) / 5);
        const uint8_t* p = buffer_ + at_;
        int32_t k = 0;
        for (; k < whole; ++k, p += 5, out += 4) {
          // A byte below '!' wraps to a large digit: one comparison each finds what is no digit.
          const uint32_t d0 = p[0] - 33u, d1 = p[1] - 33u, d2 = p[2] - 33u, d3 = p[3] - 33u, d4 = p[4] - 33u;
          if ((d0 > 84) | (d1 > 84) | (d2 > 84) | (d3 > 84) | (d4 > 84)) break;
          const uint64_t value = (((uint64_t{d0} * 85 + d1) * 85 + d2) * 85 + d3) * 85 + d4;
          if (value > 0xFFFFFFFFu) oError(kErrBadData);
          out[0] = static_cast<uint8_t>(value);
          out[1] = static_cast<uint8_t>(value >> 8);
          out[2] = static_cast<uint8_t>(value >> 16);
          out[3] = static_cast<uint8_t>(value >> 24);
        }
        at_ += 5 * k;
        digitsLeft_ -= int64_t{5} * k;
        count -= k;
        // Stopped by a separator or the block's end: what follows is passed first.
        if (k > 0) continue;
      }
      const uint32_t v = next();
      for (int b = 0; b < 4; ++b) out[b] = static_cast<uint8_t>(v >> (8 * b));
      out += 4;
      --count;
    }
  }

  uint32_t next() {
    // Most words lie whole in the block, digits only.
    if (!inSeparator_ && filled_ - at_ >= 5) {
      const uint8_t* p = buffer_ + at_;
      if (p[0] >= '!' && p[0] <= 'u' && p[1] >= '!' && p[1] <= 'u' && p[2] >= '!' && p[2] <= 'u' &&
          p[3] >= '!' && p[3] <= 'u' && p[4] >= '!' && p[4] <= 'u') {
        uint64_t value = 0;
        for (int d = 0; d < 5; ++d) value = value * 85 + static_cast<uint64_t>(p[d] - 33);
        if (value > 0xFFFFFFFFu) oError(kErrBadData);
        at_ += 5;
        digitsLeft_ -= 5;
        return static_cast<uint32_t>(value);
      }
    }
    uint64_t value = 0;
    for (int d = 0; d < 5; ++d) {
      int c;
      for (;;) {
        c = nextChar();
        if (inSeparator_) {
          if (c == '|') inSeparator_ = false;
          continue;
        }
        if (d > 0 || (c >= '!' && c <= 'y')) break;
        if (c == '|') inSeparator_ = true;
      }
      if (c < '!' || c > 'u') oError(kErrBadData);
      value = value * 85 + static_cast<uint64_t>(c - 33);
      --digitsLeft_;
    }
    if (value > 0xFFFFFFFFu) oError(kErrBadData);
    return static_cast<uint32_t>(value);
  }

 private:
  int nextChar() {
    if (at_ == filled_) {
      const int32_t ask = static_cast<int32_t>(std::min<int64_t>(digitsLeft_, sizeof buffer_));
      int32_t got = 0;
      if (ask > 0) stream_->getBinary(buffer_, ask, got);
      if (got <= 0) oError(kErrBadData);
      at_ = 0;
      filled_ = got;
    }
    return buffer_[at_++];
  }

  oIStream* stream_;
  int64_t digitsLeft_;
  bool inSeparator_ = false;
  uint8_t buffer_[16 * 1024];
  int32_t at_ = 0, filled_ = 0;
};

// A record of 16-bit pixels, handed to the picture layer a row at a time as its words are
// read: a record of the largest size would otherwise be held whole (up to 256 MB) before
// anything of it is converted. Bytes past the pixels, and the whole record once a picture
// exists, are read and dropped.
void readPixels16(oIStream* stream, oUFOReadState& state, int32_t length) {
  std::unique_ptr<oPixels16Sink> sink;
  int64_t pixelBytes = 0;
  if (state.picture == nullptr) {
    if (state.width <= 0 || state.height <= 0) oError(kErrBadData);
    pixelBytes = int64_t{state.width} * state.height * 2;
    if (pixelBytes > length) oError(kErrBadData);
    if (oPictures().fromPixels16)
      sink = oPictures().fromPixels16(state.width, state.height, state.descent);
  }
  // The pixels go on in pieces as their words are read, never gathered into a row: a row may
  // be as long as the record.
  constexpr int32_t kPieceWords = 1024;
  uint8_t piece[4 * kPieceWords];
  int64_t taken = 0;
  const int32_t words = wordsFor(length);
  auto owned = std::make_unique<WordBlocks>(stream, words);  // its block is too large for the stack
  WordBlocks* blocks = owned.get();
  oPixels16Sink* to = sink.get();
  for (int32_t w = 0; w < words;) {
    const int32_t n = std::min(kPieceWords, words - w);
    blocks->nextBytes(piece, n);
    w += n;
    // pixelBytes is even, so every piece handed on holds whole pixels.
    const int64_t bytes = std::min<int64_t>(4 * n, pixelBytes - taken);
    if (to == nullptr || bytes <= 0) continue;
    to->pixels(piece, static_cast<int32_t>(bytes / 2));
    taken += bytes;
  }
  if (sink) state.picture = sink->finish();
}

void readRecords(oIStream* stream, oUFOReadState& state) {
  for (;;) {
    int c = stream->getChar();
    if (c == '|') {
      skipSeparator(stream);
      continue;
    }
    if (c == '9' || c < 0 || c >= 128) break;
    const oUFOReadHandler* handler = nullptr;
    for (const oUFOReadHandler& h : oUFOReadHandlers)
      if (h.letter == c) handler = &h;
    int32_t a = stream->getInt();
    int32_t b = stream->getInt();
    if (!handler) {
      if (a < 0) oError(kErrBadData);
      if (!skipRecord(stream, a)) break;
      continue;
    }
    // Sizes come from outside text: check them before anything is allocated.
    if (b < 0 || b > kMaxUFORecordBytes) oError(kErrBadData);
    if (a != (handler->binary ? 5 * wordsFor(b) : b)) oError(kErrBadData);
    if (handler->proc == oUFO2Handler) {
      readPixels16(stream, state, b);
      continue;
    }
    // The size is only a claim: the buffer grows with the bytes actually read, so a short
    // record that announces a huge size costs no more memory than its own length.
    std::vector<uint8_t> data;
    data.reserve(static_cast<size_t>(std::min<int32_t>(a, kReserveAhead)));
    if (handler->binary) {
      int32_t words = wordsFor(b);
      for (int32_t w = 0; w < words; ++w) {
        uint32_t v = readWord(stream);
        if (handler->bigEndian) {
          for (int shift : {24, 16, 8, 0}) data.push_back(static_cast<uint8_t>(v >> shift));
        } else {
          for (int shift : {0, 8, 16, 24}) data.push_back(static_cast<uint8_t>(v >> shift));
        }
      }
    } else {
      for (int32_t i = 0; i < a;) {
        int ch = stream->getChar();
        if (ch < 0) oError(kErrBadData);
        if (ch == '|') {
          skipSeparator(stream);
          continue;
        }
        data.push_back(static_cast<uint8_t>(ch));
        ++i;
      }
    }
    handler->proc(state, data.data(), b);
  }
  if (state.picture == nullptr) oError(kErrBadData);
}
}  // namespace

mUFO* oReadUFO(oIStream* stream) {
  oUFOReadState state;
  int16_t code = oCatchError([&] { readRecords(stream, state); });
  if (code != 0) {
    if (state.picture && oPictures().dispose) oPictures().dispose(state.picture);
    oError(code);
  }
  return state.picture;
}
