// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Keeps what an X test saw when it failed: a screenshot of the private
// server's screen, taken the moment the test ends as failed, in
// $KESTRELLE_TEST_ARTIFACTS (the build folder's test-artifacts/, set by the
// build for every test), named after the test; the file's path is printed
// so the failure message names it.

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace kestrelle::testing {

class FailureScreenshots : public ::testing::EmptyTestEventListener {
public:
    explicit FailureScreenshots(std::string display) : display_(std::move(display)) {}

    // Adds the listener to gtest, which owns it from then on.
    static void install(const std::string& display) {
        ::testing::UnitTest::GetInstance()->listeners().Append(new FailureScreenshots(display));
    }

    void OnTestEnd(const ::testing::TestInfo& info) override {
        if (!info.result()->Failed()) return;
        QString folder = qEnvironmentVariable("KESTRELLE_TEST_ARTIFACTS");
        if (folder.isEmpty()) folder = QDir::temp().filePath(QStringLiteral("kestrelle-test-artifacts"));
        QDir().mkpath(folder);
        const QString file = QDir(folder).filePath(
            QStringLiteral("%1.%2.png").arg(QString::fromUtf8(info.test_suite_name()), QString::fromUtf8(info.name())));
        // xwd reads the root window without waiting for anything on the
        // screen; ImageMagick turns it into PNG.
        const QString xwd = QStandardPaths::findExecutable(QStringLiteral("xwd"));
        const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
        if (xwd.isEmpty() || convert.isEmpty()) {
            std::fprintf(stderr, "no screenshot of the failure: xwd or ImageMagick's convert is missing\n");
            return;
        }
        QProcess grab;
        QProcess encode;
        grab.setStandardOutputProcess(&encode);
        grab.start(xwd, {QStringLiteral("-root"), QStringLiteral("-silent"), QStringLiteral("-display"),
                         QString::fromStdString(display_)});
        encode.start(convert, {QStringLiteral("xwd:-"), file});
        const bool done = grab.waitForFinished(20000) && encode.waitForFinished(20000) &&
                          encode.exitStatus() == QProcess::NormalExit && encode.exitCode() == 0;
        if (done) {
            std::fprintf(stderr, "screenshot of the failure: %s\n", qPrintable(file));
        } else {
            std::fprintf(stderr, "could not save a screenshot of the failure to %s\n", qPrintable(file));
        }
    }

private:
    std::string display_;
};

}  // namespace kestrelle::testing
