// SPDX-License-Identifier: GPL-2.0-or-later
// Shared main of the unit tests: an offscreen QApplication with a fixed style, palette and font, so
// widget tests see the same pixels everywhere.
#include "common/BackgroundWork.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include <gtest/gtest.h>

#include <chrono>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(QApplication::style()->standardPalette());
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // As the programs end: reads and decodes still running finish before the application goes.
    background::shutdown(std::chrono::seconds(10));
    return result;
}
