// The list of what is not built yet.
#include "core/not_built.h"

#include <cstring>

#include "core/assertion_log.h"
#include "core/errors.h"

namespace {

// Written by oNotAvailable just before it raises the error, and read back through NotAvailableName
// when oErrorString replaces "^0". It is not cleared afterwards, so it holds the last name given.
std::string gName;
// Holds the caller's pointer, not a copy, so the text must outlive the oRunningCommand that set
// it.
const char* gRunning = nullptr;  // the outermost command running now
std::function<std::string(const char*)> gTitleLookup;

// Compares the text rather than the pointers, since equal literals in different files may have
// different addresses.
bool Lists(const std::vector<const char*>& names, const char* name) {
  for (const char* n : names)
    if (std::strcmp(n, name) == 0) return true;
  return false;
}

[[noreturn]] void Unfilled(const char* what) {
#ifndef NDEBUG
  _oAssertionFailure(__FILE__, __LINE__, (std::string("unfilled: ") + what).c_str());
#else
  (void)what;
#endif
  oError(kErrUnimplemented);
}

}  // namespace

// Built on the first call and constant from then on, so entry pointers from the lookups stay
// valid. While it has no entries, both lookups return null and the oMissing functions end in
// Unfilled.
const std::vector<oNotBuiltEntry>& NotBuiltList() {
  // clang-format off
  static const std::vector<oNotBuiltEntry> list = {
  };
  // clang-format on
  return list;
}

const oNotBuiltEntry* NotBuiltCommand(const char* name) {
  for (const oNotBuiltEntry& e : NotBuiltList())
    if (Lists(e.commands, name)) return &e;
  return nullptr;
}

const oNotBuiltEntry* NotBuiltSlot(const char* slot) {
  for (const oNotBuiltEntry& e : NotBuiltList())
    if (Lists(e.slots, slot)) return &e;
  return nullptr;
}

void oNotAvailable(const std::string& what) {
  gName = what;
  oError(kErrNotAvailable);
}

const std::string& NotAvailableName() { return gName; }

void oMissingCommand(const char* name) {
  if (const oNotBuiltEntry* e = NotBuiltCommand(name)) {
    std::string title = gTitleLookup ? gTitleLookup(name) : std::string();
    // Does not return, so Unfilled below is reached only for a name that no entry lists.
    oNotAvailable(title.empty() ? e->capability : title);
  }
  Unfilled(name);
}

namespace {
// A listed capability reached while a command runs is named by the outermost running
// command's menu item, else by its capability.
[[noreturn]] void NotAvailableWhileRunning(const oNotBuiltEntry& e) {
  std::string title = gRunning && gTitleLookup ? gTitleLookup(gRunning) : std::string();
  oNotAvailable(title.empty() ? e.capability : title);
}
}  // namespace

void oMissingHook(const char* slot) {
  if (const oNotBuiltEntry* e = NotBuiltSlot(slot)) NotAvailableWhileRunning(*e);
  Unfilled(slot);
}

void oMissingCapability(const char* capability) {
  for (const oNotBuiltEntry& e : NotBuiltList())
    if (std::strcmp(e.capability, capability) == 0) NotAvailableWhileRunning(e);
  Unfilled(capability);
}

// If command A runs command B, B finds gRunning set and leaves it alone, so messages still name A;
// B's destructor leaves it too.
oRunningCommand::oRunningCommand(const char* name) : outermost_(gRunning == nullptr) {
  if (outermost_) gRunning = name;
}

oRunningCommand::~oRunningCommand() {
  if (outermost_) gRunning = nullptr;
}

std::string RunningCommandTitle() {
  return gRunning && gTitleLookup ? gTitleLookup(gRunning) : std::string();
}

// An empty function is allowed: each use tests gTitleLookup first and falls back to an empty
// title.
void SetCommandTitleLookup(std::function<std::string(const char*)> lookup) {
  gTitleLookup = std::move(lookup);
}
