// The user's Path as the installer changes it: one folder appended at
// install, the same folder taken out again at uninstall, and every other
// character of the value kept as it is. The text is the value's UTF-16 text
// up to its first NUL; what follows (the terminator, as stored) is the
// caller's to keep. Pure functions: path_entry.cpp reads and writes the
// registry around them.
#pragma once

#include <string>
#include <string_view>

// How the folder went onto Path; the installer keeps the number and hands it
// back to the uninstaller, which takes out the separator it added too.
enum class PathAdded {
  with_separator = 1,   // ";" and the folder after the text
  after_separator = 2,  // the folder after a ";" that ended the text, or as the whole of an empty text
  as_new_value = 3,     // no Path value was there: the folder is the whole of a new one
};

// Are two folders the same folder? Windows compares names without regard
// to case; the tests compare ASCII letters that way.
using SameFolder = bool (*)(std::u16string_view, std::u16string_view);
bool same_folder_ascii(std::u16string_view a, std::u16string_view b);

// Can the folder stand as a Path entry as it is: not empty, and no ";" or
// '"' in it (those would need quoting, which the installer does not write)?
bool user_path_entry_ok(std::u16string_view folder);
// Is the folder one of the entries of text (entries split at every ";")?
bool user_path_has(std::u16string_view text, std::u16string_view folder, SameFolder same);
// Appends folder to text; `exists` says whether a Path value was there.
PathAdded user_path_add(std::u16string& text, bool exists, std::u16string_view folder);
// Takes the last entry equal to folder out of text, with the separator that
// `how` says the installer added (or, where the entries have moved since,
// the one beside it); every other character stays. False, and text as it
// was, when no entry is the folder.
bool user_path_remove(std::u16string& text, std::u16string_view folder, PathAdded how, SameFolder same);
