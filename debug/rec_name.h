// A record's name as the token reader resolved it when it read the record's
// unit: its text, or, when the file cut the name short, the fault it gave.
// The fault is raised where the name is used, so it comes at the pass and
// record where the translation needs that name, after what comes before it.
#pragma once

#include "aout/aout_format.h"
#include "support/fatal.h"

class RecName {
 public:
  RecName() = default;
  explicit RecName(const char* text) : text_(text) {}
  static RecName cut(const FatalError& fault) {
    RecName n;
    n.text_ = nullptr;
    n.fault_ = &fault;
    return n;
  }
  // The text, "" for a record without a name; throws the fault of a cut name.
  const char* text() const {
    if (!text_) throw *fault_;
    return text_;
  }

 private:
  const char* text_ = "";
  const FatalError* fault_ = nullptr;
};

// A symbol record as the token reader delivers it: the record and the text
// of its name, null when the file cuts the name short (the unit's fault,
// LexState::unit, tells how).
struct DbgRec : aout::SymRec {
  const char* text = "";
};
