#include "editor/application.h"

#include <QCoreApplication>

#include "chart/resources.h"
#include "common/version.h"

namespace quillbar::gui {

QString scriptDir() {
    static const QString dir = QString::fromStdString(resourceDirectory().string());
    return dir;
}

QSettings& settings() {
    static QSettings store;
    return store;
}

void prepareApplication() {
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setOrganizationName("Quillbar");
    QCoreApplication::setOrganizationDomain("quillbar.org");
    QCoreApplication::setApplicationName(appName);
    settings();
    registerChartFonts(scriptDir().toStdString());
}

}  // namespace quillbar::gui
