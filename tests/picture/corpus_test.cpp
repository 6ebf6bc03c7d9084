// SPDX-License-Identifier: GPL-3.0-or-later
// The picture engine against the shared corpus of pictures nobody here wrote.
#include "platform/picture/icon.h"
#include "platform/picture/picture.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace kestrelle::picture {
namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = KESTRELLE_CORPUS_DIR;

std::vector<std::uint8_t> readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct ManifestRow {
    std::string file, kind, category;
};

std::vector<ManifestRow> manifest() {
    std::vector<ManifestRow> rows;
    std::ifstream in(kCorpus / "MANIFEST.tsv");
    std::string line;
    std::getline(in, line);  // column names
    while (std::getline(in, line)) {
        const QStringList cols = QString::fromStdString(line).split('\t');
        if (cols.size() >= 3) rows.push_back({cols[0].toStdString(), cols[1].toStdString(), cols[2].toStdString()});
    }
    return rows;
}

// Empty when the images agree: same size, same alpha, and the same colour
// wherever a pixel is not fully transparent; within tolerance per channel.
std::string compareImages(const QImage& got, const QImage& want, int tolerance = 0) {
    if (got.size() != want.size())
        return "size " + std::to_string(got.width()) + "x" + std::to_string(got.height()) + ", reference " +
               std::to_string(want.width()) + "x" + std::to_string(want.height());
    const QImage a = got.convertToFormat(QImage::Format_ARGB32);
    const QImage b = want.convertToFormat(QImage::Format_ARGB32);
    int bad = 0;
    std::string first;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            bool same = std::abs(qAlpha(p) - qAlpha(q)) <= tolerance;
            if (same && qAlpha(q) != 0)
                same = std::abs(qRed(p) - qRed(q)) <= tolerance && std::abs(qGreen(p) - qGreen(q)) <= tolerance &&
                       std::abs(qBlue(p) - qBlue(q)) <= tolerance;
            if (!same && bad++ == 0) {
                char buf[96];
                std::snprintf(buf, sizeof buf, "pixel (%d, %d) is #%08X, reference #%08X", x, y, p, q);
                first = buf;
            }
        }
    return bad ? first + " (" + std::to_string(bad) + " pixels differ)" : std::string();
}

// bmpsuite's own page pairs each bitmap with the reference(s) a correct reader shows.
std::map<std::string, std::vector<std::string>> bmpsuiteReferences() {
    QFile page(QString::fromStdString((kCorpus / "ref/bmpsuite/bmpsuite.html").string()));
    EXPECT_TRUE(page.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(page.readAll());
    std::map<std::string, std::vector<std::string>> refs;
    std::vector<std::string> pending;
    static const QRegularExpression img(R"(<img src="([^"]+)\")");
    for (auto it = img.globalMatch(html); it.hasNext();) {
        const QString src = it.next().captured(1);
        if (src.endsWith(".bmp")) {
            refs[src.mid(3).toStdString()] = pending;  // "../g/pal1.bmp" -> "g/pal1.bmp"
            pending.clear();
        } else {
            pending.push_back(src.toStdString());
        }
    }
    return refs;
}

fs::path bmpsuiteFile(const std::string& name) {
    for (const char* top : {"bmp/bmpsuite/", "rle/bmpsuite/"})
        if (fs::exists(kCorpus / top / name)) return kCorpus / top / name;
    return {};
}

TEST(Corpus, EveryGoodBmpsuiteFileMatchesItsReference) {
    const auto refs = bmpsuiteReferences();
    int checked = 0;
    for (const auto& [name, references] : refs) {
        if (name.rfind("g/", 0) != 0) continue;
        SCOPED_TRACE(name);
        ASSERT_FALSE(references.empty());
        auto picture = loadFile(bmpsuiteFile(name));
        ASSERT_TRUE(picture.ok()) << picture.error().message;
        std::string why;
        bool matched = false;
        for (const std::string& ref : references) {
            // The JPEG reference is lossy: within 24 levels per channel.
            const int tolerance = ref.ends_with(".jpg") ? 24 : 0;
            const std::string diff = compareImages(picture->image(), QImage(QString::fromStdString((kCorpus / "ref/bmpsuite" / ref).string())), tolerance);
            if (diff.empty()) matched = true;
            else why += ref + ": " + diff + "; ";
        }
        EXPECT_TRUE(matched) << why;
        ++checked;
    }
    EXPECT_GT(checked, 20);  // the page was read
}

// The reference as a picture box shows it: over the tool's background.
QImage overBackground(const QImage& reference) {
    QImage shown(reference.size(), QImage::Format_RGB32);
    shown.fill(qRgb(0xC0, 0xC0, 0xC0));
    QPainter painter(&shown);
    painter.drawImage(0, 0, reference.convertToFormat(QImage::Format_ARGB32));
    return shown;
}

TEST(Corpus, TheToolShowsEveryGoodBmpsuiteFileAsItsReference) {
    QTemporaryDir dir;
    int checked = 0;
    for (const auto& [name, references] : bmpsuiteReferences()) {
        if (name.rfind("g/", 0) != 0) continue;
        SCOPED_TRACE(name);
        const QString out = dir.filePath(QString::number(checked++) + ".png");
        QProcess tool;
        tool.start(QStringLiteral(KESTRELLE_PICTURE_TOOL),
                   {QStringLiteral("convert"), QString::fromStdString(bmpsuiteFile(name).string()), out});
        ASSERT_TRUE(tool.waitForFinished(30000));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        const QImage shown(out);
        std::string why;
        bool matched = false;
        for (const std::string& ref : references) {
            const QImage reference(QString::fromStdString((kCorpus / "ref/bmpsuite" / ref).string()));
            // A lossy JPEG reference: within 24 levels; a reference with
            // partly transparent pixels: one level of blending rounding.
            const int tolerance = ref.ends_with(".jpg") ? 24 : reference.hasAlphaChannel() ? 1 : 0;
            const std::string diff = compareImages(shown, overBackground(reference), tolerance);
            if (diff.empty()) matched = true;
            else why += ref + ": " + diff + "; ";
        }
        EXPECT_TRUE(matched) << why;
    }
    EXPECT_GT(checked, 20);
}

// Questionable files: legal or half-legal. Where bmpsuite gives a reference
// we show one of them; the ones listed here are refused instead.
// Where the reference itself is approximate or asks for colour management,
// the stated tolerance applies (255: not compared).
const std::map<std::string, int> kQuestionableTolerance = {
    {"q/rgb32-111110.bmp", 1},  // the 11-bit values were rounded up when written: one level off
    {"q/rgb24prof2.bmp", 255},  // channels swapped back only by its colour profile, which is not applied
};

const std::set<std::string> kRefusedQuestionable = {
    "q/pal1huffmsb.bmp",  // OS/2 Huffman compression
    "q/rgb24rle24.bmp",   // OS/2 24-bit RLE
    "q/rgba64.bmp",       // 64 bits per pixel
};

TEST(Corpus, QuestionableBmpsuiteFilesMatchAReferenceOrAreRefused) {
    for (const auto& [name, references] : bmpsuiteReferences()) {
        if (name.rfind("q/", 0) != 0) continue;
        SCOPED_TRACE(name);
        auto picture = loadFile(bmpsuiteFile(name));
        if (kRefusedQuestionable.contains(name)) {
            EXPECT_FALSE(picture.ok());
            continue;
        }
        ASSERT_TRUE(picture.ok()) << picture.error().message;
        std::vector<std::string> pngs;
        for (const std::string& r : references)
            if (r.ends_with(".png")) pngs.push_back(r);
        if (pngs.empty()) continue;  // no reference: decoding without a fault is all that is asked
        std::string why;
        bool matched = false;
        const auto tolerance = kQuestionableTolerance.find(name);
        if (tolerance != kQuestionableTolerance.end() && tolerance->second == 255) continue;
        for (const std::string& ref : pngs) {
            const std::string diff = compareImages(picture->image(), QImage(QString::fromStdString((kCorpus / "ref/bmpsuite" / ref).string())),
                                                   tolerance == kQuestionableTolerance.end() ? 0 : tolerance->second);
            if (diff.empty()) matched = true;
            else why += ref + ": " + diff + "; ";
        }
        EXPECT_TRUE(matched) << why;
    }
}

TEST(Corpus, BadFilesFailCleanlyOrShowSomething) {
    for (const ManifestRow& row : manifest()) {
        if (row.category != "bad") continue;
        SCOPED_TRACE(row.file);
        auto picture = loadFile(kCorpus / row.file);
        if (picture.ok()) EXPECT_FALSE(picture->image().isNull());
        else EXPECT_FALSE(picture.error().message.empty());
    }
}

TEST(Corpus, InvalidAndForeignFilesAreRefused) {
    for (const ManifestRow& row : manifest()) {
        if (row.category != "invalid" && row.category != "not-this-format") continue;
        SCOPED_TRACE(row.file);
        auto picture = loadFile(kCorpus / row.file);
        EXPECT_FALSE(picture.ok());
    }
}

// Files Qt's reader gets wrong (see PROVENANCE.md): no cross-check there.
const std::set<std::string> kQtWrong = {
    "bmp/qt/qimagereader-16bpp.bmp",  // 5-5-5 colours come out dark
    "bmp/qt/qimagereader-tst7.bmp",   // 8-colour palette ending at the pixels: Qt reads pixel bytes as colours 8 to 15
    "bmp/qt/qimagereader-test32bfv4.bmp",  // alpha mask, alpha 0 in every pixel: Qt shows it transparent, viewers opaque
};

TEST(Corpus, OtherBitmapsAgreeWithQtsReaderWhereItIsRight) {
    int compared = 0;
    for (const ManifestRow& row : manifest()) {
        if ((row.kind != "bmp" && row.kind != "rle") || row.file.find("bmpsuite") != std::string::npos) continue;
        if (row.category == "invalid" || row.category == "not-this-format" || kQtWrong.contains(row.file)) continue;
        SCOPED_TRACE(row.file);
        auto picture = loadFile(kCorpus / row.file);
        ASSERT_TRUE(picture.ok()) << picture.error().message;
        EXPECT_EQ(picture->format(), Format::Bitmap);
        QImageReader reader(QString::fromStdString((kCorpus / row.file).string()));
        reader.setDecideFormatFromContent(true);
        const QImage qt = reader.read();
        if (qt.isNull()) continue;  // Qt cannot read it (headerless DIBs)
        EXPECT_EQ(compareImages(picture->image(), qt), "");
        ++compared;
    }
    EXPECT_GT(compared, 10);
}

TEST(Corpus, HeaderlessDibsDecode) {
    for (const char* file : {"bmp/imagemagick/input.dib", "bmp/poi/clock.dib", "bmp/poi/sci_cec.dib"}) {
        SCOPED_TRACE(file);
        auto picture = loadFile(kCorpus / file);
        ASSERT_TRUE(picture.ok()) << picture.error().message;
        EXPECT_FALSE(picture->image().isNull());
    }
    // input.dib is input.bmp's 70 x 46 picture without the file header.
    auto dib = loadFile(kCorpus / "bmp/imagemagick/input.dib");
    ASSERT_TRUE(dib.ok());
    EXPECT_EQ(dib->naturalSize(), QSize(70, 46));
}

TEST(Corpus, IconsMatchTheirReferences) {
    struct Row {
        const char* icon;
        const char* reference;
    };
    for (const Row& row : {Row{"ico/qt/qicoimageformat-35FLOPPY.ICO", "ref/qt/35floppy.png"},
                           Row{"ico/qt/qicoimageformat-semitransparent.ico", "ref/qt/semitransparent.png"}}) {
        SCOPED_TRACE(row.icon);
        const QImage reference(QString::fromStdString((kCorpus / row.reference).string()));
        ASSERT_FALSE(reference.isNull());
        const auto bytes = readBytes(kCorpus / row.icon);
        auto entries = icon::readDirectory(bytes);
        ASSERT_TRUE(entries.ok()) << entries.error().message;
        // The reference shows one entry of its size; which one is not recorded.
        std::string why;
        bool matched = false;
        for (const icon::Entry& e : *entries) {
            if (e.size != reference.size()) continue;
            auto decoded = icon::decodeEntry(bytes, e);
            ASSERT_TRUE(decoded.ok()) << decoded.error().message;
            const std::string diff = compareImages(decoded->image, reference);
            if (diff.empty()) matched = true;
            else why += std::to_string(e.depth) + "-bit entry: " + diff + "; ";
        }
        EXPECT_TRUE(matched) << why;
    }
}

// Qt reads icon entries right except for the AND mask at 24 bits and its
// premultiplied colours: compare every other entry where alpha is 0 or 255.
TEST(Corpus, IconEntriesAgreeWithQtsReaderWhereItIsRight) {
    int compared = 0;
    for (const ManifestRow& row : manifest()) {
        if (row.kind != "ico" || row.category == "invalid") continue;
        SCOPED_TRACE(row.file);
        const auto bytes = readBytes(kCorpus / row.file);
        auto picture = decode(bytes);
        ASSERT_TRUE(picture.ok()) << picture.error().message;
        EXPECT_EQ(picture->format(), Format::Icon);
        auto entries = icon::readDirectory(bytes);
        ASSERT_TRUE(entries.ok());
        QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
        QBuffer buffer(&data);
        QImageReader reader(&buffer, "ico");
        for (std::size_t i = 0; i < entries->size(); ++i) {
            const icon::Entry& e = (*entries)[i];
            SCOPED_TRACE("entry " + std::to_string(i));
            auto ours = icon::decodeEntry(bytes, e);
            ASSERT_TRUE(ours.ok()) << ours.error().message;
            if (e.depth == 24 || !reader.jumpToImage(static_cast<int>(i))) continue;
            const QImage qt = reader.read().convertToFormat(QImage::Format_ARGB32);
            if (qt.isNull() || qt.size() != ours->image.size()) continue;
            int differ = 0;
            for (int y = 0; y < qt.height(); ++y)
                for (int x = 0; x < qt.width(); ++x) {
                    const QRgb a = ours->image.pixel(x, y), b = qt.pixel(x, y);
                    if (qAlpha(b) == 255 ? a != b : (qAlpha(b) == 0 && qAlpha(a) != 0)) ++differ;
                }
            EXPECT_EQ(differ, 0);
            ++compared;
        }
    }
    EXPECT_GT(compared, 20);
}

TEST(Corpus, IconsShowTheEntryClosestTo32At32ByTheDeepestColour) {
    auto picture = loadFile(kCorpus / "ico/qt/qicoimageformat-semitransparent.ico");
    ASSERT_TRUE(picture.ok());
    EXPECT_EQ(picture->naturalSize(), QSize(32, 32));
    EXPECT_EQ(picture->depth(), 32);
    auto big = loadFile(kCorpus / "ico/libgdiplus/test.ico");  // 256 and 48: 48 is closer
    ASSERT_TRUE(big.ok());
    EXPECT_EQ(big->naturalSize(), QSize(48, 48));
}

// Two metafiles that another renderer refuses may be refused here too.
const std::set<std::string> kMayRefuse = {"wmf/poi/61338.wmf", "wmf/libwmf/fulltest.wmf"};

TEST(Corpus, EveryMetafileRendersSomething) {
    for (const ManifestRow& row : manifest()) {
        if (row.kind != "wmf") continue;
        SCOPED_TRACE(row.file);
        auto picture = loadFile(kCorpus / row.file);
        if (!picture.ok() && kMayRefuse.contains(row.file)) continue;
        ASSERT_TRUE(picture.ok()) << picture.error().message;
        EXPECT_TRUE(picture->isMetafile());
        EXPECT_FALSE(picture->naturalSize().isEmpty());
        const QSize size = picture->naturalSize().scaled(400, 400, Qt::KeepAspectRatio);
        const QImage image = picture->render(size, 0xFFC0C0C0);
        ASSERT_FALSE(image.isNull());
        int drawn = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) drawn += image.pixel(x, y) != 0xFFC0C0C0;
        EXPECT_GT(drawn, 0) << "nothing drawn at " << size.width() << "x" << size.height();
    }
}

}  // namespace
}  // namespace kestrelle::picture
