// State of the debug translation: the debug grammar's own state (dbg_parse).
#pragma once

struct ParseState {};
