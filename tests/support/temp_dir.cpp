/*
 * Gives a test a directory and environment values that last for one scope, with the cleanup in
 * destructors.
 */
#include "temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

TempDir::TempDir() {
    // Beside the test binaries, not in /tmp: the build tree is known writable.
    std::string pattern = (std::filesystem::current_path() / "tamsel-test-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so the buffer holds the real name only afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // A test may have taken away its own rights to the directory, which would stop the removal.
    // Errors are ignored because a destructor must not throw.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::write(const std::string& relative, std::string_view bytes) const {
    const std::filesystem::path file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
    return file;
}

ScopedEnvironment::ScopedEnvironment(std::string name, const char* value)
    : name_(std::move(name)), had_(std::getenv(name_.c_str()) != nullptr),
      old_(had_ ? std::getenv(name_.c_str()) : "") {
    if (value == nullptr) {
        unsetenv(name_.c_str());
    } else {
        setenv(name_.c_str(), value, 1);
    }
}

ScopedEnvironment::~ScopedEnvironment() {
    // Tells a variable that was empty from one that was unset.
    if (had_) {
        setenv(name_.c_str(), old_.c_str(), 1);
    } else {
        unsetenv(name_.c_str());
    }
}
