// kalvo-gallery [--screenshot FILE]: shows every control of the screen layer; with --screenshot it
// renders the gallery offscreen into a PNG and exits.
#include <cstdio>
#include <QApplication>
#include <QPixmap>
#include "GalleryForm.h"
#include "platform/ui/Modal.h"

int main(int argc, char** argv)
{
    QString shot;
    for (int i = 1; i < argc; ++i)
        if (QString::fromLocal8Bit(argv[i]) == QLatin1String("--screenshot") && i + 1 < argc)
            shot = QString::fromLocal8Bit(argv[++i]);
    if (!shot.isEmpty() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    gallery::GalleryForm form;
    form.finishCreate();
    if (shot.isEmpty()) {
        form.show();
        return app.exec();
    }
    plat::ui::showAndActivate(&form);
    QCoreApplication::processEvents();
    const QPixmap pixmap = form.grab();
    if (!pixmap.save(shot, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(shot));
        return 1;
    }
    std::printf("%s %dx%d\n", qPrintable(shot), pixmap.width(), pixmap.height());
    return 0;
}
