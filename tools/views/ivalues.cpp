// ieeedump --values: one walk over the module gathers each unit's types
// (every TY record with its body) and variables (ATN 3 and 8 with their ASN
// in the BB3 tree: fixed addresses; ATN 1 and 10: frame and register
// locals, with their procedure), and the publics and assembler symbols that
// name the addresses pointers hold. Each variable then becomes a tree of
// nodes (fields, elements, leaves with their values) read from the dumps'
// memory, which the text, JSON and difference outputs print.
#include "tools/views/ivalues.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <ostream>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "support/format.h"
#include "tools/dump_text/dtext.h"
#include "tools/ieee_reader/iwalk.h"
#include "tools/views/dio.h"
#include "tools/views/dumpfile.h"
#include "tools/views/iquery_text.h"

using ull = unsigned long long;

namespace {

constexpr int kDefaultIntBits = 16;        // the processor's int
// 16 MiB. build compares each array's byte size with it before reading; whole_missing skips its
// check for a larger structure, whose members are then read one by one.
constexpr uint64_t kMostBytes = 1u << 24;  // a variable larger than this is not read
// Reader::build counts its calls against this, elements before folding included, so an array of
// two million shorts ends in parts that say there are too many. Bit-field members go straight to
// bitfield and do not count.
constexpr uint64_t kMostParts = 1u << 20;  // fields and elements shown of one variable

// ---- the module's variables and types ----

struct VType {
  // 0 marks a type whose TY record could not be read; type_at gives null for it.
  char letter = 0;
  std::string name;
  // The meaning of the items goes by letter, as the code below reads them. S and U: size in MAUs,
  // then name, type and offset for each member. Z: element and last index. A: element, first and
  // last index. g: signed flag and width. N: pairs of name and value. E: names from item 1 on,
  // whose values count from 0.
  std::vector<TyItem> body;
};

// Decides which fields of a VVar hold: address for fixed, where for the other two, which have no
// value in a dump and cannot be taken apart by --var.
enum class VStore : uint8_t { fixed, frame, reg };

struct VVar {  // 24 bytes: a large module has hundreds of thousands
  uint32_t name = 0;  // name index: the walk keeps the names
  int32_t proc = -1;  // into VModel::procs
  uint32_t unit = 0, type = 0;
  uint32_t address = 0;  // MAUs (an ASN value)
  int32_t where = 0;     // frame offset or register
  VStore store = VStore::fixed;
  bool global = false;
};

// Filled by load_module and read-only from then on, except for the mutable members: these are
// caches that const lookups fill, so two threads must not share a model. It points to the open
// module and its walk, which have to outlive it.
struct VModel {
  std::string processor, module;
  char order = 0;
  uint32_t bits_per_mau = 8, bytes_per_mau = 1, maus_per_address = 0;
  std::vector<std::string> units, procs;
  // Per unit, index - 256: the file offset of the type's TY record, 0 for
  // none. A TY record is decoded when a variable needs it, once.
  std::vector<std::vector<uint64_t>> types;
  const SeekableInput* src = nullptr;
  const IeeeWalk* walk = nullptr;  // its names
  // Keyed by the file offset of the TY record. An unordered_map does not move its entries when it
  // grows, so the pointers that type_at hands out stay good while more types are decoded; clearing
  // the map ends them.
  mutable std::unordered_map<uint64_t, VType> decoded;
  mutable std::unique_ptr<InStream> cursor;  // a unit's TY records lie together: one buffer serves many
  mutable std::unordered_map<uint64_t, std::string> names;  // unit << 32 | index

  const VType* type_at(uint32_t unit, uint32_t index) const {
    // Indices below 256 have no TY record here. Callers take null for such a type and for one the
    // module lacks alike, and look in kBuiltins where the index is below 25.
    if (index < 256 || unit >= types.size() || index - 256 >= types[unit].size() || src == nullptr) return nullptr;
    uint64_t at = types[unit][index - 256];
    if (at == 0) return nullptr;
    // The entry is made before the record is read. If the reading fails it stays with letter 0, so
    // later lookups of the same type return null at once instead of reading the record again.
    auto [it, fresh] = decoded.try_emplace(at);
    if (fresh) {
      if (!cursor) cursor = std::make_unique<InStream>(src->file(), 16 * 1024);
      InStream& c = *cursor;
      c.seek(at);
      Irec r;
      std::string why;
      if (irec_read(c, r, why) && r.kind == Rk::TY) {
        it->second.letter = r.letter;
        it->second.name = iwalk_name(*walk, r.ref);
        it->second.body = std::move(r.body);
      }
    }
    return it->second.letter != 0 ? &it->second : nullptr;
  }
  std::vector<VVar> vars;
  // Reader::symbol searches this by halves, so it must be sorted by address before the first value
  // is built; load_module does that after the walk.
  std::vector<std::pair<uint64_t, std::string>> symbols;  // by address: publics and assembler symbols
  // The end is exclusive: a pointer to just past a section counts as outside it.
  std::vector<std::pair<uint64_t, uint64_t>> sections;    // start, end (MAUs)
};

// Turns the stream of records into the lists of a VModel. It keeps a stack of the open blocks,
// from which a variable learns its procedure, and remembers one variable between its ATN, which
// names and types it, and the ASN that gives its address. Frame and register locals need no ASN
// and are stored at the ATN.
class Gather : public IwalkVisitor {
 public:
  explicit Gather(VModel& m) : m_(m) {}
  void record(const IeeeWalk& w, const Irec& r, size_t) override {
    switch (r.kind) {
      case Rk::BB: {
        open_.emplace_back();
        Open& o = open_.back();
        o.type = r.index;
        // A block of type 4 opens a procedure, and so does one of type 6 whose second number is
        // not 0. Its name goes to procs and the block keeps the position, so a variable stores a
        // number and not a copy of the name.
        if ((r.index == 4 || (r.index == 6 && r.nums.size() == 3 && r.nums[1] != 0)) && r.nums.size() == 3)
        {
          o.proc = static_cast<int32_t>(m_.procs.size());
          m_.procs.push_back(r.text);
        }
        // Called for its side effect: it makes the entries of the unit in units and types even
        // when no type or variable of that unit follows.
        if (r.index == 1 || r.index == 3 || r.index == 5 || r.index == 10) unit(w);
        break;
      }
      case Rk::BE:
        if (!open_.empty()) open_.pop_back();
        break;
      case Rk::TY: {
        // The limit keeps a damaged index from growing the table without end: at most 2^24 + 1
        // offsets of eight bytes for one unit, about 128 MiB.
        if (r.index < 256 || r.index - 256 > (1u << 24)) break;
        auto& types = m_.types[unit(w)];
        // The gap is filled with 0, which type_at reads as no record. If an index is given twice
        // in one unit, the later record replaces the earlier.
        if (types.size() <= r.index - 256) types.resize(r.index - 256 + 1);
        types[r.index - 256] = r.at;
        break;
      }
      case Rk::ATN: attribute(w, r); break;
      case Rk::ASN:
        // The ASN belongs to the remembered variable only when both carry the same name index;
        // otherwise the variable is dropped, as it has no address.
        if (want_ && r.index == want_index_) {
          if (symbol_)
            m_.symbols.emplace_back(r.value, iwalk_name(w, var_.name));
          else {
            var_.address = r.value;
            m_.vars.push_back(var_);
          }
        }
        // An ASN ends the wait whether it matched or not, so a second one for the same index
        // cannot store the variable again.
        want_ = false;
        break;
      default: break;
    }
  }

 private:
  struct Open {
    uint32_t type = 0;
    int32_t proc = -1;
  };
  uint32_t unit(const IeeeWalk& w) {
    size_t n = std::max<size_t>(w.units.size(), 1);
    while (m_.units.size() < n) {
      m_.units.push_back(w.units.empty() ? "??" : w.units[m_.units.size()].name);
      m_.types.emplace_back();
    }
    return static_cast<uint32_t>(n - 1);
  }
  // Searches from the innermost block outwards. Blocks that are not procedures hold -1 and are
  // passed over, so a variable in an inner scope gets the procedure around that scope.
  int32_t proc() const {
    for (size_t i = open_.size(); i-- > 0;)
      if (open_[i].proc >= 0) return open_[i].proc;
    return -1;
  }
  void attribute(const IeeeWalk& w, const Irec& r) {
    // A new ATN drops a variable that is still waiting for its ASN, even when the new one turns
    // out to be of no interest.
    want_ = false;
    if (open_.empty()) return;
    // The outermost open block says what kind of part this is: 10 for the assembler symbols and 3
    // for the variables. The same attribute number under another outer block is ignored.
    uint32_t outer = open_.front().type;
    bool symbol = outer == 10 && r.attr == 19;
    // Type 15 is the entry named code in kBuiltins. It has neither a size nor a way to read it, so
    // such names are not listed as variables.
    bool fixed = outer == 3 && (r.attr == 3 || r.attr == 8) && r.type != 15;
    // The test for numbers protects nums[0] below, which holds the frame offset or the register.
    bool local = outer == 3 && (r.attr == 1 || r.attr == 10) && !r.nums.empty();
    if (!symbol && !fixed && !local) return;  // line numbers, lifetimes and the rest
    VVar v;
    v.name = r.index;
    v.unit = unit(w);
    v.type = r.type;
    if (!symbol) v.proc = proc();
    if (symbol) {
      want_ = symbol_ = true;
      want_index_ = r.index;
      var_ = std::move(v);
    } else if (fixed) {
      v.global = r.attr == 8;
      want_ = true;
      symbol_ = false;
      want_index_ = r.index;
      var_ = std::move(v);
    } else {
      v.store = r.attr == 1 ? VStore::frame : VStore::reg;
      v.where = static_cast<int32_t>(r.nums[0]);
      m_.vars.push_back(std::move(v));
    }
  }

  VModel& m_;
  std::vector<Open> open_;
  // symbol_, want_index_ and var_ have a meaning only while want_ is true, between an ATN and the
  // next ASN or ATN.
  bool want_ = false, symbol_ = false;
  uint32_t want_index_ = 0;
  VVar var_;
};

// ---- types ----

// Built-in type indices 0..24: name, bits (0: the module does not say for
// 16..18, which take int_bits; none for the others) and how a value reads.
enum class Leaf { none, sint, uint, chr, flt, raw, enm, ptr, bits };
struct Builtin {
  const char* name;
  uint16_t bits;
  Leaf leaf;
};
// Indexed directly by the type index, so the order is fixed. bits, leaf and name_parts each test
// for an index below 25 before they look here; a longer table needs all three changed.
constexpr Builtin kBuiltins[25] = {
    {"?", 0, Leaf::none},           {"void", 0, Leaf::none},
    {"signed char", 8, Leaf::sint}, {"unsigned char", 8, Leaf::uint},
    {"short", 16, Leaf::sint},      {"unsigned short", 16, Leaf::uint},
    {"long", 32, Leaf::sint},       {"unsigned long", 32, Leaf::uint},
    {"long long", 64, Leaf::sint},  {"unsigned long long", 64, Leaf::uint},
    {"float", 32, Leaf::flt},       {"double", 64, Leaf::flt},
    {"long double", 96, Leaf::raw}, {"long long double", 128, Leaf::raw},
    {"string", 0, Leaf::none},      {"code", 0, Leaf::none},
    {"int", 0, Leaf::sint},         {"unsigned", 0, Leaf::uint},
    {"unsigned int", 0, Leaf::uint}, {"char", 8, Leaf::chr},
    {"long", 32, Leaf::sint},       {"short", 16, Leaf::sint},
    {"unsigned short", 16, Leaf::uint}, {"short int", 16, Leaf::sint},
    {"signed short", 16, Leaf::sint}};

// A light view of the model for one unit. Indices from 256 on are numbered anew in each unit, so a
// variable's type must be looked up with the variable's own unit, or it finds some other type or
// none. Copies share the caches of the model.
struct Types {
  const VModel& m;
  uint32_t unit;
  int int_bits;

  const VType* get(uint32_t index) const {
    return m.type_at(unit, index);
  }
  // Gives 0 for an item that is absent or is text, so a body cut short reads as zeros and not past
  // its end.
  static uint32_t num(const VType& t, size_t i) { return i < t.body.size() && !t.body[i].is_text ? t.body[i].num : 0; }
  // The 32 bits taken as signed: 0xFFFFFFFF is -1.
  static int64_t snum(const VType& t, size_t i) { return static_cast<int32_t>(num(t, i)); }
  // Through typedefs, qualifiers and files to the type that holds the bytes.
  uint32_t resolve(uint32_t index) const {
    // A chain of typedefs that comes back to itself ends after 64 steps as type 0, which has no
    // size and no way to be read, so its variable is shown without a value.
    for (int depth = 0; depth < 64; ++depth) {
      const VType* t = get(index);
      // An index without a record is returned as it is: a built-in type, or one that the module
      // does not hold.
      if (t == nullptr) return index;
      if (t->letter == 'T' || t->letter == 'f')
        index = num(*t, 0);
      else if (t->letter == 'n')
        index = num(*t, 1);
      else
        return index;
    }
    return 0;
  }
  // Array bounds: element, first and last index; false without bounds.
  bool bounds(const VType& t, uint32_t& elem, int64_t& lo, int64_t& hi) const {
    // Set even when the bounds turn out unusable, since name_parts still needs the element type to
    // write an array as []. Callers that want sizes must test the result.
    elem = num(t, 0);
    // A Z array starts at 0 and gives its last index, so a 3 there means four elements. A negative
    // last index counts as no bounds.
    if (t.letter == 'Z') {
      lo = 0;
      hi = snum(t, 1);
      return t.body.size() >= 2 && hi >= 0;
    }
    if (t.body.size() < 3) return false;
    lo = snum(t, 1);
    hi = snum(t, 2);
    return hi >= lo;
  }
  // The size of a type in bits, where 0 stands for unknown: callers then show no value. The depth
  // stops arrays whose elements lead back to themselves.
  uint64_t bits(uint32_t index, int depth = 0) const {
    index = resolve(index);
    if (index < 25) return index >= 16 && index <= 18 ? static_cast<uint64_t>(int_bits) : kBuiltins[index].bits;
    const VType* t = get(index);
    if (t == nullptr || depth > 32) return 0;
    uint64_t mau = m.bits_per_mau;
    switch (t->letter) {
      case 'P': return uint64_t{m.maus_per_address} * mau;
      // Half as wide as a P pointer: with 4 MAUs of 8 bits per address, P has 32 bits and O has
      // 16.
      case 'O': return uint64_t{m.maus_per_address} * mau / 2;
      case 'S':
      case 'U':
      case 's': return num(*t, 0) * mau;
      case 'g': return num(*t, 1);
      case 'R': return num(*t, 3) * mau;
      case 'N':
      case 'E': return static_cast<uint64_t>(int_bits);
      case 'Z':
      case 'A': {
        uint32_t elem;
        int64_t lo, hi;
        if (!bounds(*t, elem, lo, hi)) return 0;
        uint64_t e = bits(elem, depth + 1), r = 0;
        // Four elements of 16 bits give 64. A product that overflows, or goes beyond 2^48 bits,
        // counts as unknown, so the byte arithmetic of the callers cannot wrap.
        if (__builtin_mul_overflow(e, static_cast<uint64_t>(hi - lo + 1), &r) || r > (uint64_t{1} << 48)) return 0;
        return r;
      }
      default: return iindex_letter_bits(t->letter);
    }
  }
  // The partner of bits: scalar needs both a size and a leaf kind to show a value. Structures and
  // arrays give none here, as build takes them apart before it comes to scalar.
  Leaf leaf(uint32_t index) const {
    index = resolve(index);
    if (index < 25) return kBuiltins[index].leaf;
    const VType* t = get(index);
    if (t == nullptr) return Leaf::none;
    switch (t->letter) {
      case 'B':
      case 'I':
      case 'L':
      case 'W': return Leaf::sint;
      case 'C':
      case 'H':
      case 'M':
      case 'Y': return Leaf::uint;
      case 'R': return num(*t, 2) != 0 ? Leaf::sint : Leaf::uint;
      case 'F':
      case 'D': return Leaf::flt;
      case 'K':
      case 'Q':
      case 's': return Leaf::raw;
      case 'N':
      case 'E': return Leaf::enm;
      case 'P':
      case 'O': return Leaf::ptr;
      case 'g': return Leaf::bits;
      default: return Leaf::none;
    }
  }
  // Decides whether an array is printed as a string. Typedefs are followed, but only the built-in
  // 8-bit types count, so an array of a type with a TY record of its own is listed by element.
  bool char_like(uint32_t index) const {
    index = resolve(index);
    return index == 2 || index == 3 || index == 19;
  }
  // The name of a type as a C declaration shows it: base and suffix.
  std::string name(uint32_t index, int depth = 0) const {
    if (depth == 0) {
      // The key joins unit and index: unit 2 with index 0x105 is 0x200000105. The nested call runs
      // at depth 1 and leaves this map alone, so the iterator is still good when the name is
      // stored.
      auto [it, fresh] = m.names.try_emplace(uint64_t{unit} << 32 | index);
      if (fresh) it->second = name(index, 1);
      return it->second;
    }
    std::string suffix;
    std::string base = name_parts(index, suffix, depth);
    return base + suffix;
  }
  std::string name_parts(uint32_t index, std::string& suffix, int depth) const {
    if (index < 25) return kBuiltins[index].name;
    const VType* t = get(index);
    // A type that is absent or nested more than 32 deep is written by its number, such as type
    // 300.
    if (t == nullptr || depth > 32) return format("type %u", index);
    // A named type ends the descent. That is why a structure holding a pointer to its own kind has
    // a finite name.
    if (!t->name.empty()) {
      switch (t->letter) {
        case 'S': return "struct " + t->name;
        case 'U': return "union " + t->name;
        case 'N':
        case 'E': return "enum " + t->name;
        default: return t->name;
      }
    }
    switch (t->letter) {
      case 'P':
      case 'O': return name(num(*t, 0), depth + 1) + " *";
      case 'n':
      case 'T':
      case 'f': return name(t->letter == 'n' ? num(*t, 1) : num(*t, 0), depth + 1);
      case 'Z':
      case 'A': {
        uint32_t elem;
        int64_t lo, hi;
        bool b = bounds(*t, elem, lo, hi);
        std::string inner;
        // The element's own brackets are gathered apart and put after this array's: an array of
        // four arrays of three shorts gives the base short, the inner [3] and so the suffix
        // [4][3].
        std::string base = name_parts(elem, inner, depth + 1);
        // Bounds 0 to 3 are written as the count, [4]; bounds 1 to 3 as the range, [1..3].
        suffix = (!b ? std::string("[]") : lo == 0 ? format("[%lld]", (long long)(hi + 1)) : format("[%lld..%lld]", (long long)lo, (long long)hi)) + inner + suffix;
        return base;
      }
      case 'S': return "struct {...}";
      case 'U': return "union {...}";
      case 'N':
      case 'E': return "enum {...}";
      case 'g': return format("%s:%u", num(*t, 0) ? "signed" : "unsigned", num(*t, 1));
      case 'x': return "procedure";
      case 'R': return format("%lld..%lld", (long long)snum(*t, 0), (long long)snum(*t, 1));
      case 's': return "set";
      default: return format("type %u", index);
    }
  }
};

// ---- the value tree ----

struct VNode {
  std::string label;  // "tick_count", ".mode", "[3]", "[3..63]"
  std::string place;  // "+4", "bits 13..15"
  std::string type;   // "" for array elements
  std::string value;  // "" for a node with children or without a value
  std::string missing;  // the bytes the dumps do not hold, "" when all are there
  // Set along with missing when none of the bytes are there. Folding needs the difference: such
  // elements may join a run, partly held ones may not.
  bool whole_missing = false;
  // When set, is_signed tells which of number and unumber holds the value; json_node writes that
  // one.
  bool has_number = false;
  long long number = 0;
  unsigned long long unumber = 0;
  bool is_signed = false;
  uint64_t address = 0;  // MAUs
  uint64_t size = 0;     // bytes
  // Equal for a single element; in a folded run, the first and last index it stands for.
  int64_t first = 0, last = 0;  // an element run
  bool element = false;
  std::vector<VNode> kids;
};

// Compares what is shown and not where it lies: address, label and type are ignored, and of
// missing only whether there is any. Callers that fold missing elements must compare whole_missing
// themselves.
bool same_values(const VNode& a, const VNode& b) {
  if (a.value != b.value || a.missing.empty() != b.missing.empty() || a.kids.size() != b.kids.size()) return false;
  for (size_t i = 0; i < a.kids.size(); ++i)
    if (!same_values(a.kids[i], b.kids[i])) return false;
  return true;
}

std::string missing_text(const std::vector<bool>& held, uint64_t byte_address, uint32_t per_mau) {
  std::string s;
  for (size_t i = 0; i < held.size();) {
    if (held[i]) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < held.size() && !held[j]) ++j;
    if (!s.empty()) s += ", ";
    // Bytes are turned into MAU addresses, the start rounded down and the end up, so that a MAU
    // lacking one byte is named. With 2 bytes per MAU, bytes 0x101 and 0x102 missing give 0x80 up
    // to, but not including, 0x82.
    uint64_t first = (byte_address + i) / per_mau, end = (byte_address + j + per_mau - 1) / per_mau;
    s += end == first + 1 ? format("0x%llX", (ull)first) : dtext_range(first, end);
    i = j;
  }
  return s;
}

std::string char_text(uint8_t c, char quote) {
  switch (c) {
    case 0: return "\\0";
    case '\n': return "\\n";
    case '\t': return "\\t";
    case '\r': return "\\r";
    case '\\': return "\\\\";
    default:
      // Only the quote in use is escaped: an apostrophe inside a string stays as it is.
      if (c == static_cast<uint8_t>(quote)) return std::string("\\") + quote;
      if (c < 0x20 || c >= 0x7F) return format("\\x%02X", c);
      return std::string(1, static_cast<char>(c));
  }
}

// Numbers as text without the printf machinery: the values of big arrays
// are most of the output.
void put_dec(std::string& s, long long v, bool is_signed, unsigned long long u) {
  // The longest 64-bit number takes 20 characters, sign included, so to_chars cannot run out of
  // room.
  char b[24];
  auto r = is_signed ? std::to_chars(b, b + sizeof b, v) : std::to_chars(b, b + sizeof b, u);
  s.append(b, r.ptr);
}
void put_hex(std::string& s, unsigned long long v, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  char b[20];
  int n = 0;
  // Digits come out lowest first and are copied back in reverse. digits is a least width and cuts
  // nothing off: 0x1F with 4 gives 0x001F. It may be at most 20, the size of b.
  do {
    b[n++] = kDigits[v & 15];
    v >>= 4;
  } while (v != 0 || n < digits);
  s += "0x";
  while (n > 0) s += b[--n];
}
// "-2 (0xFFFE)"
std::string int_text(long long sv, bool is_signed, unsigned long long v, int digits) {
  std::string s;
  put_dec(s, sv, is_signed, v);
  s += " (";
  put_hex(s, v, digits);
  s += ')';
  return s;
}

// Builds the node tree of one variable from one memory. Addresses passed between these methods
// count bytes, while VNode::address counts MAUs; mau converts. A new Reader is made for each tree,
// which starts parts at 0 again.
struct Reader {
  const VModel& m;
  const DumpMemory& mem;
  Types t;
  // False for --diff: folding would give two trees of one type different numbers of children, and
  // diff_nodes pairs children by position.
  bool fold = true;
  mutable uint64_t parts = 0;  // nodes built for this variable: a damaged module's types may nest without end

  uint64_t mau(uint64_t byte_address) const { return byte_address / m.bytes_per_mau; }

  // Reads n bytes; false (with node.missing set) when any is not in the dumps.
  bool read(VNode& n, uint64_t at, size_t count, std::vector<uint8_t>& bytes) const {
    bytes.resize(count);
    // The map of held bytes, one flag per byte, is made only after this fails, so a complete read
    // does without it.
    if (mem.get_all(at, bytes.data(), count)) return true;
    std::vector<bool> held;
    if (mem.get(at, bytes.data(), held, count) == count) return true;
    n.missing = missing_text(held, at, m.bytes_per_mau);
    n.whole_missing = std::none_of(held.begin(), held.end(), [](bool b) { return b; });
    return false;
  }

  // The bytes as one number in the module's byte order.
  uint64_t assemble(const std::vector<uint8_t>& b) const {
    uint64_t v = 0;
    // Builds from the most significant byte down. Bytes 34 12 give 0x1234 in a little-endian
    // module, where the last byte is taken first, and 0x3412 otherwise. More than eight bytes
    // would lose the first ones, so callers keep to eight.
    for (size_t i = 0; i < b.size(); ++i) v = v << 8 | b[m.order == 'L' ? b.size() - 1 - i : i];
    return v;
  }

  static std::string bytes_text(const std::vector<uint8_t>& b) {
    std::string s = "bytes";
    for (uint8_t c : b) s += format(" %02X", c);
    return s;
  }

  // The name for a pointer's target, or nothing. With a section from 0x100 to 0x200 and a symbol
  // buf at 0x120, the value 0x124 gives <buf+4>. A value outside the sections gets no name,
  // however near a symbol lies.
  std::string symbol(uint64_t address) const {
    bool inside = false;
    for (const auto& [start, end] : m.sections) inside = inside || (address >= start && address < end);
    if (!inside) return "";
    // Finds the first symbol beyond the address, so the one before it is the nearest at or below;
    // at the very beginning there is none.
    auto it = std::upper_bound(m.symbols.begin(), m.symbols.end(), address,
                               [](uint64_t a, const std::pair<uint64_t, std::string>& s) { return a < s.first; });
    if (it == m.symbols.begin()) return "";
    --it;
    // Sections may overlap, so the lowest start among those holding the address is the limit. A
    // symbol below it belongs to something before the section and would be a misleading name.
    uint64_t lowest = UINT64_MAX;
    for (const auto& [start, end] : m.sections)
      if (address >= start && address < end) lowest = std::min(lowest, start);
    if (it->first < lowest) return "";
    // The first of the symbols at that address.
    auto first = std::lower_bound(m.symbols.begin(), it + 1, it->first,
                                  [](const std::pair<uint64_t, std::string>& s, uint64_t a) { return s.first < a; });
    uint64_t off = address - first->first;
    return " <" + first->second + (off ? format("+%llu", (ull)off) : std::string()) + ">";
  }

  void scalar(VNode& n, uint32_t type, uint64_t at) const {
    Leaf k = t.leaf(type);
    uint64_t bits = t.bits(type);
    n.size = (bits + 7) / 8;
    // Covers types without a readable form, unknown sizes and sizes that are not whole bytes. It
    // must come before the shift by bits - 1 below, which a size of 0 would break.
    if (k == Leaf::none || bits == 0 || bits % 8 != 0) {
      n.value = t.resolve(type) == 1 ? "(void: no value)" : "(no value: the size is not known)";
      return;
    }
    std::vector<uint8_t> b;
    if (!read(n, at, n.size, b)) return;
    // Without a known byte order a value of several bytes cannot be put together, so its bytes are
    // listed. A single byte needs no order and goes on.
    if (n.size > 8 || k == Leaf::raw || (n.size > 1 && m.order != 'L' && m.order != 'M')) {
      n.value = bytes_text(b);
      return;
    }
    uint64_t v = assemble(b);
    int digits = static_cast<int>(n.size * 2);
    uint64_t sign = uint64_t{1} << (bits - 1);
    // Extends the sign to 64 bits. For 16 bits and 0xFFFE the sign bit is 0x8000, the bits above
    // 0xFFFF are set and the result is -2. A 64-bit value is taken as it is.
    long long sv = static_cast<long long>(bits < 64 && (v & sign) ? v | ~((sign << 1) - 1) : v);
    switch (k) {
      case Leaf::sint:
        n.value = int_text(sv, true, v, digits);
        n.has_number = n.is_signed = true;
        n.number = sv;
        break;
      case Leaf::uint:
        n.value = int_text(0, false, v, digits);
        n.has_number = true;
        n.unumber = v;
        break;
      case Leaf::chr:
        n.value = "'" + char_text(static_cast<uint8_t>(v), '\'') + format("' (0x%02X)", static_cast<unsigned>(v));
        n.has_number = true;
        n.unumber = v;
        break;
      case Leaf::flt:
        if (n.size == 4) {
          uint32_t u = static_cast<uint32_t>(v);
          float f;
          std::memcpy(&f, &u, 4);
          // Nine significant digits here and seventeen for a double are enough to get the same
          // value back from the text.
          n.value = format("%.9g (0x%08X)", static_cast<double>(f), u);
        } else {
          double d;
          std::memcpy(&d, &v, 8);
          n.value = format("%.17g (0x%016llX)", d, (ull)v);
        }
        break;
      case Leaf::enm: {
        n.has_number = n.is_signed = true;
        n.number = sv;
        // Stays when no constant has this value, so an enumeration holding a stray number still
        // shows it.
        n.value = format("%lld", sv);
        const VType* e = t.get(t.resolve(type));
        if (e == nullptr) break;
        if (e->letter == 'N') {
          // N gives each constant's value beside its name. E, below, gives names only: the name in
          // item 1 stands for 0, the one in item 2 for 1.
          for (size_t i = 0; i + 1 < e->body.size(); i += 2)
            if (e->body[i].is_text && static_cast<int32_t>(e->body[i + 1].num) == sv) {
              n.value = e->body[i].text + format(" (%lld)", sv);
              break;
            }
        } else {
          for (size_t i = 1; i < e->body.size(); ++i)
            if (e->body[i].is_text && static_cast<long long>(i - 1) == sv) {
              n.value = e->body[i].text + format(" (%lld)", sv);
              break;
            }
        }
        break;
      }
      case Leaf::ptr:
        // The digits follow the pointer's own size, so a 16-bit pointer shows four. The symbol is
        // looked up by the same number, a MAU address.
        n.value = format("0x%0*llX", digits, (ull)v) + symbol(v);
        n.has_number = true;
        n.unumber = v;
        break;
      default: n.value = bytes_text(b); break;
    }
  }

  // A bit field of width bits at bit offset bit from the byte address at:
  // the bits count from the first byte's most significant bit in a
  // big-endian module, from its least significant bit in a little-endian one.
  void bitfield(VNode& n, const VType& g, uint64_t at, uint64_t bit) const {
    uint32_t width = Types::num(g, 1);
    bool is_signed = Types::num(g, 0) != 0;
    n.place = format("bits %llu..%llu", (ull)bit, (ull)(bit + width - 1));
    // Finds the bytes the field touches. Bit 13 with width 3 starts in byte 1, skips 5 bits and
    // needs (5 + 3 + 7) / 8 = 1 byte.
    uint64_t first = bit / 8, skip = bit % 8, count = (skip + width + 7) / 8;
    n.size = count;
    // A field can touch nine bytes, as 60 bits after a skip of 7 do, and these do not fit in v.
    // They are shown as bytes, as is a field in a module without a byte order.
    if (width == 0 || width > 64 || count > 8 || (m.order != 'L' && m.order != 'M')) {
      std::vector<uint8_t> b;
      if (read(n, at + first, count, b)) n.value = bytes_text(b);
      return;
    }
    std::vector<uint8_t> b;
    if (!read(n, at + first, count, b)) return;
    uint64_t v = assemble(b);
    // Brings the field down to bit 0. For bit 13, width 3 and the byte 0xA7, a little-endian
    // module shifts by 5 and gets 5; a big-endian one shifts by 8 - 5 - 3 = 0 and, after the mask,
    // gets 7.
    v = m.order == 'L' ? v >> skip : v >> (count * 8 - skip - width);
    // A width of 64 needs no mask, and shifting by 64 would be undefined.
    if (width < 64) v &= (uint64_t{1} << width) - 1;
    int digits = static_cast<int>((width + 3) / 4);
    if (is_signed && width < 64 && (v >> (width - 1)) & 1) {
      // Sets the bits above the field: width 3 with the value 5 becomes -3.
      long long sv = static_cast<long long>(v | ~((uint64_t{1} << width) - 1));
      n.value = format("%lld (0x%0*llX)", sv, digits, (ull)v);
      n.has_number = n.is_signed = true;
      n.number = sv;
    } else {
      n.value = format("%llu (0x%0*llX)", (ull)v, digits, (ull)v);
      n.has_number = true;
      n.unumber = v;
    }
  }

  void text(VNode& n, uint64_t at, uint64_t count) const {
    std::vector<uint8_t> b;
    n.size = count;
    if (!read(n, at, count, b)) return;
    size_t nul = std::find(b.begin(), b.end(), 0) - b.begin();
    std::string s = "\"";
    for (size_t i = 0; i < nul; ++i) s += char_text(b[i], '"');
    s += '"';
    if (nul == b.size()) {
      // The bytes after the first NUL are mentioned only when one of them is not 0. 41 42 00 00
      // prints as AB alone, while 41 00 42 adds that 42 follows the NUL at [1].
      s += " (no NUL)";
    } else if (std::any_of(b.begin() + nul, b.end(), [](uint8_t c) { return c != 0; })) {
      s += format(", after the NUL at [%zu]:", nul);
      for (size_t i = nul + 1; i < b.size(); ++i) s += format(" %02X", b[i]);
    }
    n.value = s;
  }

  // Fills n (its label and type set by the caller) with the value of type at
  // the byte address.
  void build(VNode& n, uint32_t type, uint64_t at, int depth = 0) const {
    n.address = mau(at);
    uint32_t r = t.resolve(type);
    const VType* d = t.get(r);
    // Ends a structure that contains itself, which a damaged module can describe; the limit on
    // parts alone would let it go far too deep.
    if (depth > 16) {
      n.value = "(types nested too deep)";
      return;
    }
    if (++parts > kMostParts) {
      n.value = "(too many parts to show)";
      return;
    }
    if (d != nullptr && (d->letter == 'S' || d->letter == 'U')) {
      n.size = Types::num(*d, 0) * uint64_t{m.bytes_per_mau};
      // When the dumps hold nothing of the structure, it becomes one line without members. When
      // they hold a part, the members follow and each reports its own gaps.
      if (whole_missing(n, at)) return;
      for (size_t i = 1; i + 3 <= d->body.size(); i += 3) {
        if (!d->body[i].is_text) break;
        VNode k;
        k.label = "." + d->body[i].text;
        uint32_t mt = d->body[i + 1].num;
        // Counted in bits for a bit-field member and in MAUs for the others, both from the start
        // of the structure. The member's resolved type must therefore be known before the offset
        // is used.
        uint64_t off = d->body[i + 2].num;
        k.type = t.name(mt);
        const VType* g = t.get(t.resolve(mt));
        if (g != nullptr && g->letter == 'g') {
          k.address = mau(at + off / 8);
          bitfield(k, *g, at, off);
        } else {
          k.place = format("+%llu", (ull)off);
          build(k, mt, at + off * m.bytes_per_mau, depth + 1);
        }
        n.kids.push_back(std::move(k));
      }
      return;
    }
    if (d != nullptr && (d->letter == 'Z' || d->letter == 'A')) {
      uint32_t elem;
      int64_t lo, hi;
      uint64_t ebits = 0;
      if (!t.bounds(*d, elem, lo, hi) || (ebits = t.bits(elem)) == 0 || ebits % 8 != 0) {
        n.value = "(no value: the size is not known)";
        return;
      }
      uint64_t esize = ebits / 8;
      n.size = esize * static_cast<uint64_t>(hi - lo + 1);
      if (n.size > kMostBytes) {
        n.value = format("(%llu bytes: too large to show)", (ull)n.size);
        return;
      }
      // An array of characters becomes one string node, so it has no element nodes and is not
      // folded.
      if (t.char_like(elem)) {
        text(n, at, n.size);
        return;
      }
      if (whole_missing(n, at)) return;
      std::vector<VNode> all;
      for (int64_t i = lo; i <= hi; ++i) {
        VNode k;
        // The label is left empty until folding is done, which saves making a string for each
        // element that disappears into a run.
        k.element = true;
        k.first = k.last = i;
        build(k, elem, at + static_cast<uint64_t>(i - lo) * esize, depth + 1);
        all.push_back(std::move(k));
      }
      // Runs of three or more equal elements folded into one.
      for (size_t i = 0; i < all.size();) {
        size_t j = i + 1;
        // Elements that miss a part of their bytes are each shown; those that miss all fold.
        bool partly = !all[i].missing.empty() && !all[i].whole_missing;
        while (fold && !partly && j < all.size() && same_values(all[i], all[j]) && all[j].whole_missing == all[i].whole_missing) ++j;
        // Two equal elements stay two lines; from three on, the first is kept and its last index
        // moved to the end of the run.
        if (j - i >= 3) {
          all[i].last = all[j - 1].last;
          if (all[i].whole_missing) {
            // The kept element names only its own missing bytes, so its text is replaced by the
            // range of the whole run. The end is the last element's address plus its size, rounded
            // up to whole MAUs.
            uint64_t end = all[j - 1].address + (esize + m.bytes_per_mau - 1) / m.bytes_per_mau;
            all[i].missing = dtext_range(all[i].address, end);
          }
          n.kids.push_back(std::move(all[i]));
        } else {
          for (size_t k = i; k < j; ++k) n.kids.push_back(std::move(all[k]));
        }
        i = j;
      }
      for (VNode& k : n.kids)
      {
        k.label.assign(1, '[');
        put_dec(k.label, k.first, true, 0);
        if (k.first != k.last) {
          k.label += "..";
          put_dec(k.label, k.last, true, 0);
        }
        k.label += ']';
      }
      return;
    }
    // A variable or element that is itself a bit field has its bits at the start of its own
    // address, so there is no offset worth showing and the place is cleared.
    if (d != nullptr && d->letter == 'g') {
      bitfield(n, *d, at, 0);
      n.place.clear();
      return;
    }
    scalar(n, type, at);
  }

  // True when not one byte of n is held; n.missing then stays set and stands for the whole node. A
  // size of 0 or above the limit gives false without a read, and the caller goes on to the parts.
  // n.size must be set before the call.
  bool whole_missing(VNode& n, uint64_t at) const {
    if (n.size == 0 || n.size > kMostBytes) return false;
    std::vector<uint8_t> b;
    if (read(n, at, n.size, b)) return false;
    if (n.whole_missing) return true;
    // Otherwise the outputs would take the node as missing and leave out its children.
    n.missing.clear();  // each part says which of its bytes are missing
    return false;
  }
};

// ---- output ----

std::string address_column(uint64_t address) {
  std::string s = iquery_hex(address);
  s.resize(std::max<size_t>(s.size(), 10), ' ');
  return s;
}

std::string head(const VNode& n) {
  std::string s = n.label;
  if (!n.place.empty()) s += " (" + n.place + ")";
  if (!n.type.empty()) s += ": " + n.type;
  return s;
}

// Missing bytes come before a value. Both sides of a difference go through here, so a variable
// held in only one dump counts as changed.
std::string value_of(const VNode& n) {
  if (!n.missing.empty()) return "? (not in the dump: " + n.missing + ")";
  return n.value;
}

void print_node(const VNode& n, int depth, std::string& buf) {
  size_t start = buf.size();
  buf += iquery_hex(n.address);
  // Pads to the ten characters of an eight-digit address, so the names line up; longer addresses
  // push their line to the right.
  if (buf.size() - start < 10) buf.append(10 - (buf.size() - start), ' ');
  buf.append(2 + static_cast<size_t>(depth) * 2, ' ');
  buf += n.label;
  if (!n.place.empty()) buf.append(" (").append(n.place).append(")");
  if (!n.type.empty()) buf.append(": ").append(n.type);
  if (!n.missing.empty())
    buf.append(" = ? (not in the dump: ").append(n.missing).append(")");
  else if (!n.value.empty())
    buf.append(" = ").append(n.value);
  buf += '\n';
  // A node with missing set stands for all that is below it, so its children are left out.
  if (n.missing.empty())
    for (const VNode& k : n.kids) print_node(k, depth + 1, buf);
}

std::string json_string(const std::string& s) {
  std::string q = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\')
      q += '\\', q += static_cast<char>(c);
    else if (c < 0x20)
      q += format("\\u%04x", c);
    else
      q += static_cast<char>(c);
  }
  return q + "\"";
}

void json_node(const VNode& n, std::string& s) {
  s += "{";
  if (n.element) {
    s += format("\"first\": %lld, \"last\": %lld", (long long)n.first, (long long)n.last);
  } else {
    s += "\"name\": " + json_string(n.label.starts_with(".") ? n.label.substr(1) : n.label);
  }
  if (!n.place.empty()) {
    // The place has one of two forms: +4 becomes the number 4 as an offset, and bits 13..15 loses
    // its first five characters and stays a string.
    if (n.place[0] == '+')
      s += ", \"offset\": " + n.place.substr(1);
    else
      s += ", \"bits\": " + json_string(n.place.substr(5));
  }
  if (!n.type.empty()) s += ", \"type\": " + json_string(n.type);
  s += format(", \"address\": %llu, \"size\": %llu", (ull)n.address, (ull)n.size);
  if (!n.missing.empty()) {
    s += ", \"missing\": " + json_string(n.missing);
  } else {
    if (!n.value.empty()) s += ", \"value\": " + json_string(n.value);
    if (n.has_number) s += n.is_signed ? format(", \"number\": %lld", n.number) : format(", \"number\": %llu", n.unumber);
    if (!n.kids.empty()) {
      // Children are either all elements or all members, so the first one tells which name the
      // list gets.
      s += n.kids.front().element ? ", \"elements\": [" : ", \"fields\": [";
      for (size_t i = 0; i < n.kids.size(); ++i) {
        if (i) s += ", ";
        json_node(n.kids[i], s);
      }
      s += "]";
    }
  }
  s += "}";
}

// Elements as the full output shows them: three or more equal ones that the
// dumps hold as one run (the trees of --diff keep every element).
std::vector<VNode> folded(const std::vector<VNode>& kids) {
  // Works on trees built with fold off, after they were compared. Unlike the folding in build it
  // leaves missing elements apart, since their texts name different addresses.
  std::vector<VNode> out;
  for (size_t i = 0; i < kids.size();) {
    size_t j = i + 1;
    while (kids[i].element && kids[i].missing.empty() && j < kids.size() && kids[j].missing.empty() &&
           same_values(kids[i], kids[j]))
      ++j;
    bool run = j - i >= 3;
    // A run is copied once, from its first element; otherwise each element from i to j is copied.
    // Children are folded in turn, so arrays inside structures shrink too.
    for (size_t n = i; n < (run ? i + 1 : j); ++n) {
      VNode k = kids[n];
      k.kids = folded(kids[n].kids);
      if (run) {
        k.last = kids[j - 1].last;
        k.label.assign(1, '[');
        put_dec(k.label, k.first, true, 0);
        k.label += "..";
        put_dec(k.label, k.last, true, 0);
        k.label += ']';
      }
      out.push_back(std::move(k));
    }
    i = j;
  }
  return out;
}

// The changed leaves of two trees of one type, each under the lines of the
// nodes that hold it (printed once).
void diff_nodes(const VNode& a, const VNode& b, std::vector<const VNode*>& path, size_t& printed, std::string& buf,
                std::vector<std::string>* json, const std::string& where) {
  // Descends only while both sides have the same number of children and neither is missing. A
  // structure that one dump lacks altogether is thus compared as a whole, by its text.
  bool leaf = (a.kids.empty() && b.kids.empty()) || !a.missing.empty() || !b.missing.empty() ||
              a.kids.size() != b.kids.size();
  if (leaf) {
    std::string va = value_of(a), vb = value_of(b);
    if (va == vb) return;
    if (json) {
      // A node with children has no value text, so a placeholder shows that there is something on
      // that side.
      auto shown = [](const VNode& n, const std::string& v) { return v.empty() && !n.kids.empty() ? std::string("{...}") : v; };
      va = shown(a, va);
      vb = shown(b, vb);
      std::string s = "{\"path\": " + json_string(where) + ", \"address\": " + format("%llu", (ull)a.address);
      if (!a.type.empty()) s += ", \"type\": " + json_string(a.type);
      s += ", \"before\": " + json_string(va) + ", \"after\": " + json_string(vb) + "}";
      json->push_back(s);
      return;
    }
    // path holds the nodes around this one, and printed says how many of them are already in buf.
    // Two changed fields of one structure therefore share a single line for the structure.
    for (; printed < path.size(); ++printed) {
      buf += address_column(path[printed]->address) + "  " + std::string(printed * 2, ' ') + head(*path[printed]) + "\n";
    }
    auto shown = [](const VNode& n, const std::string& v) { return v.empty() && !n.kids.empty() ? std::string("{...}") : v; };
    buf += address_column(a.address) + "  " + std::string(path.size() * 2, ' ') + head(a) + " = " + shown(a, va) +
           " -> " + shown(b, vb) + "\n";
    if (b.missing.empty())  // the parts of what the dump after holds, where it held none before
      for (const VNode& k : folded(b.kids)) print_node(k, static_cast<int>(path.size()) + 1, buf);
    return;
  }
  path.push_back(&a);
  for (size_t i = 0; i < a.kids.size(); ++i)
    diff_nodes(a.kids[i], b.kids[i], path, printed, buf, json, where + a.kids[i].label);
  path.pop_back();
  // Once a node is left, its line no longer counts as printed: the next sibling at that depth has
  // to write its own.
  printed = std::min(printed, path.size());
}

// ---- options ----

struct DumpArg {
  std::string path;
  bool raw = false;
  // Read together with raw: for Intel hex it stays 0.
  uint64_t base = 0;
};

struct ValOpts {
  std::string module;
  std::vector<DumpArg> dumps;
  std::vector<std::string> vars;
  bool json = false, diff = false;
  int int_bits = kDefaultIntBits;
};

// Returns whether why is still empty at the end, so the caller must pass it in empty. On false,
// why holds the message and o may be half filled.
bool parse(int argc, char** argv, ValOpts& o, std::string& why) {
  // have_base says that a --base still waits for its dump. The next dump takes the address and
  // clears it, so each raw dump needs a --base of its own.
  bool names_only = false, have_base = false;
  uint64_t base = 0;
  // Takes both --var=x and --var x. In the second form it moves i on, so that the loop does not
  // read the value as an argument.
  auto value = [&](int& i, const std::string& a, const char* opt, std::string& v) {
    size_t len = std::strlen(opt);
    if (a.size() > len && a[len] == '=') {
      v = a.substr(len + 1);
      return true;
    }
    if (++i >= argc) {
      why = std::string(opt) + " needs a value";
      return false;
    }
    v = argv[i];
    return true;
  };
  auto is = [](const std::string& a, const char* opt) {
    size_t len = std::strlen(opt);
    // The option must end here or go on with an equals sign; --variable is not taken for --var.
    return a.compare(0, len, opt) == 0 && (a.size() == len || a[len] == '=');
  };
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i], v;
    // The first argument that is not an option is the module and the later ones are dumps. A lone
    // - counts as a file, and after -- so does everything else.
    if (names_only || a == "-" || a.empty() || a[0] != '-') {
      if (o.module.empty()) {
        o.module = a;
        if (have_base) {
          why = "--base goes before a dump, not before the module";
          return false;
        }
      } else {
        o.dumps.push_back(DumpArg{a, have_base, base});
        have_base = false;
      }
    } else if (a == "--") {
      names_only = true;
    } else if (a == "--values") {
    } else if (a == "--diff") {
      o.diff = true;
    } else if (a == "--json") {
      o.json = true;
    } else if (is(a, "--var")) {
      if (!value(i, a, "--var", v)) return false;
      if (v.empty()) {
        why = "--var needs a variable: name, unit:name, name.field, name[index]";
        return false;
      }
      o.vars.push_back(v);
    } else if (is(a, "--base")) {
      if (!value(i, a, "--base", v)) return false;
      if (!iquery_parse_address(v, base)) {
        why = "--base takes a hex address, not " + v;
        return false;
      }
      have_base = true;
    } else if (is(a, "--int-bits")) {
      if (!value(i, a, "--int-bits", v)) return false;
      if (v != "8" && v != "16" && v != "32" && v != "64") {
        why = "--int-bits is 8, 16, 32 or 64, not " + v;
        return false;
      }
      o.int_bits = std::stoi(v);
    } else {
      why = a + (a.starts_with("--") ? " does not go with --values" : ": unknown option");
      return false;
    }
  }
  // Tested first: with a --base left over and no dump given, the message about the address is the
  // more helpful one.
  if (have_base)
    why = "--base names the address of the raw dump after it: no dump follows";
  else if (o.module.empty())
    why = "no module named";
  else if (o.dumps.empty())
    why = "--values needs a dump: Intel hex, or a raw binary after --base ADDRESS";
  else if (o.diff && o.dumps.size() != 2)
    why = "--diff compares two dumps: BEFORE and AFTER";
  return why.empty();
}

// ---- picking variables ----

std::string vname(const VModel& m, const VVar& v) { return iwalk_name(*m.walk, v.name); }
std::string vproc(const VModel& m, const VVar& v) { return v.proc >= 0 ? m.procs[v.proc] : std::string(); }

// A static of a procedure and a local as "proc.name".
std::string qualified(const VModel& m, const VVar& v) {
  return v.proc < 0 || (v.store == VStore::fixed && v.global) ? vname(m, v) : vproc(m, v) + "." + vname(m, v);
}

// What one --var leads to. When bits is set, at is still the address of the structure around the
// field and bit counts from there, which is what Reader::bitfield expects.
struct Pick {
  const VVar* var = nullptr;
  std::string label;  // the path as given, without the unit
  uint32_t type = 0;
  uint64_t at = 0;  // bytes
  const VType* bits = nullptr;
  uint64_t bit = 0;
};

// Turns a path into a variable, a type and an address. The longest variable name that begins the
// path is found first; the rest is then followed field by field and index by index. On false, why
// says which part failed.
bool pick(const VModel& m, const Types& base, const std::string& path, Pick& p, std::string& why) {
  std::string unit, rest = path;
  size_t colon = path.find(':');
  // A colon separates a unit only when it stands before the first . or [. Without either of these,
  // find_first_of gives npos, which is larger than any position.
  if (colon != std::string::npos && colon < path.find_first_of(".[")) {
    unit = path.substr(0, colon);
    rest = path.substr(colon + 1);
  }
  size_t best = 0;
  std::vector<const VVar*> found;
  for (const VVar& v : m.vars) {
    if (!unit.empty() && m.units[v.unit] != unit) continue;
    // Both names are tried because a dot is ambiguous: main.count may be a field of a variable
    // main, matching 4 characters, or a static of the procedure main, matching all 10. The longer
    // match wins.
    for (const std::string& name : {qualified(m, v), vname(m, v)}) {
      if (!rest.starts_with(name) || (rest.size() > name.size() && rest[name.size()] != '.' && rest[name.size()] != '['))
        continue;
      if (name.size() > best) best = name.size(), found.clear();
      // For a variable outside procedures the two names are the same, so it would be found twice
      // and look ambiguous without the search.
      if (name.size() == best && std::find(found.begin(), found.end(), &v) == found.end()) found.push_back(&v);
    }
  }
  if (found.empty()) {
    why = "no variable " + rest + (unit.empty() ? std::string() : " in unit " + unit);
    return false;
  }
  if (found.size() > 1) {
    why = rest.substr(0, best) + " is a variable of more than one unit or procedure:";
    for (const VVar* v : found) why += " " + m.units[v->unit] + ":" + qualified(m, *v);
    return false;
  }
  p.var = found.front();
  p.label = rest;
  p.type = p.var->type;
  p.at = uint64_t{p.var->address} * m.bytes_per_mau;
  // A frame or register variable can be named as a whole, to be listed without a value, but has no
  // bytes in which to find a part.
  if (p.var->store != VStore::fixed) {
    if (best != rest.size()) {
      why = rest.substr(0, best) + " has no address: its parts are not in a dump";
      return false;
    }
    return true;
  }
  // The types come from the variable's own unit; only the width of int is taken from base.
  Types t{m, p.var->unit, base.int_bits};
  // Each pass uses up one .field or [index] and moves p.at and p.type to that part, so the next
  // one is looked up in the new type.
  for (size_t i = best; i < rest.size();) {
    if (p.bits != nullptr) {
      why = rest.substr(0, i) + " is a bit field: it has no parts";
      return false;
    }
    const VType* d = t.get(t.resolve(p.type));
    if (rest[i] == '.') {
      size_t end = std::min(rest.find_first_of(".[", i + 1), rest.size());
      std::string field = rest.substr(i + 1, end - i - 1);
      if (d == nullptr || (d->letter != 'S' && d->letter != 'U')) {
        why = rest.substr(0, i) + " is no structure or union: it has no field " + field;
        return false;
      }
      bool ok = false;
      for (size_t k = 1; k + 3 <= d->body.size(); k += 3) {
        if (d->body[k].text != field) continue;
        uint32_t mt = d->body[k + 1].num;
        uint64_t off = d->body[k + 2].num;
        const VType* g = t.get(t.resolve(mt));
        if (g != nullptr && g->letter == 'g') {
          // p.at stays where it is, at the structure, and the offset in bits is kept beside it.
          p.bits = g;
          p.bit = off;
        } else {
          p.at += off * m.bytes_per_mau;
        }
        p.type = mt;
        ok = true;
        break;
      }
      if (!ok) {
        why = rest.substr(0, i) + " has no field " + field;
        return false;
      }
      i = end;
    } else {
      size_t close = rest.find(']', i);
      // Without a closing bracket the index is empty, which is refused below just like [].
      std::string index = close == std::string::npos ? "" : rest.substr(i + 1, close - i - 1);
      uint32_t elem;
      int64_t lo, hi;
      if (d == nullptr || (d->letter != 'Z' && d->letter != 'A') || !t.bounds(*d, elem, lo, hi)) {
        why = rest.substr(0, i) + " is no array with bounds";
        return false;
      }
      char* end = nullptr;
      // Base 0 takes decimal, 0x for hex and a leading 0 for octal, so [010] is element 8.
      long long n = index.empty() ? 0 : std::strtoll(index.c_str(), &end, 0);
      if (index.empty() || *end != 0) {
        why = "[" + index + "]: an index is a number";
        return false;
      }
      if (n < lo || n > hi) {
        why = format("%s[%lld]: the index lies outside %lld..%lld", rest.substr(0, i).c_str(), n, (long long)lo, (long long)hi);
        return false;
      }
      // Counted from the first index: in an array from 1 to 5 of 16-bit elements, [3] lies (3 - 1)
      // * 2 = 4 bytes in.
      p.at += static_cast<uint64_t>(n - lo) * (t.bits(elem) / 8);
      p.type = elem;
      i = close + 1;
    }
  }
  return true;
}

// ---- the run ----

int fail(std::ostream& out, std::ostream& err, const std::string& text) {
  return dio_failed(out, err, "ieeedump", text);
}

// The module stays open (src) and its walk (w) kept for the names: the
// types are read from it as the variables need them.
bool load_module(const std::string& path, SeekableInput& src, IeeeWalk& w, VModel& m, std::string& why) {
  std::string name = dio_name(path);
  if (!src.open(path, why, iwalk_stream_bound)) {
    why = "cannot read " + name + ": " + why;
    return false;
  }
  if (src.is_stdout()) {
    why = dio_stdout_is_input();
    return false;
  }
  m.src = &src;
  m.walk = &w;
  m.vars.reserve(static_cast<size_t>(src.size() / 128));  // untouched pages cost no memory
  Gather g(m);
  std::string decode_error;
  uint64_t decode_at = 0;
  bool complete = iwalk_run(w, src, &g, decode_error, decode_at);
  // Asked before the result of the walk, so that a failed read is reported as such and not as a
  // damaged module.
  if (src.read_error() != 0) {
    why = dio_read_error(src.read_error(), name);
    return false;
  }
  if (!complete) {
    why = name + ": damaged module: " + format("offset 0x%llX: ", (ull)decode_at) + decode_error;
    return false;
  }
  if (w.fault) {
    why = name + ": " + format("offset 0x%llX: ", (ull)w.fault->at) + w.fault->text;
    return false;
  }
  m.processor = w.processor;
  m.module = w.module;
  m.order = w.order;
  m.bits_per_mau = w.bits_per_mau;
  // At least 1, because Reader::mau and missing_text divide by it.
  m.bytes_per_mau = std::max<uint32_t>(w.bytes_per_mau, 1);
  m.maus_per_address = w.maus_per_address;
  for (const WalkPublic& p : w.publics)
    if (p.has_value) m.symbols.emplace_back(p.value, p.name);
  // The walk has already added the assembler symbols, and the publics come after them. A stable
  // sort keeps that order at equal addresses, and Reader::symbol takes the first, so an assembler
  // symbol goes before a public.
  std::stable_sort(m.symbols.begin(), m.symbols.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // The start is widened before the size is added, so that a section reaching the top of a 32-bit
  // space does not get an end of 0.
  for (const WalkSection& s : w.sections) m.sections.emplace_back(s.start, uint64_t{s.start} + s.size);
  return true;
}

bool load_dump(const DumpArg& d, DumpMemory& mem, std::string& why) {
  SeekableInput src;
  std::string name = dio_name(d.path);
  if (!src.open(d.path, why)) {
    why = "cannot read " + name + ": " + why;
    return false;
  }
  if (!d.raw) {
    uint8_t first = 0;
    // Catches a raw binary given without --base and says what to do. Line ends before the first
    // record are let through, and an empty file is left to dumpfile_read.
    if (src.read_at(0, &first, 1) == 1 && first != ':' && first != '\r' && first != '\n') {
      why = name + ": not Intel hex (no ':' at its start); a raw binary goes after --base ADDRESS";
      return false;
    }
  }
  bool ok = dumpfile_read(src, d.raw, d.base, mem, why);
  if (src.read_error() != 0) {
    why = dio_read_error(src.read_error(), name);
    return false;
  }
  if (!ok) why = name + ": " + why;
  return ok;
}

std::string order_text(char order) {
  return order == 'L' ? "little-endian" : order == 'M' ? "big-endian" : "byte order not given (values of more than one byte as their bytes)";
}

std::string dump_line(const DumpArg& d, const DumpMemory& mem) {
  auto areas = mem.areas();
  uint64_t total = 0;
  for (const auto& [s, e] : areas) total += e - s;
  std::string s = "dump " + dio_name(d.path) + ": " + format("%llu bytes in %zu area%s", (ull)total, areas.size(), areas.size() == 1 ? "" : "s");
  // Names at most four areas, so a dump in many pieces does not flood the heading; the total
  // counts them all.
  for (size_t i = 0; i < areas.size() && i < 4; ++i) s += (i ? ", " : ": ") + dtext_range(areas[i].first, areas[i].second);
  if (areas.size() > 4) s += ", ...";
  return s + "\n";
}

std::string local_line(const VModel& m, const VVar& v, const Types& t) {
  // Twelve characters, like the address column and the two spaces after it, so that locals line up
  // with the variables printed by print_node.
  std::string s = v.store == VStore::frame ? "stack       " : "register    ";
  s.append(vproc(m, v)).append(".").append(vname(m, v)).append(": ").append(t.name(v.type));
  if (v.store == VStore::frame) {
    s += ", frame offset ";
    put_dec(s, v.where, true, 0);
    s += " (no value: a dump holds no frame)\n";
  } else {
    s += ", register ";
    put_hex(s, static_cast<unsigned long long>(v.where), 1);
    s += " (no value: a dump holds no register)\n";
  }
  return s;
}

void json_local(const VModel& m, const VVar& v, const Types& t, std::string& s) {
  s += "{\"unit\": " + json_string(m.units[v.unit]) + ", \"name\": " + json_string(vname(m, v)) + ", \"procedure\": " +
       json_string(vproc(m, v)) + ", \"kind\": \"" + (v.store == VStore::frame ? "stack" : "register") + "\", \"type\": " +
       json_string(t.name(v.type)) +
       (v.store == VStore::frame ? format(", \"frame_offset\": %lld}", (long long)v.where)
                                 : format(", \"register\": %lld}", (long long)v.where));
}

}  // namespace

bool ivalues_wanted(int argc, char** argv) {
  // Stops at --, after which --values would be the name of a file.
  for (int i = 1; i < argc && std::string_view(argv[i]) != "--"; ++i)
    if (std::string_view(argv[i]) == "--values") return true;
  return false;
}

const char* ivalues_usage() {
  return "Variables with their values read from memory dumps:\n"
         "       ieeedump --values [--var <path>]... [--json] [--int-bits=<n>] <module> [--base <addr>] <dump>...\n"
         "       ieeedump --values --diff [--var <path>]... [--json] <module> <before> <after>\n"
         "       --values      : every variable at a fixed address, by unit, with its type and value;\n"
         "                       register and stack variables listed without a value\n"
         "       <dump>        : Intel hex, or with --base <addr> (hex) before it a raw binary there\n"
         "       --var <path>  : only this variable or part: name, unit:name, name.field, name[index]\n"
         "       --diff        : only what differs between the two dumps\n"
         "       --json        : the same as JSON\n"
         "       --int-bits=<n>: bits of int and unsigned, which the module does not give (16)\n";
}

// Reads the module, then the dumps, then picks the variables and prints them one at a time, so
// that only one tree, or two for a difference, exists at once. Faulty arguments give the usage and
// 1; later failures go through fail. A --var that cannot be found fails before any output is
// written.
int ivalues_main(int argc, char** argv, std::ostream& out, std::ostream& err, void (*usage)(std::ostream&)) {
  ValOpts o;
  std::string why;
  if (!parse(argc, argv, o, why)) {
    err << "ieeedump: " << why << "\n";
    if (usage) usage(err);
    return 1;
  }
  // The model points to module_src and walk and reads types from the file until the last variable
  // is shown, so all three stay alive to the end.
  VModel m;
  SeekableInput module_src;
  IeeeWalk walk;
  if (!load_module(o.module, module_src, walk, m, why)) return fail(out, err, why);
  // For a difference each dump has a memory of its own, before and after. Otherwise the later
  // dumps are merged into the first, and the variables are read from the sum.
  std::vector<DumpMemory> mems(o.diff ? 2 : 1);
  std::vector<std::string> dump_lines;
  for (size_t i = 0; i < o.dumps.size(); ++i) {
    DumpMemory one;
    if (!load_dump(o.dumps[i], one, why)) return fail(out, err, why);
    dump_lines.push_back(dump_line(o.dumps[i], one));
    if (o.diff || i == 0)
      mems[o.diff ? i : 0] = std::move(one);
    else
      mems[0].merge(one);
  }

  // What to show: every variable, or the parts picked.
  std::vector<Pick> picks;
  // Unit 0 is only a filler: pick and node_of make a Types with the unit of the variable.
  Types base{m, 0, o.int_bits};
  // Without --var, every variable, each picked as the loops below reach it.
  auto whole = [&](size_t i) {
    Pick p;
    p.var = &m.vars[i];
    p.type = p.var->type;  // the label (its name) is made when the variable is shown
    p.at = uint64_t{p.var->address} * m.bytes_per_mau;
    return p;
  };
  const size_t count = o.vars.empty() ? m.vars.size() : o.vars.size();
  if (!o.vars.empty()) {
    for (const std::string& path : o.vars) {
      Pick p;
      if (!pick(m, base, path, p, why)) return fail(out, err, why);
      picks.push_back(p);
    }
  }

  auto node_of = [&](const Pick& p, const DumpMemory& mem, bool fold) {
    Reader r{m, mem, Types{m, p.var->unit, o.int_bits}, fold};
    VNode n;
    n.label = p.label.empty() ? qualified(m, *p.var) : p.label;
    n.type = r.t.name(p.type);
    // A picked bit field needs the structure's address and its bit offset, which build does not
    // take, so it is read directly.
    if (p.bits != nullptr) {
      n.address = r.mau(p.at + p.bit / 8);
      r.bitfield(n, *p.bits, p.at, p.bit);
    } else {
      r.build(n, p.type, p.at);
    }
    return n;
  };

  std::string buf;
  if (o.json) {
    buf = "{\"module\": " + json_string(dio_name(o.module)) + ", \"processor\": " + json_string(m.processor) +
          ", \"byte_order\": " + (m.order == 'L' ? "\"little\"" : m.order == 'M' ? "\"big\"" : "null") +
          format(", \"bits_per_mau\": %u, \"maus_per_address\": %u, \"int_bits\": %d", m.bits_per_mau,
                 m.maus_per_address, o.int_bits);
    buf += o.diff ? ", \"changes\": [" : ", \"variables\": [";
    bool first = true;
    std::vector<std::string> changes;
    for (size_t i = 0; i < count; ++i) {
      // Both cases yield a temporary Pick, which the reference keeps alive until the end of the
      // pass.
      const Pick& p = o.vars.empty() ? whole(i) : picks[i];
      Types t{m, p.var->unit, o.int_bits};
      if (o.diff) {
        if (p.var->store != VStore::fixed) continue;
        VNode a = node_of(p, mems[0], false), b = node_of(p, mems[1], false);
        std::vector<const VNode*> path;
        size_t printed = 0;
        // With a list given, diff_nodes adds its entries there and leaves buf alone. They are
        // joined after the loop, where the commas are easy to place.
        diff_nodes(a, b, path, printed, buf, &changes, m.units[p.var->unit] + ":" + a.label);
        continue;
      }
      if (!first) buf += ",";
      buf += "\n  ";
      first = false;
      if (p.var->store != VStore::fixed) {
        json_local(m, *p.var, t, buf);
        continue;
      }
      VNode n = node_of(p, mems[0], true);
      std::string node;
      json_node(n, node);
      // The node's text begins with its own brace, which is dropped so that unit and kind come
      // first in the same object.
      buf += "{\"unit\": " + json_string(m.units[p.var->unit]) + ", \"kind\": \"" +
             (p.var->global ? "global" : "static") + "\", " + node.substr(1);
      if (buf.size() >= 64 * 1024) {
        out << buf;
        buf.clear();
      }
    }
    for (size_t i = 0; i < changes.size(); ++i) buf += (i ? ",\n  " : "\n  ") + changes[i];
    buf += "\n]}\n";
    out << buf;
    return 0;
  }

  buf = "module " + dio_name(o.module) + ": " + m.processor + ", " + order_text(m.order) +
        format(", %u-bit MAUs, %u MAUs per address\n", m.bits_per_mau, m.maus_per_address) +
        format("int and unsigned: %d bits, %s\n", o.int_bits,
               o.int_bits == kDefaultIntBits ? "the processor's (the module does not give them; --int-bits)"
                                             : "from --int-bits (the module does not give them)");
  for (size_t i = 0; i < o.dumps.size(); ++i) buf += (o.diff ? (i ? "after:  " : "before: ") : "") + dump_lines[i];
  int32_t unit = -1;
  size_t changed = 0;
  uint32_t cached = UINT32_MAX;
  for (size_t i = 0; i < count; ++i) {
    const Pick& p = o.vars.empty() ? whole(i) : picks[i];
    if (o.vars.empty() && p.var->unit != cached) {  // a unit's types serve its variables only (picks hold none)
      m.decoded.clear();
      m.names.clear();
      cached = p.var->unit;
    }
    Types t{m, p.var->unit, o.int_bits};
    if (o.diff && p.var->store != VStore::fixed) continue;
    std::string body;
    if (o.diff) {
      VNode a = node_of(p, mems[0], false), b = node_of(p, mems[1], false);
      std::vector<const VNode*> path;
      size_t printed = 0;
      diff_nodes(a, b, path, printed, body, nullptr, "");
      // Nothing was written, so nothing differs. Leaving here, before the unit's heading, keeps
      // units without changes out of the output.
      if (body.empty()) continue;
      ++changed;
    } else if (p.var->store != VStore::fixed) {
      body = local_line(m, *p.var, t);
    } else {
      print_node(node_of(p, mems[0], true), 0, body);
    }
    // The heading comes whenever the unit differs from that of the last variable shown, so paths
    // given in mixed order can repeat it.
    if (static_cast<int32_t>(p.var->unit) != unit) {
      unit = static_cast<int32_t>(p.var->unit);
      buf += "unit " + m.units[p.var->unit] + "\n";
    }
    buf += body;
    if (buf.size() >= 64 * 1024) {
      out << buf;
      buf.clear();
    }
  }
  if (count == 0) buf += "no variables: the module holds no debug information on them\n";
  if (o.diff && changed == 0 && count != 0) buf += "no value differs\n";
  out << buf;
  return 0;
}
