// The PNG codec. libpng reports errors by a long jump back into the function that set it up, so
// each run's library calls sit in one plain function (RunEncode, RunDecode) that holds no object
// with a destructor; everything the run owns lives in a PngRun outside it and is released by
// the PngRun's destructor on every exit. Errors of our own services met inside a callback (a
// memory shortage, a cancel from the breath) are recorded and turned into a library error, and
// raised once the library has returned.
#include "output/png_codec.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "core/assertion_log.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/memory.h"

namespace {

constexpr const char* kTextKey = "ExprEncoding";

struct PngRun {
  png_structp png = nullptr;
  png_infop info = nullptr;
  png_infop endInfo = nullptr;
  bool reading = false;
  // Output of an encode.
  std::vector<uint8_t> out;
  // Input of a decode.
  const uint8_t* in = nullptr;
  size_t inLength = 0;
  size_t inProgress = 0;
  std::vector<png_bytep> rows;
  // What stopped the run: a code of our own services, or the library's text.
  int16_t code = 0;
  char message[256] = {};

  ~PngRun() {
    if (reading && png) png_destroy_read_struct(&png, info ? &info : nullptr, endInfo ? &endInfo : nullptr);
    if (!reading && png) png_destroy_write_struct(&png, info ? &info : nullptr);
  }
  void setMessage(const char* text) {
    if (message[0] == 0) std::snprintf(message, sizeof message, "%s", text ? text : "");
  }
  // Raises what stopped the run, after the caller's clean-up.
  [[noreturn]] void raise() {
    if (code != 0) oError(code);
    oErrorAuxString(message[0] ? message : "PNG error");
    oError(kErrPicture);
  }
};

PngRun* RunOf(png_structp png) { return static_cast<PngRun*>(png_get_error_ptr(png)); }

void user_error_fn(png_structp png, png_const_charp text) {
  RunOf(png)->setMessage(text);
  png_longjmp(png, 1);
}

void user_warning_fn(png_structp, png_const_charp) {}

// The library's memory goes through the program's memory service, so the low-memory policy
// applies to it too. A shortage is recorded and answered with null, which the library turns
// into its own error.
png_voidp user_malloc(png_structp png, png_alloc_size_t size) {
  PngRun* run = static_cast<PngRun*>(png_get_mem_ptr(png));
  void* block = nullptr;
  int16_t code = oCatchError([&] { block = oAllocMem(size); });
  if (code != 0) {
    oDropError();
    if (run && run->code == 0) run->code = code;
    return nullptr;
  }
  return block;
}

void user_free(png_structp, png_voidp block) {
  if (block) _oDisposeMem(block);
}

void user_write_data(png_structp png, png_bytep data, size_t n) {
  PngRun* run = static_cast<PngRun*>(png_get_io_ptr(png));
  try {
    run->out.insert(run->out.end(), data, data + n);
  } catch (const std::bad_alloc&) {
    run->code = kErrMemFull;
    png_error(png, "out of memory");
  }
}

void user_flush_data(png_structp) {}

void user_read_data(png_structp png, png_bytep data, size_t n) {
  PngRun* run = static_cast<PngRun*>(png_get_io_ptr(png));
  if (n > run->inLength - run->inProgress) {
    _oAssertionFailure(__FILE__, __LINE__, "libpng read off the end of the input");
    png_error(png, "the picture data end too early");
  }
  std::memcpy(data, run->in + run->inProgress, n);
  run->inProgress += n;
}

// The breath between rows: a cancel is recorded and ends the run through the library.
void Breathe(png_structp png) {
  int16_t code = oCatchError([] { oTakeABreath(); });
  if (code != 0) {
    PngRun* run = RunOf(png);
    if (run->code == 0) run->code = code;
    png_error(png, "cancelled");
  }
}

void write_row_callback(png_structp png, png_uint_32, int) { Breathe(png); }
void read_row_callback(png_structp png, png_uint_32, int) { Breathe(png); }

// The pixel count and the byte count of rows of 4-byte pixels, refused when past the limit or
// when the count overflows.
bool SizeAcceptable(uint32_t width, uint32_t height) {
  if (width == 0 || height == 0) return false;
  const int64_t pixels = int64_t{width} * int64_t{height};
  if (pixels > kMaxPngPixels) return false;
  int32_t rowBytes = 0, total = 0;
  if (__builtin_mul_overflow(static_cast<int32_t>(width), 4, &rowBytes)) return false;
  if (__builtin_mul_overflow(rowBytes, static_cast<int32_t>(height), &total)) return false;
  return true;
}

// Every library call of an encode; false when the library stopped with an error.
bool RunEncode(PngRun& run, const uint8_t* pixels, int32_t width, int32_t height,
               int32_t rowBytes, const char* text, uint8_t alpha,
               const std::vector<opngTextChunk>& further, int32_t dotsPerInch) {
  run.png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, &run, user_error_fn, user_warning_fn,
                                      &run, user_malloc, user_free);
  if (!run.png) {
    run.setMessage("create_write failed");
    return false;
  }
  if (setjmp(png_jmpbuf(run.png))) return false;
  run.info = png_create_info_struct(run.png);
  if (!run.info) {
    run.setMessage("create_write_info failed");
    return false;
  }
  png_text entry{};
  entry.compression = PNG_TEXT_COMPRESSION_zTXt;
  entry.key = const_cast<char*>(kTextKey);
  entry.text = const_cast<char*>(text);
  entry.text_length = std::strlen(text);
  png_set_text(run.png, run.info, &entry, 1);
  for (const opngTextChunk& chunk : further) {
    png_text more{};
    more.compression = PNG_TEXT_COMPRESSION_zTXt;
    more.key = const_cast<char*>(chunk.key.c_str());
    more.text = const_cast<char*>(chunk.text.c_str());
    more.text_length = std::strlen(more.text);
    png_set_text(run.png, run.info, &more, 1);
  }
  png_set_write_fn(run.png, &run, user_write_data, user_flush_data);
  png_set_write_status_fn(run.png, write_row_callback);
  png_set_IHDR(run.png, run.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
               8, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (dotsPerInch > 0) {
    const auto perMetre = static_cast<png_uint_32>(dotsPerInch * 10000 / 254);
    png_set_pHYs(run.png, run.info, perMetre, perMetre, PNG_RESOLUTION_METER);
  }
  png_write_info(run.png, run.info);
  // Without alpha the first byte of each pixel is a filler the library drops.
  if (!alpha) png_set_filler(run.png, 0, PNG_FILLER_BEFORE);
  for (int32_t r = 0; r < height; ++r)
    run.rows[r] = const_cast<png_bytep>(pixels + static_cast<ptrdiff_t>(r) * rowBytes);
  png_write_image(run.png, run.rows.data());
  png_write_end(run.png, nullptr);
  return true;
}

// Which decoder: the records' strict one, or the self-describing one.
enum class DecodeMode { Strict, Any };

struct DecodeRequest {
  DecodeMode mode;
  uint8_t* pixels;  // null: allocate
  int32_t width, height, rowBytes;  // expected (Strict, or a given buffer)
  std::string text;
  uint8_t* allocated = nullptr;
  bool alpha = false;
  std::vector<opngTextChunk> further;
};

// Everything becomes 8-bit RGB (a filler byte first), or RGBA where the picture has alpha; the
// text chunks go into req. Called after png_read_info, before any row is read.
void SetUpAny(PngRun& run, int depth, int colorType, bool* alphaOut, std::string* text,
              std::vector<opngTextChunk>* further) {
  if (colorType == PNG_COLOR_TYPE_PALETTE) {
    png_set_palette_to_rgb(run.png);
    if (png_get_valid(run.png, run.info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(run.png);
  }
  if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(run.png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
    png_set_gray_to_rgb(run.png);
  if (depth == 16) png_set_strip_16(run.png);
  const bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) ||
                     (colorType == PNG_COLOR_TYPE_PALETTE && png_get_valid(run.png, run.info, PNG_INFO_tRNS));
  *alphaOut = alpha;
  // Transforms must all be set before the library is told to take them in.
  if (!alpha) png_set_filler(run.png, 0, PNG_FILLER_BEFORE);
  png_set_interlace_handling(run.png);
  png_read_update_info(run.png, run.info);
  png_textp texts = nullptr;
  int count = 0;
  png_get_text(run.png, run.info, &texts, &count);
  bool found = false;
  for (int i = 0; i < count; ++i) {
    const std::string body(texts[i].text ? texts[i].text : "", texts[i].text ? texts[i].text_length : 0);
    if (!found && std::strcmp(texts[i].key, kTextKey) == 0) {
      *text = body;
      found = true;
    } else if (std::strcmp(texts[i].key, kTextKey) != 0) {
      further->push_back({texts[i].key, body});
    }
  }
}

bool RunDecode(PngRun& run, DecodeRequest& req) {
  run.reading = true;
  run.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &run, user_error_fn, user_warning_fn,
                                     &run, user_malloc, user_free);
  if (!run.png) {
    run.setMessage("png_create_read_struct failed");
    return false;
  }
  if (setjmp(png_jmpbuf(run.png))) return false;
  run.info = png_create_info_struct(run.png);
  if (!run.info) {
    run.setMessage("read_info_ptr failed");
    return false;
  }
  run.endInfo = png_create_info_struct(run.png);
  if (!run.endInfo) {
    run.setMessage("end_info_ptr failed");
    return false;
  }
  png_set_read_fn(run.png, &run, user_read_data);
  png_set_read_status_fn(run.png, read_row_callback);
  png_read_info(run.png, run.info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, colorType = 0;
  png_get_IHDR(run.png, run.info, &width, &height, &depth, &colorType, nullptr, nullptr, nullptr);
  if (!SizeAcceptable(width, height)) {
    run.setMessage("the picture is too large");
    return false;
  }
  if (req.mode == DecodeMode::Strict) {
    if (depth != 8 || (colorType != PNG_COLOR_TYPE_RGB && colorType != PNG_COLOR_TYPE_RGB_ALPHA)) {
      run.setMessage("bit depth or color type unusable");
      return false;
    }
  } else {
    SetUpAny(run, depth, colorType, &req.alpha, &req.text, &req.further);
  }
  const bool fits = req.mode == DecodeMode::Any && !req.pixels
                        ? true
                        : static_cast<int32_t>(width) == req.width &&
                              static_cast<int32_t>(height) == req.height;
  if (!fits) {
    run.setMessage("height or width don't conform to other clues");
    return false;
  }
  if (req.mode == DecodeMode::Any) {
    req.width = static_cast<int32_t>(width);
    req.height = static_cast<int32_t>(height);
    if (!req.pixels) {
      req.rowBytes = req.width * 4;
      // The array form of the standard allocator, as the caller frees it; a shortage is
      // answered like the library's own.
      req.allocated = new (std::nothrow) uint8_t[static_cast<size_t>(req.rowBytes) * height];
      if (!req.allocated) {
        run.code = kErrMemFull;
        return false;
      }
      req.pixels = req.allocated;
    }
  }
  if (req.rowBytes < req.width * 4) {
    run.setMessage("height or width don't conform to other clues");
    return false;
  }
  if (req.mode == DecodeMode::Strict && colorType == PNG_COLOR_TYPE_RGB)
    png_set_filler(run.png, 0, PNG_FILLER_BEFORE);
  run.rows.resize(height);
  for (png_uint_32 r = 0; r < height; ++r)
    run.rows[r] = req.pixels + static_cast<ptrdiff_t>(r) * req.rowBytes;
  png_read_image(run.png, run.rows.data());
  png_read_end(run.png, run.endInfo);
  return true;
}

struct RowRequest {
  const opngRowSink* sink = nullptr;
  size_t bandBytes = kPngBandBytes;
  int32_t width = 0, height = 0;
  bool alpha = false;
  bool interlaced = false;
  bool started = false;
  int32_t bandStart = 0;  // first row delivered by this run
  int32_t bandRows = 0;   // rows delivered by this run
  std::vector<uint8_t> buffer;  // one row, or a band and a scratch row
  std::string text;
  std::vector<opngTextChunk> further;
  std::string scrapText;
  std::vector<opngTextChunk> scrapFurther;
};

// Runs work of ours between library calls; an error it raises ends the run and is raised
// once the library has returned.
template <class Work>
bool Guarded(PngRun& run, Work&& work) {
  const int16_t code = oCatchError(work);
  if (code == 0) return true;
  oDropError();
  if (run.code == 0) run.code = code;
  return false;
}

bool RunDecodeRows(PngRun& run, RowRequest& req) {
  run.reading = true;
  run.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &run, user_error_fn, user_warning_fn,
                                     &run, user_malloc, user_free);
  if (!run.png) {
    run.setMessage("png_create_read_struct failed");
    return false;
  }
  if (setjmp(png_jmpbuf(run.png))) return false;
  run.info = png_create_info_struct(run.png);
  run.endInfo = run.info ? png_create_info_struct(run.png) : nullptr;
  if (!run.info || !run.endInfo) {
    run.setMessage("read_info_ptr failed");
    return false;
  }
  png_set_read_fn(run.png, &run, user_read_data);
  png_set_read_status_fn(run.png, read_row_callback);
  png_read_info(run.png, run.info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, colorType = 0;
  png_get_IHDR(run.png, run.info, &width, &height, &depth, &colorType, nullptr, nullptr, nullptr);
  if (!SizeAcceptable(width, height)) {
    run.setMessage("the picture is too large");
    return false;
  }
  // The text chunks are kept from the first run; later runs read them again into scrap.
  SetUpAny(run, depth, colorType, &req.alpha, req.started ? &req.scrapText : &req.text,
           req.started ? &req.scrapFurther : &req.further);
  const size_t rowBytes = size_t{width} * 4;
  if (!req.started) {
    req.width = static_cast<int32_t>(width);
    req.height = static_cast<int32_t>(height);
    req.interlaced = png_get_interlace_type(run.png, run.info) != PNG_INTERLACE_NONE;
    if (!Guarded(run, [&] { req.sink->start(req.width, req.height, req.alpha); })) return false;
    req.started = true;
  }
  if (!req.interlaced) {
    if (!Guarded(run, [&] { req.buffer.resize(rowBytes); })) return false;
    for (int32_t y = 0; y < req.height; ++y) {
      png_read_row(run.png, req.buffer.data(), nullptr);
      if (!Guarded(run, [&] { req.sink->row(y, req.buffer.data()); })) return false;
    }
    png_read_end(run.png, run.endInfo);
    req.bandRows = req.height;
    return true;
  }
  // The band's rows each have their own place; every other row goes to one scratch row.
  const int32_t band = static_cast<int32_t>(std::clamp<size_t>(req.bandBytes / rowBytes, 1, size_t{height}));
  const int32_t rows = std::min(band, req.height - req.bandStart);
  if (!Guarded(run, [&] {
        req.buffer.resize((static_cast<size_t>(rows) + 1) * rowBytes);
        run.rows.resize(height);
      }))
    return false;
  uint8_t* scratch = req.buffer.data() + static_cast<size_t>(rows) * rowBytes;
  for (int32_t y = 0; y < req.height; ++y)
    run.rows[static_cast<size_t>(y)] =
        y >= req.bandStart && y < req.bandStart + rows
            ? req.buffer.data() + static_cast<size_t>(y - req.bandStart) * rowBytes
            : scratch;
  png_read_image(run.png, run.rows.data());
  png_read_end(run.png, run.endInfo);
  for (int32_t y = 0; y < rows; ++y)
    if (!Guarded(run, [&] {
          req.sink->row(req.bandStart + y, req.buffer.data() + static_cast<size_t>(y) * rowBytes);
        }))
      return false;
  req.bandRows = rows;
  return true;
}

void Decode(DecodeRequest& req, const uint8_t* data, int32_t length) {
  PngRun run;
  run.in = data;
  run.inLength = data && length > 0 ? static_cast<size_t>(length) : 0;
  if (!RunDecode(run, req)) {
    delete[] req.allocated;
    req.allocated = nullptr;
    run.raise();
  }
}

}  // namespace

bool opngPeekSize(const uint8_t* data, int32_t length, uint32_t* width, uint32_t* height) {
  // Signature (8 bytes), then the IHDR chunk: length 13, type, width and height big-endian.
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (!data || length < 24 || std::memcmp(data, kSignature, 8) != 0 ||
      std::memcmp(data + 12, "IHDR", 4) != 0)
    return false;
  auto be32 = [](const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
  };
  *width = be32(data + 16);
  *height = be32(data + 20);
  return true;
}

void opngEncode(uint8_t** out, uint32_t* length, const uint8_t* pixels, int32_t width,
                int32_t height, int32_t rowBytes, const std::string& text, uint8_t alpha,
                const std::vector<opngTextChunk>& further, int32_t dotsPerInch) {
  *out = nullptr;
  *length = 0;
  PngRun run;
  if (width < 1 || height < 1 || !SizeAcceptable(static_cast<uint32_t>(width),
                                                 static_cast<uint32_t>(height)) ||
      rowBytes < 4 * width) {
    run.setMessage("the picture is too large or empty");
    run.raise();
  }
  run.out.reserve(1024);
  run.rows.resize(static_cast<size_t>(height));
  if (!RunEncode(run, pixels, width, height, rowBytes, text.c_str(), alpha, further, dotsPerInch)) run.raise();
  auto* block = static_cast<uint8_t*>(oAllocMem(run.out.size()));
  std::memcpy(block, run.out.data(), run.out.size());
  *out = block;
  *length = static_cast<uint32_t>(run.out.size());
}

void opngDecodeOLD(uint8_t* pixels, int32_t width, int32_t height, int32_t rowBytes,
                   const uint8_t* data, int32_t length) {
  DecodeRequest req{DecodeMode::Strict, pixels, width, height, rowBytes, {}, nullptr, false, {}};
  Decode(req, data, length);
}

void opngDecode(uint8_t** pixels, int32_t* width, int32_t* height, int32_t* rowBytes,
                const uint8_t* data, int32_t length, std::string* text, bool* alpha,
                std::vector<opngTextChunk>* further) {
  DecodeRequest req{DecodeMode::Any, *pixels, *width, *height, *rowBytes, {}, nullptr, false, {}};
  Decode(req, data, length);
  *pixels = req.pixels;
  *width = req.width;
  *height = req.height;
  *rowBytes = req.rowBytes;
  if (text) *text = req.text;
  if (alpha) *alpha = req.alpha;
  if (further) *further = std::move(req.further);
}

void opngDecodeRows(const uint8_t* data, int32_t length, const opngRowSink& sink,
                    std::string* text, std::vector<opngTextChunk>* further, size_t bandBytes) {
  RowRequest req;
  req.sink = &sink;
  req.bandBytes = bandBytes;
  do {
    PngRun run;
    run.in = data;
    run.inLength = data && length > 0 ? static_cast<size_t>(length) : 0;
    if (!RunDecodeRows(run, req)) run.raise();
    req.bandStart += req.bandRows;
  } while (req.interlaced && req.bandStart < req.height);
  if (text) *text = std::move(req.text);
  if (further) *further = std::move(req.further);
}

namespace {
// Bytes of compressed rows gathered before they go out as one IDAT chunk, and of filtered rows
// before they are compressed.
constexpr size_t kIdatBytes = 64 * 1024;
constexpr size_t kLineBytes = 64 * 1024;

void putBig32(std::string& out, uint32_t v) {
  for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<char>(v >> shift));
}

void putChunk(std::string& out, const char* kind, const uint8_t* data, size_t length) {
  putBig32(out, static_cast<uint32_t>(length));
  const size_t at = out.size();
  out.append(kind, 4);
  out.append(reinterpret_cast<const char*>(data), length);
  putBig32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(out.data() + at), static_cast<uInt>(length + 4))));
}

[[noreturn]] void raiseZlib(int status) {
  if (status == Z_MEM_ERROR) oError(kErrMemFull);
  oErrorAuxString("the compressor failed");
  oError(kErrPicture);
}
}  // namespace

struct opngRowWriter::State {
  z_stream zs{};
  bool open = false;
  int32_t width = 0, height = 0, rowsGiven = 0, x = 0;
  size_t maxBytes = 0;
  bool overflowed = false;
  std::string png;
  // Filtered rows not yet compressed: each row's filter byte, then red, green, blue.
  std::vector<uint8_t> line;
  std::vector<uint8_t> pending;  // compressed bytes not yet in a chunk

  ~State() {
    if (open) deflateEnd(&zs);
  }

  // Room in png for more bytes, grown by a quarter at a time so that a large PNG costs little
  // more than itself while it grows.
  void reserveFor(size_t more) {
    const size_t need = png.size() + more;
    if (need > png.capacity()) png.reserve(std::max(need, png.size() + png.size() / 4 + 64 * 1024));
  }

  void flushChunk() {
    if (pending.empty() || overflowed) return;
    if (png.size() + pending.size() + 12 > maxBytes) {
      giveUp();
      return;
    }
    reserveFor(pending.size() + 12);
    putChunk(png, "IDAT", pending.data(), pending.size());
    pending.clear();
  }

  void giveUp() {
    overflowed = true;
    std::string().swap(png);
    std::vector<uint8_t>().swap(pending);
    std::vector<uint8_t>().swap(line);
  }

  void compressLine() {
    zs.next_in = line.data();
    zs.avail_in = static_cast<uInt>(line.size());
    deflateAll(Z_NO_FLUSH);
    line.clear();
  }

  // Compresses what is in the stream's input; flush says whether this is the last of it.
  void deflateAll(int flush) {
    uint8_t buffer[16 * 1024];
    for (;;) {
      zs.next_out = buffer;
      zs.avail_out = sizeof buffer;
      const int status = deflate(&zs, flush);
      if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) raiseZlib(status);
      pending.insert(pending.end(), buffer, buffer + (sizeof buffer - zs.avail_out));
      if (pending.size() >= kIdatBytes) flushChunk();
      if (overflowed) return;
      if (flush == Z_FINISH ? status == Z_STREAM_END : zs.avail_in == 0 && zs.avail_out != 0) return;
    }
  }
};

opngRowWriter::opngRowWriter(int32_t width, int32_t height, size_t maxBytes) : state_(std::make_unique<State>()) {
  State& s = *state_;
  if (width < 1 || height < 1) {
    oErrorAuxString("the picture is empty");
    oError(kErrPicture);
  }
  s.width = width;
  s.height = height;
  s.maxBytes = maxBytes;
  const int status = deflateInit(&s.zs, Z_DEFAULT_COMPRESSION);
  if (status != Z_OK) raiseZlib(status);
  s.open = true;
  s.png.append("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  putBig32(header, static_cast<uint32_t>(width));
  putBig32(header, static_cast<uint32_t>(height));
  header.append("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter kinds, not interlaced
  putChunk(s.png, "IHDR", reinterpret_cast<const uint8_t*>(header.data()), header.size());
  // The empty expression encoding, compressed as the codec's own text chunks are.
  uint8_t empty[16];
  uLongf emptyLength = sizeof empty;
  if (compress(empty, &emptyLength, reinterpret_cast<const Bytef*>(""), 0) != Z_OK) raiseZlib(Z_MEM_ERROR);
  std::string text(kTextKey);
  text.append(2, '\0');  // the key's end, then the compression method
  text.append(reinterpret_cast<const char*>(empty), emptyLength);
  putChunk(s.png, "zTXt", reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

opngRowWriter::~opngRowWriter() = default;

bool opngRowWriter::overflowed() const { return state_->overflowed; }

void opngRowWriter::pixels(const uint8_t* pixels, int32_t count) {
  State& s = *state_;
  while (count > 0 && !s.overflowed && s.rowsGiven < s.height) {
    if (s.x == 0) s.line.push_back(0);  // a row starts with its filter: none
    const int32_t n = std::min({count, s.width - s.x, int32_t{4096}});
    const size_t at = s.line.size();
    s.line.resize(at + 3 * static_cast<size_t>(n));
    uint8_t* to = s.line.data() + at;
    for (int32_t i = 0; i < n; ++i) std::memcpy(to + 3 * i, pixels + 4 * i + 1, 3);
    pixels += 4 * static_cast<size_t>(n);
    count -= n;
    s.x += n;
    if (s.x == s.width) {
      s.x = 0;
      ++s.rowsGiven;
    }
    if (s.line.size() >= kLineBytes || s.rowsGiven == s.height) s.compressLine();
  }
}

std::string opngRowWriter::finish() {
  State& s = *state_;
  if (s.overflowed) return {};
  if (!s.line.empty()) s.compressLine();
  if (s.overflowed) return {};
  if (s.rowsGiven != s.height) {
    oErrorAuxString("the picture ended early");
    oError(kErrPicture);
  }
  s.zs.next_in = nullptr;
  s.zs.avail_in = 0;
  s.deflateAll(Z_FINISH);
  s.flushChunk();
  if (s.overflowed || s.png.size() + 12 > s.maxBytes) {
    s.giveUp();
    return {};
  }
  putChunk(s.png, "IEND", nullptr, 0);
  s.png.shrink_to_fit();
  return std::move(s.png);
}
