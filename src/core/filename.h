// File names: every file the program touches is named by an oFilename, an absolute folder path
// plus a UTF-8 name within it, converted to the other forms (C string, length-prefixed string,
// full path, file URL) on demand. Callers holding program text (Mac Roman) convert at that edge.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

class oFilename {
 public:
  // No folder, no name: empty in every form.
  oFilename() = default;
  // folder: an absolute path (a trailing "/" is dropped), or empty for "no folder".
  oFilename(const std::string& folder, const std::string& name);

  const std::string& folder() const { return folder_; }
  void set_folder(const std::string& folder);
  void set_name(const std::string& name) { name_ = name; }

  // The name as UTF-8.
  const std::string& get_CFname() const { return name_; }
  const char* get_Cname() const { return name_.c_str(); }
  // Length byte, at most 255 bytes of the name (cut on a UTF-8 character boundary), then a
  // zero byte. Valid until the next call on this object.
  const unsigned char* get_Pname();

  // Folder and name compared byte for byte.
  bool equals(const oFilename& other) const;
  bool operator==(const oFilename& other) const { return equals(other); }

  // The folder's path with the name as its last component (the folder itself when the name is
  // empty; the bare name when there is no folder).
  std::string fullPath() const;
  // 0 when the file or folder exists (st, when given, is filled), else -43 for a missing one or
  // the C library's errno.
  int16_t getFSRef(struct stat* st = nullptr) const;
  bool exists() const { return getFSRef() == 0; }
  bool isFolder() const;
  // "file://" + the full path, percent-encoded; empty for an empty name.
  std::string getFileURL() const;

  // When this names a folder: make this the file child inside it and return true. Otherwise
  // change nothing and return false.
  bool setToSubFile(const std::string& child);
  // The folder holding this file's folder, named by that folder's name.
  void setToParentDir();

 private:
  std::string folder_;
  std::string name_;
  unsigned char buffer_[257] = {};
};

inline bool oFilenamesEqual(const oFilename& a, const oFilename& b) { return a.equals(b); }

// The full path of name.
std::string oFilenameToNSString(const oFilename& name);
// name = the folder at path (made absolute) with leaf as its name.
void mConvertNSPathToFilename(const std::string& path, oFilename& name, const std::string& leaf);
// result = first + second in the folder of folder, or on the desktop when folder is null.
void oConstructFilename(oFilename& result, const oFilename* folder, const char* first,
                        const char* second);
// temporary = a unique hidden name in target's own folder, so the final move is a rename.
// The file stream creates it exclusively, so a name taken meanwhile fails instead of being
// overwritten.
bool oGetSafeSaveName(const oFilename& target, oFilename& temporary);
// Copies the name (UTF-8, at most size - 1 bytes, cut on a character boundary) into text.
void oGetFriendlyFilename(char* text, size_t size, const oFilename& name);
// name = stem + "_YYYY-MM-DD-hh-mm-ss.txt" (the clock hook's time, UTC) in name's own folder.
void oTimestampFile(oFilename& name, const char* stem);
// A length-prefixed copy of a C string (at most 255 bytes) that keeps a terminating zero; out
// holds 257 bytes.
void mCstrtoCPstr(unsigned char* out, const char* text);
// A copy of a length-prefixed string followed by a zero byte; out holds 257 bytes.
void mPstrtoCPstr(unsigned char* out, const unsigned char* text);

// Percent-encodes a path for a file URL: unreserved characters and "/" stay as they are.
std::string oPercentEncodePath(const std::string& path);
// The length of the longest prefix of text (at most max bytes) that ends on a UTF-8 character
// boundary.
size_t oUtf8Cut(const std::string& text, size_t max);
