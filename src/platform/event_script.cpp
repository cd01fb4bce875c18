// The event-script runner.
#include "platform/event_script.h"

#include <gdk/gdk.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "core/assertion_log.h"
#include "core/charset.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/trace_log.h"
#include "platform/app_hooks.h"
#include "platform/busy.h"
#include "platform/dialog_engine.h"
#include "platform/host/headless/headless_host.h"
#include "platform/event_loop.h"
#include "platform/key_codes.h"
#include "platform/list_box.h"
#include "platform/menu_model.h"
#include "platform/platform_services.h"
#include "platform/popup_menu.h"

namespace {
// The questions about saving: save changes (items 1 Save, 2 Cancel, 3 Don't Save) and a file
// changed on disk (1 Replace, 2 Cancel, 3 Save As). Both cancel with item 2.
constexpr int16_t kQuestionDialog = 802, kChangedOnDiskDialog = 1031, kQuestionCancel = 2;
bool IsSaveQuestion(int16_t id) { return id == kQuestionDialog || id == kChangedOnDiskDialog; }

// The signals a script may send itself.
int SignalNumber(const std::string& name) {
  if (name == "TERM") return SIGTERM;
  if (name == "HUP") return SIGHUP;
  if (name == "INT") return SIGINT;
  if (name == "KILL") return SIGKILL;
  return 0;
}
}  // namespace

namespace {
std::string& traceText() {
  static std::string t;
  return t;
}
std::string& uriLog() {
  static std::string t;
  return t;
}
int32_t beeps = 0;

// The trace stream while a script runs: standard error and a copy the script can expect from.
ssize_t teeWrite(void*, const char* buf, size_t size) {
  traceText().append(buf, size);
  return static_cast<ssize_t>(std::fwrite(buf, 1, size, stderr));
}

bool splitWords(const std::string& line, std::vector<std::string>& words, std::string& error) {
  size_t i = 0;
  while (i < line.size()) {
    if (std::isspace(static_cast<unsigned char>(line[i]))) {
      ++i;
      continue;
    }
    if (line[i] == '#') break;
    std::string w;
    if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c == '\\' && i < line.size()) {
          c = line[i++];
          // \n and \t stand for a line feed and a tab, \xHH for the byte HH (binary offers such
          // as pictures); any other escaped character for itself.
          auto hex = [](char h) {
            return h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
          };
          if (c == 'n') c = '\n';
          else if (c == 't') c = '\t';
          else if (c == 'x' && i + 1 < line.size() && hex(line[i]) >= 0 && hex(line[i + 1]) >= 0) {
            c = static_cast<char>(hex(line[i]) << 4 | hex(line[i + 1]));
            i += 2;
          }
        }
        w += c;
      }
      if (!closed) {
        error = "unterminated quote";
        return false;
      }
    } else {
      while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) w += line[i++];
    }
    words.push_back(w);
  }
  return true;
}

bool toInt(const std::string& s, int32_t& out) {
  if (s.empty() || s.size() > 9) return false;
  size_t i = s[0] == '-' ? 1 : 0;
  if (i == s.size()) return false;
  int32_t v = 0;
  for (; i < s.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    v = v * 10 + (s[i] - '0');
  }
  out = s[0] == '-' ? -v : v;
  return true;
}

// Modifier words from index i on; false on an unknown word.
bool modifiersFrom(const std::vector<std::string>& w, size_t i, int32_t& mods) {
  for (; i < w.size(); ++i) {
    if (w[i] == "shift") mods |= kModShift;
    else if (w[i] == "alt") mods |= kModOption;
    else if (w[i] == "ctrl") mods |= kModCommand;
    else if (w[i] == "super") mods |= kModControl;
    else return false;
  }
  return true;
}

uint32_t unicodeOfKeysym(uint32_t keyval) { return gdk_keyval_to_unicode(keyval); }

oHostEvent keyEvent(uint32_t keyval, int32_t mods) {
  oHostEvent e;
  e.kind = oHostEvent::KeyDown;
  e.keyval = keyval;
  const uint32_t u = unicodeOfKeysym(keyval);
  e.key = u ? u : keyval;
  e.hardwareKey = oKeypadHardwareKey(keyval);
  e.modifiers = mods;
  return e;
}
}  // namespace

oScriptAnswers& oScriptAnswer() {
  static oScriptAnswers a;
  return a;
}

namespace {
// The standing answer for dialog id (its own, else the one for any dialog), or null.
const int16_t* standingAnswer(int16_t id) {
  const auto& standing = oScriptAnswer().standing;
  auto it = standing.find(id);
  if (it == standing.end()) it = standing.find(0);
  return it == standing.end() ? nullptr : &it->second;
}
}  // namespace

std::string oScriptLogs() {
  std::string all = traceText();
  all += loggedInfo();
  all += uriLog();
  for (const std::string& l : oCallLog()) all += l + "\n";
  return all;
}

bool oEventScript::Load(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot read the script";
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return Parse(ss.str(), path, error);
}

bool oEventScript::Parse(const std::string& text, const std::string& name, std::string& error) {
  name_ = name;
  steps_.clear();
  std::istringstream in(text);
  std::string line;
  int32_t number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::string why;
    if (!parseLine(line, number, why)) {
      error = name + ":" + std::to_string(number) + ": " + why;
      return false;
    }
  }
  return true;
}

bool oEventScript::parseLine(const std::string& line, int32_t number, std::string& error) {
  std::vector<std::string> w;
  if (!splitWords(line, w, error)) return false;
  if (w.empty()) return true;
  oScriptStep s;
  s.line = number;
  s.op = w[0];
  w.erase(w.begin());
  const std::string& op = s.op;
  auto nInts = [&](size_t n) {
    int32_t v;
    if (w.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
      if (!toInt(w[i], v)) return false;
    return true;
  };
  if (op == "down" || op == "up" || op == "move" || op == "click" || op == "right-click") {
    if (!nInts(2)) {
      error = op + " needs X Y";
      return false;
    }
    std::vector<std::string> rest(w.begin() + 2, w.end());
    if (rest.size() >= 2 && rest[rest.size() - 2] == "in") {
      s.title = rest.back();
      rest.resize(rest.size() - 2);
    }
    int32_t mods = 0;
    if (!modifiersFrom(rest, 0, mods)) {
      error = "unknown modifier in: " + line;
      return false;
    }
    int32_t x = 0, y = 0;
    toInt(w[0], x);
    toInt(w[1], y);
    s.event.where = {x, y};
    s.event.modifiers = mods;
    s.event.button = op == "right-click" ? 3 : 1;
    s.event.kind = op == "up" ? oHostEvent::MouseUp
                   : op == "move" ? oHostEvent::MouseMove
                                  : oHostEvent::MouseDown;
  } else if (op == "key") {
    int32_t mods = 0;
    if (w.empty() || !modifiersFrom(w, 1, mods)) {
      error = "key needs a key name and modifiers";
      return false;
    }
    uint32_t keyval;
    gunichar single = 0;
    const gchar* end = nullptr;
    // One character, ASCII or not (UTF-8), names the key that types it.
    if (g_utf8_validate(w[0].c_str(), -1, &end) && g_utf8_strlen(w[0].c_str(), -1) == 1)
      single = g_utf8_get_char(w[0].c_str());
    if (single != 0) {
      keyval = gdk_unicode_to_keyval(single);
    } else {
      keyval = gdk_keyval_from_name(w[0].c_str());
      if (keyval == GDK_KEY_VoidSymbol || keyval == 0) {
        error = "unknown key: " + w[0];
        return false;
      }
    }
    s.event = keyEvent(keyval, mods);
  } else if (op == "clipboard") {
    if (w.size() != 2) {
      error = "clipboard needs a type and a quoted text";
      return false;
    }
  } else if (op == "type" || op == "expect-log" || op == "expect-window") {
    if (w.size() != 1) {
      error = op + " needs one quoted text";
      return false;
    }
  } else if (op == "menu" || op == "popup") {
    if (op == "menu" && w.size() == 4 && w[2] == "in") {
      s.title = w[3];
      w.resize(2);
    }
    if (!(w.size() == 2 && nInts(2)) && !(op == "popup" && w.size() == 1 && w[0] == "none")) {
      error = op + " needs M I";
      return false;
    }
  } else if (op == "wait-file") {
    int32_t ticks = 0;
    if (w.size() != 2 || !toInt(w[1], ticks)) {
      error = "wait-file needs a file and a number";
      return false;
    }
  } else if (op == "dialog-hit" || op == "wait" || op == "expect-dialog" ||
             op == "expect-cursor" || op == "expect-popup") {
    if (w.size() != 1 || !nInts(1)) {
      error = op + " needs a number";
      return false;
    }
  } else if (op == "expect-menu") {
    if (w.size() != 3 || !nInts(2) ||
        (w[2] != "checked" && w[2] != "unchecked" && w[2] != "enabled" && w[2] != "disabled")) {
      error = "expect-menu needs M I checked|unchecked|enabled|disabled";
      return false;
    }
  } else if (op == "dialog-click") {
    if (w.empty() || w.size() > 2 || !nInts(1) || (w.size() == 2 && w[1] != "outside")) {
      error = "dialog-click needs N [outside]";
      return false;
    }
  } else if (op == "dialog-row") {
    if (w.size() < 2 || w.size() > 3 || !nInts(2) || (w.size() == 3 && w[2] != "double")) {
      error = "dialog-row needs N ROW [double]";
      return false;
    }
  } else if (op == "dialog-text" || op == "dialog-type") {
    if (w.size() != 2 || !nInts(1)) {
      error = "dialog-text needs N \"text\"";
      return false;
    }
  } else if (op == "choose-file") {
    bool ok = !w.empty() && (w[0] != "cancel" || w.size() == 1);
    for (size_t i = 1; ok && i < w.size(); ++i) {
      const size_t eq = w[i].find('=');
      ok = eq != std::string::npos && eq > 0 && eq + 1 < w[i].size();
    }
    if (!ok) {
      error = "choose-file needs PATH [CHOICE=OPTION]... or cancel";
      return false;
    }
  } else if (op == "choose-colour") {
    int32_t v;
    bool ok = (w.size() == 1 && w[0] == "cancel") || (w.size() == 3 && nInts(3));
    for (size_t i = 0; ok && w.size() == 3 && i < 3; ++i) ok = toInt(w[i], v) && v >= 0 && v <= 255;
    if (!ok) {
      error = "choose-colour needs R G B (0-255) or cancel";
      return false;
    }
  } else if (op == "suspend" || op == "resume" || op == "expect-no-dialog" || op == "expect-beep" ||
             op == "dialog-by-user" || op == "expect-no-popup") {
    if (!w.empty()) {
      error = op + " takes no arguments";
      return false;
    }
  } else if (op == "close") {
    if (w.size() != 1) {
      error = "close needs a window title";
      return false;
    }
  } else if (op == "resize") {
    bool ok = w.size() == 1;
    if (w.size() == 3) {
      int32_t width = 0, height = 0;
      ok = toInt(w[1], width) && toInt(w[2], height) && width > 0 && height > 0;
    }
    if (!ok) {
      error = "resize needs a window title and an optional W H";
      return false;
    }
  } else if (op == "signal") {
    if (w.size() != 1 || SignalNumber(w[0]) == 0) {
      error = "signal needs TERM, HUP, INT or KILL";
      return false;
    }
  } else if (op == "dump") {
    if (w.size() != 2) {
      error = "dump needs a window title and a file";
      return false;
    }
  } else if (op == "edit-opened") {
    if (w.size() != 1) {
      error = "edit-opened needs a file";
      return false;
    }
  } else if (op == "clipboard-put" || op == "clipboard-dump") {
    if (w.size() != 2) {
      error = op + " needs a type and a file";
      return false;
    }
  } else if (op == "answer") {
    int32_t v = 0;
    if (w.size() != 2 || (w[0] != "any" && !(toInt(w[0], v) && v > 0)) ||
        (w[1] != "cancel" && !(toInt(w[1], v) && v > 0))) {
      error = "answer needs a dialog ID or any, and an item N or cancel";
      return false;
    }
  } else if (op == "note") {
    if (w.size() != 1) {
      error = "note needs one quoted text";
      return false;
    }
  } else if (op == "close-all") {
    if (!w.empty()) {
      error = op + " takes no arguments";
      return false;
    }
  } else {
    error = "unknown command: " + op;
    return false;
  }
  s.words = w;
  steps_.push_back(std::move(s));
  return true;
}

void oEventScript::CaptureTrace() {
  if (KZDebugStream != stderr) return;  // a trace file is open already
  traceText().clear();
  cookie_io_functions_t io{};
  io.write = teeWrite;
  if (FILE* f = fopencookie(nullptr, "w", io)) oTraceFile(f);
}

void oEventScript::Install() {
  oScriptAnswer() = oScriptAnswers{};
  oQueuedPopupAnswers().clear();
  uriLog().clear();
  beeps = 0;
  CaptureTrace();
  oEffectHooks& fx = oEffects();
  auto beep = fx.beep;
  fx.beep = [beep](int16_t d) {
    ++beeps;
    if (beep) beep(d);
  };
  // The program's alerts run as dialogs the script answers like any other; a message with
  // only OK that the script does not answer is acknowledged, a question about saving it does
  // not answer fails the run and is cancelled, so that nothing is saved or discarded unasked.
  auto shownAlert = fx.alert;
  fx.alert = [this, shownAlert](int16_t dialogId, int16_t code, const char* text) -> int16_t {
    auto& answers = oScriptAnswer();
    answers.shown.emplace_back(dialogId, code);
    oLogCall("dialog %d %d %s", dialogId, code, text ? text : "");
    auto& hits = answers.dialogHits;
    const int16_t* standing = hits.empty() ? standingAnswer(dialogId) : nullptr;
    if (standing && !shownAlert)
      return *standing != oScriptAnswers::kStandingCancel ? *standing
             : IsSaveQuestion(dialogId)                  ? kQuestionCancel
                                                         : int16_t{1};
    // Shown as a dialog, the alert takes a standing answer there, where its Cancel item is known;
    // one left to the person at the display is shown as it is.
    if (hits.empty() && !standing && byUser_ == ByUser::No) {
      if (IsSaveQuestion(dialogId)) {
        if (exitCode_ == 0) {
          failure_ = name_ + ": question " + std::to_string(dialogId) + " (\"" +
                     std::string(text ? text : "") + "\") has no answer in the script";
          std::fprintf(stderr, "%s\n", failure_.c_str());
          exitCode_ = 1;
        }
        return kQuestionCancel;
      }
      hits.push_back(1);
    }
    if (!shownAlert) {
      const int16_t hit = hits.front();
      hits.pop_front();
      return hit;
    }
    answers.inAlert = true;
    struct Back {
      ~Back() { oScriptAnswer().inAlert = false; }
    } back;
    return shownAlert(dialogId, code, text);
  };
  auto shownChooser = fx.fileChooser;
  fx.fileChooser = [this, shownChooser](const oFileChooserRequest& request, std::string& folder, std::string& name) {
    // Left to the person at the display: the toolkit's chooser is shown and answered there.
    if (byUser_ == ByUser::Next && shownChooser && !dynamic_cast<oHeadlessHost*>(&oHost())) {
      byUser_ = ByUser::No;
      return shownChooser(request, folder, name);
    }
    auto& files = oScriptAnswer().files;
    if (files.empty() || !files.front().path) {
      if (!files.empty()) files.pop_front();
      return false;
    }
    const std::string path = *files.front().path;
    // Each choice takes the option the answer names, else keeps the one offered first.
    request.chosen.clear();
    for (const oFileChoice& c : request.choices) {
      int32_t chosen = c.selected;
      for (const auto& [id, option] : files.front().options)
        if (id == c.id)
          for (size_t k = 0; k < c.options.size(); ++k)
            if (c.options[k].id == option) chosen = static_cast<int32_t>(k);
      request.chosen.push_back(chosen);
    }
    files.pop_front();
    const size_t slash = path.rfind('/');
    folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
    return true;
  };
  fx.openWithDesktop = [](const std::string& path) {
    uriLog() += "open " + path + "\n";
    auto& edits = oScriptAnswer().edits;
    if (edits.empty()) return;
    std::ifstream in(edits.front(), std::ios::binary);
    edits.pop_front();
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  };
  fx.openURI = [](const std::string& uri) {
    uriLog() += "uri " + uri + "\n";
    return true;
  };
  fx.noteRecentFile = [](const std::string& path) { uriLog() += "recent " + path + "\n"; };
  oSetColourChooser([](const std::string&, oColor& c) {
    auto& colours = oScriptAnswer().colours;
    if (colours.empty()) return false;
    const std::optional<oColor> answer = colours.front();
    colours.pop_front();
    if (!answer) return false;
    c = *answer;
    return true;
  });
  oSetEventFeeder([this] { Feed(); });
  oDialogEngineHooks().noEvent = [this] { FeedDialog(); };
  oHost().whileWaiting = [this] { FeedMouse(); };
  installed_ = true;
}

oEventScript::~oEventScript() {
  if (installed_) {
    oDialogEngineHooks().noEvent = nullptr;
    oHost().whileWaiting = nullptr;
  }
}

void oEventScript::postPending() {
  oScriptStep s = pending_.front();
  pending_.pop_front();
  s.event.window = windowFor(s);
  s.event.when = oHost().tickCount();
  if (s.event.kind == oHostEvent::MouseDown || s.event.kind == oHostEvent::MouseUp ||
      s.event.kind == oHostEvent::MouseMove) {
    lastMouse_ = s.event;
    mouseSeen_ = true;
  }
  oHost().postEvent(s.event);
}

void oEventScript::FeedMouse() {
  auto isMouse = [](const oScriptStep& s) {
    return s.event.kind == oHostEvent::MouseDown || s.event.kind == oHostEvent::MouseUp ||
           s.event.kind == oHostEvent::MouseMove;
  };
  if (stillWaiting()) return;
  if (!pending_.empty()) {
    if (isMouse(pending_.front())) postPending();
    return;
  }
  // The cursor shown while the button is held is checked where the line stands, inside the drag.
  while (next_ < steps_.size() && steps_[next_].op == "expect-cursor" && oHost().buttonDown()) {
    const oScriptStep& check = steps_[next_++];
    if (!run(check)) return;
  }
  // No mouse line follows while the button is held: it is let go where the pointer was put.
  if (next_ >= steps_.size() || (steps_[next_].op != "wait" && !isMouse(steps_[next_]))) {
    if (mouseSeen_ && oHost().buttonDown()) {
      oHostEvent up = lastMouse_;
      up.kind = oHostEvent::MouseUp;
      up.when = oHost().tickCount();
      lastMouse_ = up;
      oHost().postEvent(up);
    }
    return;
  }
  const oScriptStep& s = steps_[next_];
  if (s.op == "wait" || s.op == "wait-file") {
    ++next_;
    startWaiting(s);
  } else if (isMouse(s)) {
    ++next_;
    run(s);
  }
}

void oEventScript::startWaiting(const oScriptStep& s) {
  int32_t t = 0;
  toInt(s.words.back(), t);
  waitUntil_ = oHost().tickCount() + static_cast<uint32_t>(std::max(t, 0));
  waitFile_ = s.op == "wait-file" ? &s : nullptr;
  waiting_ = true;
}

bool oEventScript::stillWaiting() {
  if (!waiting_) return false;
  const bool due = oHost().tickCount() >= waitUntil_;
  if (waitFile_) {
    // Another program (a test at the display) writes the file once it has done its part. The
    // wait lasts one tick more, so that the loop takes what that program sent before the file
    // (its clicks) before the next line runs.
    struct stat st;
    if (stat(waitFile_->words[0].c_str(), &st) == 0) {
      waitFile_ = nullptr;
      waitUntil_ = oHost().tickCount() + 1;
      return true;
    }
    if (due) {
      const oScriptStep& s = *waitFile_;
      waiting_ = false;
      waitFile_ = nullptr;
      fail(s, "no file " + s.words[0]);
      return true;
    }
    return true;
  }
  if (!due) return true;
  waiting_ = false;
  return false;
}

void oEventScript::fail(const oScriptStep& s, const std::string& what) {
  failure_ = name_ + ":" + std::to_string(s.line) + ": " + what;
  std::fprintf(stderr, "%s\n", failure_.c_str());
  exitCode_ = 1;
  next_ = steps_.size();
  pending_.clear();
  oQuit();
}

int32_t oEventScript::windowFor(const oScriptStep& s) {
  return s.title.empty() ? mFrontHostWindow() : mHostWindowByTitle(s.title);
}

bool oEventScript::answerDialog() {
  auto& answers = oScriptAnswer();
  for (; !answers.dialogTexts.empty(); answers.dialogTexts.pop_front())
    oSetDText(answers.dialogTexts.front().first, answers.dialogTexts.front().second.c_str());
  oHostBackend& host = oHost();
  if (!answers.dialogActions.empty() && mTheDialog) {
    const oScriptAnswers::DialogAction a = answers.dialogActions.front();
    answers.dialogActions.pop_front();
    const oDialogItemState* it = mTheDialog->Item(a.item);
    if (!it) return false;
    auto mouse = [&](oHostEvent::Kind kind, oPoint where, uint32_t later) {
      oHostEvent e;
      e.kind = kind;
      e.window = mDialogWindow->id;
      e.where = where;
      e.when = host.tickCount() + later;
      host.postEvent(e);
    };
    const oPoint centre{(it->left + it->right) / 2, (it->top + it->bottom) / 2};
    if (a.kind == 'c' || a.kind == 'o') {
      mouse(oHostEvent::MouseDown, centre, 0);
      // Released after a few ticks, while the item tracks the press.
      mouse(oHostEvent::MouseUp, a.kind == 'c' ? centre : oPoint{2, 2}, 6);
    } else if (a.kind == 'r' || a.kind == 'd') {
      oListBox* box = oListBoxOnItem(a.item);
      if (!box) return false;
      box->scrollTo(a.row);
      const oPoint at = box->rowCentre(a.row);
      for (uint32_t n = 0; n < (a.kind == 'd' ? 2u : 1u); ++n) {
        mouse(oHostEvent::MouseDown, at, 2 * n);
        mouse(oHostEvent::MouseUp, at, 2 * n + 1);
      }
    } else {
      oSetDText(a.item, a.text.c_str());
      oHostEvent e;
      e.kind = oHostEvent::DialogItem;
      e.window = mDialogWindow->id;
      e.key = static_cast<uint32_t>(a.item);
      host.postEvent(e);
    }
    return true;
  }
  int16_t hit = 0;
  if (!answers.dialogHits.empty()) {
    hit = answers.dialogHits.front();
    answers.dialogHits.pop_front();
  } else if (const int16_t* standing = standingAnswer(mTheDialog ? mTheDialog->id : 0)) {
    hit = *standing;
    if (hit == oScriptAnswers::kStandingCancel)
      hit = mTheDialog->cancelButton > 0 ? mTheDialog->cancelButton
            : mTheDialog->okButton > 0   ? mTheDialog->okButton
                                         : 1;
  } else {
    return false;
  }
  oHostEvent e;
  e.kind = oHostEvent::DialogItem;
  e.window = mDialogWindow->id;
  e.key = static_cast<uint32_t>(hit);
  oHost().postEvent(e);
  return true;
}

void oEventScript::FeedDialog() {
  if (!mDialogWindow) return;
  // Left to the person (or the test's input) at the display: the script neither answers it nor
  // goes on until it has closed.
  if (byUser_ != ByUser::No) {
    if (!dynamic_cast<oHeadlessHost*>(&oHost())) {
      byUser_ = ByUser::Open;
      return;
    }
    // Nobody can answer on the headless host: the run fails rather than wait for ever.
    byUser_ = ByUser::No;
    failure_ = name_ + ": dialog-by-user needs a display (the GTK host)";
    std::fprintf(stderr, "%s\n", failure_.c_str());
    exitCode_ = 1;
    next_ = steps_.size();
    oQuit();
    oError(kErrCancel);
  }
  if (answerDialog()) return;
  Feed(true);
}

void oEventScript::RunLeadingAnswers() {
  static const char* const kAnswers[] = {"choose-file", "choose-colour", "dialog-hit", "dialog-text",
                                         "dialog-click", "dialog-row", "dialog-type", "popup",
                                         "edit-opened"};
  auto isAnswer = [](const std::string& op) {
    for (const char* a : kAnswers)
      if (op == a) return true;
    return false;
  };
  while (next_ < steps_.size() && isAnswer(steps_[next_].op))
    if (!run(steps_[next_++])) break;
}

void oEventScript::Feed(bool forDialog) {
  oHostBackend& host = oHost();
  // The program quits at the end of this turn: no more lines run.
  if (!KeepRunning && !forDialog) return;
  if (byUser_ == ByUser::Open && !forDialog) byUser_ = ByUser::No;
  if (stillWaiting()) return;
  if (!pending_.empty()) {
    postPending();
    return;
  }
  while (next_ < steps_.size()) {
    const oScriptStep& s = steps_[next_++];
    if (s.op == "wait" || s.op == "wait-file") {
      startWaiting(s);
      return;
    }
    if (!run(s)) break;
    // An event went into the queue: the loop takes it before the next line runs.
    oHostEvent e;
    if (host.peekEvent(0, &e)) return;
    // A typed text's keys come before the next line runs.
    if (!pending_.empty()) {
      postPending();
      return;
    }
    if (forDialog && answerDialog()) return;
    if (!KeepRunning) break;
  }
  if (forDialog) {
    // Nothing more will answer the dialog: unless the run failed already, it fails here; the
    // dialog is given up as cancelled.
    if (exitCode_ == 0) {
      const int32_t id = mTheDialog ? mTheDialog->id : 0;
      failure_ = name_ + ": dialog " + std::to_string(id) + " still waits at the end of the script";
      std::fprintf(stderr, "%s\n", failure_.c_str());
      exitCode_ = 1;
    }
    oQuit();
    oError(kErrCancel);
  }
  if (!KeepRunning) return;
  if (!ended_) {
    ended_ = true;
    oDoQuit(0);
  } else if (++quitTurns_ > 1) {
    // A window refused to close at the end: the run still ends.
    oQuit();
  }
}

bool oEventScript::run(const oScriptStep& s) {
  oHostBackend& host = oHost();
  auto& answers = oScriptAnswer();
  auto post = [&](oHostEvent e) {
    e.when = host.tickCount();
    host.postEvent(e);
  };
  int32_t a = 0, b = 0, c = 0;
  const std::string& op = s.op;
  if (s.event.kind != oHostEvent::NoEvent) {
    oHostEvent e = s.event;
    if (e.kind == oHostEvent::MouseDown || e.kind == oHostEvent::MouseUp ||
        e.kind == oHostEvent::MouseMove) {
      e.window = windowFor(s);
      if (e.window == 0) {
        fail(s, "no such window");
        return false;
      }
      lastMouse_ = e;
      lastMouse_.when = host.tickCount();
      mouseSeen_ = true;
    } else {
      e.window = mFrontHostWindow();
    }
    post(e);
    if (op == "click" || op == "right-click") {
      oScriptStep up = s;
      up.event.kind = oHostEvent::MouseUp;
      pending_.push_back(up);
    }
  } else if (op == "type") {
    std::string text = s.words[0];
    for (size_t i = 0; i < text.size();) {
      gunichar u = g_utf8_get_char_validated(text.c_str() + i, static_cast<gssize>(text.size() - i));
      if (u == static_cast<gunichar>(-1) || u == static_cast<gunichar>(-2)) break;
      i = static_cast<size_t>(g_utf8_next_char(text.c_str() + i) - text.c_str());
      oScriptStep k = s;
      k.op = "key";
      k.event = keyEvent(gdk_unicode_to_keyval(u), (u >= 'A' && u <= 'Z') ? kModShift : 0);
      k.event.window = mFrontHostWindow();
      pending_.push_back(k);
    }
  } else if (op == "menu") {
    // As the toolkit's menu bar does it: the choice is queued and the loop hands it to genMenu.
    toInt(s.words[0], a);
    toInt(s.words[1], b);
    oHostEvent e;
    e.kind = oHostEvent::MenuChosen;
    e.window = windowFor(s);
    if (e.window == 0 && !s.title.empty()) {
      fail(s, "no window \"" + s.title + "\"");
      return false;
    }
    e.where = {a, b};
    post(e);
  } else if (op == "popup") {
    // The next pop-up menu that is tracked takes it; "none" closes it without a choice.
    if (s.words[0] == "none") {
      oQueuedPopupAnswers().push_back(0);
    } else {
      toInt(s.words[0], a);
      toInt(s.words[1], b);
      oQueuedPopupAnswers().push_back(oItemCode(static_cast<int16_t>(a), b));
    }
  } else if (op == "dialog-hit") {
    toInt(s.words[0], a);
    answers.dialogHits.push_back(static_cast<int16_t>(a));
  } else if (op == "dialog-click" || op == "dialog-row" || op == "dialog-type") {
    toInt(s.words[0], a);
    oScriptAnswers::DialogAction act{'c', static_cast<int16_t>(a), 0, {}};
    if (op == "dialog-click" && s.words.size() == 2) act.kind = 'o';
    if (op == "dialog-row") {
      toInt(s.words[1], b);
      act.row = b;
      act.kind = s.words.size() == 3 ? 'd' : 'r';
    }
    if (op == "dialog-type") {
      act.kind = 't';
      oUtf8ToMacRoman(s.words[1], act.text);
    }
    answers.dialogActions.push_back(act);
  } else if (op == "dialog-text") {
    toInt(s.words[0], a);
    std::string text;
    oUtf8ToMacRoman(s.words[1], text);
    answers.dialogTexts.emplace_back(static_cast<int16_t>(a), text);
  } else if (op == "edit-opened") {
    answers.edits.push_back(s.words[0]);
  } else if (op == "choose-file") {
    oScriptAnswers::FileAnswer answer;
    if (s.words[0] != "cancel") answer.path = s.words[0];
    for (size_t i = 1; i < s.words.size(); ++i) {
      const size_t eq = s.words[i].find('=');
      answer.options.emplace_back(s.words[i].substr(0, eq), s.words[i].substr(eq + 1));
    }
    answers.files.push_back(std::move(answer));
  } else if (op == "choose-colour") {
    if (s.words[0] == "cancel") {
      answers.colours.push_back(std::nullopt);
    } else {
      toInt(s.words[0], a);
      toInt(s.words[1], b);
      toInt(s.words[2], c);
      answers.colours.push_back(oColor{static_cast<uint8_t>(a), static_cast<uint8_t>(b),
                                       static_cast<uint8_t>(c), 255});
    }
  } else if (op == "dialog-by-user") {
    byUser_ = ByUser::Next;
  } else if (op == "clipboard") {
    // Another program's offer: the clipboard holds this text (UTF-8) under the type.
    host.clipboardClear();
    host.clipboardPut(s.words[0], s.words[1]);
    host.clipboardSync(true);
  } else if (op == "clipboard-put") {
    // Another program's offer of a file's bytes.
    std::ifstream in(s.words[1], std::ios::binary);
    if (!in) {
      fail(s, "cannot read " + s.words[1]);
      return false;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    host.clipboardClear();
    host.clipboardPut(s.words[0], bytes);
    host.clipboardSync(true);
  } else if (op == "clipboard-dump") {
    std::string bytes;
    if (!host.clipboardGet(s.words[0], &bytes)) {
      fail(s, "the clipboard holds no " + s.words[0]);
      return false;
    }
    std::ofstream out(s.words[1], std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
      fail(s, "cannot write " + s.words[1]);
      return false;
    }
  } else if (op == "suspend" || op == "resume") {
    oHostEvent e;
    e.kind = op == "suspend" ? oHostEvent::Suspend : oHostEvent::Resume;
    post(e);
  } else if (op == "close" || op == "resize") {
    const int32_t id = mHostWindowByTitle(s.words[0]);
    if (id == 0) {
      fail(s, "no window \"" + s.words[0] + "\"");
      return false;
    }
    oHostEvent e;
    e.window = id;
    if (op == "close") {
      e.kind = oHostEvent::Close;
    } else if (s.words.size() == 3) {
      e.kind = oHostEvent::Resize;
      toInt(s.words[1], a);
      toInt(s.words[2], b);
      e.area = oZone{0, 0, a, b, 0, 0};
    } else {
      // Maximize or restore, as the window manager does it.
      if (oHostWindow* w = host.window(id)) host.toggleMaximized(w);
      return true;
    }
    post(e);
  } else if (op == "answer") {
    int32_t id = 0, item = oScriptAnswers::kStandingCancel;
    if (s.words[0] != "any") toInt(s.words[0], id);
    if (s.words[1] != "cancel") toInt(s.words[1], item);
    answers.standing[static_cast<int16_t>(id)] = static_cast<int16_t>(item);
  } else if (op == "note") {
    oTrace("note: %s", s.words[0].c_str());
  } else if (op == "close-all") {
    for (int32_t id : mClosableHostWindows()) {
      oHostEvent e;
      e.kind = oHostEvent::Close;
      e.window = id;
      post(e);
    }
  } else if (op == "signal") {
    // Delivered to this process as from outside: the program's own handler (or, for KILL, the
    // system) takes it.
    std::raise(SignalNumber(s.words[0]));
  } else if (op == "dump") {
    const int32_t id = mHostWindowByTitle(s.words[0]);
    oHostWindow* w = id ? host.window(id) : nullptr;
    // Written beside the target and renamed over it: whoever watches for the picture (a test
    // on the display, while the program runs on) never reads a half-written file.
    const std::string part = s.words[1] + ".part";
    if (!w || !host.dumpWindow(w, part) || std::rename(part.c_str(), s.words[1].c_str()) != 0) {
      std::remove(part.c_str());
      fail(s, "cannot dump window \"" + s.words[0] + "\" to " + s.words[1]);
      return false;
    }
  } else if (op == "expect-dialog") {
    toInt(s.words[0], a);
    bool found = false;
    for (; dialogsSeen_ < answers.shown.size() && !found; ++dialogsSeen_)
      found = answers.shown[dialogsSeen_].first == a;
    if (!found) {
      fail(s, "expected dialog " + s.words[0] + " was not shown");
      return false;
    }
  } else if (op == "expect-menu") {
    int32_t m = 0, i = 0;
    toInt(s.words[0], m);
    toInt(s.words[1], i);
    const oMenu* menu = oAppMenus().Find(static_cast<int16_t>(m));
    const oMenuItem* item = i > 0 ? oAppMenus().Item(static_cast<int16_t>(m), i) : nullptr;
    if (!menu || (i > 0 && !item)) {
      fail(s, "no menu item " + s.words[0] + "/" + s.words[1]);
      return false;
    }
    // An item counts as enabled only while its menu is; item 0 stands for the whole menu.
    const std::string& want = s.words[2];
    const bool enabled = menu->enabled && (!item || item->enabled);
    const bool holds = want == "checked"     ? item && item->checked
                       : want == "unchecked" ? !item || !item->checked
                       : want == "enabled"   ? enabled
                                             : !enabled;
    if (!holds) {
      fail(s, "menu item " + s.words[0] + "/" + s.words[1] + " is not " + want);
      return false;
    }
  } else if (op == "expect-cursor") {
    toInt(s.words[0], a);
    if (mShownCursor() != a) {
      fail(s, "the cursor is " + std::to_string(mShownCursor()) + ", not " + s.words[0]);
      return false;
    }
  } else if (op == "expect-popup" || op == "expect-no-popup") {
    // Pop-up menus shown since the last expectation about them.
    const std::vector<int32_t>& popped = oPoppedMenus();
    std::string shown;
    for (size_t i = popupsSeen_; i < popped.size(); ++i) shown += " " + std::to_string(popped[i]);
    popupsSeen_ = popped.size();
    if (op == "expect-no-popup" && !shown.empty()) {
      fail(s, "pop-up menu shown:" + shown);
      return false;
    }
    if (op == "expect-popup" && shown != " " + s.words[0]) {
      fail(s, "expected pop-up menu " + s.words[0] + ", shown:" + (shown.empty() ? " none" : shown));
      return false;
    }
  } else if (op == "expect-no-dialog") {
    if (dialogsSeen_ < answers.shown.size()) {
      fail(s, "dialog " + std::to_string(answers.shown[dialogsSeen_].first) + " was shown");
      return false;
    }
  } else if (op == "expect-beep") {
    if (beepsSeen_ >= static_cast<size_t>(beeps)) {
      fail(s, "expected a beep");
      return false;
    }
    ++beepsSeen_;
  } else if (op == "expect-window") {
    if (mHostWindowByTitle(s.words[0]) == 0) {
      fail(s, "no window \"" + s.words[0] + "\"");
      return false;
    }
  } else if (op == "expect-log") {
    std::string text;
    oUtf8ToMacRoman(s.words[0], text);
    if (oScriptLogs().find(s.words[0]) == std::string::npos &&
        oScriptLogs().find(text) == std::string::npos) {
      fail(s, "no log line with \"" + s.words[0] + "\"");
      return false;
    }
  }
  return true;
}
