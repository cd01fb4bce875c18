// The animated GIF writer.
#include "output/gif_encoder.h"

#include <gif_lib.h>

#include <cstring>

#include "core/assertion_log.h"
#include "core/errors.h"
#include "output/png_codec.h"
#include "output/quantizer.h"
#include "platform/pixmap.h"

namespace {

struct MapRelease {
  void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};
using ColorMap = std::unique_ptr<ColorMapObject, MapRelease>;

// The text has to be set before the error is raised, because oError does not return.
[[noreturn]] void RaisePicture(const char* text) {
  oErrorAuxString(text);
  oError(kErrPicture);
}

}  // namespace

oGifEncoder::oGifEncoder() : quantizer_(std::make_unique<CQuantizer>(256, 8)) {}

// Finish clears file_ before it closes the file, so only a file still open is closed here. The
// null argument drops any closing error, as a destructor has nobody to report it to.
oGifEncoder::~oGifEncoder() {
  if (file_) EGifCloseFile(file_, nullptr);
}

// giflib returns null for a code it does not know, hence the fallback text.
void oGifEncoder::Fail(int32_t gifError) {
  const char* text = GifErrorString(gifError);
  RaisePicture(text ? text : "GIF error");
}

int32_t oGifEncoder::SetSize(int32_t width, int32_t height) {
  if (width < 1) _oAssertionFailure(__FILE__, __LINE__, "width > 0");
  if (height < 1) _oAssertionFailure(__FILE__, __LINE__, "height > 0");
  width_ = width;
  height_ = height;
  return width >= 1 && height >= 1;
}

int32_t oGifEncoder::SetFramerate(float framesPerSecond) {
  frameRate_ = framesPerSecond;
  return 1;
}

int32_t oGifEncoder::SetFilename(const oFilename* name) {
  if (!name) {
    _oAssertionFailure(__FILE__, __LINE__, "fn");
    return 1;
  }
  fileName_ = *name;
  return 1;
}

// Replaces the pending delay, low byte first: 3000 ms gives 300 hundredths, stored as 44 and 1.
// Begin clears these bytes, so a pause counts only when given after it.
int32_t oGifEncoder::AddPause(int32_t milliseconds) {
  const int32_t delay = (milliseconds + 5) / 10;
  graphicControl_[1] = static_cast<uint8_t>(delay & 0xFF);
  graphicControl_[2] = static_cast<uint8_t>((delay >> 8) & 0xFF);
  return 1;
}

int32_t oGifEncoder::SetTargetColorCount(int32_t n) {
  colors_ = n;
  return 1;
}

// The size is checked against the current colour count, so SetTargetColorCount comes first: 256
// colours need 768 bytes. The bytes are copied, and a size of 0 brings back the quantiser's
// palette.
int32_t oGifEncoder::SetCustomColorMap(const uint8_t* bytes, int32_t size) {
  if (size != colors_ * 3) _oAssertionFailure(__FILE__, __LINE__, "sizeBytes == mColors * 3");
  customMap_.assign(bytes, bytes + (size > 0 ? size : 0));
  return 1;
}

int32_t oGifEncoder::SetCopyrt(const std::string& text) {
  closingComment_ = text;
  return 1;
}

// Only opens the file and resets the timing. The screen descriptor needs a palette, so it waits
// for the first AddImage.
int32_t oGifEncoder::Begin() {
  if (file_) {
    EGifCloseFile(file_, nullptr);
    file_ = nullptr;
  }
  int error = 0;
  file_ = EGifOpenFileName(fileName_.fullPath().c_str(), false, &error);
  if (!file_) Fail(error);
  // The file holds extension blocks, which need the 89a version.
  EGifSetGifVersion(file_, true);
  std::memset(graphicControl_, 0, sizeof graphicControl_);
  screenWritten_ = 0;
  int32_t delay = 0;
  // The cast drops the fraction: 15 frames per second give 6.67 hundredths, stored as 6. NextDelay
  // makes up for such losses later.
  if (frameRate_ != 0) delay = static_cast<int32_t>((1.0f / frameRate_) * 100.0f);
  beginDelay_ = delay;
  graphicControl_[1] = static_cast<uint8_t>(delay & 0xFF);
  graphicControl_[2] = static_cast<uint8_t>((delay >> 8) & 0xFF);
  delayFraction_ = 0;
  return 1;
}

// The delay of the next frame from the frame rate, the fraction of a hundredth carried on.
void oGifEncoder::NextDelay() {
  // At 15 frames per second the first call gives 6 and keeps 0.67; the second reaches 1.33, gives
  // 7 and keeps 0.33. Over many frames the total time thus stays close to the requested rate.
  int32_t delay = 0;
  if (frameRate_ != 0) {
    const float t = (1.0f / frameRate_) * 100.0f;
    delay = static_cast<int32_t>(t);
    delayFraction_ += t - static_cast<float>(delay);
    if (delayFraction_ >= 1.0f) {
      delay += 1;
      delayFraction_ -= 1.0f;
    }
  }
  graphicControl_[1] = static_cast<uint8_t>(delay & 0xFF);
  graphicControl_[2] = static_cast<uint8_t>((delay >> 8) & 0xFF);
}

int32_t oGifEncoder::AddImage(const uint8_t* pixels, int32_t rowBytes, int32_t layout, void*,
                              const std::string& comment) {
  if (fileName_.get_CFname().empty())
    _oAssertionFailure(__FILE__, __LINE__, "strlen(mFileName.get_Cname()) != 0");
  if (!width_) _oAssertionFailure(__FILE__, __LINE__, "mWidth");
  if (!height_) _oAssertionFailure(__FILE__, __LINE__, "mHeight");
  if ((layout & 0x1FFF) != kConfPlatform32)
    _oAssertionFailure(__FILE__, __LINE__, "occIsSameFormat(colorCap, occGIF)");
  if (!file_) RaisePicture("the GIF file is not open");
  // The first matching flag decides, so the four-byte flag wins over the others; a layout with
  // none of them counts as one bit per pixel.
  const int32_t bits = layout & kConf4Bytes     ? 32
                       : layout & kConf8Bits    ? 8
                       : layout & kConf16Bits   ? 16
                       : layout & kConf24Bit    ? 24
                                                : 1;
  const bool custom = !customMap_.empty();
  bool mapped = false;
  if (custom)
    mapped = quantizer_->MapToColors(width_, height_, bits, rowBytes, pixels, customMap_.data(),
                                     static_cast<int32_t>(customMap_.size() / 3));
  else
    mapped = quantizer_->ProcessImage(width_, height_, bits, rowBytes, pixels);
  if (!mapped) RaisePicture("the frame's pixels are in a layout the GIF writer cannot read");
  // Entries start black, so a custom map shorter than the colour count leaves the rest black.
  std::vector<GifColorType> colors(static_cast<size_t>(colors_ > 0 ? colors_ : 0), GifColorType{0, 0, 0});
  if (custom)
    for (size_t k = 0; k < colors.size() && 3 * k + 2 < customMap_.size(); ++k)
      colors[k] = GifColorType{customMap_[3 * k], customMap_[3 * k + 1], customMap_[3 * k + 2]};
  ColorMap map(GifMakeMapObject(colors_, colors.data()));
  if (!map) RaisePicture("the colour count is not a power of two");
  // The quantiser's palette exists only after ProcessImage has run, so the map is made first with
  // black entries and filled here.
  if (!custom) quantizer_->GetColorTable(map.get());

  if (!screenWritten_) {
    // The looping block belongs to the whole file, so it follows the screen descriptor and comes
    // before any image.
    if (EGifPutScreenDesc(file_, width_, height_, 8, 0, map.get()) == GIF_ERROR) Fail(file_->Error);
    if (loopCount_ > 1) {
      static const char kApplication[] = "NETSCAPE2.0";
      // The sub-block holds its identifier 1, then the count with the low byte first: 65535 is
      // written as 255, 255.
      const uint8_t loop[3] = {1, static_cast<uint8_t>(loopCount_ & 0xFF),
                               static_cast<uint8_t>((loopCount_ >> 8) & 0xFF)};
      if (EGifPutExtensionLeader(file_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
          EGifPutExtensionBlock(file_, 11, kApplication) == GIF_ERROR ||
          EGifPutExtensionBlock(file_, 3, loop) == GIF_ERROR ||
          EGifPutExtensionTrailer(file_) == GIF_ERROR)
        Fail(file_->Error);
    }
    screenWritten_ = 1;
    // The first frame shows for the pending delay too; the carried fraction starts after it,
    // and a pause given before it served it alone.
    if (graphicControl_[1] || graphicControl_[2])
      if (EGifPutExtension(file_, GRAPHICS_EXT_FUNC_CODE, 4, graphicControl_) == GIF_ERROR)
        Fail(file_->Error);
    graphicControl_[1] = static_cast<uint8_t>(beginDelay_ & 0xFF);
    graphicControl_[2] = static_cast<uint8_t>((beginDelay_ >> 8) & 0xFF);
  } else {
    // With both delay bytes zero the frame gets no control block at all.
    if (graphicControl_[1] || graphicControl_[2])
      if (EGifPutExtension(file_, GRAPHICS_EXT_FUNC_CODE, 4, graphicControl_) == GIF_ERROR)
        Fail(file_->Error);
    // Runs after the block is written, so it sets the following frame's delay and ends the effect
    // of a pause. At 15 frames per second the first four delays are 6, 6, 6 and 7.
    NextDelay();
  }
  if (EGifPutImageDesc(file_, 0, 0, width_, height_, false, map.get()) == GIF_ERROR)
    Fail(file_->Error);
  const std::vector<uint8_t>& indices = quantizer_->indexImage();
  for (int32_t r = 0; r < height_; ++r) {
    // For a height of 100 stored from the bottom, the first line written is row 99.
    const int32_t row = topDown_ ? r : height_ - 1 - r;
    // The row is widened before the multiplication, so a large picture's offset does not overflow
    // 32 bits. giflib takes a non-const line, hence the cast.
    auto* line = const_cast<GifPixelType*>(indices.data() + static_cast<size_t>(row) * width_);
    if (EGifPutLine(file_, line, width_) == GIF_ERROR) Fail(file_->Error);
  }
  if (!comment.empty() && EGifPutComment(file_, comment.c_str()) == GIF_ERROR) Fail(file_->Error);
  return 1;
}

// AddImage reads width_ by height_ pixels and never learns the frame's own size, so a differing
// frame is refused here. The copy owns the pixel buffer and must live until AddImage returns.
int32_t oGifEncoder::AddFrame(const oPixMap* frame) {
  oFrameCopy copy(frame);
  if (!copy.pixels) RaisePicture("the frame has no pixels");
  if (copy.width != width_ || copy.height != height_)
    RaisePicture("the frame's size differs from the animation's");
  AddImage(copy.pixels, copy.rowBytes, kConfPlatform32, nullptr, std::string());
  return 1;
}

// Without an open file this does nothing, so a second call is harmless.
int32_t oGifEncoder::Finish() {
  if (!file_) return 1;
  GifFileType* file = file_;
  if (!closingComment_.empty() && EGifPutComment(file, closingComment_.c_str()) == GIF_ERROR) {
    file_ = nullptr;
    // Closing frees giflib's record, so its error code is read first.
    const int32_t error = file->Error;
    EGifCloseFile(file, nullptr);
    Fail(error);
  }
  file_ = nullptr;
  int error = 0;
  // The trailer is written during the close, so a failure to write it shows up only here.
  if (EGifCloseFile(file, &error) == GIF_ERROR) Fail(error);
  return 1;
}
