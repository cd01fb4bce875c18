// An editor tree as a PostScript document in generated text.
#include "output/expression_postscript.h"

#include <memory>

#include "core/errors.h"
#include "editor/edxstring.h"
#include "editor/enode.h"
#include "editor/esize.h"
#include "formats/text_generation.h"
#include "output/export_context.h"
#include "output/postscript_port.h"
#include "output/print_session.h"
#include "platform/ps_fonts.h"
#include "typeset/draw_context.h"
#include "typeset/graph_port.h"

namespace {

void WriteExprPostScript(DrawContext& dc, eExpr* node, oOStream* out, oColor background, uint8_t transparent) {
  if (PostScriptResolution < 300 || PostScriptResolution > 2400) PostScriptResolution = 300;
  const int32_t sp = oSixteenPointsForDpi(PostScriptResolution);
  const int32_t screen = dc.SizePort ? dc.SizePort->sixteenPoints : 16;
  oMeasurePort measure(sp, true);
  RetroSizeExpr(dc, node, &measure);
  opsResetDocFonts();
  CollectDocFonts(node);
  const oZone zone = node->zone;
  const uint8_t savedPrint = ePrintDrawing, savedDoing = PrintSession().oDoingPrinting;
  int16_t code = 0;
  {
    // The PostScript port is the drawing's for the document; the screen's ports come back
    // before it goes.
    std::unique_ptr<oPostScriptPort> ps;
    ScopedValue keepDraw(dc.DrawPort);
    ScopedValue keepSize(dc.SizePort);
    code = oCatchError([&] {
      ps.reset(oNewPostScriptPort(out, &zone, nullptr, sp, 0, 1, 0));
      ps->setColors(nullptr, &background);
      if (!transparent) ps->eraseZone(&ps->portZone);
      ePrintDrawing = 1;
      PrintSession().oDoingPrinting = 1;
      DrawExpr(dc, node, ps.get(), 0, 0, 0, 0, 0, 0);
      ps->writeTrailer();
    });
    if (ps) oForgetCurrentPort(ps.get());
  }
  ePrintDrawing = savedPrint;
  PrintSession().oDoingPrinting = savedDoing;
  oMeasurePort back(screen, false);
  RetroSizeExpr(dc, node, &back);
  oForgetCurrentPort(&back);
  oForgetCurrentPort(&measure);
  if (code != 0) oError(code);
}

}  // namespace

// The document is laid out and drawn on a context of its own; the comment's editor tree reads
// no display source, so the built-in one serves.
void WriteExprPostScript(eExpr* node, oOStream* out, oColor background, uint8_t transparent) {
  ExportContext document(nullptr);
  WriteExprPostScript(document.dc(), node, out, background, transparent);
}

void InstallExprPostScript() { TextGeneration().postScript = WriteExprPostScript; }
