// The transfer and archive libraries behind the starter-library download, loaded when the
// download first needs them rather than at start-up: together they bring some thirty shared
// libraries whose loading and relocation cost more than the rest of the program's start. The
// build still finds both at configure time; what is resolved here is the library the build
// was made against, by its soname.
#pragma once

#define CURL_DISABLE_TYPECHECK 1
#include <archive.h>
#include <archive_entry.h>
#include <curl/curl.h>

#include <string>

// The libcurl calls the download makes.
#define QUANTORA_CURL_CALLS(X)                      \
  X(global_init, curl_global_init)                  \
  X(global_cleanup, curl_global_cleanup)            \
  X(easy_init, curl_easy_init)                      \
  X(easy_setopt, curl_easy_setopt)                  \
  X(easy_getinfo, curl_easy_getinfo)                \
  X(easy_cleanup, curl_easy_cleanup)                \
  X(easy_strerror, curl_easy_strerror)              \
  X(multi_init, curl_multi_init)                    \
  X(multi_add_handle, curl_multi_add_handle)        \
  X(multi_remove_handle, curl_multi_remove_handle)  \
  X(multi_perform, curl_multi_perform)              \
  X(multi_info_read, curl_multi_info_read)          \
  X(multi_cleanup, curl_multi_cleanup)

// The libarchive calls the install makes.
#define QUANTORA_ARCHIVE_CALLS(X)                            \
  X(read_new, archive_read_new)                              \
  X(read_support_format_zip, archive_read_support_format_zip) \
  X(read_support_filter_none, archive_read_support_filter_none) \
  X(read_open_filename, archive_read_open_filename)          \
  X(read_next_header, archive_read_next_header)              \
  X(read_data_block, archive_read_data_block)                \
  X(read_data_into_fd, archive_read_data_into_fd)            \
  X(read_free, archive_read_free)                            \
  X(entry_pathname, archive_entry_pathname)                  \
  X(entry_hardlink, archive_entry_hardlink)                  \
  X(entry_symlink, archive_entry_symlink)                    \
  X(entry_filetype, archive_entry_filetype)                  \
  X(entry_size, archive_entry_size)

#define QUANTORA_LIBRARY_CALL_MEMBER(member, symbol) decltype(&::symbol) member = nullptr;
struct oCurlCalls {
  QUANTORA_CURL_CALLS(QUANTORA_LIBRARY_CALL_MEMBER)
};
struct oArchiveCalls {
  QUANTORA_ARCHIVE_CALLS(QUANTORA_LIBRARY_CALL_MEMBER)
};
#undef QUANTORA_LIBRARY_CALL_MEMBER

// The sonames the libraries are loaded by: those of the libraries the build found, which a test
// may change before their first use.
struct oDownloadLibraryNames {
  std::string curl, archive;
};
oDownloadLibraryNames& DownloadLibraryNames();

// Loads the library named soname and resolves every call, or returns false with why set to a
// sentence for the user naming what is missing. A library that loads stays loaded.
bool oLoadCurlCalls(const std::string& soname, oCurlCalls& calls, std::string& why);
bool oLoadArchiveCalls(const std::string& soname, oArchiveCalls& calls, std::string& why);

// The calls, loaded on first use by DownloadLibraryNames(); null with why set when the library
// cannot be loaded (asked again on the next use, so that installing the library mends it).
const oCurlCalls* oCurl(std::string& why);
const oArchiveCalls* oArchive(std::string& why);
