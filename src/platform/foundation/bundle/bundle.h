// Resource bundles: a directory of resources with language folders (name.lproj).
#pragma once

#include <optional>
#include <string>

namespace platform {

class Bundle {
  public:
    // ../share/tamsel-askpass beside the running executable, found from the
    // executable's own path only.
    static Bundle mainBundle();
    // A bundle rooted at an existing directory, or nothing.
    static std::optional<Bundle> initWithPath(const std::string& path);

    // The path of the resource name.type directly in the bundle, or nothing.
    std::optional<std::string> pathForResource(const std::string& name,
                                               const std::string& type) const;
    const std::string& bundlePath() const { return path_; }

  private:
    explicit Bundle(std::string path) : path_(std::move(path)) {}
    std::string path_;
};

} // namespace platform
