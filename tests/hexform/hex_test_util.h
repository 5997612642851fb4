// Helpers of the hexform tests: run a conversion in-process, and read an
// Intel hex file back with srec_cat (package srecord), a reader no one here
// wrote, into a memory image.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "hexform/hex.h"
#include "tests/support/aout_builder.h"
#include "tests/support/hexstr.h"
#include "tests/support/host_shell.h"
#include "tests/support/temp_file.h"

inline void put_file(const std::string& path, std::string_view bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// A memory image: contiguous blocks of bytes by their first address.
using Image = std::map<uint64_t, std::string>;

// Adds bytes at addr, joining neighbouring blocks. False when they overlap
// bytes already there.
inline bool image_put(Image& img, uint64_t addr, std::string_view bytes) {
  if (bytes.empty()) return true;
  auto next = img.lower_bound(addr);
  if (next != img.end() && next->first < addr + bytes.size()) return false;
  if (next != img.begin()) {
    auto prev = std::prev(next);
    if (prev->first + prev->second.size() > addr) return false;
    if (prev->first + prev->second.size() == addr) {
      prev->second += bytes;
      if (next != img.end() && next->first == addr + bytes.size()) {
        prev->second += next->second;
        img.erase(next);
      }
      return true;
    }
  }
  std::string block(bytes);
  if (next != img.end() && next->first == addr + bytes.size()) {
    block += next->second;
    img.erase(next);
  }
  img.emplace(addr, std::move(block));
  return true;
}

// The expected image from (address, bytes given as hex text) pairs.
inline Image image_of(std::initializer_list<std::pair<uint64_t, std::string>> blocks) {
  Image img;
  for (const auto& [addr, text] : blocks) EXPECT_TRUE(image_put(img, addr, unhex(text))) << "overlap at " << addr;
  return img;
}

// Readable form for comparisons: one "ADDRESS: bytes" line per block.
inline std::string show(const Image& img) {
  std::string s;
  char head[32];
  for (const auto& [addr, bytes] : img) {
    std::snprintf(head, sizeof head, "%08llX:", static_cast<unsigned long long>(addr));
    s += head;
    s += ' ';
    s += hex(bytes);
    s += '\n';
  }
  return s;
}

struct SrecRead {
  int status = -1;     // srec_cat's exit status
  std::string errors;  // what it wrote to standard error (warnings included)
  Image image;
};

// srec_cat reads the file as Intel hex and writes the memory image as
// Verilog VMEM ("@address" then bytes), which is parsed here.
inline SrecRead srec_image(const std::string& hex_path) {
  SrecRead r;
  const std::string dir = make_temp_dir();
  const std::string cmd =
      "srec_cat '" + hex_path + "' -intel -o '" + dir + "/image.vmem' -vmem 8 2>'" + dir + "/errors'";
  const int status = host_system(cmd);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Keep srec_cat's complaints except the two that a correct file may earn:
  // records out of ascending order (sections are converted in file order)
  // and, for a file of only closing records, "no data" (an empty image).
  std::istringstream messages(read_file(dir + "/errors"));
  std::string message, line;
  auto keep = [&] {
    std::string flat;  // srec_cat wraps long messages
    for (char c : message)
      if (!(c == ' ' || c == '\n') || (!flat.empty() && flat.back() != ' ')) flat += c == '\n' ? ' ' : c;
    if (flat.find("not in strictly ascending order") != std::string::npos) {
    } else if (flat.find("file contains no data") != std::string::npos) {
      r.status = 0;
      r.image.clear();
    } else {
      r.errors += message;
    }
    message.clear();
  };
  while (std::getline(messages, line)) {
    if (!line.empty() && line[0] != ' ' && !message.empty()) keep();
    message += line + "\n";
  }
  if (!message.empty()) keep();
  if (r.status != 0 || access((dir + "/image.vmem").c_str(), F_OK) != 0) return r;
  std::istringstream in(read_file(dir + "/image.vmem"));
  std::string tok;
  uint64_t addr = 0;
  std::string run;
  uint64_t run_at = 0;
  auto flush = [&] {
    if (!run.empty() && !image_put(r.image, run_at, run)) r.errors += "vmem: overlapping bytes\n";
    run.clear();
  };
  while (in >> tok) {
    if (tok.rfind("/*", 0) == 0) {  // comment up to "*/"
      while (tok.find("*/") == std::string::npos && in >> tok) {
      }
      continue;
    }
    if (tok[0] == '@') {
      flush();
      addr = run_at = std::stoull(tok.substr(1), nullptr, 16);
      continue;
    }
    run += static_cast<char>(std::stoul(tok, nullptr, 16));
    ++addr;
  }
  flush();
  return r;
}

// Expects srec_cat to read the file without complaint into exactly this image.
inline void expect_srec_image(const std::string& hex_path, const Image& expected) {
  SrecRead r = srec_image(hex_path);
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.errors, "");
  EXPECT_EQ(show(r.image), show(expected));
}

// Word-addressed records overlap when read as byte addresses, so srec_cat
// reads each data record on its own (with the extended address record in
// force before it); the address it finds is a word address, and the record's
// k-th byte lies at byte address 2 * address + k.
inline SrecRead srec_word_image(const std::string& hex_text) {
  SrecRead all;
  all.status = 0;
  std::istringstream lines(hex_text);
  std::string line, ext;
  const std::string dir = make_temp_dir();
  int n = 0;
  while (std::getline(lines, line)) {
    if (line.size() < 9) continue;
    const std::string type = line.substr(7, 2);
    if (type == "02" || type == "04") ext = line;
    if (type != "00") continue;
    const std::string path = dir + "/record" + std::to_string(n++) + ".hex";
    put_file(path, (ext.empty() ? "" : ext + "\n") + line + "\n:00000001FF\n");
    SrecRead one = srec_image(path);
    if (one.status != 0 || !one.errors.empty()) {
      all.status = one.status ? one.status : 1;
      all.errors += one.errors;
      continue;
    }
    for (const auto& [word, bytes] : one.image)
      if (!image_put(all.image, 2 * word, bytes)) all.errors += "word image: overlap at record " + line + "\n";
  }
  return all;
}

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) v.push_back(line);
  return v;
}

// hexform's records as text with "\n" line ends. hexform ends its lines with
// the host's text line end (kTextLineEnd): on Windows every line must end in
// "\r\n", and no other carriage return may appear.
inline std::string lf_text(const std::string& bytes) {
  if (kTextLineEnd == "\n") return bytes;
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes.compare(i, kTextLineEnd.size(), kTextLineEnd) == 0) {
      text += '\n';
      i += kTextLineEnd.size() - 1;
    } else {
      EXPECT_TRUE(bytes[i] != '\n' && bytes[i] != '\r') << "a line end other than the host's at byte " << i;
      text += bytes[i];
    }
  }
  return text;
}

// A hex file that hexform wrote, as text with "\n" line ends.
inline std::string read_hex(const std::string& path) { return lf_text(read_file(path)); }

struct HexResult {
  int code = -1;
  std::string out, err;  // hexform's streams: usage of "-?"; header and messages
  std::string hex;       // the output file's contents
  std::string hex_path, in_path;
};

// Runs hexform in-process with these arguments after the program name. The
// version header is switched off (COPYRIGHT), so err holds only messages.
inline HexResult run_hexform(const std::vector<std::string>& args, HexStdio io = {}) {
  setenv("COPYRIGHT", "QUORVEL", 1);
  std::vector<std::string> store{"hexform"};
  store.insert(store.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : store) argv.push_back(s.data());
  argv.push_back(nullptr);
  std::ostringstream out, err;
  HexResult r;
  r.code = hexform_main(static_cast<int>(store.size()), argv.data(), out, err, io);
  r.out = out.str();
  r.err = err.str();
  return r;
}

// Converts the load-file bytes with these options into a fresh output file.
inline HexResult convert_bytes(const std::string& bytes, std::vector<std::string> opts) {
  const std::string dir = make_temp_dir();
  const std::string in = dir + "/in.out", out = dir + "/out.hex";
  put_file(in, bytes);
  opts.push_back(in);
  opts.push_back(out);
  HexResult r = run_hexform(opts);
  r.in_path = in;
  r.hex_path = out;
  if (access(out.c_str(), F_OK) == 0) r.hex = read_hex(out);
  return r;
}

inline HexResult convert(const AoutFile& f, std::vector<std::string> opts = {}) {
  return convert_bytes(f.bytes(), std::move(opts));
}

// Runs hexform with the load file fed through a pipe on its standard input
// and its standard output going to a file.
inline HexResult convert_piped(const std::string& bytes, std::vector<std::string> opts = {}) {
  const std::string dir = make_temp_dir();
  const std::string out = dir + "/out.hex";
#ifdef SIGPIPE
  signal(SIGPIPE, SIG_IGN);  // the writer may outlive hexform's reading
#endif
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::thread writer([&] {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = write(fds[1], bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;  // hexform stopped reading
      done += static_cast<size_t>(n);
    }
    close(fds[1]);
  });
  HexResult r = run_hexform(opts, HexStdio{fds[0], out_fd, false, {}, nullptr});
  close(fds[0]);  // a writer still blocked in write() now fails and ends
  writer.join();
  close(out_fd);
  r.hex_path = out;
  r.hex = read_hex(out);
  return r;
}
