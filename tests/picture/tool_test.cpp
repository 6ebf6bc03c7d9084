// SPDX-License-Identifier: GPL-3.0-or-later
// kestrelle-picture over the whole corpus: nothing crashes or hangs, good
// files convert, and the command line reports its errors.
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// The corpus directory is fixed when the test is built, so the paths do not depend on the
// directory the test runs in.
const fs::path kCorpus = KESTRELLE_CORPUS_DIR;

// Read finished first: a tool killed for taking too long can also count as crashed, and exitCode
// means something only after a normal exit.
struct ToolRun {
    bool finished;
    bool crashed;
    int exitCode;
    QString out, err;
};

ToolRun runTool(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(KESTRELLE_PICTURE_TOOL), args);
    // False after 30 seconds, and also when the tool could not be started at all.
    const bool finished = p.waitForFinished(30000);
    // The second wait lets the killed process end before its status and output are read below.
    if (!finished) p.kill(), p.waitForFinished();
    return {finished, p.exitStatus() == QProcess::CrashExit, p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

TEST(PictureTool, ConvertsTheWholeCorpusWithoutACrash) {
    QTemporaryDir dir;
    std::ifstream manifest(kCorpus / "MANIFEST.tsv");
    std::string line;
    // The first line holds the column headings and is dropped.
    std::getline(manifest, line);
    int files = 0;
    while (std::getline(manifest, line)) {
        // Column 0 is the file's path within the corpus and column 2 its category; a row needs at
        // least three columns.
        const QStringList cols = QString::fromStdString(line).split('\t');
        const QString file = QString::fromStdString((kCorpus / cols[0].toStdString()).string());
        const QString category = cols[2];
        SCOPED_TRACE(cols[0].toStdString());
        // Numbered names keep the outputs apart even where corpus files in different directories
        // share a name.
        const QString out = dir.filePath(QString::number(files++) + ".png");
        const ToolRun run = runTool({"convert", file, out});
        ASSERT_TRUE(run.finished) << "hung";
        ASSERT_FALSE(run.crashed) << run.err.toStdString();
        // 1 is a file the tool could not convert. 2, the code for a refused command line, would
        // mean that the test called the tool wrongly.
        ASSERT_TRUE(run.exitCode == 0 || run.exitCode == 1) << run.exitCode;
        // Files of other categories may convert or fail, as long as they do it without a crash or
        // a hang.
        if (category == "good" || category == "valid") {
            EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        }
        if (run.exitCode == 0) {
            // file_size throws when the file is missing, so a success without any output fails the
            // test as well.
            EXPECT_TRUE(fs::file_size(out.toStdString()) > 0);
        } else {
            EXPECT_TRUE(run.err.contains("kestrelle-picture: ")) << run.err.toStdString();
        }
    }
    // With a missing or empty manifest the loop would not run and the test would pass having
    // checked nothing.
    EXPECT_GT(files, 100);
}

TEST(PictureTool, InfoPrintsFormatSizeAndDepth) {
    struct Row {
        const char* file;
        const char* expected;
    };
    // The output is compared whole, line ends included; a metafile has no pixel depth of its own
    // and prints 0.
    for (const Row& row : {Row{"bmp/bmpsuite/g/pal8.bmp", "format: bitmap\nsize: 127x64\ndepth: 8\n"},
                           Row{"ico/qt/qicoimageformat-App.ico", "format: icon\nsize: 16x16\ndepth: 4\n"},
                           Row{"wmf/libwmf/formula1.wmf", "format: metafile\nsize: 222x41\ndepth: 0\n"}}) {
        SCOPED_TRACE(row.file);
        const ToolRun run = runTool({"info", QString::fromStdString((kCorpus / row.file).string())});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out.toStdString(), row.expected);
    }
}

TEST(PictureTool, ConvertRendersAMetafileAtTheSizeGivenAsABitmap) {
    QTemporaryDir dir;
    const QString out = dir.filePath("clock.bmp");
    const ToolRun run = runTool({"convert", QString::fromStdString((kCorpus / "wmf/imagemagick/clock.wmf").string()), out, "120x90"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The size is read back from the written file by the tool's own info command, so 120x90 must
    // have reached the bitmap's header.
    const ToolRun info = runTool({"info", out});
    EXPECT_EQ(info.out.toStdString(), "format: bitmap\nsize: 120x90\ndepth: 24\n");
}

TEST(PictureTool, BadCommandLinesFailWithAMessage) {
    QTemporaryDir dir;
    // One file of each format: only the metafile may be given a size, so the same kind of argument
    // is refused for the other two.
    const QString good = QString::fromStdString((kCorpus / "bmp/bmpsuite/g/pal8.bmp").string());
    const QString icon = QString::fromStdString((kCorpus / "ico/qt/qicoimageformat-App.ico").string());
    const QString metafile = QString::fromStdString((kCorpus / "wmf/imagemagick/clock.wmf").string());
    const std::string tryHelp = "\nTry 'kestrelle-picture --help' for more information.\n";
    const std::string range = "each from 1 to 32767";
    struct Row {
        const char* name;
        QStringList args;
        int exitCode;
        std::string err;  // exactly; "" for any message naming the tool
    };
    // Exit code 2 marks a command line refused, 1 a file that could not be read or written.
    // '12by34' fails on its form, while '640x0' has the right form and fails on the range from 1
    // to 32767.
    const std::vector<Row> rows = {
        {"no arguments", {}, 2, "kestrelle-picture: no command: info or convert" + tryHelp},
        {"unknown command", {"show", good}, 2,
         "kestrelle-picture: unknown command 'show': the commands are info and convert" + tryHelp},
        {"info without a file", {"info"}, 2, "kestrelle-picture: info takes one FILE" + tryHelp},
        {"info with two files", {"info", good, good}, 2, "kestrelle-picture: info takes one FILE" + tryHelp},
        {"convert without an output", {"convert", good}, 2,
         "kestrelle-picture: convert takes a FILE, an OUT.bmp or OUT.png and, for a metafile, a WIDTHxHEIGHT" +
             tryHelp},
        {"output neither .bmp nor .png", {"convert", good, dir.filePath("x.gif")}, 2,
         "kestrelle-picture: " + dir.filePath("x.gif").toStdString() + ": the output must end in .bmp or .png" +
             tryHelp},
        {"malformed size", {"convert", metafile, dir.filePath("x.png"), "12by34"}, 2,
         "kestrelle-picture: '12by34' is not a size: expected WIDTHxHEIGHT, such as 640x480, " + range + tryHelp},
        {"size too large", {"convert", metafile, dir.filePath("x.png"), "99999x99999"}, 2,
         "kestrelle-picture: '99999x99999': the width and the height must each be from 1 to 32767" + tryHelp},
        {"a side of 0", {"convert", metafile, dir.filePath("x.png"), "640x0"}, 2,
         "kestrelle-picture: '640x0': the width and the height must each be from 1 to 32767" + tryHelp},
        {"a size for a bitmap, which ignores it", {"convert", good, dir.filePath("x.png"), "100x50"}, 2,
         "kestrelle-picture: " + good.toStdString() +
             " is not a metafile (its format is bitmap): it is drawn at its natural size, 127x64, and takes no size" +
             tryHelp},
        {"a size for an icon", {"convert", icon, dir.filePath("y.png"), "32x32"}, 2,
         "kestrelle-picture: " + icon.toStdString() +
             " is not a metafile (its format is icon): it is drawn at its natural size, 16x16, and takes no size" +
             tryHelp},
        {"missing file", {"info", dir.filePath("none.bmp")}, 1, ""},
        {"unwritable output", {"convert", good, dir.filePath("no/such/x.bmp")}, 1, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ToolRun run = runTool(row.args);
        EXPECT_EQ(run.exitCode, row.exitCode);
        // Messages belong on standard error; standard output stays empty so that a caller reading
        // it gets no error text.
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        // The rows with exit code 1 leave err empty and have only the prefix checked, not the
        // wording after it.
        if (row.err.empty())
            EXPECT_TRUE(run.err.startsWith("kestrelle-picture: ")) << run.err.toStdString();
        else
            EXPECT_EQ(run.err.toStdString(), row.err);
    }
    // Nothing was written for a command line refused.
    EXPECT_FALSE(fs::exists(dir.filePath("x.png").toStdString()));
    // Only the icon row names y.png, so this checks that row alone; the other refused rows with a
    // .png output share x.png.
    EXPECT_FALSE(fs::exists(dir.filePath("y.png").toStdString()));
}

}  // namespace
