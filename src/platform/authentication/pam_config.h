// The PAM configuration as libpam reads it: which modules a service's
// authentication stack runs.
#pragma once

#include <string_view>

namespace platform {

// True when the service's auth stack, as libpam loads it from the directory
// (the service's own file, or "other" when that file gives no auth rule, and
// the files these include), has a rule whose module is `module`, named bare
// or by a path ending in "/module". As in libpam, a rule it cannot use (of
// an unknown type, without a module, including a missing file) is an auth
// rule that fails, so "other" does not stand in; and a stack that libpam
// fails to load (an "@include" of a missing file or of one that includes
// itself, a continued line that its file never ends), or crashes on (an
// include without a file), has no module. Files that can't be read count
// as empty; each file is read at most once, and no more than a fixed number
// of files are read in all.
bool authStackHasModule(std::string_view directory, std::string_view service,
                        std::string_view module);

} // namespace platform
