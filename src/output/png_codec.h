// The program's PNG codec over libpng: pixel buffers of 4-byte pixels to a PNG file held in
// memory and back. Every file carries one text chunk keyed "ExprEncoding" holding the printable
// expression encoding that travels with the picture (compressed when not empty).
//
// Pixel layout (rows of rowBytes bytes, top row first):
//   without alpha: byte 0 ignored on encoding and 0 on decoding, then red, green, blue;
//   with alpha: red, green, blue, alpha.
//
// Every failure raises 13155 with the library's text (or the codec's own) as the error's
// auxiliary text; a memory shortage inside the library raises the memory code and a cancel
// from the breath between rows raises 13091. No error crosses the library: each run keeps its
// own state, and every exit releases everything the run made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

inline constexpr int16_t kErrPicture = 13155;
// The largest picture the codec reads: the limit of the picture records.
inline constexpr int64_t kMaxPngPixels = int64_t{64} * 1024 * 1024;

// A compressed text chunk besides the expression's: a graph picture's PostScript rides in one
// keyed "PostScript".
struct opngTextChunk {
  std::string key;
  std::string text;
};
inline constexpr const char* kPngPostScriptKey = "PostScript";

// A PNG file of the pixels: out becomes a block from oAllocMem (freed with _oDisposeMem) and
// length its size. text, and each further chunk's text, is stored up to its first zero byte.
// dotsPerInch above 0 is written as the pixels' physical size (pHYs), so that a picture finer
// than the screen is shown at its size in points.
void opngEncode(uint8_t** out, uint32_t* length, const uint8_t* pixels, int32_t width,
                int32_t height, int32_t rowBytes, const std::string& text, uint8_t alpha,
                const std::vector<opngTextChunk>& further = {}, int32_t dotsPerInch = 0);

// The width and height a PNG's header announces, read without decoding anything; false when
// the data does not start with a PNG signature and header chunk.
bool opngPeekSize(const uint8_t* data, int32_t length, uint32_t* width, uint32_t* height);

// Decodes into the caller's buffer of a picture whose size the caller knows: only 8-bit RGB or
// RGBA of exactly width x height is taken.
void opngDecodeOLD(uint8_t* pixels, int32_t width, int32_t height, int32_t rowBytes,
                   const uint8_t* data, int32_t length);

// Decodes a PNG of any colour type and depth (palette, grey and 16-bit images come as 8-bit RGB
// or RGBA). width, height and rowBytes (4 x width) are set; when pixels is null on entry it
// becomes a new[] block of height x rowBytes bytes the caller delete[]s. text is the text of
// the first "ExprEncoding" chunk, empty when there is none. *alpha (when given) tells whether the
// pixels came as RGBA. further (when given) receives the other text chunks, in file order.
void opngDecode(uint8_t** pixels, int32_t* width, int32_t* height, int32_t* rowBytes,
                const uint8_t* data, int32_t length, std::string* text, bool* alpha = nullptr,
                std::vector<opngTextChunk>* further = nullptr);

// What a decode row by row hands on: start is told the picture's size and whether its pixels
// come as RGBA before any row; row is given each row, top to bottom, as width 4-byte pixels
// laid out as opngDecode's. Either may raise: the decode ends and the error is raised once the
// library has returned.
struct opngRowSink {
  std::function<void(int32_t width, int32_t height, bool alpha)> start;
  std::function<void(int32_t y, const uint8_t* row)> row;
};

// Decodes a PNG as opngDecode does without holding the whole picture: each row goes to the
// sink as soon as it is whole. An interlaced picture's rows are whole only after its last pass,
// so it is decoded in bands of rows of at most bandBytes decoded bytes (and one row at least),
// one pass over the data for each band.
inline constexpr size_t kPngBandBytes = size_t{32} * 1024 * 1024;
void opngDecodeRows(const uint8_t* data, int32_t length, const opngRowSink& sink,
                    std::string* text, std::vector<opngTextChunk>* further,
                    size_t bandBytes = kPngBandBytes);

// Writes a PNG of 8-bit RGB pixels as they come, so that a picture arriving piece by piece is
// never held whole, not even a row of it: the pixels are given in order, top row first, rows
// running on, as 4-byte pixels (a filler byte, then red, green, blue), and are compressed as
// they come. The file carries an empty
// "ExprEncoding" chunk, as every PNG of the codec does. Once the PNG passes maxBytes it is given
// up and its bytes released: overflowed() tells, and finish() returns nothing. A failure of the
// compressor raises 13155 (the memory code when it ran short).
class opngRowWriter {
 public:
  opngRowWriter(int32_t width, int32_t height, size_t maxBytes);
  ~opngRowWriter();
  opngRowWriter(const opngRowWriter&) = delete;
  opngRowWriter& operator=(const opngRowWriter&) = delete;
  // The next count pixels; any beyond the picture's last are ignored.
  void pixels(const uint8_t* pixels, int32_t count);
  bool overflowed() const;
  // The whole PNG once every row was given; empty when it overflowed.
  std::string finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};
