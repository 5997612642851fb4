// The names of the a.out record classes, from the class table.
#include "tools/aout_scan/aclass.h"

#include "aout/aout_classes.h"

const char* aclass_name(uint8_t cls) {
  const aout::ClassRow* row = aout::class_row(cls);
  return row != nullptr ? row->name : "";
}
