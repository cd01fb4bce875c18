// The one command registry.
#include "notebook/command_registry.h"

#include <map>

#include "core/errors.h"
#include "core/not_built.h"

namespace {

std::map<std::string, CommandFunction>& Registry() {
  static std::map<std::string, CommandFunction> registry;
  return registry;
}

std::map<std::string, std::source_location>& Sites() {
  static std::map<std::string, std::source_location> sites;
  return sites;
}

const CommandFunction* Find(const char* name) {
  auto it = Registry().find(name);
  return it == Registry().end() || !it->second ? nullptr : &it->second;
}

}  // namespace

void RegisterCommand(const char* name, CommandHandler handler, std::source_location where) {
  if (!handler) {
    RegisterCommand(name, CommandFunction(), where);
    return;
  }
  RegisterCommand(name, CommandFunction([h = std::move(handler)](const CommandCall& c) { return h(c.a); }),
                  where);
}

void RegisterCommand(const char* name, CommandFunction function, std::source_location where) {
  if (!function) {
    Registry().erase(name);
    Sites().erase(name);
    return;
  }
  Registry()[name] = std::move(function);
  Sites()[name] = where;
}

void RegisterPlainCommand(const char* name, void (*function)(), std::source_location where) {
  RegisterCommand(name,
                  CommandFunction([function](const CommandCall&) {
                    function();
                    return 0;
                  }),
                  where);
}

bool CommandRegistered(const char* name) { return Find(name) != nullptr; }

int32_t RunCommand(const char* name, int32_t code) { return RunCommand(name, CommandCall{code}); }

int32_t RunCommand(const char* name, const CommandCall& call) {
  const CommandFunction* f = Find(name);
  if (f == nullptr) oMissingCommand(name);
  oRunningCommand running(name);
  return (*f)(call);
}

void ResetCommandRegistry() {
  Registry().clear();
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
  for (const auto& [name, where] : Sites())
    out.push_back(CommandSite{name, where.file_name(), static_cast<uint32_t>(where.line())});
  return out;
}
