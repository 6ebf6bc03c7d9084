// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A fixture for tests of the program's windows: a recording host, a drive c:
// over a private temporary folder (with a start folder c:\pics), a private
// Windows directory, and the program's state, windows and run time put back
// as they were at start after each test.

#include "app/program.h"
#include "platform/files/drive_map.h"
#include "platform/forms/runtime.h"
#include "platform/picture/picture.h"
#include "tests/support/recording_host.h"
#include "tests/support/remove_tree.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace kestrelle::testing {

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        root_ = std::filesystem::path(dir_.path().toStdString());
        driveC_ = root_ / "c";
        windows_ = root_ / "windows";
        std::filesystem::create_directories(driveC_ / "pics");
        auto recording = std::make_unique<RecordingHost>();
        host_ = recording.get();
        host_->settings["KESTRELLE_DRIVES"] = "c=" + driveC_.string();
        host_->settings["KESTRELLE_WINDIR"] = windows_.string();
        host_->settings["HOME"] = driveC_.string();
        host_->settings["USER"] = "tester";
        host_->workingDir = driveC_ / "pics";
        previousHost_ = swapHost(std::move(recording));
        resetProgramState();
    }

    void TearDown() override {
        destroyWindows();
        resetProgramState();
        swapHost(std::move(previousHost_));
        // Qt's removal skips names that are not UTF-8 and trees deeper than
        // a path can reach; the bytes are removed as they are first.
        removeTree(root_);
    }

    // Runs the start-up sequence (the main window's load handling) as the
    // event loop would.
    void startProgram() {
        forms::runHandler([] { form3().Load(); });
    }

    // Writes a picture as a bitmap file under c:\ (a host path relative to the drive).
    std::filesystem::path writeBitmap(const std::string& relative, const QImage& image) {
        const auto file = driveC_ / relative;
        std::filesystem::create_directories(file.parent_path());
        EXPECT_TRUE(picture::writeBitmapFile(image.convertToFormat(QImage::Format_RGB32), file).ok());
        return file;
    }

    // A picture of a size whose pixels all differ from their neighbours.
    static QImage pattern(int width, int height) {
        QImage img(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) img.setPixel(x, y, qRgb((x * 7) % 256, (y * 11) % 256, (x + y) % 256));
        return img;
    }

    void writeText(const std::string& relative, const std::string& text) {
        const auto file = driveC_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

    QTemporaryDir dir_;
    std::filesystem::path root_, driveC_, windows_;
    RecordingHost* host_ = nullptr;
    std::unique_ptr<Host> previousHost_;
};

}  // namespace kestrelle::testing
