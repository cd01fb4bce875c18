// Embedded-picture records: a picture inside a text encoding travels as a run of printable
// records (a size record, the native picture and movie, a PNG form), split into lines that the
// encoding's line breaks pass through unharmed. A reader takes the first form it can build.
// The picture object itself and the services that draw, encode and decode it belong to the
// graphics layer, which fills oPictureServices at start-up.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/input_streams.h"
#include "core/output_streams.h"

struct mUFO;  // the embedded-picture object of the graphics layer

struct oUFOInfo {
  int32_t width = 0, height = 0, descent = 0, depth = 0, layout = 0;
};

// Where the pixels of a record of 16-bit pixels go as they are read: pixels is given them in
// order, top row first and rows running on, count pixels of two bytes each as stored (low byte
// first) at a time; finish, after the last, returns the picture. Either may raise; a sink
// dropped unfinished leaves nothing.
class oPixels16Sink {
 public:
  virtual ~oPixels16Sink() = default;
  virtual void pixels(const uint8_t* data, int32_t count) = 0;
  virtual mUFO* finish() = 0;
};

// What reading, writing and showing embedded pictures needs from the graphics layer, which
// fills it at start-up.
struct oPictureServices {
  // Width, height, descent, depth and layout of a picture.
  std::function<oUFOInfo(mUFO* picture)> getInfo;
  // Writes the native records ("p", and "q" for a movie) through oWriteUFOBinary.
  std::function<void(oOStream* stream, const std::string& separator, mUFO* picture)>
      writeComponents;
  // Draws the picture into a width x height pixel map and encodes it as PNG with an empty text
  // chunk. May raise.
  std::function<std::string(mUFO* picture, int32_t width, int32_t height)> encodePNG;
  // Builds a picture from its native record when *place is still null ("p").
  std::function<void(mUFO** place, const uint8_t* data, int32_t length)> pictHandle;
  // Attaches movie data to the picture already built ("q"); raises 13136 when there is none.
  std::function<void(mUFO** place, const uint8_t* data, int32_t length)> movieHandle;
  // Takes in a picture of 16-bit pixels a row at a time, so that the record's pixels are
  // never all held at once; descent is the size record's.
  std::function<std::unique_ptr<oPixels16Sink>(int32_t width, int32_t height, int32_t descent)>
      fromPixels16;
  // A picture from PNG data of width x height points with the descent of the size record;
  // sixteenPoints is the number of device units per 16 points. May raise.
  std::function<mUFO*(const uint8_t* png, int32_t length, int32_t width, int32_t height,
                      int32_t sixteenPoints, int32_t descent)>
      fromPNG;
  // Gives a picture built from its native record, and without pixels of its own, the pixels
  // of the PNG record. May raise.
  std::function<void(mUFO* picture, const uint8_t* png, int32_t length)> givePNG;
  std::function<void(mUFO* picture)> dispose;
  // The toolkit's screen resolution in dots per inch.
  int32_t screenDpi = 96;
};

oPictureServices& oPictures();
void oResetPictureServices();

// Which records oWriteUFO writes; both on by default.
extern bool oufoWriteNative;
extern bool oufoWritePNG;

// Writes every record of the picture, with "|" + lineBreak + "|" as separator, then the end.
void oWriteUFO(oOStream* stream, const char* lineBreak, mUFO* picture);
// One text record: at most 60 characters a line.
void oWriteUFOTextual(oOStream* stream, const std::string& separator, char letter,
                      const char* text, int32_t length);
// One base-85 record: 5 digits per 32-bit word, 12 words a line; words are read big-endian
// from the bytes, or as stored (low byte first) when bigEndian is false.
void oWriteUFOBinary(oOStream* stream, const std::string& separator, char letter,
                     const uint8_t* bytes, int32_t length, bool bigEndian);

// State of one read: the picture being built and the size from the "1" record.
struct oUFOReadState {
  mUFO* picture = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t descent = 0;  // points below the baseline; the size record's third number
};

using oUFOReadProc = void (*)(oUFOReadState& state, const uint8_t* data, int32_t length);
struct oUFOReadHandler {
  char letter;
  bool binary;
  bool bigEndian;
  oUFOReadProc proc;
};
extern const oUFOReadHandler oUFOReadHandlers[5];

void oUFO1Handler(oUFOReadState& state, const uint8_t* data, int32_t length);
// The 16-bit pixel record is read by oReadUFO itself, a row at a time; this handler only
// stands for its letter in the table.
void oUFO2Handler(oUFOReadState& state, const uint8_t* data, int32_t length);
void oUFO3Handler(oUFOReadState& state, const uint8_t* data, int32_t length);

// The largest record accepted from outside text.
inline constexpr int32_t kMaxUFORecordBytes = 256 * 1024 * 1024;

// Pictures from outside (pasted, edited in another program, read from a file) are taken in up
// to this many pixels, 256 MB once decoded at 4 bytes a pixel; a larger one is refused before
// anything of its size is allocated. Its few bytes of compressed data say nothing about that.
inline constexpr int64_t kPicturePixelBudget = 64'000'000;
inline constexpr int16_t kErrPictureTooLarge = 13157;
// The sentence a notebook's picture over the budget shows in place of its pixels ("^0": its size).
inline constexpr int16_t kMsgPictureKeptAsItCame = 13159;
// The sentence of a picture of an older form too large to convert whole: "^0" its size, "^1"
// the size it is saved at.
inline constexpr int16_t kMsgPictureSavedSmaller = 13160;
// Whether a picture of width x height pixels is over the budget (never for an empty size).
bool oOverPictureBudget(int64_t width, int64_t height);
// Raises 13157, with the picture's size as the error's extra, when a picture of width x height
// pixels is over the budget.
void oCheckPictureBudget(int64_t width, int64_t height);

// Reads records up to and including the end record and returns the picture built. Malformed
// records, sizes out of range, no picture by the end and a movie before any picture raise
// 13136; nothing read so far is kept.
mUFO* oReadUFO(oIStream* stream);
