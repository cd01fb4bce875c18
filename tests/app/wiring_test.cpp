// The program's own start-up, headless and without test doubles, leaves nothing unwired: every
// hook slot is filled, an override left empty, or on the not-built list (and nothing listed is
// filled), and every menu item, key and command name the program runs reaches a registered
// command or the list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/hook_slots.h"
#include "app/menu_bar.h"
#include "app/menu_commands.h"
#include "app/program_start.h"
#include "core/not_built.h"
#include "notebook/command_registry.h"
#include "notebook/commands.h"
#include "notebook/keystrokes.h"
#include "platform/app_hooks.h"
#include "platform/menu_model.h"
#include "platform/startup.h"

namespace {

struct Wiring {
  std::vector<oHookSlot> slots;
  std::set<std::string> commands;
  std::vector<CommandSite> sites;
};

// Boots the program as main does and notes the wiring once the launch asks to open files,
// which start-up does last.
Wiring BootProgram() {
  setenv("FONTCONFIG_FILE", QUANTORA_FIXTURES "/fonts.conf", 1);
  Wiring w;
  InstallProgram();
  auto open = oApp().openFile;
  oApp().openFile = [&w, open](const char* name, uint8_t type) {
    w.slots = HookSlots();
    for (const std::string& c : RegisteredCommands()) w.commands.insert(c);
    w.sites = RegisteredCommandSites();
    open(name, type);
  };
  char prog[] = "quantora", headless[] = "--headless", scriptFlag[] = "--script";
  std::string script = QUANTORA_SOURCE_DIR "/tests/app/wiring.qs";
  char* argv[] = {prog, headless, scriptFlag, script.data(), nullptr};
  EXPECT_EQ(oRunProgram(4, argv), 0);
  return w;
}

const Wiring& Booted() {
  static const Wiring w = BootProgram();
  return w;
}

bool Reaches(const std::string& command) {
  return Booted().commands.count(command) || NotBuiltCommand(command.c_str());
}

std::string Lines(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& x : v) s += "\n  " + x;
  return s;
}

TEST(Wiring, EverySlotIsFilledOrListed) {
  // An override left empty is complete: its caller does the work itself, so it is never listed.
  std::vector<std::string> empty, listedButFilled, listedOverrides;
  for (const oHookSlot& s : Booted().slots) {
    const bool listed = NotBuiltSlot(s.name.c_str()) != nullptr;
    if (!s.filled && !listed && !s.optional) empty.push_back(s.name);
    if (s.filled && listed) listedButFilled.push_back(s.name);
    if (s.optional && listed) listedOverrides.push_back(s.name);
  }
  EXPECT_TRUE(empty.empty()) << "empty after start-up and not on the not-built list:" << Lines(empty);
  EXPECT_TRUE(listedButFilled.empty()) << "filled but on the not-built list:" << Lines(listedButFilled);
  EXPECT_TRUE(listedOverrides.empty()) << "overrides on the not-built list:" << Lines(listedOverrides);
  // The list names only slots that exist.
  std::set<std::string> known;
  for (const oHookSlot& s : Booted().slots) known.insert(s.name);
  std::vector<std::string> stale;
  for (const oNotBuiltEntry& e : NotBuiltList())
    for (const char* slot : e.slots)
      if (!known.count(slot)) stale.push_back(slot);
  EXPECT_TRUE(stale.empty()) << "listed slots that no table has:" << Lines(stale);
}

TEST(Wiring, ListedCommandsAreNotRegistered) {
  std::vector<std::string> both;
  for (const oNotBuiltEntry& e : NotBuiltList())
    for (const char* c : e.commands)
      if (Booted().commands.count(c)) both.push_back(std::string(e.capability) + ": " + c);
  EXPECT_TRUE(both.empty()) << "registered but on the not-built list:" << Lines(both);
}

TEST(Wiring, EveryMenuItemReachesACommandOrTheList) {
  Booted();
  std::vector<std::string> missing;
  // The bar's menus and, through their items, every submenu (the pop-up menus have switches
  // of their own).
  std::vector<int16_t> menus = oMenuBarTitles();
  for (size_t next = 0; next < menus.size(); ++next) {
    const int16_t id = menus[next];
    const auto found = oAppMenus().Menus().find(id);
    ASSERT_NE(found, oAppMenus().Menus().end()) << id;
    const oMenu& menu = found->second;
    for (int16_t i = 1; i <= static_cast<int16_t>(menu.items.size()); ++i) {
      const oMenuItem* item = oAppMenus().Item(menu.id, i);
      if (item && item->submenu) menus.push_back(item->submenu);
      if (!item || item->separator || item->submenu) continue;
      const oMenuEntry* e = oFindMenuEntry(menu.id, i);
      const std::string where = std::to_string(menu.id) + "/" + std::to_string(i) + " " + item->text;
      if (!e) {
        missing.push_back(where + ": no entry in the menu-command switch");
        continue;
      }
      for (const char* c : oEntryCommands(*e))
        if (!Reaches(c)) missing.push_back(where + ": " + c);
      if (e->action == oMenuAction::Codes)
        for (int32_t code : {e->a, e->b, e->c})
          if (const char* c = code ? CommandOfCode(code) : nullptr; c && !Reaches(c))
            missing.push_back(where + ": " + c);
    }
  }
  EXPECT_TRUE(missing.empty()) << "menu items that reach nothing:" << Lines(missing);
}

TEST(Wiring, EveryKeyReachesACommandOrTheList) {
  Booted();
  InitKeystrokeTable();
  std::vector<std::string> missing;
  for (int32_t key = 0; key < 2048; ++key) {
    const int32_t code = TranslateChar(key);
    if (const char* c = CommandOfCode(code); c && !Reaches(c)) {
      std::ostringstream s;
      s << "key " << key << " code 0x" << std::hex << code << ": " << c;
      missing.push_back(s.str());
    }
  }
  EXPECT_TRUE(missing.empty()) << "keys that reach nothing:" << Lines(missing);
}

// Every command name the program's code runs is registered or listed: a name that is neither
// is a command that start-up forgot.
TEST(Wiring, EveryCommandTheProgramRunsIsRegisteredOrListed) {
  Booted();
  const std::regex call(R"(RunCommand\("([A-Za-z0-9_]+)\")");
  std::set<std::string> missing;
  for (const auto& f : std::filesystem::recursive_directory_iterator(QUANTORA_SOURCE_DIR "/src")) {
    if (f.path().extension() != ".cpp") continue;
    std::ifstream in(f.path());
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    for (std::sregex_iterator m(s.begin(), s.end(), call), end; m != end; ++m)
      if (!Reaches((*m)[1])) missing.insert((*m)[1].str() + " (" + f.path().filename().string() + ")");
  }
  for (const CommandCodeRow& row : CommandCodeTable())
    if (!Reaches(row.command)) missing.insert(std::string(row.command) + " (command codes)");
  EXPECT_TRUE(missing.empty()) << "run but neither registered nor listed:"
                               << Lines({missing.begin(), missing.end()});
}

}  // namespace

namespace {

// README's list of what the program does not do yet is the not-built list, in its order.
TEST(Wiring, ReadmeListsWhatIsNotBuilt) {
  std::ifstream in(QUANTORA_SOURCE_DIR "/README.md");
  std::vector<std::string> listed;
  bool inSection = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("## ", 0) == 0) inSection = line == "## What it does not do yet";
    else if (inSection && line.rfind("- ", 0) == 0) listed.push_back(line.substr(2));
  }
  std::vector<std::string> expected;
  for (const oNotBuiltEntry& e : NotBuiltList()) expected.push_back(e.capability);
  EXPECT_EQ(listed, expected) << "README's \"What it does not do yet\" should list, one a line:"
                              << Lines(expected);
}

}  // namespace

namespace {

TEST(Wiring, ItemsOfWhatIsNotBuiltAreDisabled) {
  Booted();
  const struct {
    int16_t menu, item;
    bool enabled;
  } cases[] = {
      {174, 5, true},   // Animate
      {165, 3, true},   // Solve Differential Equation
      {129, 13, false},  // Print
      {170, 1, true},   // graph the intersections of an equation
      {179, 3, true},   // export a graph as a 3-D scene
      {162, 7, true},   // Simplify
      {129, 3, true},   // New (with no document window, as here, Save As is disabled)
      {172, 1, true},   // a switch
  };
  for (const auto& c : cases) {
    const oMenuItem* item = oAppMenus().Item(c.menu, c.item);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->enabled, c.enabled) << c.menu << "/" << c.item << " " << item->text;
  }
}

}  // namespace

namespace {

std::string ReadSource(const std::string& path) {
  std::ifstream in(std::string(QUANTORA_SOURCE_DIR "/") + path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The path below the source tree ("src/notebook/commands.cpp") of a file name as the compiler
// wrote it (absolute, or relative to the build folder).
std::string SourcePath(const std::string& file) {
  const size_t at = file.rfind("/src/");
  if (at != std::string::npos) return file.substr(at + 1);
  return file.rfind("src/", 0) == 0 ? file : std::string();
}

// The file under src/ defining each function of the program: a definition starts a line with
// its return type and is not a declaration (no semicolon, or a body on the same line).
const std::multimap<std::string, std::string>& FunctionDefinitions() {
  static const std::multimap<std::string, std::string> defs = [] {
    std::multimap<std::string, std::string> out;
    const std::regex def(R"(^[A-Za-z_][\w:<>,\*& ]*[\s\*&]([A-Za-z_]\w*)\((?:[^;]*$|.*\{))");
    for (const auto& f : std::filesystem::recursive_directory_iterator(QUANTORA_SOURCE_DIR "/src")) {
      if (f.path().extension() != ".cpp") continue;
      const std::string rel = SourcePath(f.path().string());
      std::ifstream in(f.path());
      std::smatch m;
      for (std::string line; std::getline(in, line);)
        if (std::regex_search(line, m, def)) out.emplace(m[1].str(), rel);
    }
    return out;
  }();
  return defs;
}

// The registration call at line (1-based) of text, from the line to its closing parenthesis.
std::string RegistrationCall(const std::string& text, uint32_t line) {
  size_t at = 0;
  for (uint32_t l = 1; l < line && at != std::string::npos; ++l) at = text.find('\n', at + 1);
  if (at == std::string::npos) return {};
  const size_t open = text.find('(', at);
  int32_t depth = 0;
  for (size_t i = open; i < text.size(); ++i) {
    if (text[i] == '(') ++depth;
    if (text[i] == ')' && --depth == 0) return text.substr(open, i - open + 1);
  }
  return {};
}

bool EngineFolder(const std::string& path) {
  for (const char* folder : {"src/expr/", "src/algebra/", "src/numeric/"})
    if (path.rfind(folder, 0) == 0) return true;
  return false;
}

// A command is what its registration names: a function, or a lambda with the functions it
// calls. None of them is defined in the engine's folders (expression trees, algebra,
// numerics): a command lives with the notebook or the application and hands the engine its
// inputs.
TEST(Wiring, NoCommandIsDefinedInTheEngine) {
  ASSERT_FALSE(Booted().sites.empty());
  std::vector<std::string> found, unreadable;
  const std::regex callee(R"(([A-Za-z_]\w*)\s*\()");
  for (const CommandSite& site : Booted().sites) {
    const std::string file = SourcePath(site.file);
    const std::string call = file.empty() ? std::string() : RegistrationCall(ReadSource(file), site.line);
    if (call.find("\"" + site.name + "\"") == std::string::npos) {
      unreadable.push_back(site.name + " at " + site.file + ":" + std::to_string(site.line));
      continue;
    }
    if (EngineFolder(file)) found.push_back(site.name + ": registered in " + file);
    // The registered function, named or called by the lambda.
    std::set<std::string> functions;
    const std::string args = call.substr(call.find(',') + 1);
    for (std::sregex_iterator m(args.begin(), args.end(), callee), end; m != end; ++m)
      functions.insert((*m)[1]);
    std::smatch named;
    if (std::regex_search(args, named, std::regex(R"(^\s*([A-Za-z_]\w*)\s*[,)])"))) functions.insert(named[1]);
    for (const std::string& f : functions) {
      const auto [from, to] = FunctionDefinitions().equal_range(f);
      for (auto d = from; d != to; ++d)
        if (EngineFolder(d->second)) found.push_back(site.name + ": " + f + " defined in " + d->second);
    }
  }
  EXPECT_TRUE(unreadable.empty()) << "registrations the check cannot read:" << Lines(unreadable);
  EXPECT_TRUE(found.empty()) << "commands defined in the engine's folders:" << Lines(found);
}

}  // namespace
