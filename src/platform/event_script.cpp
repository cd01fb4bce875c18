// The event-script runner.
#include "platform/event_script.h"

#include <gdk/gdk.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <thread>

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
#include "platform/trace_destination.h"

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
int32_t choosersShown = 0;  // file and colour choosers that asked

// The trace stream while a script runs: standard error and a copy the script can expect from.
ssize_t teeWrite(void*, const char* buf, size_t size) {
  traceText().append(buf, size);
  static oTraceUtf8 terminal;
  const std::string shown = terminal.convert(buf, size);
  std::fwrite(shown.data(), 1, shown.size(), stderr);
  return static_cast<ssize_t>(size);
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

std::function<oScriptStateParts()>& oScriptStateProbe() {
  static std::function<oScriptStateParts()> probe;
  return probe;
}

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

// ---- The verbs ----
// Each verb of the script has a parser, which checks a line's arguments when the script is read
// and fills what the step carries (its event, its window title), and a handler, which runs the
// step when its turn comes. The table below maps the verb to both.

// A line being read: the step it becomes, its arguments (a parser may take words off, as
// `in "TITLE"`) and the line as written, for messages.
struct oScriptLine {
  oScriptStep& step;
  std::vector<std::string>& words;
  const std::string& text;
  const std::string& op() const { return step.op; }
};

// A verb: its name, the parser of its lines and the handler of its steps. An answer verb
// answers what asks before the first event line (RunLeadingAnswers); a waiting verb holds the
// feed until its time has come.
struct oScriptVerb {
  const char* name;
  bool (*parse)(oScriptLine& line, std::string& error);
  bool (*run)(oEventScript& script, const oScriptStep& step);
  uint8_t role;
};

namespace {
enum : uint8_t { kVerbPlain = 0, kVerbAnswers = 1, kVerbWaits = 2 };
const oScriptVerb* findVerb(std::string_view name);

// The first n arguments are numbers (and there are at least n).
bool leadingInts(const std::vector<std::string>& w, size_t n) {
  int32_t v;
  if (w.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (!toInt(w[i], v)) return false;
  return true;
}

// Sets error and answers false, so that a parser ends with `return fails(...)`.
bool fails(std::string& error, const std::string& why) {
  error = why;
  return false;
}

// down|up|move|click|right-click X Y [modifiers] [in "TITLE"]
bool parseMouse(oScriptLine& l, std::string& error) {
  const std::vector<std::string>& w = l.words;
  if (!leadingInts(w, 2)) return fails(error, l.op() + " needs X Y");
  std::vector<std::string> rest(w.begin() + 2, w.end());
  if (rest.size() >= 2 && rest[rest.size() - 2] == "in") {
    l.step.title = rest.back();
    rest.resize(rest.size() - 2);
  }
  int32_t mods = 0;
  if (!modifiersFrom(rest, 0, mods)) return fails(error, "unknown modifier in: " + l.text);
  int32_t x = 0, y = 0;
  toInt(w[0], x);
  toInt(w[1], y);
  oHostEvent& e = l.step.event;
  e.where = {x, y};
  e.modifiers = mods;
  e.button = l.op() == "right-click" ? 3 : 1;
  e.kind = l.op() == "up"     ? oHostEvent::MouseUp
           : l.op() == "move" ? oHostEvent::MouseMove
                              : oHostEvent::MouseDown;
  return true;
}

// key NAME [modifiers]
bool parseKey(oScriptLine& l, std::string& error) {
  const std::vector<std::string>& w = l.words;
  int32_t mods = 0;
  if (w.empty() || !modifiersFrom(w, 1, mods)) return fails(error, "key needs a key name and modifiers");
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
    if (keyval == GDK_KEY_VoidSymbol || keyval == 0) return fails(error, "unknown key: " + w[0]);
  }
  l.step.event = keyEvent(keyval, mods);
  return true;
}

bool parseNoArguments(oScriptLine& l, std::string& error) {
  return l.words.empty() || fails(error, l.op() + " takes no arguments");
}

bool parseOneText(oScriptLine& l, std::string& error) {
  return l.words.size() == 1 || fails(error, l.op() + " needs one quoted text");
}

bool parseNumber(oScriptLine& l, std::string& error) {
  return (l.words.size() == 1 && leadingInts(l.words, 1)) || fails(error, l.op() + " needs a number");
}

// menu M I [in "TITLE"]
bool parseMenu(oScriptLine& l, std::string& error) {
  std::vector<std::string>& w = l.words;
  if (w.size() == 4 && w[2] == "in") {
    l.step.title = w[3];
    w.resize(2);
  }
  return (w.size() == 2 && leadingInts(w, 2)) || fails(error, "menu needs M I");
}

// popup M I | popup none
bool parsePopup(oScriptLine& l, std::string& error) {
  const std::vector<std::string>& w = l.words;
  return (w.size() == 2 && leadingInts(w, 2)) || (w.size() == 1 && w[0] == "none") ||
         fails(error, "popup needs M I");
}

bool parseWaitFile(oScriptLine& l, std::string& error) {
  int32_t ticks = 0;
  return (l.words.size() == 2 && toInt(l.words[1], ticks)) ||
         fails(error, "wait-file needs a file and a number");
}

bool parseExpectMenu(oScriptLine& l, std::string& error) {
  const std::vector<std::string>& w = l.words;
  return (w.size() == 3 && leadingInts(w, 2) &&
          (w[2] == "checked" || w[2] == "unchecked" || w[2] == "enabled" || w[2] == "disabled")) ||
         fails(error, "expect-menu needs M I checked|unchecked|enabled|disabled");
}

bool parseDialogClick(oScriptLine& l, std::string& error) {
  const std::vector<std::string>& w = l.words;
  return (!w.empty() && w.size() <= 2 && leadingInts(w, 1) && (w.size() == 1 || w[1] == "outside")) ||
         fails(error, "dialog-click needs N [outside]");
}

bool parseDialogRow(oScriptLine& l, std::string& error) {
  const std::vector<std::string>& w = l.words;
  return (w.size() >= 2 && w.size() <= 3 && leadingInts(w, 2) && (w.size() == 2 || w[2] == "double")) ||
         fails(error, "dialog-row needs N ROW [double]");
}

// dialog-text and dialog-type: an item and a text.
bool parseDialogText(oScriptLine& l, std::string& error) {
  return (l.words.size() == 2 && leadingInts(l.words, 1)) || fails(error, "dialog-text needs N \"text\"");
}

bool parseChooseFile(oScriptLine& l, std::string& error) {
  const std::vector<std::string>& w = l.words;
  bool ok = !w.empty() && (w[0] != "cancel" || w.size() == 1);
  for (size_t i = 1; ok && i < w.size(); ++i) {
    const size_t eq = w[i].find('=');
    ok = eq != std::string::npos && eq > 0 && eq + 1 < w[i].size();
  }
  return ok || fails(error, "choose-file needs PATH [CHOICE=OPTION]... or cancel");
}

bool parseChooseColour(oScriptLine& l, std::string& error) {
  const std::vector<std::string>& w = l.words;
  int32_t v;
  bool ok = (w.size() == 1 && w[0] == "cancel") || (w.size() == 3 && leadingInts(w, 3));
  for (size_t i = 0; ok && w.size() == 3 && i < 3; ++i) ok = toInt(w[i], v) && v >= 0 && v <= 255;
  return ok || fails(error, "choose-colour needs R G B (0-255) or cancel");
}

bool parseClose(oScriptLine& l, std::string& error) {
  return l.words.size() == 1 || fails(error, "close needs a window title");
}

bool parseResize(oScriptLine& l, std::string& error) {
  const std::vector<std::string>& w = l.words;
  bool ok = w.size() == 1;
  if (w.size() == 3) {
    int32_t width = 0, height = 0;
    ok = toInt(w[1], width) && toInt(w[2], height) && width > 0 && height > 0;
  }
  return ok || fails(error, "resize needs a window title and an optional W H");
}

bool parseSignal(oScriptLine& l, std::string& error) {
  return (l.words.size() == 1 && SignalNumber(l.words[0]) != 0) ||
         fails(error, "signal needs TERM, HUP, INT or KILL");
}

bool parseDump(oScriptLine& l, std::string& error) {
  return l.words.size() == 2 || fails(error, "dump needs a window title and a file");
}

bool parseEditOpened(oScriptLine& l, std::string& error) {
  return l.words.size() == 1 || fails(error, "edit-opened needs a file");
}

bool parseClipboard(oScriptLine& l, std::string& error) {
  return l.words.size() == 2 || fails(error, "clipboard needs a type and a quoted text");
}

// clipboard-put and clipboard-dump: a type and a file.
bool parseTypeAndFile(oScriptLine& l, std::string& error) {
  return l.words.size() == 2 || fails(error, l.op() + " needs a type and a file");
}

bool parseAnswer(oScriptLine& l, std::string& error) {
  const std::vector<std::string>& w = l.words;
  int32_t v = 0;
  return (w.size() == 2 && (w[0] == "any" || (toInt(w[0], v) && v > 0)) &&
          (w[1] == "cancel" || (toInt(w[1], v) && v > 0))) ||
         fails(error, "answer needs a dialog ID or any, and an item N or cancel");
}

int32_t intOf(const std::string& word) {
  int32_t v = 0;
  toInt(word, v);
  return v;
}

void postNow(oHostEvent e) {
  e.when = oHost().tickCount();
  oHost().postEvent(e);
}

bool isMouseEvent(const oHostEvent& e) {
  return e.kind == oHostEvent::MouseDown || e.kind == oHostEvent::MouseUp || e.kind == oHostEvent::MouseMove;
}
}  // namespace

// What a verb does when its step runs. The handlers reach the runner's own state (the pending
// half of a click, the counts of what expectations have seen), so they are its friends.
struct oScriptVerbs {
  using Step = const oScriptStep&;

  // down, up, move and key: the parsed event goes into the queue, a mouse event into the
  // window named or the front one, a key into the front one.
  static bool Event(oEventScript& r, Step s) {
    oHostEvent e = s.event;
    if (isMouseEvent(e)) {
      e.window = r.windowFor(s);
      if (e.window == 0) {
        r.fail(s, "no such window");
        return false;
      }
      r.lastMouse_ = e;
      r.lastMouse_.when = oHost().tickCount();
      r.mouseSeen_ = true;
    } else {
      e.window = mFrontHostWindow();
    }
    postNow(e);
    return true;
  }

  // click and right-click: the press now, the release when the loop next finds the queue empty.
  static bool Click(oEventScript& r, Step s) {
    if (!Event(r, s)) return false;
    oScriptStep up = s;
    up.event.kind = oHostEvent::MouseUp;
    r.pending_.push_back(up);
    return true;
  }

  // The text's characters become key presses, one each time the queue is empty.
  static bool Type(oEventScript& r, Step s) {
    const std::string& text = s.words[0];
    for (size_t i = 0; i < text.size();) {
      gunichar u = g_utf8_get_char_validated(text.c_str() + i, static_cast<gssize>(text.size() - i));
      if (u == static_cast<gunichar>(-1) || u == static_cast<gunichar>(-2)) break;
      i = static_cast<size_t>(g_utf8_next_char(text.c_str() + i) - text.c_str());
      oScriptStep k = s;
      k.op = "key";
      k.verb = findVerb("key");
      k.event = keyEvent(gdk_unicode_to_keyval(u), (u >= 'A' && u <= 'Z') ? kModShift : 0);
      k.event.window = mFrontHostWindow();
      r.pending_.push_back(k);
    }
    return true;
  }

  // The text's characters queued as key presses all at once, as keys typed faster than the
  // window is drawn arrive: the loop takes them one after the other before any update.
  static bool TypeAhead(oEventScript&, Step s) {
    const std::string& text = s.words[0];
    for (size_t i = 0; i < text.size();) {
      gunichar u = g_utf8_get_char_validated(text.c_str() + i, static_cast<gssize>(text.size() - i));
      if (u == static_cast<gunichar>(-1) || u == static_cast<gunichar>(-2)) break;
      i = static_cast<size_t>(g_utf8_next_char(text.c_str() + i) - text.c_str());
      oHostEvent e = keyEvent(gdk_unicode_to_keyval(u), (u >= 'A' && u <= 'Z') ? kModShift : 0);
      e.window = mFrontHostWindow();
      postNow(e);
    }
    return true;
  }

  // As the toolkit's menu bar does it: the choice is queued and the loop hands it to genMenu.
  static bool Menu(oEventScript& r, Step s) {
    oHostEvent e;
    e.kind = oHostEvent::MenuChosen;
    e.window = r.windowFor(s);
    if (e.window == 0 && !s.title.empty()) {
      r.fail(s, "no window \"" + s.title + "\"");
      return false;
    }
    e.where = {intOf(s.words[0]), intOf(s.words[1])};
    postNow(e);
    return true;
  }

  // What a user could see of the program beside the menus, as parts compared before and after
  // a menu item runs. Beeps are left out: a beep alone tells nothing.
  static oScriptStateParts effectState() {
    oScriptStateParts parts;
    std::string windows;
    for (const oHostWindow* w : oHost().frontToBack())
      windows += std::to_string(w->id) + (w->visible ? "+" : "-") + w->title + "\n";
    parts.emplace_back("window", windows);
    std::string dialogs = std::to_string(oScriptAnswer().shown.size());
    // The host's own dialogs (page setup) stand for the toolkit's.
    if (const auto* headless = dynamic_cast<const oHeadlessHost*>(&oHost()))
      dialogs += "," + std::to_string(headless->pageSetups);
    parts.emplace_back("dialog", dialogs);
    parts.emplace_back("chooser", std::to_string(choosersShown));
    parts.emplace_back("popup", std::to_string(oPoppedMenus().size()));
    std::string clip;
    for (const std::string& type : oHost().clipboardTypes()) {
      std::string bytes;
      oHost().clipboardGet(type, &bytes);
      clip += type + "=" + bytes + "\n";
    }
    // A copy of the same bytes again is a copy all the same.
    if (const auto* headless = dynamic_cast<const oHeadlessHost*>(&oHost()))
      clip += std::to_string(headless->clipboardPublished);
    parts.emplace_back("clipboard", clip);
    parts.emplace_back("desktop", uriLog());
    std::string checks;
    for (const auto& [id, m] : oAppMenus().Menus())
      for (const oMenuItem& item : m.items) checks += item.checked ? '1' : '0';
    parts.emplace_back("check", checks);
    if (oScriptStateProbe())
      for (auto& part : oScriptStateProbe()()) parts.push_back(std::move(part));
    return parts;
  }

  // Whether a user can reach the menu from the menu bar: it is enabled, and when it is a submenu
  // of the bar's menus, so is an item that opens it and that item's menu in turn (the pop-up
  // menus, ids from 192, are not the bar's). Menus to look at wait in a list of their own.
  static bool menuReachable(int16_t id) {
    std::vector<int16_t> waiting{id}, seen;
    while (!waiting.empty()) {
      const int16_t m = waiting.back();
      waiting.pop_back();
      const oMenu* menu = oAppMenus().Find(m);
      if (!menu || !menu->enabled || std::find(seen.begin(), seen.end(), m) != seen.end()) continue;
      seen.push_back(m);
      bool opened = false;
      for (const auto& [parent, pm] : oAppMenus().Menus()) {
        if (parent == m || parent >= 192) continue;
        for (const oMenuItem& item : pm.items)
          if (item.submenu == m) {
            opened = true;
            if (item.enabled) waiting.push_back(parent);
          }
      }
      if (!opened) return true;  // a menu of the bar itself
    }
    return false;
  }

  // A menu line that first looks whether the item is enabled, and keeps what the program shows.
  static bool MenuEffect(oEventScript& r, Step s) {
    const int32_t m = intOf(s.words[0]), i = intOf(s.words[1]);
    const oMenuItem* item = oAppMenus().Item(static_cast<int16_t>(m), i);
    r.effectMenu_ = m;
    r.effectItem_ = i;
    if (!item || !item->enabled || !menuReachable(static_cast<int16_t>(m))) {
      oTrace("effect %d %d: disabled", m, i);
      r.effectMenu_ = 0;
      return true;
    }
    r.effectBefore_ = effectState();
    return Menu(r, s);
  }

  static bool Effect(oEventScript& r, Step) {
    if (r.effectMenu_ == 0) return true;
    const oScriptStateParts after = effectState();
    std::string changed;
    for (const auto& [part, state] : after) {
      bool same = false;
      for (const auto& [was, before] : r.effectBefore_)
        if (was == part) same = before == state;
      if (!same && changed.find(" " + part) == std::string::npos) changed += " " + part;
    }
    // An item of a choice that was chosen already shows its check mark: the choice stands.
    const oMenuItem* item = oAppMenus().Item(static_cast<int16_t>(r.effectMenu_), r.effectItem_);
    if (changed.empty() && item && item->checked) changed = " checked";
    oTrace("effect %d %d:%s", r.effectMenu_, r.effectItem_, changed.empty() ? " none" : changed.c_str());
    r.effectMenu_ = 0;
    r.effectBefore_.clear();
    return true;
  }

  // The next pop-up menu that is tracked takes it; "none" closes it without a choice.
  static bool Popup(oEventScript&, Step s) {
    oQueuedPopupAnswers().push_back(
        s.words[0] == "none" ? 0 : oItemCode(static_cast<int16_t>(intOf(s.words[0])), intOf(s.words[1])));
    return true;
  }

  static bool DialogHit(oEventScript&, Step s) {
    oScriptAnswer().dialogHits.push_back(static_cast<int16_t>(intOf(s.words[0])));
    return true;
  }

  static bool DialogClick(oEventScript&, Step s) {
    oScriptAnswers::DialogAction act{s.words.size() == 2 ? 'o' : 'c', static_cast<int16_t>(intOf(s.words[0])),
                                     0, {}};
    oScriptAnswer().dialogActions.push_back(act);
    return true;
  }

  static bool DialogRow(oEventScript&, Step s) {
    oScriptAnswers::DialogAction act{s.words.size() == 3 ? 'd' : 'r', static_cast<int16_t>(intOf(s.words[0])),
                                     intOf(s.words[1]), {}};
    oScriptAnswer().dialogActions.push_back(act);
    return true;
  }

  static bool DialogType(oEventScript&, Step s) {
    oScriptAnswers::DialogAction act{'t', static_cast<int16_t>(intOf(s.words[0])), 0, {}};
    oUtf8ToMacRoman(s.words[1], act.text);
    oScriptAnswer().dialogActions.push_back(act);
    return true;
  }

  static bool DialogText(oEventScript&, Step s) {
    std::string text;
    oUtf8ToMacRoman(s.words[1], text);
    oScriptAnswer().dialogTexts.emplace_back(static_cast<int16_t>(intOf(s.words[0])), text);
    return true;
  }

  static bool DialogByUser(oEventScript& r, Step) {
    r.byUser_ = oEventScript::ByUser::Next;
    return true;
  }

  static bool AlertByKeys(oEventScript& r, Step) {
    r.alertByKeys_ = true;
    return true;
  }

  static bool EditOpened(oEventScript&, Step s) {
    oScriptAnswer().edits.push_back(s.words[0]);
    return true;
  }

  static bool ChooseFile(oEventScript&, Step s) {
    oScriptAnswers::FileAnswer answer;
    if (s.words[0] != "cancel") answer.path = s.words[0];
    for (size_t i = 1; i < s.words.size(); ++i) {
      const size_t eq = s.words[i].find('=');
      answer.options.emplace_back(s.words[i].substr(0, eq), s.words[i].substr(eq + 1));
    }
    oScriptAnswer().files.push_back(std::move(answer));
    return true;
  }

  static bool ChooseColour(oEventScript&, Step s) {
    auto& colours = oScriptAnswer().colours;
    if (s.words[0] == "cancel") {
      colours.push_back(std::nullopt);
    } else {
      colours.push_back(oColor{static_cast<uint8_t>(intOf(s.words[0])), static_cast<uint8_t>(intOf(s.words[1])),
                               static_cast<uint8_t>(intOf(s.words[2])), 255});
    }
    return true;
  }

  // Another program's offer: the clipboard holds this text (UTF-8) under the type.
  static bool Clipboard(oEventScript&, Step s) {
    oHostBackend& host = oHost();
    host.clipboardClear();
    host.clipboardPut(s.words[0], s.words[1]);
    host.clipboardSync(true);
    return true;
  }

  // Another program's offer of a file's bytes.
  static bool ClipboardPut(oEventScript& r, Step s) {
    std::ifstream in(s.words[1], std::ios::binary);
    if (!in) {
      r.fail(s, "cannot read " + s.words[1]);
      return false;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    oHostBackend& host = oHost();
    host.clipboardClear();
    host.clipboardPut(s.words[0], bytes);
    host.clipboardSync(true);
    return true;
  }

  static bool ClipboardDump(oEventScript& r, Step s) {
    std::string bytes;
    if (!oHost().clipboardGet(s.words[0], &bytes)) {
      r.fail(s, "the clipboard holds no " + s.words[0]);
      return false;
    }
    std::ofstream out(s.words[1], std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
      r.fail(s, "cannot write " + s.words[1]);
      return false;
    }
    return true;
  }

  static bool Suspend(oEventScript&, Step) {
    oHostEvent e;
    e.kind = oHostEvent::Suspend;
    postNow(e);
    return true;
  }

  static bool Resume(oEventScript&, Step) {
    oHostEvent e;
    e.kind = oHostEvent::Resume;
    postNow(e);
    return true;
  }

  // The host id of the window the line's first word names; 0 (and the script failed) for none.
  static int32_t namedWindow(oEventScript& r, Step s) {
    const int32_t id = mHostWindowByTitle(s.words[0]);
    if (id == 0) r.fail(s, "no window \"" + s.words[0] + "\"");
    return id;
  }

  static bool Close(oEventScript& r, Step s) {
    oHostEvent e;
    e.window = namedWindow(r, s);
    if (e.window == 0) return false;
    e.kind = oHostEvent::Close;
    postNow(e);
    return true;
  }

  static bool Resize(oEventScript& r, Step s) {
    const int32_t id = namedWindow(r, s);
    if (id == 0) return false;
    if (s.words.size() != 3) {
      // Maximize or restore, as the window manager does it.
      if (oHostWindow* w = oHost().window(id)) oHost().toggleMaximized(w);
      return true;
    }
    oHostEvent e;
    e.window = id;
    e.kind = oHostEvent::Resize;
    e.area = oZone{0, 0, intOf(s.words[1]), intOf(s.words[2]), 0, 0};
    postNow(e);
    return true;
  }

  static bool CloseAll(oEventScript&, Step) {
    for (int32_t id : mClosableHostWindows()) {
      oHostEvent e;
      e.kind = oHostEvent::Close;
      e.window = id;
      postNow(e);
    }
    return true;
  }

  static bool Answer(oEventScript&, Step s) {
    const int32_t id = s.words[0] == "any" ? 0 : intOf(s.words[0]);
    const int32_t item = s.words[1] == "cancel" ? oScriptAnswers::kStandingCancel : intOf(s.words[1]);
    oScriptAnswer().standing[static_cast<int16_t>(id)] = static_cast<int16_t>(item);
    return true;
  }

  static bool Note(oEventScript&, Step s) {
    oTrace("note: %s", s.words[0].c_str());
    return true;
  }

  // Where the window's content is on the screen, as the program put it.
  static bool NotePlace(oEventScript& r, Step s) {
    const int32_t id = mHostWindowByTitle(s.words[0]);
    oHostWindow* w = id ? oHost().window(id) : nullptr;
    if (!w) {
      r.fail(s, "no window \"" + s.words[0] + "\"");
      return false;
    }
    const oZone z = oHost().contentBounds(w);
    oTrace("window \"%s\" content at %d,%d-%d,%d", s.words[0].c_str(), z.left, z.top, z.right, z.bottom);
    return true;
  }

  // Delivered to this process as from outside: the program's own handler (or, for KILL, the
  // system) takes it.
  static bool Signal(oEventScript&, Step s) {
    std::raise(SignalNumber(s.words[0]));
    return true;
  }

  static bool Dump(oEventScript& r, Step s) {
    oHostBackend& host = oHost();
    const int32_t id = mHostWindowByTitle(s.words[0]);
    oHostWindow* w = id ? host.window(id) : nullptr;
    // Written beside the target and renamed over it: whoever watches for the picture (a test
    // on the display, while the program runs on) never reads a half-written file.
    const std::string part = s.words[1] + ".part";
    if (!w || !host.dumpWindow(w, part) || std::rename(part.c_str(), s.words[1].c_str()) != 0) {
      std::remove(part.c_str());
      r.fail(s, "cannot dump window \"" + s.words[0] + "\" to " + s.words[1]);
      return false;
    }
    return true;
  }

  // wait and wait-file hold the feed until their time (or file) has come.
  static bool Wait(oEventScript& r, Step s) {
    r.startWaiting(s);
    return true;
  }

  static bool ExpectDialog(oEventScript& r, Step s) {
    const auto& shown = oScriptAnswer().shown;
    const int32_t id = intOf(s.words[0]);
    bool found = false;
    for (; r.dialogsSeen_ < shown.size() && !found; ++r.dialogsSeen_) found = shown[r.dialogsSeen_].first == id;
    if (!found) {
      r.fail(s, "expected dialog " + s.words[0] + " was not shown");
      return false;
    }
    return true;
  }

  static bool ExpectNoDialog(oEventScript& r, Step s) {
    const auto& shown = oScriptAnswer().shown;
    if (r.dialogsSeen_ < shown.size()) {
      r.fail(s, "dialog " + std::to_string(shown[r.dialogsSeen_].first) + " was shown");
      return false;
    }
    return true;
  }

  static bool ExpectMenu(oEventScript& r, Step s) {
    const int32_t m = intOf(s.words[0]), i = intOf(s.words[1]);
    const oMenu* menu = oAppMenus().Find(static_cast<int16_t>(m));
    const oMenuItem* item = i > 0 ? oAppMenus().Item(static_cast<int16_t>(m), i) : nullptr;
    if (!menu || (i > 0 && !item)) {
      r.fail(s, "no menu item " + s.words[0] + "/" + s.words[1]);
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
      r.fail(s, "menu item " + s.words[0] + "/" + s.words[1] + " is not " + want);
      return false;
    }
    return true;
  }

  static bool ExpectCursor(oEventScript& r, Step s) {
    if (mShownCursor() != intOf(s.words[0])) {
      r.fail(s, "the cursor is " + std::to_string(mShownCursor()) + ", not " + s.words[0]);
      return false;
    }
    return true;
  }

  // The pop-up menus shown since the last expectation about them, each after a space.
  static std::string popupsShown(oEventScript& r) {
    const std::vector<int32_t>& popped = oPoppedMenus();
    std::string shown;
    for (size_t i = r.popupsSeen_; i < popped.size(); ++i) shown += " " + std::to_string(popped[i]);
    r.popupsSeen_ = popped.size();
    return shown;
  }

  static bool ExpectPopup(oEventScript& r, Step s) {
    const std::string shown = popupsShown(r);
    if (shown != " " + s.words[0]) {
      r.fail(s, "expected pop-up menu " + s.words[0] + ", shown:" + (shown.empty() ? " none" : shown));
      return false;
    }
    return true;
  }

  static bool ExpectNoPopup(oEventScript& r, Step s) {
    const std::string shown = popupsShown(r);
    if (!shown.empty()) {
      r.fail(s, "pop-up menu shown:" + shown);
      return false;
    }
    return true;
  }

  static bool ExpectBeep(oEventScript& r, Step s) {
    if (r.beepsSeen_ >= static_cast<size_t>(beeps)) {
      r.fail(s, "expected a beep");
      return false;
    }
    ++r.beepsSeen_;
    return true;
  }

  static bool ExpectWindow(oEventScript& r, Step s) {
    if (mHostWindowByTitle(s.words[0]) == 0) {
      r.fail(s, "no window \"" + s.words[0] + "\"");
      return false;
    }
    return true;
  }

  // Whether a log line so far holds the text, as written or in the program's character set.
  static bool Logged(const std::string& words) {
    std::string text;
    oUtf8ToMacRoman(words, text);
    const std::string logs = oScriptLogs();
    return logs.find(words) != std::string::npos || logs.find(text) != std::string::npos;
  }

  static bool ExpectLog(oEventScript& r, Step s) {
    if (!Logged(s.words[0])) {
      r.fail(s, "no log line with \"" + s.words[0] + "\"");
      return false;
    }
    return true;
  }

  static bool ExpectNoLog(oEventScript& r, Step s) {
    if (Logged(s.words[0])) {
      r.fail(s, "a log line with \"" + s.words[0] + "\"");
      return false;
    }
    return true;
  }
};

namespace {
using V = oScriptVerbs;
// Every verb of the script language (the head of event_script.h says what each line means).
const oScriptVerb kScriptVerbs[] = {
    {"down", parseMouse, V::Event, kVerbPlain},
    {"up", parseMouse, V::Event, kVerbPlain},
    {"move", parseMouse, V::Event, kVerbPlain},
    {"click", parseMouse, V::Click, kVerbPlain},
    {"right-click", parseMouse, V::Click, kVerbPlain},
    {"key", parseKey, V::Event, kVerbPlain},
    {"type", parseOneText, V::Type, kVerbPlain},
    {"type-ahead", parseOneText, V::TypeAhead, kVerbPlain},
    {"menu", parseMenu, V::Menu, kVerbPlain},
    {"popup", parsePopup, V::Popup, kVerbAnswers},
    {"dialog-hit", parseNumber, V::DialogHit, kVerbAnswers},
    {"dialog-text", parseDialogText, V::DialogText, kVerbAnswers},
    {"dialog-click", parseDialogClick, V::DialogClick, kVerbAnswers},
    {"dialog-row", parseDialogRow, V::DialogRow, kVerbAnswers},
    {"dialog-type", parseDialogText, V::DialogType, kVerbAnswers},
    {"dialog-by-user", parseNoArguments, V::DialogByUser, kVerbPlain},
    {"alert-by-keys", parseNoArguments, V::AlertByKeys, kVerbPlain},
    {"choose-file", parseChooseFile, V::ChooseFile, kVerbAnswers},
    {"choose-colour", parseChooseColour, V::ChooseColour, kVerbAnswers},
    {"edit-opened", parseEditOpened, V::EditOpened, kVerbAnswers},
    {"clipboard", parseClipboard, V::Clipboard, kVerbPlain},
    {"clipboard-put", parseTypeAndFile, V::ClipboardPut, kVerbPlain},
    {"clipboard-dump", parseTypeAndFile, V::ClipboardDump, kVerbPlain},
    {"wait", parseNumber, V::Wait, kVerbWaits},
    {"wait-file", parseWaitFile, V::Wait, kVerbWaits},
    {"suspend", parseNoArguments, V::Suspend, kVerbPlain},
    {"resume", parseNoArguments, V::Resume, kVerbPlain},
    {"close", parseClose, V::Close, kVerbPlain},
    {"resize", parseResize, V::Resize, kVerbPlain},
    {"close-all", parseNoArguments, V::CloseAll, kVerbPlain},
    {"dump", parseDump, V::Dump, kVerbPlain},
    {"signal", parseSignal, V::Signal, kVerbPlain},
    {"answer", parseAnswer, V::Answer, kVerbPlain},
    {"note", parseOneText, V::Note, kVerbPlain},
    {"note-place", parseOneText, V::NotePlace, kVerbPlain},
    {"menu-effect", parseMenu, V::MenuEffect, kVerbPlain},
    {"effect", parseNoArguments, V::Effect, kVerbPlain},
    {"expect-dialog", parseNumber, V::ExpectDialog, kVerbPlain},
    {"expect-no-dialog", parseNoArguments, V::ExpectNoDialog, kVerbPlain},
    {"expect-window", parseOneText, V::ExpectWindow, kVerbPlain},
    {"expect-beep", parseNoArguments, V::ExpectBeep, kVerbPlain},
    {"expect-log", parseOneText, V::ExpectLog, kVerbPlain},
    {"expect-no-log", parseOneText, V::ExpectNoLog, kVerbPlain},
    {"expect-menu", parseExpectMenu, V::ExpectMenu, kVerbPlain},
    {"expect-cursor", parseNumber, V::ExpectCursor, kVerbPlain},
    {"expect-popup", parseNumber, V::ExpectPopup, kVerbPlain},
    {"expect-no-popup", parseNoArguments, V::ExpectNoPopup, kVerbPlain},
};

const oScriptVerb* findVerb(std::string_view name) {
  for (const oScriptVerb& v : kScriptVerbs)
    if (name == v.name) return &v;
  return nullptr;
}
}  // namespace

bool oEventScript::parseLine(const std::string& line, int32_t number, std::string& error) {
  std::vector<std::string> w;
  if (!splitWords(line, w, error)) return false;
  if (w.empty()) return true;
  oScriptStep s;
  s.line = number;
  s.op = w[0];
  w.erase(w.begin());
  s.verb = findVerb(s.op);
  if (!s.verb) {
    error = "unknown command: " + s.op;
    return false;
  }
  oScriptLine parsed{s, w, line};
  if (!s.verb->parse(parsed, error)) return false;
  s.words = w;
  steps_.push_back(std::move(s));
  return true;
}

bool oEventScript::run(const oScriptStep& s) { return s.verb->run(*this, s); }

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
    // The alert's text is in the program's character set; the log (which goes to the terminal
    // with the trace) and the failure lines are UTF-8.
    const std::string shownText = oMacRomanToUtf8(text ? text : "");
    oLogCall("dialog %d %d %s", dialogId, code, shownText.c_str());
    // The extra the alert shows below its text (where a file's reading stopped, what was kept).
    if (const char* extra = oGetErrorAuxString(); extra && *extra)
      oLogCall("dialog %d extra %s", dialogId, oMacRomanToUtf8(extra).c_str());
    auto& hits = answers.dialogHits;
    const int16_t* standing = hits.empty() ? standingAnswer(dialogId) : nullptr;
    if (standing && !shownAlert)
      return *standing != oScriptAnswers::kStandingCancel ? *standing
             : IsSaveQuestion(dialogId)                  ? kQuestionCancel
                                                         : int16_t{1};
    // Shown as a dialog, the alert takes a standing answer there, where its Cancel item is known;
    // one left to the person at the display is shown as it is.
    // Shown as a dialog after alert-by-keys, an alert the script does not answer is left to the
    // lines that follow, which run in it as the keys and clicks of a person.
    const bool byKeys = alertByKeys_ && shownAlert && hits.empty() && !standing && !IsSaveQuestion(dialogId);
    if (byKeys) alertByKeys_ = false;
    if (hits.empty() && !standing && byUser_ == ByUser::No && !byKeys) {
      if (IsSaveQuestion(dialogId)) {
        if (exitCode_ == 0) {
          failure_ = name_ + ": question " + std::to_string(dialogId) + " (\"" + shownText +
                     "\") has no answer in the script";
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
    ++choosersShown;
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
    ++choosersShown;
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
  if (s.verb->role == kVerbWaits) {
    ++next_;
    run(s);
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
  fileDeadline_ = std::chrono::steady_clock::now() + std::chrono::microseconds(int64_t{std::max(t, 0)} * 1000000 / 60);
  waiting_ = true;
}

bool oEventScript::stillWaiting() {
  if (!waiting_) return false;
  const bool due = oHost().tickCount() >= waitUntil_;
  if (waitFile_) {
    // Another program (a test at the display) writes the file once it has done its part. The
    // wait lasts one tick more, so that the loop takes what that program sent before the file
    // (its clicks) before the next line runs. The limit is real time: headless, the loop's clock
    // runs as fast as the loop turns, and would run out while the other program is still at
    // work. The file is looked for once more after the limit passed, so that one written
    // between the last look and the limit is not taken for missing.
    const std::string& path = waitFile_->words[0];
    struct stat st;
    auto there = [&] { return stat(path.c_str(), &st) == 0; };
    bool found = there();
    if (!found && std::chrono::steady_clock::now() >= fileDeadline_) {
      found = there();
      if (!found) {
        const oScriptStep& s = *waitFile_;
        waiting_ = false;
        waitFile_ = nullptr;
        fail(s, "no file " + s.words[0]);
        return true;
      }
    }
    if (found) {
      waitFile_ = nullptr;
      waitUntil_ = oHost().tickCount() + 1;
      return true;
    }
    // The other program gets the processor meanwhile; the headless loop would spin.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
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
  while (next_ < steps_.size() && steps_[next_].verb->role == kVerbAnswers)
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
    if (s.verb->role == kVerbWaits) {
      run(s);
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
