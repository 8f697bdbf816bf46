// The PAM configuration as libpam reads it: which modules a service's
// authentication stack runs.
#pragma once

#include <string_view>

namespace platform {

// True when the service's auth stack, configured under the directory (the
// service's own file, or "other" when that file gives no auth rule), has a
// rule whose module is `module`, named bare or by a path ending in
// "/module". Files that can't be read count as empty; each file is read at
// most once, and no more than a fixed number of files are read in all.
bool authStackHasModule(std::string_view directory, std::string_view service,
                        std::string_view module);

} // namespace platform
