// SPDX-License-Identifier: GPL-3.0-or-later
// The tools read what the program reads: kestrelle-picture decodes today's
// formats, and kestrelle-catalogue lists them, only when WIN.INI asks for
// them; kestrelle-picture reads WIN.INI without creating anything.
#include "tests/formats/photo_fixtures.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
namespace photos = kestrelle::testing::photos;

// The status is the tool's exit code, or -1 when it crashed or did not finish.
struct ToolRun {
    int status;
    std::string out, err;
};

// Each test gets a directory of its own. SetUp names the windows folder but does not create it, so
// a test can tell whether a tool did.
class ToolFormats : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        root_ = dir_.path().toStdString();
        windows_ = root_ / "windows";
        photo_ = root_ / "photo.png";
        const QImage image = photos::quadrants({6, 4}, qRgb(255, 0, 0), qRgba(0, 255, 0, 128), qRgba(0, 0, 0, 0),
                                               qRgb(0, 0, 255));
        photos::writeFile(photo_, photos::encoded(image, "png"));
    }

    void writeWinIni(const std::string& text) {
        fs::create_directories(windows_);
        // Binary mode keeps the line endings exactly as each test writes them.
        std::ofstream(windows_ / "WIN.INI", std::ios::binary) << text;
    }

    ToolRun tool(const QStringList& arguments) { return run(QStringLiteral(KESTRELLE_PICTURE_TOOL), arguments); }

    ToolRun run(const QString& program, const QStringList& arguments) {
        QProcess p;
        // The inherited environment is kept, and only the Windows directory and the Qt platform
        // are replaced; offscreen lets the tools run without a display.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KESTRELLE_WINDIR", QString::fromStdString(windows_.string()));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(program, arguments);
        if (!p.waitForFinished(30000)) {
            p.kill();
            // The second wait lets the killed process end before the QProcess is destroyed.
            p.waitForFinished();
            return {-1, "", "hung"};
        }
        // An exit code means something only after a normal exit, so a crash is reported as -1.
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput().toStdString(),
                p.readAllStandardError().toStdString()};
    }

    QString photo() const { return QString::fromStdString(photo_.string()); }

    // Deletes the whole tree when the test ends.
    QTemporaryDir dir_;
    fs::path root_, windows_, photo_;
};

TEST_F(ToolFormats, WithoutTheEntryAPngIsNoPictureAndNothingIsCreated) {
    const ToolRun r = tool({"info", photo()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // The tool still recognises the file as a PNG and names the reason, rather than calling it
    // unknown.
    EXPECT_NE(r.err.find("PNG, which only Qt's readers read"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(windows_));
}

TEST_F(ToolFormats, WithTheEntryItReadsAndConvertsThePng) {
    writeWinIni("[Kestrelle]\r\nExtraPictures=*.png;*.jpg\r\n");
    const ToolRun info = tool({"info", photo()});
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(info.out, "format: png\nsize: 6x4\ndepth: 32\n");

    // Converted over the picture box's grey, which shows through the clear
    // pixels and half through the translucent ones.
    const QString out = QString::fromStdString((root_ / "out.bmp").string());
    const ToolRun convert = tool({"convert", photo(), out});
    ASSERT_EQ(convert.status, 0) << convert.err;
    const QImage written(out);
    ASSERT_EQ(written.size(), QSize(6, 4));
    EXPECT_EQ(written.pixel(0, 0), qRgb(255, 0, 0));
    // The BMP has no transparency left: a clear pixel becomes the grey 192 itself.
    EXPECT_EQ(written.pixel(0, 3), qRgb(192, 192, 192));
    // Alpha 128 of 255 keeps 49.8% of the grey: red is 0 + 95.6, about 96, and green 128 + 95.6,
    // about 224. The margin of one allows for rounding.
    EXPECT_NEAR(qRed(written.pixel(5, 0)), 96, 1);
    EXPECT_NEAR(qGreen(written.pixel(5, 0)), 224, 1);
}

TEST_F(ToolFormats, AnEntryWithoutMasksIsNoEntry) {
    // Only a blank and an empty mask are left around the semicolon, which must count the same as
    // having no entry at all.
    writeWinIni("[Kestrelle]\nExtraPictures= ;\n");
    EXPECT_EQ(tool({"info", photo()}).status, 1);
}

TEST_F(ToolFormats, TheCatalogueToolListsPhotographsOnlyWhenAsked) {
    const fs::path drive = root_ / "drive";
    photos::writeFile(drive / "pics" / "beach.jpg", photos::encoded(photos::noisyGradient({16, 8}), "jpeg"));
    photos::writeFile(drive / "pics" / "logo.png", photos::encoded(photos::noisyGradient({8, 8}), "png"));
    // Forty zero bytes are no readable picture, yet the file is expected in both listings.
    photos::writeFile(drive / "old.dib", QByteArray(40, '\0'));
    const QString catalogue = QStringLiteral(KESTRELLE_CATALOGUE_TOOL);
    const QString folder = QString::fromStdString(drive.string());

    const ToolRun classic = run(catalogue, {folder});
    EXPECT_EQ(classic.status, 0) << classic.err;
    // Each picture line ends with the number of its folder in the list after the blank line,
    // counted from 1. The folder given appears as c:\, and pics is listed although none of its
    // files are.
    EXPECT_EQ(classic.out, "old.dib\t\t1\n\nc:\\\nc:\\pics\n");

    writeWinIni("[Kestrelle]\nExtraPictures=*.jpg\n");
    const ToolRun asked = run(catalogue, {folder});
    EXPECT_EQ(asked.status, 0) << asked.err;
    // beach.jpg is in folder 2, c:\pics. logo.png stays out because the entry names only *.jpg.
    EXPECT_EQ(asked.out, "beach.jpg\t\t2\nold.dib\t\t1\n\nc:\\\nc:\\pics\n");
}

}  // namespace
