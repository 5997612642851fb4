// path_entry: the installer's Path helper, a Windows program that the
// installer and the uninstaller carry inside and run from their temporary
// folder. It reads the user's Path (HKEY_CURRENT_USER\Environment) whole,
// whatever its length, changes only the installed folder's entry, and writes
// the value back with its type and every other byte as they were:
//   path_entry add <folder>
//     exit 1, 2 or 3: added, in the way PathAdded numbers (the uninstaller
//     gets the number back); 0: on Path already, nothing changed
//   path_entry remove <folder> <1|2|3>
//     exit 0: taken off; 1: not on Path, nothing changed
// and for both exit 4 when Path is left as it was because it could not be
// read or written whole (or the folder would need quoting on Path), exit 5
// for a wrong command line. The installer says what happened; a line on
// standard error says why for a person who runs it by hand.
#include <windows.h>

#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "packaging/windows/user_path.h"
#include "support/host.h"
#include "support/utf.h"

namespace {

constexpr int kLeftAlone = 4;
constexpr int kUsage = 5;
const wchar_t* const kValue = L"Path";


bool same_folder(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  return CompareStringOrdinal(reinterpret_cast<const wchar_t*>(a.data()), static_cast<int>(a.size()),
                              reinterpret_cast<const wchar_t*>(b.data()), static_cast<int>(b.size()),
                              TRUE) == CSTR_EQUAL;
}

struct Key {
  HKEY h = nullptr;
  Key() = default;
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  ~Key() {
    if (h) RegCloseKey(h);
  }
};

// The value as stored: its text up to the first NUL, and the rest (the
// terminator, if it has one) to be written back behind the new text.
struct PathValue {
  bool exists = false;
  DWORD type = REG_EXPAND_SZ;
  std::u16string text;
  std::u16string rest;
};

// False, with the reason in `why`, when the value is there but cannot be
// taken as a whole text.
bool read_path(HKEY key, PathValue& v, std::string& why) {
  DWORD type = 0, size = 0;
  LONG r = RegQueryValueExW(key, kValue, nullptr, &type, nullptr, &size);
  if (r == ERROR_FILE_NOT_FOUND) return true;
  std::vector<BYTE> data;
  for (int tries = 0; r == ERROR_SUCCESS || r == ERROR_MORE_DATA; ++tries) {
    if (tries == 8) break;  // growing faster than it can be read
    data.resize(size);
    DWORD got = size;
    r = RegQueryValueExW(key, kValue, nullptr, &type, size ? data.data() : nullptr, &got);
    size = got;
    if (r == ERROR_SUCCESS) {
      data.resize(got);
      if (type != REG_SZ && type != REG_EXPAND_SZ) {
        why = "it is not a text value";
        return false;
      }
      if (got % 2 != 0) {
        why = "its length is not a whole number of UTF-16 units";
        return false;
      }
      std::u16string all(got / 2, u'\0');
      if (got) std::memcpy(all.data(), data.data(), got);
      const size_t nul = all.find(u'\0');
      v.exists = true;
      v.type = type;
      v.text = all.substr(0, nul);
      v.rest = nul == std::u16string::npos ? std::u16string() : all.substr(nul);
      return true;
    }
  }
  why = "it could not be read (error " + std::to_string(r) + ")";
  return false;
}

bool write_path(HKEY key, const PathValue& v, std::string& why) {
  const std::u16string all = v.text + v.rest;
  const LONG r = RegSetValueExW(key, kValue, 0, v.type, reinterpret_cast<const BYTE*>(all.data()),
                                static_cast<DWORD>(all.size() * sizeof(char16_t)));
  if (r == ERROR_SUCCESS) return true;
  why = "it could not be written (error " + std::to_string(r) + ")";
  return false;
}

int left_alone(const std::string& why) {
  std::cerr << "path_entry: Path is left as it was: " << why << "\n";
  return kLeftAlone;
}

int add(const std::u16string& folder) {
  if (!user_path_entry_ok(folder)) return left_alone("the folder would need quoting on it");
  Key key;
  const LONG r = RegCreateKeyExW(HKEY_CURRENT_USER, L"Environment", 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                                 nullptr, &key.h, nullptr);
  if (r != ERROR_SUCCESS) return left_alone("the Environment key could not be opened (error " + std::to_string(r) + ")");
  PathValue v;
  std::string why;
  if (!read_path(key.h, v, why)) return left_alone(why);
  if (user_path_has(v.text, folder, same_folder)) return 0;
  if (!v.exists) v.rest = std::u16string(1, u'\0');
  const PathAdded how = user_path_add(v.text, v.exists, folder);
  if (!write_path(key.h, v, why)) return left_alone(why);
  return static_cast<int>(how);
}

int remove(const std::u16string& folder, PathAdded how) {
  Key key;
  const LONG r = RegOpenKeyExW(HKEY_CURRENT_USER, L"Environment", 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key.h);
  if (r == ERROR_FILE_NOT_FOUND) return 1;
  if (r != ERROR_SUCCESS) return left_alone("the Environment key could not be opened (error " + std::to_string(r) + ")");
  PathValue v;
  std::string why;
  if (!read_path(key.h, v, why)) return left_alone(why);
  if (!v.exists || !user_path_remove(v.text, folder, how, same_folder)) return 1;
  // A value the installer made, with nothing else in it now, goes as a whole.
  if (how == PathAdded::as_new_value && v.text.empty()) {
    const LONG d = RegDeleteValueW(key.h, kValue);
    if (d != ERROR_SUCCESS) return left_alone("it could not be deleted (error " + std::to_string(d) + ")");
    return 0;
  }
  if (!write_path(key.h, v, why)) return left_alone(why);
  return 0;
}

int usage() {
  std::cerr << "usage: path_entry add <folder>\n       path_entry remove <folder> <1|2|3>\n";
  return kUsage;
}

}  // namespace

int main(int argc, char** argv) {
  HostProgram host(argc, argv);
  const std::vector<std::string> args(host.argv() + 1, host.argv() + host.argc());
  if (args.size() == 2 && args[0] == "add") return add(utf16_from_utf8(args[1]));
  if (args.size() == 3 && args[0] == "remove" && args[2].size() == 1 && args[2][0] >= '1' && args[2][0] <= '3') {
    return remove(utf16_from_utf8(args[1]), static_cast<PathAdded>(args[2][0] - '0'));
  }
  return usage();
}
