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

const fs::path kCorpus = KESTRELLE_CORPUS_DIR;

// exitCode has a meaning only when finished is true and crashed is false, so callers check those
// first where the difference matters.
struct ToolRun {
    bool finished;
    bool crashed;
    int exitCode;
    QString out, err;
};

// Runs the tool to its end and collects both output streams. A run that exceeds 30 seconds is
// killed and comes back with finished false, so a hang fails one test instead of blocking the
// suite.
ToolRun runTool(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(KESTRELLE_PICTURE_TOOL), args);
    const bool finished = p.waitForFinished(30000);
    // The second wait lets the killed process end before its status and output are read.
    if (!finished) p.kill(), p.waitForFinished();
    return {finished, p.exitStatus() == QProcess::CrashExit, p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

TEST(PictureTool, ConvertsTheWholeCorpusWithoutACrash) {
    QTemporaryDir dir;
    std::ifstream manifest(kCorpus / "MANIFEST.tsv");
    std::string line;
    // The first line holds the column headings. In the lines after it, column 0 is the path
    // relative to the corpus and column 2 the category.
    std::getline(manifest, line);
    int files = 0;
    while (std::getline(manifest, line)) {
        const QStringList cols = QString::fromStdString(line).split('\t');
        const QString file = QString::fromStdString((kCorpus / cols[0].toStdString()).string());
        const QString category = cols[2];
        SCOPED_TRACE(cols[0].toStdString());
        // The running number gives each file its own output name, so a result left by an earlier
        // file cannot pass for this one's, and it doubles as the count checked at the end.
        const QString out = dir.filePath(QString::number(files++) + ".png");
        const ToolRun run = runTool({"convert", file, out});
        ASSERT_TRUE(run.finished) << "hung";
        ASSERT_FALSE(run.crashed) << run.err.toStdString();
        // A damaged file may be refused with 1, but any other code is a failure, including the 2
        // that a bad command line gives.
        ASSERT_TRUE(run.exitCode == 0 || run.exitCode == 1) << run.exitCode;
        if (category == "good" || category == "valid") {
            EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        }
        if (run.exitCode == 0) {
            // file_size throws when the file does not exist, so exit code 0 without any output
            // fails here as well.
            EXPECT_TRUE(fs::file_size(out.toStdString()) > 0);
        } else {
            EXPECT_TRUE(run.err.contains("kestrelle-picture: ")) << run.err.toStdString();
        }
    }
    // If the manifest could not be opened, the loop would run zero times and the test would pass
    // without converting anything.
    EXPECT_GT(files, 100);
}

TEST(PictureTool, InfoPrintsFormatSizeAndDepth) {
    struct Row {
        const char* file;
        const char* expected;
    };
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
    // Without a converted file the second run would have nothing to describe, so the test stops
    // here on failure.
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const ToolRun info = runTool({"info", out});
    EXPECT_EQ(info.out.toStdString(), "format: bitmap\nsize: 120x90\ndepth: 24\n");
}

// Exit code 2 means the arguments themselves are wrong; 1 means they were understood but a file
// could not be read or written. Both must come with text on standard error.
TEST(PictureTool, BadCommandLinesFailWithAMessage) {
    QTemporaryDir dir;
    const QString good = QString::fromStdString((kCorpus / "bmp/bmpsuite/g/pal8.bmp").string());
    struct Row {
        const char* name;
        QStringList args;
        int exitCode;
    };
    // The temporary directory starts empty, so none.bmp does not exist and no/such has no
    // directory to write into.
    const std::vector<Row> rows = {
        {"no arguments", {}, 2},
        {"unknown command", {"show", good}, 2},
        {"output neither .bmp nor .png", {"convert", good, dir.filePath("x.gif")}, 2},
        {"malformed size", {"convert", good, dir.filePath("x.png"), "12by34"}, 2},
        {"missing file", {"info", dir.filePath("none.bmp")}, 1},
        {"unwritable output", {"convert", good, dir.filePath("no/such/x.bmp")}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ToolRun run = runTool(row.args);
        EXPECT_EQ(run.exitCode, row.exitCode);
        EXPECT_FALSE(run.err.isEmpty());
    }
}

}  // namespace
