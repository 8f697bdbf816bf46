/*
 * Writes PAM files into a folder, filling in that folder's own path where a text asks for it.
 */
#include "pam_tree.h"

namespace {

std::string withTreePath(std::string text, const std::filesystem::path& tree) {
    // The tree's path must not contain "@dir" itself, since each search starts again from the
    // beginning.
    for (auto at = text.find("@dir"); at != std::string::npos; at = text.find("@dir")) {
        text.replace(at, 4, tree.string());
    }
    return text;
}

} // namespace

std::filesystem::path layPamTree(const TempDir& dir, const std::vector<PamFile>& tree) {
    const std::filesystem::path folder = dir.path() / "pam.d";
    std::filesystem::create_directories(folder);
    for (const PamFile& file : tree) {
        if (file.readable) {
            dir.write("pam.d/" + file.name, withTreePath(file.text, folder));
        } else {
            std::filesystem::create_directories(folder / file.name);
        }
    }
    return folder;
}
