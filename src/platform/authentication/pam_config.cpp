#include "platform/authentication/pam_config.h"

#include "platform/foundation/files/file_status.h"
#include "platform/foundation/files/file_text.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <strings.h>
#include <utility>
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
// The types of rule that libpam knows besides auth; it turns a rule of any
// other type into an auth rule.
constexpr std::string_view otherTypes[] = {"account", "password", "session"};
// Optional rules ("-auth") are rules all the same, and "-@include" includes.
constexpr char quietPrefix = '-';
// A chain of includes too long to be meant ends here.
constexpr std::size_t fileLimit = 32;

// Module types and controls are matched regardless of case, as by libpam.
bool equalsIgnoringCase(std::string_view word, std::string_view keyword) {
    return word.size() == keyword.size() &&
           strncasecmp(word.data(), keyword.data(), word.size()) == 0;
}

bool isAnyOf(std::string_view word, std::span<const std::string_view> keywords) {
    return std::ranges::any_of(
        keywords, [word](std::string_view keyword) { return equalsIgnoringCase(word, keyword); });
}

std::string_view withoutLeadingBlanks(std::string_view text) {
    return text.substr(std::min(text.find_first_not_of(blanks), text.size()));
}

// The rules of a file as libpam assembles them: a line ends at its first NUL
// (libpam reads lines as C strings); a "#" starts a comment that runs to the
// end of the line; a line whose text ends in a backslash goes on with the
// next line that has text, the backslash read as a blank; blank and comment
// lines are skipped. A continuation the file never ends makes the file fail.
struct RuleLines {
    std::vector<std::string> lines;
    bool complete = true;
};

RuleLines ruleLines(std::string_view bytes) {
    RuleLines rules;
    std::string pending;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view physical = bytes.substr(0, end);
        const std::string_view line = withoutLeadingBlanks(physical.substr(0, physical.find('\0')));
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
        rules.lines.push_back(pending.append(text));
        pending.clear();
    }
    rules.complete = pending.empty();
    return rules;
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

// What reading a file came to. A file that fails makes the file that
// "@include"s it fail too; an include or substack rule turns the failure into
// an auth rule that fails. A service's own file that fails stops libpam from
// starting at all, whereas one that is absent leaves it to "other".
enum class Load { read, absent, failed };

// Which rules libpam takes from a file: every type's where it reads a service
// (and what that "@include"s), only auth rules under an include control.
enum class Types { all, auth };

// The auth rules of a service as libpam loads them.
struct ServiceStack {
    Load load = Load::read;
    bool hasRule = false;
    bool hasModule = false;
};

// Reads services' files and the files they include. Files that can't be read
// count as empty; each is read at most once (a second read gives the first
// one's outcome); no more than a fixed number are read in all.
class StackReader {
  public:
    StackReader(std::string_view directory, std::string_view module)
        : directory_(directory), module_(module), underDirectory_("/" + module_) {}

    ServiceStack readService(std::string_view name) {
        stack_ = {};
        stack_.load = read(name, Types::all);
        return stack_;
    }

    // libpam crashes on "@include", or an include control, without a file.
    bool crashes() const { return crashes_; }

  private:
    std::string pathOf(std::string_view name) const {
        return name.starts_with('/') ? std::string(name) : directory_ + "/" + std::string(name);
    }

    Load read(std::string_view name, Types types) {
        const std::string path = pathOf(name);
        if (const auto seen = loads_.find(path); seen != loads_.end()) {
            return seen->second == Load::read ? reread(path) : seen->second;
        }
        if (loads_.size() >= fileLimit) {
            return Load::read;
        }
        if (isAbsent(path)) {
            return loads_[path] = Load::absent;
        }
        loads_[path] = Load::read;
        open_.push_back(path);
        const Types outer = std::exchange(types_, types);
        const std::optional<std::string> bytes = contentsOfFile(path);
        const RuleLines rules = ruleLines(bytes.value_or(""));
        // libpam stops reading a file where its reading fails.
        const bool taken = std::ranges::all_of(
            rules.lines, [this](const std::string& line) { return take(ruleOf(line)); });
        const bool complete = taken && rules.complete;
        types_ = outer;
        open_.pop_back();
        return loads_[path] = complete ? Load::read : Load::failed;
    }

    // A file read before, or one still being read: then the includes loop.
    // libpam goes round until it runs out of file descriptors, and the file
    // it can no longer open fails as a missing one would.
    Load reread(const std::string& path) const {
        return std::ranges::find(open_, path) == open_.end() ? Load::read : Load::failed;
    }

    // Takes a rule into the stack; false when the file's reading fails there.
    bool take(const Rule& rule) {
        const std::string_view type = rule.type.substr(rule.type.starts_with(quietPrefix) ? 1 : 0);
        if (equalsIgnoringCase(type, includeDirective)) {
            crashes_ = crashes_ || rule.control.empty();
            return rule.control.empty() || read(rule.control, types_) == Load::read;
        }
        const bool includes = isAnyOf(rule.control, includeControls);
        if (isAnyOf(type, otherTypes)) {
            crashes_ = crashes_ || (types_ == Types::all && includes && rule.target.empty());
            return true;
        }
        // A rule of an unknown type is an auth rule whose module never runs,
        // though its include or substack control works as any other's.
        const bool knownType = equalsIgnoringCase(type, authType);
        if (rule.target.empty()) {
            crashes_ = crashes_ || includes;
            stack_.hasRule = true; // a rule that fails
            return true;
        }
        if (includes) {
            if (read(rule.target, Types::auth) != Load::read) {
                stack_.hasRule = true; // one that fails
            }
            return true;
        }
        stack_.hasRule = true;
        stack_.hasModule =
            stack_.hasModule ||
            (knownType && (rule.target == module_ || rule.target.ends_with(underDirectory_)));
        return true;
    }

    std::string directory_;
    std::string module_;
    std::string underDirectory_;
    std::map<std::string, Load> loads_;
    std::vector<std::string> open_;
    ServiceStack stack_;
    Types types_ = Types::all;
    bool crashes_ = false;
};

} // namespace

bool authStackHasModule(std::string_view directory, std::string_view service,
                        std::string_view module) {
    // libpam loads both files when it starts, and fails to start if either
    // fails; "other"'s auth rules stand in only when the service has none.
    StackReader reader(directory, module);
    const ServiceStack own = reader.readService(service);
    const ServiceStack fallback = reader.readService(fallbackService);
    if (own.load == Load::failed || fallback.load == Load::failed || reader.crashes()) {
        return false;
    }
    return own.hasRule ? own.hasModule : fallback.hasModule;
}

} // namespace platform
