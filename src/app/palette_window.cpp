// The palette window: a floating window whose one pane shows the design of the active
// notebook's preference from an offscreen copy, turns a click on a button into its command
// code (sent as the menus and keys send theirs), opens pop-up palettes in place, and shows a
// help tip for the button under the mouse while Ctrl is held.
#include <algorithm>
#include <cstring>
#include <optional>

#include "app/palette.h"
#include "core/errors.h"
#include "core/messages.h"
#include "editor/efont.h"
#include "notebook/command_registry.h"
#include "notebook/file_view.h"
#include "notebook/notebook.h"
#include "notebook/notebook_hooks.h"
#include "notebook/session.h"
#include "platform/busy.h"
#include "platform/fonts.h"
#include "platform/graphics.h"
#include "platform/pixmap.h"
#include "platform/window.h"
#include "typeset/prefs.h"
#include "typeset/typeset_hooks.h"
#include "typeset/word_wrap.h"
#include "typeset/display_metrics.h"

namespace {

constexpr uint8_t kPaletteWindowFlags = 13;  // floating, with a grow box
constexpr oColor kTipColour{255, 255, 153, 255};

// The hook may be unset, and the palette then works without marking menu items.
void checkItem(int32_t menu, int32_t item, bool on) {
  if (NotebookHooks().CheckItem) NotebookHooks().CheckItem(menu, item, on);
}

// A palette button acts on the front document window's notebook, the one the palette is shown for.
void send(uint32_t code) {
  CommandContext ctx{Session.ActiveNotebook, Session.ActiveView, CommandCall{static_cast<int32_t>(code)}};
  RunCommand("tUserCommand", ctx);
}

// The pane keeps its click state in the shared PaletteState. click finds the button and starts
// either buttonDrag and buttonRelease, or openPopup with popupDrag and popupRelease. Through all
// of them invertthere must tell whether clickzone is inverted on the screen at that moment,
// because inverting a zone a second time is what restores it.
class PalettePane : public oPane {
 public:
  ~PalettePane() override {
    PaletteState& s = Palette();
    // The pointer is cleared only if it still names this pane, so that a pane registered later is
    // not lost.
    if (s.ThePalettePane == this) s.ThePalettePane = nullptr;
    delete s.ThePaletteCache;
    s.ThePaletteCache = nullptr;
    s.clickdesign = nullptr;
    // Marks the closing as a change; DoShowHidePalette resets the mark at its end, after a closing
    // of its own.
    s.PaletteHasChanged = 1;
    checkItem(140, 1, false);
    checkItem(140, 2, false);
  }

  // Draws from the offscreen copy when there is one, making it on first use and drawing it again
  // if its memory was reclaimed. If no copy can be had, the design is drawn straight into the
  // pane.
  void repaint() override {
    PaletteState& s = Palette();
    if (!s.ThePaletteDesign) return;
    const paldes& d = *s.ThePaletteDesign;
    // One bevel is added to the grid for the right and lower edges: palette 1 in mode 0 needs 505
    // x 113.
    oZone cacheZone{0, 0, d.columns * s.ButtonXSpacing + s.ButtonBevelAmount,
                    d.rows * s.ButtonYSpacing + s.ButtonBevelAmount, 0, 0};
    if (!s.ThePaletteCache) {
      oZone z = cacheZone;
      s.ThePaletteCache = oTryPixMap(&z);
      if (s.ThePaletteCache) DrawPalette(drawContext_, s.ThePaletteCache, d, cacheZone);
    } else if (s.ThePaletteCache->isPurged()) {
      if (s.ThePaletteCache->realloc()) DrawPalette(drawContext_, s.ThePaletteCache, d, cacheZone);
    }
    // Asked again because both making the copy and getting its memory back can fail.
    if (s.ThePaletteCache && !s.ThePaletteCache->isPurged()) {
      restorePix(0, 0, s.ThePaletteCache);
      // Drawn after the copy is restored, which would otherwise cover them.
      DrawToggleModeButtons();
      // Lets the memory be reclaimed between repaints, which is why isPurged is tested above.
      s.ThePaletteCache->purgeable();
    } else {
      DrawPalette(drawContext_, this, d, cacheZone);
    }
    setColors(nullptr, nullptr);
    // Only the parts of the pane beyond the design are erased, and only when they have a positive
    // size.
    const oZone right{cacheZone.right, 0, portZone.right, portZone.bottom, 0, 0};
    const oZone below{0, cacheZone.bottom, portZone.right, portZone.bottom, 0, 0};
    if (right.left < right.right) eraseZone(&right);
    if (below.top < below.bottom) eraseZone(&below);
  }

  void click(oPoint p) override {
    PaletteState& s = Palette();
    if (!s.ThePaletteDesign) return;
    bool qualified = false;
    // The button goes straight into the shared click fields, where the drag and release methods
    // read it.
    const int32_t hit = QualifyLocation(p, *s.ThePaletteDesign, &s.clickzone, &qualified,
                                        &s.clickrow, &s.clickcol, &s.clickcmd);
    const int32_t inset = s.ButtonBorder + s.ButtonBeveling;
    // Shrinks the zone past border and bevel so that inverting it changes only the face. openPopup
    // counts on this inset when it places the pop-up.
    oInsetZone(&s.clickzone, inset, inset);
    if (!hit || !oActiveWindow) return;
    // Codes 0x68xx open a pop-up at once; the others are sent only when the mouse is released over
    // the button.
    if ((s.clickcmd & 0xFF00) == 0x6800) {
      // The font box of a pop-up shows the common style of what is selected now.
      SetFSSTypeStyle(drawContext_);
      openPopup();
      return;
    }
    invertZone(&s.clickzone);
    s.invertthere = 1;
    track([this](oPoint* q) { buttonDrag(*q); }, [this](oPoint* q) { return buttonRelease(*q); });
  }

  void rclick(oPoint p) override { click(p); }

  bool confirmClose() override {
    PaletteState& s = Palette();
    // Closing the palette switches it off in the front notebook, the one it is shown for.
    std::optional<oWorkingNotebook> working;
    // The optional makes the working notebook only when one is active, yet keeps it alive to the
    // end of the function, past the last use of WorkingPrefs.
    if (Session.ActiveNotebook) working.emplace(Session.ActiveNotebook, Session.ActiveView);
    // A preference that is already 0 is left alone, so the notebook is not marked as changed for
    // nothing.
    if (Prefs* prefs = WorkingPrefs(); prefs && WorkingNotebook() && prefs->palette != 0) {
      prefs->palette = 0;
      Session.LastPaletteShown = 0;
      ChangeNotebook();
    }
    checkItem(140, 1, WorkingPrefs() && WorkingPrefs()->palette == 1);
    // Keeps the place of the window, which RevealPalette uses the next time.
    getLocation(&s.ThePaletteZone);
    return true;
  }

  void cursor(oPoint p, int32_t* code, int32_t* value, oZone* zone) override;

 private:
  // The palette window's own drawing context: its math faces are laid out and drawn on it, so
  // drawing the palette leaves the notebook windows' contexts as they were.
  DrawContext drawContext_{TheDisplayStyle};

  // Inverts only when the mouse crosses the edge of the button; doing it at each move would make
  // the highlight flicker on and off.
  void buttonDrag(oPoint p) {
    PaletteState& s = Palette();
    const uint8_t in = oPtInZone(&s.clickzone, &p) ? 1 : 0;
    if (in != s.invertthere) {
      invertZone(&s.clickzone);
      s.invertthere = in;
    }
  }

  int32_t buttonRelease(oPoint p) {
    // The release may come at a point no drag reported, so the highlight is brought up to date
    // first. Released outside, the button sends nothing.
    buttonDrag(p);
    PaletteState& s = Palette();
    if (!s.invertthere) return 0;
    // The highlight is taken back before the command runs, as the command may itself change what
    // is drawn.
    invertZone(&s.clickzone);
    s.invertthere = 0;
    send(s.clickcmd);
    return 1;
  }

  // Lays the pop-up over the pane so that its selected cell covers the clicked button, highlights
  // that cell and follows the mouse until the release.
  void openPopup() {
    PaletteState& s = Palette();
    const auto index = static_cast<int32_t>(s.clickcmd & 0xFF);
    // The names are laid out before the design is fetched, because the layout replaces the slot
    // and would leave an earlier pointer dangling.
    if (index >= kFirstNamePopup && index <= kLastNamePopup)
      LayOutNamePopups(Session.ActiveNotebook ? Session.ActiveNotebook->mainTheory : nullptr);
    const paldes* d = PalettePopup(index);
    if (!d) return;
    const int32_t b = s.ButtonBevelAmount;
    // From here QualifyLocation takes this design for a pop-up, and a new layout or reveal leaves
    // its slot alone.
    s.clickdesign = d;
    oZone& pb = s.popupbounds;
    // clickzone was inset by border plus bevel, 2 * b, which is taken off again. Button 0x680F of
    // palette 1 starts at 11 * 24 = 264, so clickzone.left is 266; with selCol 1 the pop-up starts
    // at 266 - 24 - 2 = 240.
    pb.left = s.clickzone.left - d->selCol * s.ButtonXSpacing - 2 * b;
    pb.top = s.clickzone.top - d->selRow * s.ButtonYSpacing - 2 * b;
    pb.right = pb.left + d->columns * s.ButtonXSpacing;
    pb.bottom = pb.top + d->rows * s.ButtonYSpacing;
    DrawPalette(drawContext_, this, *d, pb);
    oZone grown = pb;
    oInsetZone(&grown, -2 * b, -2 * b);
    frameZone(&grown, 2 * b, &oBlack, kLineSolid, 1);
    oColor dark{51, 51, 51, 255};
    // A dark line along the lower and right edges, starting a little way in, makes the shadow of
    // the pop-up.
    startDeluxeLine(4 * b, &dark, kLineSolid, 1);
    moveTo(grown.left + 4 * b, grown.bottom);
    lineTo(grown.right, grown.bottom);
    lineTo(grown.right, grown.top + 4 * b);
    endLine();
    oInsetZone(&s.clickzone, onePoint, onePoint);
    invertZone(&s.clickzone);
    s.invertthere = 1;
    track([this](oPoint* q) { popupDrag(*q); }, [this](oPoint* q) { return popupRelease(*q); });
  }

  void popupDrag(oPoint p) {
    PaletteState& s = Palette();
    if (!s.clickdesign) return;
    oZone z{};
    bool qualified = false;
    int32_t row = 0, col = 0;
    uint32_t code = 0;
    // The hit goes into local variables, since clickzone is still needed to take back the old
    // highlight.
    const int32_t hit = QualifyLocation(p, *s.clickdesign, &z, &qualified, &row, &col, &code);
    const int32_t inset = s.ButtonBorder + s.ButtonBeveling;
    oInsetZone(&z, inset, inset);
    // Nothing is redrawn while the mouse stays on the same button, or stays off the buttons with
    // an unchanged zone.
    if (hit == s.invertthere && z.left == s.clickzone.left && z.top == s.clickzone.top) return;
    // The old highlight goes first, then the new one is drawn and remembered, so that one button
    // at most is inverted.
    if (s.invertthere) invertZone(&s.clickzone);
    if (hit) invertZone(&z);
    s.clickzone = z;
    s.invertthere = hit ? 1 : 0;
  }

  int32_t popupRelease(oPoint p) {
    PaletteState& s = Palette();
    // Asks for a repaint, which wipes the pop-up, whether or not a button was hit.
    invalidate(nullptr);
    const paldes* d = s.clickdesign;
    int32_t sent = 0;
    if (d) {
      oZone z{};
      bool qualified = false;
      int32_t row = 0, col = 0;
      uint32_t code = 0;
      if (QualifyLocation(p, *d, &z, &qualified, &row, &col, &code)) {
        // The pop-up counts as closed before the command runs, so anything the command redraws or
        // lays out sees no open pop-up.
        s.clickdesign = nullptr;
        // An error from the command is shown and dropped here, so the state below is still reset.
        // What follows uses only the shared state and not the pane, and holds even if the command
        // closes the palette.
        const int16_t err = oCatchError([&] { send(code); });
        if (err != 0) {
          oErrorDialog(err);
          oDropError();
        }
        sent = 1;
      }
    }
    s.clickdesign = nullptr;
    s.invertthere = 0;
    return sent;
  }

  void drawTip(const char* text, bool popupOpen);
};

// Reports the help number and zone for the mouse position and keeps the tip up to date. ct above 0
// means that tips are on: the modifier key turns them on, and so does an open pop-up without any
// key.
void PalettePane::cursor(oPoint p, int32_t* code, int32_t* value, oZone* zone) {
  PaletteState& s = Palette();
  getLocation(&s.ThePaletteZone);
  mQualifyModifiers();
  if (mCommandModifier) {
    s.ct = 40;
    // lp is the point the tip hangs on. It follows only after a move of more than 6 in either
    // direction, so small movements leave the tip in place; the repaint wipes the tip from its old
    // place.
    if (std::abs(p.h - s.lp.h) > 6 || std::abs(p.v - s.lp.v) > 6) {
      s.lp = p;
      invalidate(nullptr);
      repaint();
    }
    // Remembers that a tip may be on the screen, so that letting go of the key wipes it with a
    // single repaint.
    s.palRedraw = 1;
  } else {
    if (s.palRedraw) {
      invalidate(nullptr);
      repaint();
      s.palRedraw = 0;
    }
    if (!s.clickdesign && s.ct > 0) invalidate(nullptr);
    s.ct = 0;
    s.PopupHelpDrawn = 0;
  }
  *code = 0;
  *value = 0;
  oZone z{};
  bool qualified = false;
  int32_t row = 0, col = 0;
  uint32_t cmd = 0;
  const paldes* d = s.clickdesign ? s.clickdesign : s.ThePaletteDesign.get();
  if (s.clickdesign) s.ct = 40;
  // The return value is not needed: a cell that cannot be pressed may still have help, and
  // qualified covers it.
  if (d) QualifyLocation(p, *d, &z, &qualified, &row, &col, &cmd);
  const int32_t help = qualified ? PaletteHelpNumber(cmd, s.CurrentPalNum) : 0;
  if (s.ct > 0) {
    s.IsHelpOn = 1;
    if (qualified && help) {
      const char* text = oGetString(static_cast<int16_t>(help));
      if (text) drawTip(text, s.clickdesign != nullptr);
    }
  }
  if (qualified) {
    *zone = z;
    *value = help;
  } else {
    *zone = oZone{p.h - 2, p.v - 2, p.h + 2, p.v + 2, 0, 0};
  }
}

void PalettePane::drawTip(const char* text, bool popupOpen) {
  PaletteState& s = Palette();
  const bool big = BigPalette();
  // The three insets add up to the first one, -1 + 2 - 2 = -1 or -2 + 4 - 4 = -2, so the frame
  // lies on the edge of the painted box while the text stands inside it.
  const int32_t in1 = big ? -2 : -1, in2 = big ? 4 : 2, in3 = big ? -4 : -2;
  oZone t = PaletteTipZone(s.lp, popupOpen ? &s.popupbounds : nullptr,
                           s.ThePaletteZone.right - s.ThePaletteZone.left,
                           s.ThePaletteZone.bottom - s.ThePaletteZone.top, big);
  oInsetZone(&t, in1, in1);
  paintZone(&t, &kTipColour);
  oInsetZone(&t, in2, in2);
  t.left = std::max(t.left, 0);
  oFontSpec spec{};
  std::strncpy(spec.family, "Helvetica", sizeof spec.family - 1);
  spec.size = big ? 16 : 10;
  const int32_t f = oCreateFont(&spec);
  oDrawWordWrapDeluxe(this, text, f, &t, &oBlack, 1);
  oInsetZone(&t, in3, in3);
  frameZone(&t, 1, &oBlack, kLineSolid, 1);
  s.PopupHelpDrawn = 1;
  ++s.ct;
}

// Deletes the window directly, without confirmClose, so the notebook keeps its palette preference.
// The place is saved first, while the pane still exists; the pane's destructor then clears the
// shared pointer and the cache.
void closeWindowQuietly() {
  PaletteState& s = Palette();
  if (!s.ThePalettePane) return;
  s.ThePalettePane->getLocation(&s.ThePaletteZone);
  oPane* window = s.ThePalettePane->parent;
  static_cast<oWindow*>(window)->deactivate();
  delete window;
}

}  // namespace

// Chooses a box for the tip inside the palette as far as it fits. The measures double for the big
// palettes; a full box is 200 x 50, or 400 x 100.
oZone PaletteTipZone(oPoint lp, const oZone* popup, int32_t paletteWidth, int32_t paletteHeight,
                     bool big) {
  const int32_t u = big ? 2 : 1, margin = big ? 10 : 5, height = big ? 100 : 50;
  oZone t{};
  if (popup) {
    const oZone& pb = *popup;
    t = oZone{pb.left - 205 * u, pb.top, pb.left - margin, pb.top + height, 0, 0};
    // Moves the box up when it would pass the lower edge, keeping its height. The test for a
    // negative top further down undoes this for a palette too low to hold the box.
    if (t.bottom > paletteHeight - margin) oOffsetZone(&t, 0, paletteHeight - margin - t.bottom);
    if (paletteWidth < t.right) {
      t.left = std::max(t.left, 0);
      if (t.right - t.left < 100 * u) t = oZone{pb.right + margin, t.top, pb.right + 105 * u, t.bottom, 0, 0};
    }
    if (t.top < 0) t = oZone{t.left, 0, t.right, height, 0, 0};
    // No room on the left, so the box goes to the right of the pop-up, cut at the palette's edge.
    // If less than half the full width is left there, it returns to the left at half width: a
    // pop-up from 150 to 450 in a palette 504 wide leaves 455 to 504, so the box becomes 45 to
    // 145.
    if (t.left < 0) {
      t.left = pb.right + margin;
      t.right = std::min(paletteWidth, pb.right + 205 * u);
      if (t.right - t.left < 100 * u) {
        t.left = pb.left - 105 * u;
        t.right = pb.left - margin;
      }
    }
  } else {
    t = oZone{lp.h + 24 * u, lp.v, lp.h + 224 * u, lp.v + height, 0, 0};
    if (t.bottom > paletteHeight - margin) oOffsetZone(&t, 0, paletteHeight - margin - t.bottom);
    // The box changes to the other side of the mouse: at 300 in a palette 504 wide, 324 to 524
    // does not fit and 76 to 276 is used. If that starts below 0, the box goes back to the right.
    if (paletteWidth < t.right) {
      t.left = lp.h - 224 * u;
      t.right = lp.h - 24 * u;
    }
    if (t.top < 0) t = oZone{t.left, 0, t.right, height, 0, 0};
    if (t.left < 0) {
      t.left = lp.h + 24 * u;
      t.right = lp.h + 224 * u;
    }
  }
  return t;
}

std::string PaletteTitle() {
  std::string title;
  if (const char* a = oGetString(636)) title = a;
  // "Palettes - Quantora", the dash an em dash of the program's character set: the window names
  // the program, as the notebook windows do, and the version stays in the About box. Each
  // message is copied before the next lookup reuses the buffer it came in.
  title += " \xD1 ";
  if (const char* name = oGetString(632)) title += name;
  return title;
}

bool PaletteShown() { return Palette().ThePalettePane != nullptr; }

// Builds the working copies for CurrentPalNum and opens a new window for them. The button mode
// comes first, then the design, then the metrics, which need both. An old window must be closed
// before the call.
void RevealPalette() {
  PaletteState& s = Palette();
  const int32_t n = s.CurrentPalNum;
  if (n < 1 || n > 4) return;
  SetPaletteButtonMode(BigPalette() ? 4 : 0);
  kInitFonts();
  InvalidatePalette();
  const paldes* design = StaticPaletteDesign(n);
  // The window works on a copy because the pictures are written into the cells, and the static
  // design has to stay as built.
  s.ThePaletteDesign = CopyPalette(*design, design->rows, design->columns);
  InitPalette(s.ThePaletteDesign.get());
  CalcPaletteMetrics();
  static constexpr int32_t items[4] = {1, 2, 4, 5};
  for (int32_t i = 0; i < 4; ++i) checkItem(140, items[i], i + 1 == n);
  PaletteDesign* copies = BigPalette() ? s.popups48 : s.popups;
  for (int32_t i = 0; i < kPopupListLength; ++i) {
    // The open pop-up's design stays until its release.
    if (copies[i] && copies[i].get() == s.clickdesign) continue;
    const paldes* p = StaticPopupDesign(i, BigPalette());
    if (!p) continue;
    // This also resets the name pop-ups to their placeholders; the layout at the end fills them
    // again.
    copies[i] = CopyPalette(*p, p->rows, p->columns);
    InitPalette(copies[i].get());
  }
  // A saved place this far off the screen would hide the window, so it starts again at a fixed
  // place.
  if (s.ThePaletteZone.left < -100 || s.ThePaletteZone.top < -100) {
    s.ThePaletteZone.left = 20;
    s.ThePaletteZone.top = 40;
  }
  s.ThePaletteZone.right = s.ThePaletteZone.left + s.ThePaletteDesign->columns * s.ButtonXSpacing;
  s.ThePaletteZone.bottom = s.ThePaletteZone.top + s.ThePaletteDesign->rows * s.ButtonYSpacing;
  // A floating window never becomes the active one: the notebook stays the target of the
  // buttons.
  oWindow* nextActive = mNextActiveWindow;
  oWindow* frontmost = mFrontmostWindow;
  auto* pane = new PalettePane;
  s.ThePalettePane = pane;
  pane->initNormalPane(PaletteTitle().c_str(), s.ThePaletteZone, kPaletteWindowFlags);
  pane->birth();
  mNextActiveWindow = nextActive;
  mFrontmostWindow = frontmost;
  // Comes last because it does nothing without a pane, whose text widths it needs to size the
  // buttons.
  LayoutNamesInPalette();
}

bool ClosePaletteWindow() {
  // Runs even when no window is open; the result tells only whether a window was closed.
  FreePaletteFaces();
  if (!Palette().ThePalettePane) return false;
  closeWindowQuietly();
  return true;
}

void DoShowHidePalette(int32_t design) {
  PaletteState& s = Palette();
  // Closed while CurrentPalNum still names the old palette; the new number must be set before
  // RevealPalette, which reads it.
  if (s.ThePalettePane) closeWindowQuietly();
  s.CurrentPalNum = design;
  if (design == 0) {
    FillInBehindPalette(&s.ThePaletteZone);
  } else {
    RevealPalette();
    // The host may have put the window elsewhere (beside the notebook, clear of its title bar):
    // room is made where it is.
    if (s.ThePalettePane) s.ThePalettePane->getLocation(&s.ThePaletteZone);
    // A copy is passed, so the saved place of the palette stays as it is whatever is done to the
    // zone.
    oZone z = s.ThePaletteZone;
    MakeRoomForPalette(&z);
  }
  s.PaletteHasChanged = 0;
}

// Connects the palette to the notebook, file view and window code, which reach it through these
// hooks. Until this has run, they have no palette to show or close.
void InstallPalettes() {
  NotebookHooks().PaletteShown = PaletteShown;
  NotebookHooks().PalettePane = [] { return Palette().ThePalettePane; };
  NotebookHooks().DoShowHidePalette = DoShowHidePalette;
  NotebookHooks().MakeRoomForPalette = [] {
    if (!Palette().ThePalettePane) return;
    Palette().ThePalettePane->getLocation(&Palette().ThePaletteZone);
    oZone z = Palette().ThePaletteZone;
    MakeRoomForPalette(&z);
  };
  // While a freshly read notebook is shown for the first time, its window makes room for the
  // palette that stays shown.
  NotebookHooks().OpeningFile = [] { return Session.oInSpankBaby != 0; };
  NotebookHooks().InvalidatePalette = InvalidatePalette;
  NotebookHooks().DrawToggleModeButtons = DrawToggleModeButtons;
  FileViewHooks().ClosePaletteWindow = ClosePaletteWindow;
  oWindowing().isHelpOn = [] { return Palette().IsHelpOn != 0; };
  // Turns the tips off and asks for a repaint, so that one still on the screen disappears.
  oWindowing().endHelpMode = [] {
    PaletteState& s = Palette();
    s.IsHelpOn = 0;
    s.ct = 0;
    if (s.ThePalettePane) s.ThePalettePane->invalidate(nullptr);
  };
}
