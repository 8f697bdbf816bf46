// Standard output.
#pragma once

#include <string_view>

namespace platform {

class FileHandle {
  public:
    static FileHandle fileHandleWithStandardOutput();
    // At launch, when the caller left standard output closed: descriptor 1 is
    // then ours, not the caller's, and every write fails without writing.
    static void standardOutputMissingAtLaunch();
    // Writes every byte, continuing after short or interrupted writes. False
    // when the output is gone or was missing at launch.
    bool writeData(std::string_view bytes) const;

  private:
    explicit FileHandle(int descriptor) : descriptor_(descriptor) {}
    int descriptor_;
};

} // namespace platform
