#include "app/PlatformInit.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    galerix::initPlatform();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Galerix"));
    QTextStream(stdout) << "Galerix " << GALERIX_VERSION << "\n";
    return 0;
}
