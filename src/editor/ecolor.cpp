// Colours of the edited expression: colouring the selection, the background, the colour wheel,
// and the test whether a tree is all black.
#include "core/command_codes.h"
#include "core/messages.h"
#include "editor/editing.h"
#include "editor/esize.h"
#include "platform/pane.h"
#include "platform/platform_services.h"
#include "typeset/color.h"
#include "typeset/display_metrics.h"

// Applies colours to the edited expression and asks the user for new ones. The tree walks call
// back with just a node, so the colour to set and the all-black answer travel through two statics
// that are set before each walk. A background choice is written straight to the context, while a
// foreground choice goes out as a command code, which the dispatcher passes on to SetColor for the
// selected entries.
static uint8_t setcbyte = 0;
static uint8_t allisblack = 1;

static void setcolorproc(eExpr* node) {
  node->color = setcbyte;
  if (node->isDxString()) eInvalAbove(node);
}

void SetColor(esel* e, int32_t code) {
  if (!e || !e->node) return;
  setcbyte = static_cast<uint8_t>(code & 255);
  e->node->traverseSel(e, 1, 1, setcolorproc, nullptr, nullptr);
  esel visited = InsertedSel;
  eSelectSel(&visited);
  if (!visited.node) return;
  PostLazyModify(visited.node);
  if (!kBulkMode && !fastermode) PostModifyPaint(visited.node);
}

static void BlackProc(eExpr* node) {
  if (node->color != 0) allisblack = 0;
}

bool AllBlack(eExpr* node) {
  allisblack = 1;
  if (node) node->traverseExpr(0, 1, BlackProc, nullptr);
  return allisblack != 0;
}

void SetBackgroundColor(int32_t r, int32_t g, int32_t b) {
  ExprContext* ctx = TheExprContext;
  if (!ctx) return;
  // A negative red means no background: white with the transparent mark set, whatever green and
  // blue hold. Otherwise the values are cut to bytes, so they must lie in 0..255.
  if (r < 0) {
    ctx->background[0] = ctx->background[1] = ctx->background[2] = 255;
    ctx->transparent = 1;
  } else {
    ctx->background[0] = static_cast<uint8_t>(r);
    ctx->background[1] = static_cast<uint8_t>(g);
    ctx->background[2] = static_cast<uint8_t>(b);
    ctx->transparent = 0;
  }
  if (auto* pane = dynamic_cast<oPane*>(TheExprWidget)) pane->invalidate(nullptr);
  if (ctx->root) InvalUnder(ctx->root);
}

uint8_t eColorByte(const oColor& c) {
  // Mid grey (128, 128, 128) gives 0x80 | 0x10 | 2 = 0x92.
  return static_cast<uint8_t>((c.red & 0xE0) | ((c.green & 0xE0) >> 3) | (c.blue >> 6));
}

void SetOtherBackgroundColor() {
  ExprContext* ctx = TheExprContext;
  if (!ctx) return;
  oColor c = {ctx->background[0], ctx->background[1], ctx->background[2], 255};
  if (!oColorWheelDialog(GetOneString(592, kProgramMessages), &c)) return;
  SetBackgroundColor(c.red, c.green, c.blue);
}

void SetOtherForegroundColor() {
  oColor c = {128, 128, 128, 255};
  if (!oColorWheelDialog(GetOneString(593, kProgramMessages), &c)) return;
  eUserCommand(kCodesCommentColour + eColorByte(c), 0);
}
