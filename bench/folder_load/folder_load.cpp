// SPDX-License-Identifier: GPL-2.0-or-later
// Loads a folder through the thumbnail list offscreen and prints how long it took until every
// thumbnail was drawn, how long until the first one, and the process's peak memory.
//
//   folder_load DIR [--grab FILE] [--size WxH] [--pattern P] [--browser]
//   folder_load --cells N [--size WxH]      (N empty cells created and arranged, no pictures)
//
// The list has its default property set; --browser gives it the main window's values instead.
#include "common/AppError.h"
#include "common/ErrorReport.h"
#include "common/PropertyBag.h"
#include "framella/thumbnails/ctlThumbNailList.h"
#include "platform/picture/FilePictureLoader.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStyleFactory>

#include <cstdio>
#include <optional>

namespace {

class SilentReporter final : public ErrorReporter {
public:
    bool askContinue(const QString&, const QString&) override { return true; }
};

/// Peak resident memory of this process so far, in KiB (VmHWM).
long peakKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

int usage() {
    std::fprintf(stderr, "usage: folder_load DIR [--grab FILE] [--size WxH] [--pattern P] [--browser]\n"
                         "       folder_load --cells N [--size WxH]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    QString folder;
    QString grabFile;
    QString pattern = QStringLiteral("*.BMP;*.EMF;*.JPG;*.GIF;*.PCX");
    QSize size(800, 600);
    std::optional<int> cells;
    bool browser = false;
    const QStringList args = QApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--browser")) {
            browser = true;
        } else if (a == QLatin1String("--grab") && hasValue) {
            grabFile = args.at(++i);
        } else if (a == QLatin1String("--pattern") && hasValue) {
            pattern = args.at(++i);
        } else if (a == QLatin1String("--cells") && hasValue) {
            cells = args.at(++i).toInt();
        } else if (a == QLatin1String("--size") && hasValue) {
            const QStringList wh = args.at(++i).split(QLatin1Char('x'));
            if (wh.size() != 2 || wh[0].toInt() <= 0 || wh[1].toInt() <= 0)
                return usage();
            size = QSize(wh[0].toInt(), wh[1].toInt());
        } else if (!a.startsWith(QLatin1String("--")) && folder.isEmpty()) {
            folder = a;
        } else {
            return usage();
        }
    }
    if (folder.isEmpty() && !cells)
        return usage();

    FilePictureLoader loader;
    SilentReporter reporter;
    ctlThumbNailList list(loader, reporter);
    list.ReadProperties(browser ? ctlThumbNailList::BrowserProperties() : PropertyBag{});
    list.resize(size);
    list.show();
    QApplication::processEvents();
    const long baseline = peakKiB();

    QElapsedTimer clock;
    if (cells) {
        clock.start();
        for (int i = 0; i < *cells; ++i)
            list.AddItem(nullptr, QStringLiteral("/pictures/picture%1.jpg").arg(i + 1), 0, true);
        list.ArrangeItems(false);
        list.viewport()->repaint();
        const double seconds = clock.nsecsElapsed() / 1e9;
        std::printf("cells %d\ncreate_and_arrange_s %.4f\n", *cells, seconds);
    } else {
        std::optional<qint64> listedAt;
        std::optional<qint64> firstAt;
        QObject::connect(&list, &ctlThumbNailList::BeforeLoadFromPath,
                         [&](const QString&, int) { listedAt = clock.nsecsElapsed(); });
        QObject::connect(&list, &ctlThumbNailList::LoadFromPath, [&](const QString&, const QString&, int, int, int) {
            if (!firstAt) {
                list.viewport()->repaint(); // the first thumbnail on screen
                firstAt = clock.nsecsElapsed();
            }
        });
        int failed = 0;
        clock.start();
        try {
            list.LoadPicturesFromPath(folder, pattern);
        } catch (const AppError& e) {
            failed = 1;
            std::fprintf(stderr, "%s\n", qPrintable(e.description()));
        }
        list.viewport()->repaint();
        const double total = clock.nsecsElapsed() / 1e9;
        std::printf("pictures %d\n", list.ItemCount());
        std::printf("all_drawn_s %.4f\n", total);
        if (listedAt && firstAt)
            std::printf("first_after_listing_s %.4f\n", (*firstAt - *listedAt) / 1e9);
        if (failed)
            std::printf("unreadable yes\n");
    }
    const long peak = peakKiB();
    std::printf("baseline_peak_kib %ld\npeak_kib %ld\npeak_above_empty_mib %.1f\n", baseline, peak,
                (peak - baseline) / 1024.0);
    if (!grabFile.isEmpty() && !list.grab().save(grabFile)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(grabFile));
        return 1;
    }
    return 0;
}
