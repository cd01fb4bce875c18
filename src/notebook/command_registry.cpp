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

const CommandFunction* Find(const char* name) {
  auto it = Registry().find(name);
  return it == Registry().end() || !it->second ? nullptr : &it->second;
}

}  // namespace

void RegisterCommand(const char* name, CommandHandler handler) {
  if (!handler) {
    Registry().erase(name);
    return;
  }
  Registry()[name] = [h = std::move(handler)](const CommandCall& c) { return h(c.a); };
}

void RegisterCommand(const char* name, CommandFunction function) {
  if (!function) {
    Registry().erase(name);
    return;
  }
  Registry()[name] = std::move(function);
}

void RegisterPlainCommand(const char* name, void (*function)()) {
  RegisterCommand(name, CommandFunction([function](const CommandCall&) {
                    function();
                    return 0;
                  }));
}

bool CommandRegistered(const char* name) { return Find(name) != nullptr; }

int32_t RunCommand(const char* name, int32_t code) { return RunCommand(name, CommandCall{code}); }

int32_t RunCommand(const char* name, const CommandCall& call) {
  const CommandFunction* f = Find(name);
  if (f == nullptr) oMissingCommand(name);
  oRunningCommand running(name);
  return (*f)(call);
}

void ResetCommandRegistry() { Registry().clear(); }

std::vector<std::string> RegisteredCommands() {
  std::vector<std::string> out;
  for (const auto& [name, f] : Registry())
    if (f) out.push_back(name);
  return out;
}
