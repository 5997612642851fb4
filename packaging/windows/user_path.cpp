/*
 * Edits a semicolon-separated folder list held in a string. Lookup and removal share one scan that
 * finds the last matching entry through the caller's comparison. Adding reports which separator it
 * wrote, and removal needs that value to undo the same edit.
 */
#include "packaging/windows/user_path.h"

#include <cstddef>

static char16_t fold_ascii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool same_folder_ascii(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (fold_ascii(a[i]) != fold_ascii(b[i])) return false;
  }
  return true;
}

bool user_path_entry_ok(std::u16string_view folder) {
  return !folder.empty() && folder.find_first_of(u";\"") == std::u16string_view::npos;
}

// The start of the last entry equal to folder, or npos.
static size_t find_last_entry(std::u16string_view text, std::u16string_view folder, SameFolder same) {
  size_t found = std::u16string_view::npos;
  for (size_t begin = 0;;) {
    size_t end = text.find(u';', begin);
    if (end == std::u16string_view::npos) end = text.size();
    // Later matches overwrite earlier ones, because the installer appends: an older duplicate
    // further left stays.
    if (same(text.substr(begin, end - begin), folder)) found = begin;
    if (end == text.size()) return found;
    begin = end + 1;
  }
}

bool user_path_has(std::u16string_view text, std::u16string_view folder, SameFolder same) {
  return find_last_entry(text, folder, same) != std::u16string_view::npos;
}

PathAdded user_path_add(std::u16string& text, bool exists, std::u16string_view folder) {
  PathAdded how = PathAdded::with_separator;
  if (!exists) {
    how = PathAdded::as_new_value;
  } else if (text.empty() || text.back() == u';') {
    how = PathAdded::after_separator;
  } else {
    text += u';';
  }
  text += folder;
  return how;
}

bool user_path_remove(std::u16string& text, std::u16string_view folder, PathAdded how, SameFolder same) {
  const size_t begin = find_last_entry(text, folder, same);
  if (begin == std::u16string::npos) return false;
  // Relies on same() matching only equal lengths, as the entry's own length is not looked up.
  size_t end = begin + folder.size();
  const bool before = begin > 0, after = end < text.size();
  size_t from = begin;
  // Removing "b" from "a;b;c" cuts ";b" and leaves "a;c". If "b" has moved to the front, as in
  // "b;c", the other branch cuts "b;".
  if (how == PathAdded::with_separator && before) {
    --from;  // ";folder" as appended
  } else if (after) {
    ++end;  // "folder;": the separator after it; one before it is not the installer's
  }
  text.erase(from, end - from);
  return true;
}
