// Saving an animated graph's frames.
#include "output/save_animation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/effects.h"
#include "core/errors.h"
#include "core/file_streams.h"
#include "core/file_types.h"
#include "core/filename.h"
#include "core/memory.h"
#include "core/temporary_file.h"
#include "output/gif_encoder.h"
#include "output/mng_writer.h"
#include "output/png_codec.h"
#include "platform/pixmap.h"

// Lets the user save the frames of an animated graph as a GIF, an MNG or a run of numbered PNG
// files. SaveAnimation checks the shared seam, has it prepare the graph and runs SaveFrames, which
// asks for a name and hands over to the writer for the chosen kind. Each writer pulls its pixmaps
// through Frame by index, so prepare must have succeeded before a frame is fetched, and finish has
// to wait until the writer is through.
oAnimationSeam& AnimationSeam() {
  static oAnimationSeam seam;
  return seam;
}

namespace {

// A null pixmap is raised as an error here, so the writers can use the result without a test of
// their own.
const oPixMap* Frame(int32_t index) {
  const oPixMap* frame = AnimationSeam().frame(index);
  if (!frame) oError(kErrNoAnimationFrames);
  return frame;
}

void WriteAnimatedImage(const oFilename& target, const oAnimationFrames& frames) {
  TemporaryFile file(target);
  oGifEncoder gif;
  gif.SetFilename(&file.name());
  // Fetched ahead of the loop because the size must be set before Begin; the loop then reuses this
  // pointer for index 0.
  const oPixMap* first = Frame(0);
  gif.SetSize(first->portWidth, first->portHeight);
  gif.SetFramerate(static_cast<float>(frames.framesPerSecond));
  gif.Begin();
  for (int32_t i = 0; i < frames.count; ++i) {
    oTakeABreath();
    gif.AddFrame(i == 0 ? first : Frame(i));
  }
  gif.Finish();
  file.commit();
}

void WriteMovie(const oFilename& target, const oAnimationFrames& frames) {
  oMNGManager mng;
  const oPixMap* first = Frame(0);
  mng.SetSize(first->portWidth, first->portHeight);
  // Whole ticks per second, at least one.
  const double rate = std::round(frames.framesPerSecond);
  // A speed of 29.97 is passed on as 30; 0.4 rounds to 0 and becomes 1, as do NaN and infinity.
  mng.SetFramerate(std::isfinite(rate) && rate >= 1 ? static_cast<float>(rate) : 1.0f);
  mng.SetFilename(&target);
  mng.Begin();
  for (int32_t i = 0; i < frames.count; ++i) {
    oTakeABreath();
    mng.AddFrame(i == 0 ? first : Frame(i));
  }
  mng.Finish();
}

// Deletes the streams still held when an error unwinds the sequence; the ones that get as far as
// closing are released from it first.
struct StreamRelease {
  void operator()(oOFileStream* s) const { delete s; }
};

// NAME-001.png, NAME-002.png, ...: every file is written to its temporary first and all are put
// in place together at the end, so a cancel or an error leaves none of them.
void WriteImageSequence(const oFilename& target, const oAnimationFrames& frames) {
  std::string stem = target.get_CFname();
  // "Plot.png" gives the stem "Plot" and so "Plot-001.png". A name that is just ".png" is kept
  // whole, and the match is case-sensitive.
  if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".png") == 0) stem.resize(stem.size() - 4);
  std::vector<std::unique_ptr<oOFileStream, StreamRelease>> files;
  for (int32_t i = 0; i < frames.count; ++i) {
    oTakeABreath();
    oFrameCopy copy(Frame(i));
    if (!copy.pixels) oError(kErrNoAnimationFrames);
    uint8_t* png = nullptr;
    uint32_t length = 0;
    opngEncode(&png, &length, copy.pixels, copy.width, copy.height, copy.rowBytes, std::string(), 0);
    // Owns the encoder's buffer, so it is freed even if opening or writing the stream raises an
    // error.
    std::unique_ptr<uint8_t, void (*)(void*)> block(png, _oDisposeMem);
    char number[16];
    // Three digits are a minimum: frame 1000 is written as "-1000.png".
    std::snprintf(number, sizeof number, "-%03d.png", static_cast<int>(i + 1));
    files.emplace_back(oNewOFileStream(oFilename(target.folder(), stem + number), true));
    files.back()->putBytes(png, static_cast<int32_t>(length));
  }
  for (auto& file : files) file.release()->close();
}

struct Format {
  const char* pattern;
  const char* proposed;
};

// Unlisted kinds fall to GIF, matching the default of the switch in SaveFrames, so the pattern
// offered and the writer agree.
Format FormatOf(int32_t kind) {
  switch (kind) {
    case kSaveAsImageSequence: return {"*.png", "Animation"};
    case kSaveAsMovie: return {"*.mng", "Animation.mng"};
    default: return {"*.gif", "Animation.gif"};
  }
}

void SaveFrames(int32_t kind, const oAnimationFrames& frames) {
  if (frames.count < 1) oError(kErrNoAnimationFrames);
  const Format format = FormatOf(kind);
  oFileChooserRequest request;
  request.save = true;
  request.prompt = "Save Animation";
  request.patterns = {format.pattern};
  request.name = format.proposed;
  std::string folder, name;
  // A missing chooser, a cancel and an empty name all return without an error, so SaveAnimation
  // ends normally.
  if (!oEffects().fileChooser || !oEffects().fileChooser(request, folder, name) || name.empty())
    return;
  const oFilename target(folder, name);
  switch (kind) {
    case kSaveAsImageSequence: WriteImageSequence(target, frames); break;
    case kSaveAsMovie: WriteMovie(target, frames); break;
    default: WriteAnimatedImage(target, frames); break;
  }
}

}  // namespace

void SaveAnimation(int32_t kind) {
  oAnimationSeam& seam = AnimationSeam();
  if (!seam.prepare || !seam.frame) oError(kErrNoAnimatedGraph);
  oAnimationFrames frames;
  // When prepare fails, finish is not called, since nothing was started.
  if (!seam.prepare(frames)) oError(kErrNoAnimatedGraph);
  const int16_t code = oCatchError([&] { SaveFrames(kind, frames); });
  // The animation ends on every path, an error included, and the error goes on.
  if (seam.finish) seam.finish();
  if (code != 0) oError(code);
}
