// ieeedump --symbols (iquery_symbols): every symbol the module knows with
// its size, from the index.
#pragma once

#include <iosfwd>

#include "tools/ieee_reader/iindex.h"

// --symbols[=address|size|name]: order is 'a', 's' or 'n'; as text or JSON.
void iquery_symbols(const QueryIndex& q, char order, bool json, std::ostream& out);
