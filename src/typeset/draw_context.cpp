// The list of live drawing contexts, which a port going away walks to forget itself.
#include "typeset/draw_context.h"

#include "core/errors.h"
#include "typeset/display.h"
#include "typeset/graph_port.h"

namespace {
// Constant-initialised, so contexts with static storage may come and go in any order.
DrawContext* firstLive = nullptr;
}  // namespace

DrawContext::DrawContext(DisplayStyle& style) : style(style), nextLive_(firstLive) {
  if (firstLive) firstLive->prevLive_ = this;
  firstLive = this;
}

DrawContext::~DrawContext() {
  if (prevLive_) prevLive_->nextLive_ = nextLive_;
  else firstLive = nextLive_;
  if (nextLive_) nextLive_->prevLive_ = prevLive_;
}

void ForgetPortInEveryContext(const oMeasurePort* port) {
  for (DrawContext* dc = firstLive; dc; dc = dc->nextLive_) ForgetPort(*dc, port);
}

void ForgetPrefsInEveryContext(const Prefs* prefs) {
  for (DrawContext* dc = firstLive; dc; dc = dc->nextLive_) {
    if (dc->UpdatePrefs != prefs) continue;
    // Making the built-in fonts may fail (no memory): the context then reads no preferences.
    if (oCatchError([&] { UseBuiltinDisplaySource(*dc); }) != 0) {
      oDropError();
      dc->UpdatePrefs = nullptr;
    }
  }
}
