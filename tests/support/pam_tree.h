// Fixture trees of PAM files, laid out as /etc/pam.d is.
#pragma once

#include "temp_dir.h"

#include <filesystem>
#include <string>
#include <vector>

// A file of the tree by name; unreadable ones are directories in the file's
// place, which libpam can't read either (and which even root can't read as
// text, unlike a file without permissions).
struct PamFile {
    std::string name;
    std::string text; // "@dir" stands for the tree's own path
    bool readable = true;
};

// Lays the files out in the folder "pam.d" of the directory, and returns it.
std::filesystem::path layPamTree(const TempDir& dir, const std::vector<PamFile>& tree);
