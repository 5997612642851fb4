// ieeedump: one line per record of an IEEE-695 module with its file offset,
// names resolved and blocks indented; the structural check; the summary; the
// loaded image as Intel hex or binary.
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "support/format.h"
#include "support/fileio.h"
#include "tools/dio.h"
#include "tools/dtext.h"
#include "tools/dumptools.h"
#include "tools/iimg.h"
#include "tools/iquery.h"
#include "tools/ivalues.h"
#include "tools/iwalk.h"
#include "tools/map.h"
#include "tools/map_svg.h"

using ull = unsigned long long;

static void usage(std::ostream& os) {
  os << "Usage: ieeedump [--check] [--summary] [--image[=hex|bin] [--fill=<hex byte>] [-o <file>]] <module>\n"
        "       ieeedump --map[=text|svg] [-o <file>] <module>\n"
        "       ieeedump --help | --version\n"
        "\n"
        "Without options every record is shown on one line: its file offset, its mnemonic\n"
        "and its fields, names resolved, records inside blocks indented by their nesting.\n"
        "       --check       : verify the structure; the first fault is named by its offset\n"
        "       --summary     : sections, public symbols and debug units\n"
        "       --image[=hex] : write the loaded memory image as Intel hex\n"
        "       --image=bin   : write it as binary, from the lowest loaded address on\n"
        "       --fill=<byte> : the byte (hex) that fills the gaps of a binary image, default FF\n"
        "       --map[=text]  : the memory map: sections in address order with their holes,\n"
        "                       the gaps between them and any overlap, a bar per section\n"
        "       --map=svg     : the memory map as an SVG picture\n"
        "       -o <file>     : write the image or the map to this file, not to the standard output\n"
        "       -             : as the module's name: read the module from the standard input\n"
        "       --            : end of the options; the module's name may then begin with -\n"
        "       --help        : show this text\n"
        "       --version     : show the version\n"
     << iquery_usage() << ivalues_usage() << "Exit code 0 on success, 1 for a usage error or a damaged or faulty module,\n"
         "3 when --sizes finds a budget or the growth limit exceeded.\n";
}

// A number of an ATN or TY record: signed when it reads as a negative 32-bit value.
static std::string num_text(uint32_t v) {
  return v >= 0x80000000u ? format("%d", static_cast<int32_t>(v)) : format("%u", v);
}

static std::string quoted(const std::string& s) { return dtext_quoted(s); }

// The meaning of an attribute (for a miscellaneous one, of its code), or nullptr.
static const char* attr_meaning(const Irec& r) {
  const IeeeAttrRow* a = ieee_attr_row(r.attr);
  if (a == nullptr) return nullptr;
  const IeeeMiscRow* m = r.nums.empty() ? nullptr : ieee_misc_row(r.attr, r.nums[0]);
  return m != nullptr ? m->meaning : a->meaning;
}

static std::string section_ref(const IeeeWalk& w, uint32_t index) {
  if (index >= 1 && index <= w.sections.size()) return format("%u (%s)", index, w.sections[index - 1].name.c_str());
  return format("%u", index);
}

static std::string name_ref(const IeeeWalk& w, uint32_t index) {
  std::string n = iwalk_name(w, index);
  return n.empty() ? format("%u", index) : format("%u %s", index, n.c_str());
}

static std::string type_ref(const IeeeWalk& w, uint32_t t) {
  std::string n = t >= 256 ? iwalk_type(w, t) : std::string();
  return n.empty() ? format("%u", t) : format("%u (%s)", t, n.c_str());
}

static std::string numbers(const std::vector<uint32_t>& v) {
  std::string s;
  for (uint32_t n : v) {
    if (!s.empty()) s += ' ';
    s += num_text(n);
  }
  return s;
}

// The fields of one record as the dump shows them.
static std::string fields(const IeeeWalk& w, const Irec& r) {
  switch (r.kind) {
    case Rk::MB: return format("processor %s, module %s", quoted(r.text).c_str(), quoted(r.text2).c_str());
    case Rk::ME: return "";
    case Rk::AD:
      return format("%u bits per MAU, %u MAUs per address", r.nums[0], r.nums[1]) +
             (r.letter ? format(", order %c", r.letter) : std::string());
    case Rk::ASW:
      return r.value == 0 && r.index < kIeeePartCount && kIeeeParts[r.index].empty_is_zero
                 ? format("0 (no %s part)", ieee_part_text(static_cast<int>(r.index)))
                 : format("0x%X (%s part)", r.value, ieee_part_text(static_cast<int>(r.index)));
    case Rk::ASI:
    case Rk::ASN: return format("%s = 0x%X", name_ref(w, r.index).c_str(), r.value);
    case Rk::ASS: return format("%s size 0x%X", section_ref(w, r.index).c_str(), r.value);
    case Rk::ASL: return format("%s start 0x%X", section_ref(w, r.index).c_str(), r.value);
    case Rk::ASP: return format("%s load address 0x%X", section_ref(w, r.index).c_str(), r.value);
    case Rk::ASG: return format("start address 0x%X", r.value);
    case Rk::SB: return section_ref(w, r.index);
    case Rk::ST: return format("%u %s%s", r.index, r.letters.c_str(), r.has_text ? (" " + quoted(r.text)).c_str() : "");
    case Rk::SA: return format("%s alignment %s", section_ref(w, r.index).c_str(), numbers(r.nums).c_str());
    case Rk::NI: return format("%u %s", r.index, quoted(r.text).c_str());
    case Rk::NN: {
      std::string known = iwalk_name(w, r.index);
      bool again = w.nn_repeat && !known.empty();
      return format("%u %s", r.index, quoted(r.text).c_str()) + (again ? " (again for " + known + ")" : "");
    }
    case Rk::ATI:
    case Rk::ATN: {
      const char* m = attr_meaning(r);
      std::string s =
          format("%s type %s attribute %u", name_ref(w, r.index).c_str(), type_ref(w, r.type).c_str(), r.attr);
      if (m != nullptr) s += format(" (%s)", m);
      if (!r.nums.empty()) s += ": " + numbers(r.nums);
      return s;
    }
    case Rk::TY: {
      std::string s = format("%u %s kind '%c'", r.index, name_ref(w, r.ref).c_str(), r.letter);
      std::string b;
      for (const TyItem& it : r.body) {
        if (!b.empty()) b += ' ';
        b += it.is_text ? quoted(it.text) : num_text(it.num);
      }
      return b.empty() ? s : s + ": " + b;
    }
    case Rk::LD: {
      uint64_t maus = r.data.size() / w.bytes_per_mau;
      std::string s = format("0x%llX, %zu bytes:", (ull)(w.load_address - maus), r.data.size());
      static constexpr char kDigits[] = "0123456789ABCDEF";
      for (uint8_t b : r.data) {
        const char t[3] = {' ', kDigits[b >> 4], kDigits[b & 15]};
        s.append(t, 3);
      }
      return s;
    }
    case Rk::BB: {
      std::string s = format("size 0x%X %s", r.value, quoted(r.text).c_str());
      const std::vector<uint32_t>& n = r.nums;
      if ((r.index == ieee_num(IeeeBlock::GlobalProc) || r.index == ieee_num(IeeeBlock::LocalProc)) && n.size() == 3)
        s += format(" frame %u, type %s, start 0x%X", n[0], type_ref(w, n[1]).c_str(), n[2]);
      else if (r.index == ieee_num(IeeeBlock::SectionRange) && n.size() == 3)
        s += format(" section type %u, section %s, start 0x%X", n[0], section_ref(w, n[1]).c_str(), n[2]);
      else if (r.index == ieee_num(IeeeBlock::AsmModule))
        s += format(" tool %s %s", quoted(r.text2).c_str(), numbers(n).c_str());
      else if (!n.empty())
        s += " " + numbers(n);
      return s;
    }
    case Rk::BE:
      if (r.nums.empty()) return "";
      if (w.closed_type == ieee_num(IeeeBlock::SectionRange)) return format("size 0x%X", r.nums[0]);
      if (w.closed_type == ieee_num(IeeeBlock::GlobalProc) || w.closed_type == ieee_num(IeeeBlock::LocalProc))
        return format("last address 0x%X", r.nums[0]);
      return numbers(r.nums);
  }
  return "";
}

// The kind's mnemonic; a part or block number belongs to it where it names one.
static std::string mnemonic(const IeeeWalk& w, const Irec& r) {
  if (r.kind == Rk::ASW) return format("ASW%u", r.index);
  if (r.kind == Rk::BB) return format("BB%u", r.index);
  if (r.kind == Rk::BE && w.closed_type != 0) return format("BE%u", w.closed_type);
  return irec_name(r.kind);
}

namespace {

class DumpPrinter : public IwalkVisitor {
 public:
  explicit DumpPrinter(std::ostream& os) : os_(os) {}
  void record(const IeeeWalk& w, const Irec& r, size_t depth) override {
    if (w.part_changed && w.part >= 0) os_ << "-- " << ieee_part_text(w.part) << " part\n";
    line_ = format("%08llX  ", (ull)r.at);
    line_.append(2 * depth, ' ');
    std::string m = mnemonic(w, r);
    line_ += m;
    std::string f = fields(w, r);
    if (!f.empty()) {
      line_.append(m.size() < 6 ? 6 - m.size() : 1, ' ');
      line_ += f;
    }
    line_ += '\n';
    os_ << line_;
  }

 private:
  std::ostream& os_;
  std::string line_;
};

struct Options {
  bool check = false, summary = false, image = false, binary = false, fill_given = false;
  MapForm map = MapForm::none;
  uint8_t fill = 0xFF;
  std::string out_path, path;
};

}  // namespace

static std::string fault_text(const WalkFault& f) { return format("offset 0x%llX: %s", (ull)f.at, f.text.c_str()); }

static void summary(const IeeeWalk& w, uint64_t file_size, std::ostream& os) {
  os << format("Module %s for %s: %u bits per MAU, %u MAUs per address", quoted(w.module).c_str(),
               quoted(w.processor).c_str(), w.bits_per_mau, w.maus_per_address);
  if (w.order) os << ", order " << w.order;
  os << format("\n%llu bytes, %llu records, %llu blocks, start address 0x%X\n", (ull)file_size, (ull)w.records,
               (ull)w.block_count, w.start_address);
  os << format("Sections: %zu\n", w.sections.size());
  for (size_t i = 0; i < w.sections.size(); ++i) {
    const WalkSection& s = w.sections[i];
    os << format("  %3zu %-16s %-4s start 0x%08X size 0x%08X loaded 0x%08llX\n", i + 1, s.name.c_str(),
                 s.letters.c_str(), s.start, s.size, (ull)s.loaded);
  }
  os << format("Public symbols: %zu\n", w.publics.size());
  static constexpr size_t kShown = 64;
  for (size_t i = 0; i < w.publics.size() && i < kShown; ++i) {
    const WalkPublic& p = w.publics[i];
    std::string where;
    for (const WalkSection& s : w.sections)
      if (p.value >= s.start && p.value - s.start < s.size) where = s.name;
    os << format("  0x%08X %-24s %s%s\n", p.value, p.name.c_str(), p.type == 15 ? "code" : "    ",
                 where.empty() ? "" : ("  in " + where).c_str());
  }
  if (w.publics.size() > kShown) os << format("  ... and %zu more\n", w.publics.size() - kShown);
  os << format("Debug units: %zu\n", w.units.size());
  for (const WalkUnit& u : w.units)
    os << format(
        "  %s: %u types, %u variables, %u procedures, %u local blocks, %u source files, %u lines,"
        " %u stack adjustments, %u lifetime ranges, %u local symbols, %u section blocks\n",
        quoted(u.name).c_str(), u.types, u.variables, u.procedures, u.local_blocks, u.sources, u.lines, u.stack_adjs,
        u.lifetimes, u.local_symbols, u.section_blocks);
}

static bool parse_options(int argc, char** argv, Options& o, std::string& why) {
  bool names = false;  // after "--" every word is a file name
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--" && !names) {
      names = true;
    } else if (names || a.size() < 2 || a[0] != '-') {  // "-" is standard input
      if (!o.path.empty()) {
        why = "more than one module named";
        return false;
      }
      o.path = a;
    } else if (a == "--check") {
      o.check = true;
    } else if (a == "--summary") {
      o.summary = true;
    } else if (a == "--image" || a == "--image=hex") {
      o.image = true;
      o.binary = false;
    } else if (a == "--image=bin") {
      o.image = o.binary = true;
    } else if (a.rfind("--fill=", 0) == 0) {
      char* end = nullptr;
      unsigned long v = std::strtoul(a.c_str() + 7, &end, 16);
      if (a.size() == 7 || *end != '\0' || v > 0xFF) {
        why = "--fill takes one byte in hex, for example --fill=00";
        return false;
      }
      o.fill = static_cast<uint8_t>(v);
      o.fill_given = true;
    } else if (a.rfind("--map", 0) == 0) {
      why = map_option(a, o.map);
      if (!why.empty()) return false;
    } else if (a == "-o") {
      if (++i >= argc || argv[i][0] == '\0') {  // an empty name is no file, not the standard output
        why = "-o needs a file name";
        return false;
      }
      o.out_path = argv[i];
    } else {
      why = "unknown option " + a;
      return false;
    }
  }
  if (o.path.empty())
    why = "no module named";
  else if (o.map != MapForm::none && (o.image || o.check || o.summary))
    why = "--map goes alone: not with --check, --summary or --image";
  else if (!o.out_path.empty() && !o.image && o.map == MapForm::none)
    why = "-o names the file of the image or the map: it goes with --image or --map";
  else if (o.fill_given && !o.binary)
    why = "--fill fills the gaps of a binary image: it goes with --image=bin";
  return why.empty();
}

static int failed(std::ostream& out, std::ostream& err, const std::string& text) {
  return dio_failed(out, err, "ieeedump", text);
}

static int ieeedump_run(int argc, char** argv, std::ostream& out, std::ostream& err) {
  for (int i = 1; i < argc && std::string(argv[i]) != "--"; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h" || a == "-?") {
      usage(out);
      return 0;
    }
    if (a == "--version") {
      out << dump_version_line("ieeedump");
      return 0;
    }
  }
  if (ivalues_wanted(argc, argv)) return ivalues_main(argc, argv, out, err, usage);
  if (iquery_wanted(argc, argv)) return iquery_main(argc, argv, nullptr, out, err, usage);
  Options o;
  std::string why;
  if (!parse_options(argc, argv, o, why)) {
    err << "ieeedump: " << why << "\n";
    usage(err);
    return 1;
  }
  const std::string name = dio_name(o.path);
  SeekableInput src;
  if (!src.open(o.path, why, iwalk_stream_bound)) return failed(out, err, "cannot read " + name + ": " + why);
  // A failed read is the cause of whatever the reading then found missing.
  auto read_error = [&] { return dio_read_error(src.read_error(), name); };
  const bool to_stdout = o.out_path.empty() || o.check || o.summary || (!o.image && o.map == MapForm::none);
  if (to_stdout && src.is_stdout()) return failed(out, err, dio_stdout_is_input());
  DumpOut dest(out);
  if (o.map != MapForm::none) {
    MemoryMap m;
    std::string fault;
    bool ok = map_from_ieee(src, name, m, why, fault);
    if (src.read_error() != 0) return failed(out, err, read_error());
    if (!ok) return failed(out, err, name + ": " + why + dio_stopped(src));
    if (!o.out_path.empty() && !dest.open(o.out_path, src, why)) return failed(out, err, why);
    o.map == MapForm::svg ? map_svg(m, dest.stream()) : map_text(m, dest.stream());
    why = dest.close();
    if (!why.empty()) return failed(out, err, why);
    // The map shows what the module holds; a fault in it is still a fault.
    return fault.empty() ? 0 : failed(out, err, name + ": " + fault + dio_stopped(src));
  }
  bool dump = !o.check && !o.summary && !o.image;
  IeeeWalk w;
  DumpPrinter printer(out);
  std::string decode_error;
  uint64_t decode_at = 0;
  bool complete = iwalk_run(w, src, dump ? &printer : nullptr, decode_error, decode_at);
  if (src.read_error() != 0) return failed(out, err, read_error());
  if (o.check && w.fault) return failed(out, err, name + ": " + fault_text(*w.fault) + dio_stopped(src));
  // The first fault, which may come before the record that cannot be decoded.
  auto damaged = [&] {
    return failed(out, err,
                  name + ": damaged module: " +
                      (w.fault ? fault_text(*w.fault) : format("offset 0x%llX: ", (ull)decode_at) + decode_error) +
                      dio_stopped(src));
  };
  if (o.check && complete)
    out << format("%s: structure OK: %llu records, %zu sections, %zu public symbols, %zu debug units\n", name.c_str(),
                  (ull)w.records, w.sections.size(), w.publics.size(), w.units.size());
  // The summary shows the records before the damage, when they hold the
  // whole header (MB, AD, ASW0..ASW7); no image is made of them.
  if (o.summary && (complete || w.header_step >= 2 + kPartCount)) summary(w, src.size(), out);
  if (!complete) return damaged();
  if (o.image) {
    if (!o.out_path.empty() && !dest.open(o.out_path, src, why)) return failed(out, err, why);
    bool ok = o.binary ? iimg_write_bin(src, w.runs, o.fill, dest.stream(), why)
                       : iimg_write_hex(src, w.runs, dest.stream(), why);
    std::string closed = dest.close();
    if (src.read_error() != 0) return failed(out, err, read_error());
    if (!closed.empty()) return failed(out, err, closed);
    if (!ok) return failed(out, err, (o.out_path.empty() ? std::string("image") : o.out_path) + ": " + why);
  }
  // Every view shows what it can of a faulty module, and then names the fault.
  if (w.fault) return failed(out, err, name + ": " + fault_text(*w.fault) + dio_stopped(src));
  return 0;
}

int ieeedump_main(int argc, char** argv, std::ostream& out, std::ostream& err) {
  return dio_exit(ieeedump_run(argc, argv, out, err), out, err, "ieeedump");
}
