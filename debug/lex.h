// State of the debug translation: token reader over the debug records (dbg_lex), node chains and lists.
#pragma once

struct LexState {};
