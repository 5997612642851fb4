// State of the debug translation: scopes and lifetimes (scp_, lft_).
#pragma once

struct ScpState {};
