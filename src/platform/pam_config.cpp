#include "platform/pam_config.h"

#include "platform/file_text.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <strings.h>
#include <vector>

namespace platform {
namespace {

// libpam splits words at blanks (and lines at line feeds) only.
constexpr std::string_view blanks = " \t";
// Service whose rules stand in when a service's own file gives none.
constexpr std::string_view fallbackService = "other";
constexpr std::string_view includeDirective = "@include";
// Controls that pull in the auth rules of another file instead of a module.
constexpr std::string_view includeControls[] = {"include", "substack"};
constexpr std::string_view authType = "auth";
// Optional rules ("-auth") are rules all the same.
constexpr char quietPrefix = '-';
// A loop of includes, or a chain too long to be meant, ends here.
constexpr std::size_t fileLimit = 32;

// Module types and controls are matched regardless of case, as by libpam.
bool equalsIgnoringCase(std::string_view word, std::string_view keyword) {
    return word.size() == keyword.size() &&
           strncasecmp(word.data(), keyword.data(), word.size()) == 0;
}

std::string_view withoutLeadingBlanks(std::string_view text) {
    return text.substr(std::min(text.find_first_not_of(blanks), text.size()));
}

// The rules of a file as libpam assembles them: a "#" starts a comment that
// runs to the end of the line; a line whose text ends in a backslash goes on
// with the next line that has text, the backslash read as a blank; blank and
// comment lines are skipped. A continuation the file never ends is dropped.
std::vector<std::string> ruleLines(std::string_view bytes) {
    std::vector<std::string> lines;
    std::string pending;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view line = withoutLeadingBlanks(bytes.substr(0, end));
        bytes.remove_prefix(std::min(end, bytes.size() - 1) + 1);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        const std::size_t comment = line.find('#');
        const std::string_view text = line.substr(0, comment);
        const std::size_t last = text.find_last_not_of(blanks);
        if (comment == std::string_view::npos && text[last] == '\\') {
            pending.append(text.substr(0, last)).push_back(' ');
            continue;
        }
        lines.push_back(pending.append(text));
        pending.clear();
    }
    return lines;
}

// The words of a rule: runs of non-blanks, except that a word beginning with
// "[" runs to the first "]" not written "\]", blanks and all, so a bracketed
// control is one word.
class Words {
  public:
    explicit Words(std::string_view line) : rest_(line) {}

    std::string_view next() {
        rest_ = withoutLeadingBlanks(rest_);
        const std::size_t end = rest_.starts_with('[') ? bracketEnd() : rest_.find_first_of(blanks);
        const std::string_view word = rest_.substr(0, end);
        rest_.remove_prefix(word.size());
        return word;
    }

  private:
    std::size_t bracketEnd() const {
        for (std::size_t i = 1; i < rest_.size(); ++i) {
            if (rest_[i] == '\\' && i + 1 < rest_.size() && rest_[i + 1] == ']') {
                ++i;
            } else if (rest_[i] == ']') {
                return i + 1;
            }
        }
        return rest_.size();
    }

    std::string_view rest_;
};

// "type control module-or-file ...", or "@include file".
struct Rule {
    std::string_view type;
    std::string_view control;
    std::string_view target;
};

Rule ruleOf(std::string_view line) {
    Words words(line);
    Rule rule;
    rule.type = words.next();
    rule.control = words.next();
    rule.target = words.next();
    return rule;
}

bool isInclude(std::string_view control) {
    return std::ranges::any_of(includeControls, [control](std::string_view keyword) {
        return equalsIgnoringCase(control, keyword);
    });
}

// The auth rules reachable from the files read so far.
class AuthStack {
  public:
    AuthStack(std::string_view directory, std::string_view module)
        : directory_(directory), module_(module), underDirectory_("/" + module_) {}

    // Reads a file by name (relative names are under the directory) and the
    // files it includes, unless it was read before or the limit is reached.
    void read(std::string_view name) {
        const std::string path = pathOf(name);
        if (name.empty() || visited_.size() >= fileLimit || !visited_.insert(path).second) {
            return;
        }
        const std::optional<std::string> bytes = contentsOfFile(path);
        for (const std::string& line : bytes ? ruleLines(*bytes) : std::vector<std::string>{}) {
            take(ruleOf(line));
        }
    }

    bool hasRule() const { return hasRule_; }
    bool hasModule() const { return hasModule_; }

  private:
    std::string pathOf(std::string_view name) const {
        return name.starts_with('/') ? std::string(name) : directory_ + "/" + std::string(name);
    }

    void take(const Rule& rule) {
        if (rule.type == includeDirective) {
            read(rule.control);
            return;
        }
        const std::string_view type = rule.type.substr(rule.type.starts_with(quietPrefix) ? 1 : 0);
        if (!equalsIgnoringCase(type, authType) || rule.target.empty()) {
            return;
        }
        if (isInclude(rule.control)) {
            read(rule.target);
            return;
        }
        hasRule_ = true;
        hasModule_ = hasModule_ || rule.target == module_ || rule.target.ends_with(underDirectory_);
    }

    std::string directory_;
    std::string module_;
    std::string underDirectory_;
    std::set<std::string> visited_;
    bool hasRule_ = false;
    bool hasModule_ = false;
};

} // namespace

bool authStackHasModule(std::string_view directory, std::string_view service,
                        std::string_view module) {
    AuthStack stack(directory, module);
    stack.read(service);
    if (!stack.hasRule()) {
        stack.read(fallbackService);
    }
    return stack.hasModule();
}

} // namespace platform
