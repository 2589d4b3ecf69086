// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/support/TestSupport.h"

#include <QByteArray>

QString testDataPath(const QString& relative) {
    // The environment variable overrides the folder compiled in. An empty relative path returns
    // the folder itself.
    QString base = qEnvironmentVariable("FRAMELLA_TEST_DATA");
    if (base.isEmpty())
        base = QStringLiteral(FRAMELLA_SOURCE_DIR "/tests/data");
    return relative.isEmpty() ? base : base + QLatin1Char('/') + relative;
}
