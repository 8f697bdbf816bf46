// A stand-in for a desktop's widget style plugin: its metadata answers to
// "Breeze", the style Qt's KDE theme names first, and it makes no style.
// Tests look for it among the loaded libraries.
#include <QStylePlugin>

class StandInStylePlugin final : public QStylePlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QStyleFactoryInterface_iid FILE "standin_style_plugin.json")

  public:
    QStyle* create(const QString&) override { return nullptr; }
};

#include "standin_style_plugin.moc"
