// Loading the download's libraries on first use.
#include "app/download_libraries.h"

#include <dlfcn.h>

namespace {

// Opens soname, or returns null with why set. RTLD_LOCAL keeps the library's symbols to itself:
// nothing else in the process binds to them by name.
void* openLibrary(const std::string& soname, const char* what, std::string& why) {
  void* handle = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* detail = dlerror();
    why = std::string("The ") + what + " library " + soname + " could not be loaded" +
          (detail ? std::string(" (") + detail + ")" : std::string()) + ".";
  }
  return handle;
}

template <typename Call>
bool resolve(void* handle, const std::string& soname, const char* symbol, Call& call, std::string& why) {
  void* address = dlsym(handle, symbol);
  if (!address) {
    why = "The library " + soname + " lacks the function " + symbol + ".";
    return false;
  }
  call = reinterpret_cast<Call>(address);
  return true;
}

// The calls of the library named soname, loaded on its first use; a failure is not kept, so
// that the next use tries again.
template <typename Calls, typename Load>
const Calls* loadOnce(const std::string& soname, Load load, std::string& why) {
  static Calls calls;
  static std::string loadedName;  // the soname calls come from; empty before the first success
  if (!loadedName.empty() && loadedName == soname) return &calls;
  Calls fresh;
  if (!load(soname, fresh, why)) return nullptr;
  calls = fresh;
  loadedName = soname;
  return &calls;
}

}  // namespace

oDownloadLibraryNames& DownloadLibraryNames() {
  static oDownloadLibraryNames names{QUANTORA_CURL_SONAME, QUANTORA_ARCHIVE_SONAME};
  return names;
}

#define QUANTORA_RESOLVE_CALL(member, symbol) \
  if (!resolve(handle, soname, #symbol, calls.member, why)) return fail();

bool oLoadCurlCalls(const std::string& soname, oCurlCalls& calls, std::string& why) {
  void* handle = openLibrary(soname, "download", why);
  if (!handle) return false;
  auto fail = [&] {
    dlclose(handle);
    calls = oCurlCalls{};
    return false;
  };
  QUANTORA_CURL_CALLS(QUANTORA_RESOLVE_CALL)
  return true;
}

bool oLoadArchiveCalls(const std::string& soname, oArchiveCalls& calls, std::string& why) {
  void* handle = openLibrary(soname, "archive", why);
  if (!handle) return false;
  auto fail = [&] {
    dlclose(handle);
    calls = oArchiveCalls{};
    return false;
  };
  QUANTORA_ARCHIVE_CALLS(QUANTORA_RESOLVE_CALL)
  return true;
}

#undef QUANTORA_RESOLVE_CALL

const oCurlCalls* oCurl(std::string& why) {
  return loadOnce<oCurlCalls>(DownloadLibraryNames().curl, oLoadCurlCalls, why);
}

const oArchiveCalls* oArchive(std::string& why) {
  return loadOnce<oArchiveCalls>(DownloadLibraryNames().archive, oLoadArchiveCalls, why);
}
