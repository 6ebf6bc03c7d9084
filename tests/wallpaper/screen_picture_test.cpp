// SPDX-License-Identifier: GPL-3.0-or-later
// The screen picture written for desktops that cannot place the bitmap the
// classic way: the composed screen, under one of two names in turn.

#include "platform/wallpaper/root_picture.h"
#include "platform/wallpaper/screen_picture.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kestrelle::wallpaper {
namespace {

// Writes a screen picture three times from one small BMP, loads each back and compares it with
// what composeRootPicture makes of the same picture, monitors and colour. The runs share one
// folder and depend on order: the name each write takes follows from what the previous one left
// behind. Failing inputs come last.
TEST(ScreenPicture, IsTheComposedScreenUnderAlternatingNames) {
    QTemporaryDir dir;
    const std::string bitmap = dir.filePath("RIZOZIRE.BMP").toStdString();
    QImage picture(5, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) picture.setPixel(x, y, qRgb(x * 40, y * 80, 7));
    }
    picture.save(QString::fromStdString(bitmap), "BMP");
    const ScreenLayout layout{{13, 9}, {{QRect(0, 0, 6, 9), "A"}, {QRect(6, 0, 7, 9), "B"}}, 1, {}};

    std::vector<std::filesystem::path> written;
    for (bool tiled : {false, true, true}) {
        auto path = writeScreenPicture({bitmap, tiled, qRgb(1, 2, 3)}, layout);
        ASSERT_TRUE(path.ok()) << path.error().message;
        // The comparison also covers the pixel format, which a loaded PNG need not share with the
        // composed image, hence the conversion.
        written.push_back(*path);
        QImage shown(QString::fromStdString(path->string()));
        EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32),
                  composeRootPicture(picture, layout.size, {QRect(0, 0, 6, 9), QRect(6, 0, 7, 9)}, tiled,
                                     qRgb(1, 2, 3)));
        removeOtherScreenPicture(*path);
    }
    // Each write takes the name the last one did not use: a, b, then a again. The clean-up after
    // the third write removes b.
    EXPECT_EQ(written[0].filename(), "RIZOZIRE-screen-a.png");
    EXPECT_EQ(written[1].filename(), "RIZOZIRE-screen-b.png");
    EXPECT_EQ(written[2].filename(), "RIZOZIRE-screen-a.png");
    EXPECT_FALSE(std::filesystem::exists(written[1]));

    // The tag starts its own series at a, although the untagged a still exists.
    auto tagged = writeScreenPicture({bitmap, true, 0}, {{4, 4}, {}, 1, {}}, "4x4");
    ASSERT_TRUE(tagged.ok());
    EXPECT_EQ(tagged->filename(), "RIZOZIRE-screen-4x4-a.png");

    auto unreadable = writeScreenPicture({dir.filePath("gone.bmp").toStdString(), true, 0}, layout);
    EXPECT_FALSE(unreadable.ok());
    auto sizeless = writeScreenPicture({bitmap, true, 0}, {{0, 0}, {}, 1, {}});
    EXPECT_FALSE(sizeless.ok());
}

}  // namespace
}  // namespace kestrelle::wallpaper
