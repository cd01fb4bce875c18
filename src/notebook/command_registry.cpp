// The one command registry.
#include "notebook/command_registry.h"
#include "notebook/command_run.h"

#include <map>

#include "core/errors.h"
#include "core/not_built.h"
#include "notebook/deferred_layout.h"
#include "notebook/notebook.h"
#include "notebook/manip_driver.h"

namespace {

std::map<std::string, CommandFunction>& Registry() {
  static std::map<std::string, CommandFunction> registry;
  return registry;
}

std::map<std::string, CommandSite>& Sites() {
  static std::map<std::string, CommandSite> sites;
  return sites;
}

// The plain function of each command registered as one, beside its wrapped form: a caller above
// the commands (the menus) calls it directly.
std::map<std::string, void (*)(CommandContext&)>& PlainFunctions() {
  static std::map<std::string, void (*)(CommandContext&)> plain;
  return plain;
}

const CommandFunction* Find(const char* name) {
  auto it = Registry().find(name);
  return it == Registry().end() || !it->second ? nullptr : &it->second;
}

}  // namespace

void RegisterCommand(const char* name, CommandFunction function, const char* file, int32_t line) {
  PlainFunctions().erase(name);
  if (!function) {
    Registry().erase(name);
    Sites().erase(name);
    return;
  }
  Registry()[name] = std::move(function);
  Sites()[name] = CommandSite{name, file, static_cast<uint32_t>(line)};
}

void RegisterCommand(const char* name, void (*function)(CommandContext& ctx), const char* file, int32_t line) {
  RegisterCommand(name,
                  CommandFunction([function](CommandContext& ctx) {
                    function(ctx);
                    return 0;
                  }),
                  file, line);
  if (function) PlainFunctions()[name] = function;
}

void RegisterPlainCommand(const char* name, void (*function)(), const char* file, int32_t line) {
  RegisterCommand(name,
                  CommandFunction([function](CommandContext&) {
                    function();
                    return 0;
                  }),
                  file, line);
}

bool CommandRegistered(const char* name) { return Find(name) != nullptr; }

Notebook& CommandContext::nb() const {
  if (notebook == nullptr) oMissingHook("CommandContext.notebook");
  return *notebook;
}

Sel* CommandContext::sel() const { return nb().sel; }

Prefs& CommandContext::prefs() const { return nb().prefs; }

DrawContext& CommandContext::dc() const { return ViewContext(nb(), view); }

namespace {
// Commands run inside commands: only the outermost one counts manipulations and says when its
// one manipulation changed nothing.
int32_t gCommandDepth = 0;
}  // namespace

const CommandFunction* FindCommand(const char* name) { return Find(name); }

CommandPointer FindCommandPointer(const char* name) {
  auto it = PlainFunctions().find(name);
  return it == PlainFunctions().end() ? nullptr : it->second;
}

// The command's notebook is the one its helpers work on for as long as it runs, whatever window
// comes to the front meanwhile.
CommandRun::CommandRun(const char* name, CommandContext& ctx)
    : running_(name), working_(ctx.notebook, ctx.view) {
  if (gCommandDepth++ == 0) {
    // A command may read the layout of any notebook: whatever still waits to be sized is sized.
    FinishDeferredLayouts();
    StartCommandManips();
  }
}

CommandRun::~CommandRun() { --gCommandDepth; }

int32_t CommandRun::Finish(int32_t result) {
  if (gCommandDepth == 1) SayIfManipChangedNothing();
  return result;
}

int32_t RunCommand(const char* name, CommandContext& ctx) {
  const CommandFunction* f = Find(name);
  if (f == nullptr) oMissingCommand(name);
  CommandRun run(name, ctx);
  return run.Finish((*f)(ctx));
}

int32_t RunCommand(const char* name, int32_t code) { return RunCommand(name, CommandCall{code}); }

int32_t RunCommand(const char* name, const CommandCall& call) {
  CommandContext ctx{WorkingNotebook(), WorkingView(), call};
  return RunCommand(name, ctx);
}

void ResetCommandRegistry() {
  Registry().clear();
  PlainFunctions().clear();
  Sites().clear();
}

std::vector<std::string> RegisteredCommands() {
  std::vector<std::string> out;
  for (const auto& [name, f] : Registry())
    if (f) out.push_back(name);
  return out;
}

std::vector<CommandSite> RegisteredCommandSites() {
  std::vector<CommandSite> out;
  for (const auto& [name, site] : Sites()) out.push_back(site);
  return out;
}
