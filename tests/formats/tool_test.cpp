// kestrelle-picture reads what the program reads: today's formats only when
// WIN.INI asks for them, and it reads WIN.INI without creating anything.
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

struct ToolRun {
    int status;
    std::string out, err;
};

class PictureToolFormats : public ::testing::Test {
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
        std::ofstream(windows_ / "WIN.INI", std::ios::binary) << text;
    }

    ToolRun tool(const QStringList& arguments) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KESTRELLE_WINDIR", QString::fromStdString(windows_.string()));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(KESTRELLE_PICTURE_TOOL), arguments);
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished();
            return {-1, "", "hung"};
        }
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput().toStdString(),
                p.readAllStandardError().toStdString()};
    }

    QString photo() const { return QString::fromStdString(photo_.string()); }

    QTemporaryDir dir_;
    fs::path root_, windows_, photo_;
};

TEST_F(PictureToolFormats, WithoutTheEntryAPngIsNoPictureAndNothingIsCreated) {
    const ToolRun r = tool({"info", photo()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("PNG, which only Qt's readers read"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(windows_));
}

TEST_F(PictureToolFormats, WithTheEntryItReadsAndConvertsThePng) {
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
    EXPECT_EQ(written.pixel(0, 3), qRgb(192, 192, 192));
    EXPECT_NEAR(qRed(written.pixel(5, 0)), 96, 1);
    EXPECT_NEAR(qGreen(written.pixel(5, 0)), 224, 1);
}

TEST_F(PictureToolFormats, AnEntryWithoutMasksIsNoEntry) {
    writeWinIni("[Kestrelle]\nExtraPictures= ;\n");
    EXPECT_EQ(tool({"info", photo()}).status, 1);
}

}  // namespace
