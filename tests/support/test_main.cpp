// SPDX-License-Identifier: GPL-3.0-or-later
// Shared main() of the test programs: the session of whoever runs them is
// sealed off (sealed_session.h), widget tests run on Qt's offscreen platform
// unless a platform is named, and the QApplication lives for the whole run.
#include "tests/support/sealed_session.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    const kestrelle::testing::SealedSession session;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
