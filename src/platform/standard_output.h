// Standard output.
#pragma once

#include <string_view>

namespace platform {

class FileHandle {
  public:
    static FileHandle fileHandleWithStandardOutput();
    // Writes every byte, continuing after short or interrupted writes. False
    // when the output is gone; a closed reader raises no signal.
    bool writeData(std::string_view bytes) const;

  private:
    explicit FileHandle(int descriptor) : descriptor_(descriptor) {}
    int descriptor_;
};

} // namespace platform
