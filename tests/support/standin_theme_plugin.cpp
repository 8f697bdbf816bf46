// A stand-in for a desktop's Qt theme plugin: its metadata answers to the
// name of Qt's built-in KDE theme, as KDE's own Qt 6 plugin does, and it
// makes no theme. Tests look for it among the loaded libraries.
#include <QObject>
#include <QtPlugin>

class StandInThemePlugin final : public QObject {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QPA.QPlatformThemeFactoryInterface.5.1" FILE
                          "standin_theme_plugin.json")
};

#include "standin_theme_plugin.moc"
