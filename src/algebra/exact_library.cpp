// Loading FLINT and Arb on first use, and the program's definitions of their functions.
#include "algebra/exact_library.h"

#include <dlfcn.h>

#include <flint/flint.h>
#include <flint/fmpq.h>
#include <flint/fmpq_mat.h>
#include <flint/fmpq_mpoly.h>
#include <flint/fmpq_mpoly_factor.h>
#include <flint/fmpq_poly.h>
#include <flint/fmpz.h>
#include <flint/fmpz_factor.h>
#include <flint/fmpz_poly.h>
#include <flint/fmpz_poly_factor.h>
#include <acb.h>
#include <arb.h>
#include <arb_fmpz_poly.h>

#include "algebra/exact_library_calls.h"
#include "core/errors.h"

namespace {

struct ExactCalls {
#define QUANTORA_EXACT_MEMBER(result, name, parameters, arguments) decltype(&::name) name = nullptr;
  QUANTORA_FLINT_CALLS(QUANTORA_EXACT_MEMBER)
  QUANTORA_ARB_CALLS(QUANTORA_EXACT_MEMBER)
#undef QUANTORA_EXACT_MEMBER
};

ExactCalls resolved;
bool loaded = false;

[[noreturn]] void Fail(const std::string& why) {
  oErrorAuxString(why.c_str());
  oError(kErrNoExactLibrary);
}

// RTLD_LOCAL: nothing else in the process binds to the libraries' names, so a function the
// program defines here is never taken for the library's own.
void* Open(const std::string& soname) {
  void* handle = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* detail = dlerror();
    Fail("The exact arithmetic library " + soname + " could not be loaded" +
         (detail ? std::string(" (") + detail + ")" : std::string()) + ".");
  }
  return handle;
}

template <typename Call>
void Resolve(void* handle, const std::string& soname, const char* symbol, Call& call) {
  void* address = dlsym(handle, symbol);
  if (address == nullptr) Fail("The library " + soname + " lacks the function " + symbol + ".");
  call = reinterpret_cast<Call>(address);
}

const ExactCalls& Calls() {
  if (!loaded) LoadExactLibraries();
  return resolved;
}

}  // namespace

ExactLibraryNames& ExactLibrarySonames() {
  static ExactLibraryNames names{QUANTORA_FLINT_SONAME, QUANTORA_ARB_SONAME};
  return names;
}

void LoadExactLibraries() {
  if (loaded) return;
  const ExactLibraryNames& names = ExactLibrarySonames();
  ExactCalls fresh;
  // FLINT first: Arb is built on it, so a FLINT that cannot serve is named as the cause.
  void* flint = Open(names.flint);
#define QUANTORA_RESOLVE_FLINT(result, name, parameters, arguments) \
  Resolve(flint, names.flint, #name, fresh.name);
  QUANTORA_FLINT_CALLS(QUANTORA_RESOLVE_FLINT)
  void* arb = Open(names.arb);
#define QUANTORA_RESOLVE_ARB(result, name, parameters, arguments) Resolve(arb, names.arb, #name, fresh.name);
  QUANTORA_ARB_CALLS(QUANTORA_RESOLVE_ARB)
#undef QUANTORA_RESOLVE_FLINT
#undef QUANTORA_RESOLVE_ARB
  resolved = fresh;
  loaded = true;
}

bool ExactLibrariesLoaded() { return loaded; }

void ForgetExactLibraries() {
  resolved = ExactCalls{};
  loaded = false;
}

// The functions themselves, with the libraries' own declarations.
#define QUANTORA_EXACT_DEFINE(result, name, parameters, arguments) \
  extern "C" result name parameters { return Calls().name arguments; }
QUANTORA_FLINT_CALLS(QUANTORA_EXACT_DEFINE)
QUANTORA_ARB_CALLS(QUANTORA_EXACT_DEFINE)
#undef QUANTORA_EXACT_DEFINE
