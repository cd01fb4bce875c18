// The MNG animation writer over libmng in its mode for creating and writing a new stream.
#include "output/mng_writer.h"

// The shared library is built with writing and chunk access; the header offers them when told
// it is used as the shared library.
#define MNG_USE_SO
#include <libmng.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/assertion_log.h"
#include "core/errors.h"
#include "core/file_streams.h"
#include "core/memory.h"
#include "output/png_codec.h"
#include "platform/pixmap.h"

namespace {

// The library's memory comes from the program's memory service, zero-filled as the library
// expects. A shortage is answered with null, which the library reports as its own error; no
// raise crosses its frames.
mng_ptr MNG_DECL oMNGalloc(mng_size_t size) {
  void* block = nullptr;
  if (oCatchError([&] { block = oAllocMem(size); }) != 0) {
    oDropError();
    return nullptr;
  }
  std::memset(block, 0, size);
  return block;
}

void MNG_DECL oMNGfree(mng_ptr block, mng_size_t) {
  if (block) _oDisposeMem(block);
}

mng_handle H(oMngHandle h) { return static_cast<mng_handle>(h); }

oPNGManager* ManagerOf(mng_handle handle) {
  return static_cast<oPNGManager*>(mng_get_userdata(handle));
}

mng_bool MNG_DECL oMNGopenstream(mng_handle handle) {
  ManagerOf(handle)->Restart();
  return MNG_TRUE;
}

mng_bool MNG_DECL oMNGclosestream(mng_handle) { return MNG_TRUE; }

mng_bool MNG_DECL oMNGwritedata(mng_handle handle, mng_ptr bytes, mng_uint32 n,
                                mng_uint32p written) {
  try {
    ManagerOf(handle)->Collect(static_cast<const uint8_t*>(bytes), n);
  } catch (const std::bad_alloc&) {
    // A shortage of memory: the library stops and reports a write error.
    *written = 0;
    return MNG_FALSE;
  }
  *written = n;
  return MNG_TRUE;
}

uint32_t BigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

constexpr uint32_t kIEND = 0x49454E44;  // "IEND"

struct PngBlock {
  uint8_t* bytes = nullptr;
  ~PngBlock() {
    if (bytes) _oDisposeMem(bytes);
  }
};

}  // namespace

oPNGManager::oPNGManager() {
  handle_ = mng_initialize(this, oMNGalloc, oMNGfree, MNG_NULL);
  if (!handle_) {
    _oAssertionFailure(__FILE__, __LINE__, "hMNG != NULL");
    return;
  }
  mng_setcb_openstream(H(handle_), oMNGopenstream);
  mng_setcb_closestream(H(handle_), oMNGclosestream);
  mng_setcb_writedata(H(handle_), oMNGwritedata);
  mng_set_storechunks(H(handle_), MNG_FALSE);
}

oPNGManager::~oPNGManager() {
  if (handle_) {
    mng_handle h = H(handle_);
    mng_cleanup(&h);
  }
}

void oPNGManager::Collect(const uint8_t* bytes, size_t n) {
  buffers_.emplace_back(bytes, bytes + n);
  total_ += n;
}

void oPNGManager::Check(int32_t result) {
  lastResult_ = result;
  if (result == 0) return;
  const char* text = nullptr;
  if (handle_) {
    mng_int8 severity = 0;
    mng_chunkid chunk = 0;
    mng_uint32 sequence = 0;
    mng_int32 extra1 = 0, extra2 = 0;
    mng_pchar errorText = nullptr;
    mng_getlasterror(H(handle_), &severity, &chunk, &sequence, &extra1, &extra2, &errorText);
    text = errorText;
  }
  char fallback[48];
  if (!text || !*text) {
    std::snprintf(fallback, sizeof fallback, "MNG error %d", static_cast<int>(result));
    text = fallback;
  }
  oErrorAuxString(text);
  oError(kErrPicture);
}

int32_t oPNGManager::Begin() {
  Check(handle_ ? mng_create(H(handle_)) : MNG_INVALIDHANDLE);
  return 1;
}

int32_t oPNGManager::Finish() {
  Check(handle_ ? mng_write(H(handle_)) : MNG_INVALIDHANDLE);
  return 1;
}

std::vector<uint8_t> oPNGManager::GetStream() {
  std::vector<uint8_t> all;
  all.reserve(total_);
  for (const std::vector<uint8_t>& b : buffers_) all.insert(all.end(), b.begin(), b.end());
  return all;
}

bool oPNGManager::GetStream(const std::function<bool(const uint8_t*, size_t)>& callback) {
  bool answer = true;
  for (const std::vector<uint8_t>& b : buffers_) {
    answer = callback(b.data(), b.size());
    if (!answer) break;
  }
  return answer;
}

void oPNGManager::AddChunkedBuffer(const uint8_t* bytes, size_t length, size_t start,
                                   uint32_t stopType) {
  if (stopType == 0) return;
  // Each chunk: 4 bytes of data length, 4 of type, the data and 4 of CRC; a chunk that does not
  // fit in the buffer ends the walk.
  for (size_t at = start; at + 12 <= length;) {
    const uint32_t n = BigEndian32(bytes + at);
    const uint32_t type = BigEndian32(bytes + at + 4);
    if (n > length - at - 12) break;
    Check(mng_putchunk_unknown(H(handle_), type, n, const_cast<uint8_t*>(bytes + at + 8)));
    if (type == stopType) break;
    at += 12 + static_cast<size_t>(n);
  }
}

oMNGManager::oMNGManager() = default;

oMNGManager::~oMNGManager() { delete file_; }

int32_t oMNGManager::SetSize(int32_t width, int32_t height) {
  width_ = width;
  height_ = height;
  return 1;
}

int32_t oMNGManager::SetFramerate(float framesPerSecond) {
  // The header stores whole ticks per second, each frame showing for one tick.
  if (!std::isfinite(framesPerSecond) || framesPerSecond < 1.0f) return 0;
  frameRate_ = framesPerSecond;
  return 1;
}

int32_t oMNGManager::SetFilename(const oFilename* name) {
  if (file_) {
    _oAssertionFailure(__FILE__, __LINE__, "mClipFile == NULL");
    delete file_;
    file_ = nullptr;
  }
  if (name) file_ = oNewOFileStream(*name, true);
  return 1;
}

const oFilename* oMNGManager::getFilename() { return file_ ? &file_->target : nullptr; }

int32_t oMNGManager::Begin() {
  oPNGManager::Begin();
  const auto ticks = static_cast<mng_uint32>(frameRate_);
  Check(mng_putchunk_mhdr(H(handle_), static_cast<mng_uint32>(width_), static_cast<mng_uint32>(height_),
                          ticks, 0, 0, 0, 1));
  // Repeat from after this chunk, show the last frame at the end, at most 1000 times.
  Check(mng_putchunk_term(H(handle_), 3, 0, 0, 1000));
  return 1;
}

int32_t oMNGManager::AddFrame(const oPixMap* frame) {
  oFrameCopy copy(frame);
  if (!copy.pixels) {
    oErrorAuxString("the frame has no pixels");
    oError(kErrPicture);
  }
  PngBlock png;
  uint32_t length = 0;
  opngEncode(&png.bytes, &length, copy.pixels, copy.width, copy.height, copy.rowBytes, std::string(),
             0);
  if (length > 8) AddChunkedBuffer(png.bytes, length, 8, kIEND);
  return 1;
}

int32_t oMNGManager::Finish() {
  Check(mng_putchunk_mend(H(handle_)));
  oPNGManager::Finish();
  if (file_) {
    oOFileStream* file = file_;
    file_ = nullptr;
    int16_t code = oCatchError([&] {
      GetStream([file](const uint8_t* bytes, size_t n) {
        file->putBytes(bytes, static_cast<int32_t>(n));
        return true;
      });
    });
    if (code != 0) {
      delete file;
      oError(code);
    }
    file->close();
  }
  return 1;
}
