// SPDX-License-Identifier: GPL-2.0-or-later
#include "bench/support/ScreenScale.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstring>

bool takeScaleOption(int& argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        // Only the first "--scale" is taken; with none, the command line is untouched and true
        // returned.
        if (std::strcmp(argv[i], "--scale") != 0)
            continue;
        if (i + 1 >= argc)
            return false;
        const QByteArray value(argv[i + 1]);
        bool ok = false;
        const double ratio = value.toDouble(&ok);
        // A bad value leaves argv and the environment unchanged.
        if (!ok || ratio < 0.5 || ratio > 8)
            return false;
        qputenv("QT_SCALE_FACTOR", value);
        // Moves every later argument two places left, the null pointer at argv[argc] too, since j
        // runs up to argc - 2.
        for (int j = i; j + 2 <= argc; ++j)
            argv[j] = argv[j + 2];
        argc -= 2;
        return true;
    }
    return true;
}
