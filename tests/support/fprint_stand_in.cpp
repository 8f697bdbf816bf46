// A stand-in for fprintd on the bus named by DBUS_SYSTEM_BUS_ADDRESS, with
// one reader whose answers the arguments choose:
//
//   enrolled=USER:FINGER,...   USER's prints (no fingers: an empty list)
//   default-device=none        GetDefaultDevice fails with NoSuchDevice
//   default-device=silent      GetDefaultDevice is never answered
//   list=refuse                ListEnrolledFingers fails with PermissionDenied
//   list=silent                ListEnrolledFingers is never answered
//   delay=MS                   GetDefaultDevice is answered MS milliseconds
//                              after it came, as by a daemon that starts
//                              cold and probes its reader first
//   delay=line                 GetDefaultDevice is answered once a line
//                              comes on standard input: when the test says
//
// A user without prints gets NoEnrolledPrints, as from fprintd. The line
// "ready" on standard output says that the service name is owned, and the
// line "abandoned" that a caller left the bus while its call went
// unanswered (it gave up waiting).
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVirtualObject>
#include <QMap>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <pwd.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

const QString managerPath = QStringLiteral("/net/reactivated/Fprint/Manager");
const QString devicePath = QStringLiteral("/net/reactivated/Fprint/Device/0");

struct Behaviour {
    QMap<QString, QStringList> prints;
    QString defaultDevice = QStringLiteral("answer");
    QString list = QStringLiteral("answer");
    int delay = 0;
    bool answerOnLine = false;
};

Behaviour behaviourFrom(const QStringList& arguments) {
    Behaviour behaviour;
    for (const QString& argument : arguments) {
        const QString key = argument.section(QLatin1Char('='), 0, 0);
        const QString value = argument.section(QLatin1Char('='), 1);
        if (key == QLatin1String("enrolled")) {
            behaviour.prints.insert(
                value.section(QLatin1Char(':'), 0, 0),
                value.section(QLatin1Char(':'), 1).split(QLatin1Char(','), Qt::SkipEmptyParts));
        } else if (key == QLatin1String("default-device")) {
            behaviour.defaultDevice = value;
        } else if (key == QLatin1String("list")) {
            behaviour.list = value;
        } else if (key == QLatin1String("delay")) {
            behaviour.answerOnLine = value == QLatin1String("line");
            behaviour.delay = value.toInt();
        }
    }
    return behaviour;
}

QDBusMessage fprintError(const QDBusMessage& call, const char* name) {
    return call.createErrorReply(QStringLiteral("net.reactivated.Fprint.Error.") +
                                     QLatin1String(name),
                                 QString::fromLatin1(name));
}

// Answers the manager and the one device; an unanswered call is simply
// never replied to, as by a daemon that hangs.
class FprintObjects final : public QDBusVirtualObject {
  public:
    explicit FprintObjects(Behaviour behaviour) : behaviour_(std::move(behaviour)) {}

    QString introspect(const QString&) const override { return QString(); }

    bool handleMessage(const QDBusMessage& call, const QDBusConnection& connection) override {
        if (isCall(call, managerPath, "Manager.GetDefaultDevice")) {
            if (behaviour_.answerOnLine) {
                held_.push_back({connection, defaultDevice(call)});
                return true;
            }
            return answer(connection, behaviour_.defaultDevice, call, defaultDevice(call),
                          behaviour_.delay);
        }
        if (isCall(call, devicePath, "Device.ListEnrolledFingers")) {
            return answer(connection, behaviour_.list, call, enrolledFingers(call, connection));
        }
        return false;
    }

    // The held answers go out, on the test's word.
    void sendHeld() {
        for (const auto& [connection, reply] : held_) {
            QDBusConnection(connection).send(reply);
        }
        held_.clear();
    }

  private:
    static bool isCall(const QDBusMessage& call, const QString& path, const char* method) {
        return call.path() == path &&
               call.interface() + QLatin1Char('.') + call.member() ==
                   QLatin1String("net.reactivated.Fprint.") + QLatin1String(method);
    }

    bool answer(const QDBusConnection& connection, const QString& mode, const QDBusMessage& call,
                const QDBusMessage& reply, int delay = 0) {
        if (mode == QLatin1String("silent")) {
            watchCaller(connection, call.service());
            return true;
        }
        if (delay > 0) {
            QTimer::singleShot(delay, [connection, reply] { connection.send(reply); });
        } else {
            connection.send(reply);
        }
        return true;
    }

    void watchCaller(const QDBusConnection& connection, const QString& caller) {
        auto* watcher = new QDBusServiceWatcher(caller, connection,
                                                QDBusServiceWatcher::WatchForUnregistration, this);
        connect(watcher, &QDBusServiceWatcher::serviceUnregistered, watcher, [watcher] {
            std::puts("abandoned");
            std::fflush(stdout);
            watcher->deleteLater();
        });
    }

    QDBusMessage defaultDevice(const QDBusMessage& call) const {
        if (behaviour_.defaultDevice == QLatin1String("none")) {
            return fprintError(call, "NoSuchDevice");
        }
        return call.createReply(QVariant::fromValue(QDBusObjectPath(devicePath)));
    }

    // As fprintd: an empty name is the caller's own account, as the bus knows it.
    static QString userNamed(const QDBusMessage& call, const QDBusConnection& connection) {
        const QString name = call.arguments().value(0).toString();
        if (!name.isEmpty()) {
            return name;
        }
        const passwd* account = getpwuid(connection.interface()->serviceUid(call.service()));
        return account != nullptr ? QString::fromLocal8Bit(account->pw_name) : QString();
    }

    QDBusMessage enrolledFingers(const QDBusMessage& call,
                                 const QDBusConnection& connection) const {
        if (behaviour_.list == QLatin1String("refuse")) {
            return fprintError(call, "PermissionDenied");
        }
        const QString user = userNamed(call, connection);
        if (!behaviour_.prints.contains(user)) {
            return fprintError(call, "NoEnrolledPrints");
        }
        return call.createReply(behaviour_.prints.value(user));
    }

    Behaviour behaviour_;
    std::vector<std::pair<QDBusConnection, QDBusMessage>> held_;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    FprintObjects objects(behaviourFrom(application.arguments().mid(1)));
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.registerVirtualObject(QStringLiteral("/net/reactivated/Fprint"), &objects,
                                   QDBusConnection::SubPath) ||
        !bus.registerService(QStringLiteral("net.reactivated.Fprint"))) {
        return 1;
    }
    QSocketNotifier lines(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&lines, &QSocketNotifier::activated, &objects, [&objects, &lines] {
        char buffer[64];
        if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            lines.setEnabled(false);
            return;
        }
        objects.sendHeld();
    });
    std::puts("ready");
    std::fflush(stdout);
    return QCoreApplication::exec();
}
