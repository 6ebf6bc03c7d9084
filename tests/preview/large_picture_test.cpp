// SPDX-License-Identifier: GPL-3.0-or-later
// A large picture is held once: Picture1, DestinationPic and the images of
// their device contexts share the decoded pixels (a picture with
// transparency composed over the boxes' grey in those pixels), the viewer's
// own images are its client size, a stretch leaves only images of the
// stretched size, and a small picture lets the large one go.

#include "platform/forms/surface.h"
#include "tests/preview/preview_fixture.h"

#include <QFile>
#include <QPainter>
#include <QTest>
#include <QtEndian>

#include <set>
#include <vector>

namespace kestrelle::testing {
namespace {

constexpr QSize kLarge{1200, 900};        // far more than the viewer and the largest stretch
constexpr qsizetype kLargestArea = 180000;  // a stretch's largest area

struct Held {
    std::string where;
    QImage image;
};

void addSurface(std::vector<Held>& held, const std::string& name, const forms::Surface& surface) {
    held.push_back({name + " picture", surface.Picture().raster()});
    held.push_back({name + " retained image", surface.persistentImage()});
    held.push_back({name + " screen image", surface.screenImage()});
}

// Every image the preview holds, by where it is held.
std::vector<Held> heldImages() {
    std::vector<Held> held;
    addSurface(held, "Picture1", form3().Picture1.surface());
    addSurface(held, "DestinationPic", form2().DestinationPic.surface());
    addSurface(held, "viewer", form2().client());
    return held;
}

qsizetype area(const QImage& image) { return qsizetype{image.width()} * image.height(); }

// The distinct pixel buffers of the images larger than `limit` pixels.
std::set<const uchar*> largeBuffers(const std::vector<Held>& held, qsizetype limit) {
    std::set<const uchar*> buffers;
    for (const Held& h : held)
        if (area(h.image) > limit) buffers.insert(h.image.constBits());
    return buffers;
}

std::string describe(const std::vector<Held>& held) {
    std::string text;
    for (const Held& h : held) {
        char line[160];
        std::snprintf(line, sizeof line, "%s: %dx%d at %p\n", h.where.c_str(), h.image.width(), h.image.height(),
                      static_cast<const void*>(h.image.constBits()));
        text += line;
    }
    return text;
}

struct ModeCase {
    const char* name;
    int tile;
    int resizable;
    bool transparent = false;  // a 32-bit bitmap whose alpha varies
};

// Alpha that goes from opaque at the left edge to clear at the right, a
// step a column.
int alphaAt(int x, int width) { return 255 - x * 255 / (width - 1); }

// The picture as a 32-bit bitmap with an alpha mask (BITMAPV4HEADER,
// BI_BITFIELDS), its alpha alphaAt().
QByteArray transparentBitmap(const QImage& picture) {
    const int w = picture.width(), h = picture.height();
    QByteArray pixels;
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) {
            const QRgb p = picture.pixel(x, y);
            const char bgra[4] = {static_cast<char>(qBlue(p)), static_cast<char>(qGreen(p)), static_cast<char>(qRed(p)),
                                  static_cast<char>(alphaAt(x, w))};
            pixels.append(bgra, 4);
        }
    QByteArray info(108, '\0');
    const auto put = [&](int at, std::uint32_t v) { qToLittleEndian(v, info.data() + at); };
    put(0, 108);
    put(4, static_cast<std::uint32_t>(w));
    put(8, static_cast<std::uint32_t>(h));
    qToLittleEndian<std::uint16_t>(1, info.data() + 12);
    qToLittleEndian<std::uint16_t>(32, info.data() + 14);
    put(16, 3);  // BI_BITFIELDS
    put(20, static_cast<std::uint32_t>(pixels.size()));
    put(40, 0x00FF0000);
    put(44, 0x0000FF00);
    put(48, 0x000000FF);
    put(52, 0xFF000000);
    QByteArray file("BM");
    file.append(QByteArray(12, '\0'));
    qToLittleEndian<std::uint32_t>(static_cast<std::uint32_t>(14 + info.size() + pixels.size()), file.data() + 2);
    qToLittleEndian<std::uint32_t>(static_cast<std::uint32_t>(14 + info.size()), file.data() + 10);
    return file + info + pixels;
}

class LargePictureTest : public PreviewTest, public ::testing::WithParamInterface<ModeCase> {
protected:
    void SetUp() override {
        PreviewTest::SetUp();
        writeBitmap("pics/small.bmp", pattern(48, 32));
    }
    static void show(const char* name) {
        forms::runHandler([&] {
            LoadPreviewPicture("c:\\pics", name);
            RenderDesktopPreview();
        });
        QCoreApplication::processEvents();
    }
};

TEST_P(LargePictureTest, HoldsOneFullSizeCopyAndLetsItGo) {
    const ModeCase& c = GetParam();
    startWith(pattern(kLarge.width(), kLarge.height()));
    if (c.transparent) {
        QFile file(QString::fromStdString((driveC_ / "pics/a.bmp").string()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(transparentBitmap(pattern(kLarge.width(), kLarge.height())));
    }
    setViewerClient(341, 118);
    form3().TileChecked.setValue(c.tile);
    form3().ResizableChecked.setValue(c.resizable);
    show("a.bmp");
    ASSERT_TRUE(host_->messageBoxes.empty());
    // Painted as a user would see it, which builds whatever the paint needs.
    (void)viewerPixels();

    std::vector<Held> held = heldImages();
    const QImage decoded = form3().Picture1.Picture().raster();
    ASSERT_EQ(decoded.size(), kLarge);
    EXPECT_EQ(largeBuffers(held, kLargestArea), std::set<const uchar*>{decoded.constBits()}) << describe(held);
    if (c.transparent) {
        // Over the boxes' grey, pixel for pixel as a painter draws it.
        QImage source = pattern(kLarge.width(), kLarge.height()).convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < source.height(); ++y)
            for (int x = 0; x < source.width(); ++x) {
                const QRgb p = source.pixel(x, y);
                source.setPixel(x, y, qRgba(qRed(p), qGreen(p), qBlue(p), alphaAt(x, source.width())));
            }
        QImage want(kLarge, QImage::Format_RGB32);
        want.fill(qRgb(192, 192, 192));
        QPainter(&want).drawImage(0, 0, source);
        EXPECT_EQ(firstDifference(form3().Picture1.surface().persistentImage(), want), "");
    }
    EXPECT_EQ(form2().client().persistentImage().size(), QSize(341, 118));
    EXPECT_EQ(form2().client().screenImage().size(), QSize(341, 118));

    // A stretch: the box's images are of the box's size, the picture stays
    // in Picture1 only.
    QWidget* box = form2().DestinationPic.widget();
    const QPoint origin = form2().DestinationPic.clientOrigin();
    QTest::mousePress(box, Qt::LeftButton, {}, origin + QPoint(40, 40));
    QTest::mouseEvent(QTest::MouseMove, box, Qt::NoButton, {}, origin + QPoint(150, 90));
    QTest::mouseRelease(box, Qt::LeftButton, {}, origin + QPoint(300, 100));
    (void)viewerPixels();
    held = heldImages();
    for (const Held& h : held) {
        if (h.where.rfind("DestinationPic", 0) == 0 && h.where != "DestinationPic picture") {
            EXPECT_LE(area(h.image), kLargestArea) << h.where;
        }
    }
    EXPECT_EQ(largeBuffers(held, kLargestArea), std::set<const uchar*>{decoded.constBits()}) << describe(held);

    // Back to a small picture: nothing large is left.
    show("small.bmp");
    (void)viewerPixels();
    held = heldImages();
    EXPECT_TRUE(largeBuffers(held, kLargestArea).empty()) << describe(held);
    EXPECT_TRUE(decoded.isDetached()) << "something still shares the large picture";
}

INSTANTIATE_TEST_SUITE_P(Modes, LargePictureTest,
                         ::testing::Values(ModeCase{"tiled_framed", 1, 1}, ModeCase{"tiled_unframed", 1, 0},
                                           ModeCase{"centred_framed", 0, 1}, ModeCase{"centred_unframed", 0, 0},
                                           ModeCase{"transparent_tiled", 1, 1, true},
                                           ModeCase{"transparent_centred", 0, 0, true}),
                         RowName());

}  // namespace
}  // namespace kestrelle::testing
