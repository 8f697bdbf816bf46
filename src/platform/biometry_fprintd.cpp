// Biometry on Linux: the fingerprint daemon, fprintd, on the system bus. The
// machine "can evaluate" when fprintd has a default reader and the running
// user has at least one finger enrolled on it. Every failure on the way (no
// bus, no daemon, no reader, no prints, a refusal, a reply that never comes)
// answers "cannot evaluate"; the dialog is waiting for the answer, so the
// whole query has a short deadline.
#include "platform/biometry.h"
#include "platform/file_descriptor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <poll.h>
#include <pwd.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

const QString fprintService = QStringLiteral("net.reactivated.Fprint");
const QString managerPath = QStringLiteral("/net/reactivated/Fprint/Manager");
const QString managerInterface = QStringLiteral("net.reactivated.Fprint.Manager");
const QString deviceInterface = QStringLiteral("net.reactivated.Fprint.Device");

// The whole query, and each call within it: a daemon that is being started
// by bus activation, or hangs, costs the dialog no more than this.
constexpr int queryBudgetMs = 300;
constexpr int callTimeoutMs = 130;

// The account of the real user id; $USER is whatever the caller set.
std::optional<QString> runningUserName() {
    const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr) {
        return std::nullopt;
    }
    return QString::fromLocal8Bit(found->pw_name);
}

qint64 timeoutFor(const QDeadlineTimer& deadline) {
    return std::min<qint64>(callTimeoutMs, deadline.remainingTime());
}

constexpr std::string_view defaultSystemBusAddress = "unix:path=/var/run/dbus/system_bus_socket";

struct UnixAddress {
    sockaddr_un address{};
    socklen_t length = 0;
};

int hexDigit(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (!std::isxdigit(byte)) {
        return -1;
    }
    return std::isdigit(byte) ? byte - '0' : std::tolower(byte) - 'a' + 10;
}

// Values in a bus address may hold %XX escapes.
std::optional<std::string> unescaped(std::string_view value) {
    std::string bytes;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            bytes += value[i];
            continue;
        }
        const int high = i + 2 < value.size() ? hexDigit(value[i + 1]) : -1;
        const int low = high >= 0 ? hexDigit(value[i + 2]) : -1;
        if (low < 0) {
            return std::nullopt;
        }
        bytes += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return bytes;
}

std::optional<UnixAddress> unixAddress(std::string_view path, bool abstract) {
    UnixAddress socketAddress;
    const std::size_t offset = abstract ? 1 : 0;
    if (path.empty() || path.size() + offset >= sizeof socketAddress.address.sun_path) {
        return std::nullopt;
    }
    socketAddress.address.sun_family = AF_UNIX;
    std::memcpy(socketAddress.address.sun_path + offset, path.data(), path.size());
    socketAddress.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset +
                                                  path.size() + (abstract ? 0 : 1));
    return socketAddress;
}

// One entry of a bus address, "unix:path=..." or "unix:abstract=...", with
// further keys such as guid; other transports are not probed.
std::optional<UnixAddress> unixAddressOf(std::string_view entry) {
    constexpr std::string_view transport = "unix:";
    if (!entry.starts_with(transport)) {
        return std::nullopt;
    }
    entry.remove_prefix(transport.size());
    while (!entry.empty()) {
        const std::string_view pair = entry.substr(0, entry.find(','));
        entry.remove_prefix(std::min(entry.size(), pair.size() + 1));
        const std::size_t equals = pair.find('=');
        const std::string_view key = pair.substr(0, equals);
        const std::optional<std::string> value =
            equals == std::string_view::npos ? std::nullopt : unescaped(pair.substr(equals + 1));
        if ((key == "path" || key == "abstract") && value) {
            return unixAddress(*value, key == "abstract");
        }
    }
    return std::nullopt;
}

bool waitFor(int fd, short events, const QDeadlineTimer& deadline) {
    pollfd ready{fd, events, 0};
    const qint64 timeout = timeoutFor(deadline);
    return timeout > 0 && poll(&ready, 1, static_cast<int>(timeout)) == 1 &&
           (ready.revents & events) != 0;
}

bool sendAll(int fd, std::string_view bytes, const QDeadlineTimer& deadline) {
    while (!bytes.empty()) {
        const ssize_t sent = waitFor(fd, POLLOUT, deadline)
                                 ? send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL)
                                 : -1;
        if (sent <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// What the bus sends, at least one byte and up to the end marker, or nothing
// when that does not come in time.
std::optional<std::string> receiveUntil(int fd, std::string_view marker,
                                        const QDeadlineTimer& deadline) {
    std::string answer;
    while (answer.empty() || answer.find(marker) == std::string::npos) {
        char buffer[256];
        const ssize_t count =
            waitFor(fd, POLLIN, deadline) ? recv(fd, buffer, sizeof buffer, 0) : 0;
        if (count <= 0) {
            return std::nullopt;
        }
        answer.append(buffer, static_cast<std::size_t>(count));
    }
    return answer;
}

void appendAligned(std::string& message, std::size_t alignment) {
    message.resize((message.size() + alignment - 1) / alignment * alignment, '\0');
}

void appendUint32(std::string& message, std::uint32_t value) {
    appendAligned(message, 4);
    for (int byte = 0; byte < 4; ++byte) {
        message.push_back(static_cast<char>(value >> (8 * byte)));
    }
}

// The bus's Hello call, the first message of every connection, in the wire
// format (little-endian, no body).
std::string helloMessage() {
    struct Field {
        char code;
        char type;
        std::string_view value;
    };
    constexpr Field fields[] = {{1, 'o', "/org/freedesktop/DBus"},
                                {6, 's', "org.freedesktop.DBus"},
                                {2, 's', "org.freedesktop.DBus"},
                                {3, 's', "Hello"}};
    std::string message{'l', 1, 0, 1};
    appendUint32(message, 0); // body length
    appendUint32(message, 1); // serial
    appendUint32(message, 0); // length of the header fields, set below
    const std::size_t start = message.size();
    for (const Field& field : fields) {
        appendAligned(message, 8);
        message += {field.code, 1, field.type, 0};
        appendUint32(message, static_cast<std::uint32_t>(field.value.size()));
        message.append(field.value).push_back('\0');
    }
    const auto length = static_cast<std::uint32_t>(message.size() - start);
    for (int byte = 0; byte < 4; ++byte) {
        message[start - 4 + static_cast<std::size_t>(byte)] =
            static_cast<char>(length >> (8 * byte));
    }
    appendAligned(message, 8);
    return message;
}

// The user id in the EXTERNAL mechanism's form: its decimal digits, hex-encoded.
std::string externalIdentity() {
    std::string identity;
    for (const char digit : std::to_string(getuid())) {
        constexpr char hex[] = "0123456789abcdef";
        identity += hex[static_cast<unsigned char>(digit) >> 4];
        identity += hex[static_cast<unsigned char>(digit) & 0xF];
    }
    return identity;
}

// The bus serves when it takes our authentication and answers the first
// message: libdbus waits without limit for either, so both are asked here,
// against the deadline, before QtDBus connects; the connection is then dropped.
bool servesMessages(int fd, const QDeadlineTimer& deadline) {
    const std::string authenticate =
        std::string("\0AUTH EXTERNAL ", 15) + externalIdentity() + "\r\n";
    const auto accepted =
        sendAll(fd, authenticate, deadline) ? receiveUntil(fd, "\r\n", deadline) : std::nullopt;
    if (!accepted || !accepted->starts_with("OK ")) {
        return false;
    }
    return sendAll(fd, "BEGIN\r\n" + helloMessage(), deadline) &&
           receiveUntil(fd, "", deadline).has_value();
}

// The entry of the system bus address that takes the connection and answers
// in time. As libdbus does, the entries are tried in order and the first that
// takes the connection is the bus.
std::optional<std::string> answeringSystemBus(const QDeadlineTimer& deadline) {
    const char* variable = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    std::string_view address = variable ? std::string_view(variable) : defaultSystemBusAddress;
    while (!address.empty()) {
        const std::string_view entry = address.substr(0, address.find(';'));
        address.remove_prefix(std::min(address.size(), entry.size() + 1));
        const std::optional<UnixAddress> socketAddress = unixAddressOf(entry);
        const FileDescriptor socket(
            ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (!socketAddress || socket.get() < 0) {
            return std::nullopt;
        }
        if (connect(socket.get(), reinterpret_cast<const sockaddr*>(&socketAddress->address),
                    socketAddress->length) == 0) {
            return servesMessages(socket.get(), deadline) ? std::optional(std::string(entry))
                                                          : std::nullopt;
        }
        if (errno == EAGAIN) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

QString uniqueConnectionName() {
    static std::atomic<unsigned> serial{0};
    return QStringLiteral("tamsel-fprintd-%1").arg(serial++);
}

// A connection of our own to the address just probed, rather than Qt's shared
// system bus or libdbus's, which keeps the first address it read for the life
// of the process. It goes away with the query.
class PrivateSystemBus {
  public:
    explicit PrivateSystemBus(const std::string& address)
        : name_(uniqueConnectionName()),
          connection_(QDBusConnection::connectToBus(QString::fromStdString(address), name_)) {}
    ~PrivateSystemBus() { QDBusConnection::disconnectFromBus(name_); }
    PrivateSystemBus(const PrivateSystemBus&) = delete;
    PrivateSystemBus& operator=(const PrivateSystemBus&) = delete;

    bool isConnected() const { return connection_.isConnected(); }

    // Nothing is ever waited for past the deadline.
    QDBusMessage call(const QDBusMessage& message, const QDeadlineTimer& deadline) const {
        const qint64 timeout = timeoutFor(deadline);
        if (timeout <= 0) {
            return message.createErrorReply(QDBusError::Timeout, QString());
        }
        return connection_.call(message, QDBus::Block, static_cast<int>(timeout));
    }

  private:
    QString name_;
    QDBusConnection connection_;
};

std::optional<QString> defaultDevice(const PrivateSystemBus& bus, const QDeadlineTimer& deadline) {
    const QDBusReply<QDBusObjectPath> reply =
        bus.call(QDBusMessage::createMethodCall(fprintService, managerPath, managerInterface,
                                                QStringLiteral("GetDefaultDevice")),
                 deadline);
    if (!reply.isValid()) {
        return std::nullopt;
    }
    return reply.value().path();
}

// fprintd answers NoEnrolledPrints rather than an empty list for a user
// without prints; both, like any other error, mean no finger.
bool hasEnrolledFinger(const PrivateSystemBus& bus, const QString& device, const QString& user,
                       const QDeadlineTimer& deadline) {
    QDBusMessage message = QDBusMessage::createMethodCall(fprintService, device, deviceInterface,
                                                          QStringLiteral("ListEnrolledFingers"));
    message << user;
    const QDBusReply<QStringList> reply = bus.call(message, deadline);
    return reply.isValid() && !reply.value().isEmpty();
}

bool runningUserHasEnrolledFinger() {
    const QDeadlineTimer deadline(queryBudgetMs);
    const std::optional<QString> user = runningUserName();
    if (!user) {
        return false;
    }
    const std::optional<std::string> address = answeringSystemBus(deadline);
    if (!address) {
        return false;
    }
    const PrivateSystemBus bus(*address);
    if (!bus.isConnected()) {
        return false;
    }
    const std::optional<QString> device = defaultDevice(bus, deadline);
    return device && hasEnrolledFinger(bus, *device, *user, deadline);
}

class FprintdContext final : public AuthenticationContext {
  public:
    bool canEvaluatePolicy(AuthenticationPolicy policy) override {
        canEvaluate_ = policy == AuthenticationPolicy::deviceOwnerAuthenticationWithBiometrics &&
                       runningUserHasEnrolledFinger();
        return canEvaluate_;
    }

    // Known only once a policy has been evaluated, as on the Mac; a
    // fingerprint reader is what fprintd serves.
    BiometryType biometryType() override {
        return canEvaluate_ ? BiometryType::touchID : BiometryType::none;
    }

  private:
    bool canEvaluate_ = false;
};

} // namespace

std::unique_ptr<AuthenticationContext> AuthenticationContext::init() {
    return std::make_unique<FprintdContext>();
}

} // namespace platform
