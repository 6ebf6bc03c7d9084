// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line adapters, through a runner that records each program and
// its argument list. The picture lives in a folder and under a name with
// blanks, quotes, a backslash, a percent sign, a dollar sign and non-ASCII
// letters, which each desktop's settings must carry unchanged.

#include "platform/wallpaper/gsettings_adapter.h"
#include "platform/wallpaper/lxqt_adapter.h"
#include "platform/wallpaper/sway_adapter.h"
#include "platform/wallpaper/text_forms.h"
#include "tests/wallpaper/recording_tools.h"

#include <QImage>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>

namespace kestrelle::wallpaper {
namespace {

using testing::RecordingBus;
using testing::RecordingRunner;
using Lines = std::vector<std::vector<std::string>>;

// The three channels differ, so a mix-up of red and blue would show. The hex digits include
// letters, so the case each desktop gets is checked too: "#12ABEF" for gsettings and sway,
// "#12abef" in LXQt's settings.
constexpr QRgb kColor = qRgb(0x12, 0xAB, 0xEF);

// A temporary folder holding "my pictures/Ré "sun" it's 100% $x \ ä.bmp",
// a real 3 × 2 bitmap.
class AwkwardFile {
public:
    // The folder goes when the object does, because QTemporaryDir removes it. An AwkwardFile must
    // therefore outlive every adapter call and check that uses its path.
    AwkwardFile() {
        folder = dir.path().toStdString();
        // QImage::save does not create folders, so the one with the blank in its name has to exist
        // before the picture is saved.
        std::filesystem::create_directory(std::filesystem::path(folder) / "my pictures");
        // Written as C++ escapes: the doubled backslash is a single one in the name, and it stands
        // between two blanks.
        path = folder + "/my pictures/R\u00e9 \"sun\" it's 100% $x \\ \u00e4.bmp";
        // Small enough to leave a border when centred on the 8 × 6 and 5 × 4 screens used below,
        // and of one colour, so a single pixel tells picture from background.
        QImage picture(3, 2, QImage::Format_RGB32);
        picture.fill(qRgb(200, 10, 10));
        picture.save(QString::fromStdString(path), "BMP");
    }
    QTemporaryDir dir;
    std::string folder;  // the temporary folder, plain ASCII
    std::string path;
    // The URI of path, percent-encoded by hand.
    std::string uri() const {
        // Written out, not computed, so the expectation does not lean on the code under test. Each
        // letter outside ASCII becomes its two UTF-8 bytes (é is C3 A9). The apostrophe and the
        // dollar sign stay as they are, which is why the apostrophe still needs escaping once the
        // URI is put in single quotes.
        return "file://" + folder + "/my%20pictures/R%C3%A9%20%22sun%22%20it's%20100%25%20$x%20%5C%20%C3%A4.bmp";
    }
};

// gsettings over a settings store: `set` keeps the value, `get` prints it
// back as gsettings does, unless the store is unreachable (then `set` only
// warns, as gsettings does when dconf cannot be reached).
struct SettingsStore {
    // Filed by key alone; the schema in the call is ignored. That is enough because each store
    // serves one adapter.
    std::map<std::string, std::string> values;
    bool reachable = true;
    // What `list-keys` prints, one key to a line. Taking picture-uri-dark out of it gives the
    // older schema.
    std::string keys = "color-shading-type\npicture-options\npicture-uri\npicture-uri-dark\nprimary-color\n";

    // Answers by the first argument. The program is not among the arguments, so in `set schema key
    // value` the key is at 2 and the value at 3. Tests hand the store over with std::ref; a copy
    // inside the runner would take the values and leave the test's own store empty.
    Result<CommandOutput> operator()(const RecordingRunner::Call& call) {
        const auto& a = call.arguments;
        if (a.at(0) == "list-keys") return CommandOutput{0, keys, ""};
        if (a.at(0) == "set") {
            // Exit status 0 with the value dropped: the status alone looks like success, and only
            // reading the key back shows that nothing was kept.
            if (!reachable) return CommandOutput{0, "", "(process:1): dconf-WARNING **: failed to commit changes to dconf"};
            // The text is kept with its quotation marks, so a later `get` returns exactly what was
            // set.
            values[a.at(2)] = a.at(3);
            return CommandOutput{};
        }
        if (a.at(0) == "get") {
            auto it = values.find(a.at(2));
            // A key that was never set reads as a quoted empty string. The line break is there
            // because the real program ends its output with one.
            return CommandOutput{0, (it == values.end() ? std::string("''") : it->second) + "\n", ""};
        }
        return CommandOutput{1, "", "unexpected"};
    }
};

// Each row runs one adapter against a fresh store and compares the complete list of commands, so a
// missing, extra or reordered call fails as well as a wrong value.
TEST(GSettingsAdapter, SetsTheBackgroundSchemaForEachDesktopAndReadsItBack) {
    AwkwardFile file;
    // The value is GVariant text in single quotes, so the apostrophe in "it's" needs a backslash
    // before it. The other awkward characters are already percent-encoded by uri().
    const std::string uriValue = "'" + [&] {
        std::string u = file.uri();
        return u.replace(u.find("it's"), 4, "it\\'s");
    }() + "'";
    // MATE takes a plain path instead of a URI, so nothing is percent-encoded here. Inside the
    // single quotes the apostrophe gets a backslash and the backslash is doubled, while double
    // quotes stay bare.
    const std::string pathValue = "'" + file.folder + "/my pictures/R\u00e9 \"sun\" it\\'s 100% $x \\\\ \u00e4.bmp'";
    const std::string withoutDark = "color-shading-type\npicture-options\npicture-uri\nprimary-color\n";

    struct Row {
        const char* label;
        GSettingsAdapter::Schema schema;
        bool tiled;
        bool darkKey;
        Lines sets;  // the set and list-keys calls, in order; each set is read back after them
    };
    const std::string gnome = "org.gnome.desktop.background";
    const std::string cinnamon = "org.cinnamon.desktop.background";
    const std::string mate = "org.mate.background";
    auto set = [](const std::string& schema, const char* key, const std::string& value) {
        return std::vector<std::string>{"gsettings", "set", schema, key, value};
    };
    // GNOME's and Cinnamon's shells keep what they have shown by its name
    // for the session: they get the picture under a name of its content.
    const std::string named = "<named by content>";
    // The rows differ in more than the schema name. Only GNOME asks for the list of keys, and it
    // sets the dark key only if the list has it. Cinnamon does not ask even though its store
    // offers that key. MATE gets picture-filename and also switches draw-background on, a boolean
    // and so without quotes.
    const std::vector<Row> rows = {
        {"GNOME centred, schema with the dark key", GSettingsAdapter::Schema::Gnome, false, true,
         {set(gnome, "picture-options", "'centered'"), set(gnome, "primary-color", "'#12ABEF'"),
          set(gnome, "color-shading-type", "'solid'"), set(gnome, "picture-uri", named),
          {"gsettings", "list-keys", gnome}, set(gnome, "picture-uri-dark", named)}},
        {"GNOME tiled, older schema without the dark key", GSettingsAdapter::Schema::Gnome, true, false,
         {set(gnome, "picture-options", "'wallpaper'"), set(gnome, "primary-color", "'#12ABEF'"),
          set(gnome, "color-shading-type", "'solid'"), set(gnome, "picture-uri", named),
          {"gsettings", "list-keys", gnome}}},
        {"Cinnamon tiled", GSettingsAdapter::Schema::Cinnamon, true, true,
         {set(cinnamon, "picture-options", "'wallpaper'"), set(cinnamon, "primary-color", "'#12ABEF'"),
          set(cinnamon, "color-shading-type", "'solid'"), set(cinnamon, "picture-uri", named)}},
        {"MATE centred", GSettingsAdapter::Schema::Mate, false, true,
         {set(mate, "picture-options", "'centered'"), set(mate, "primary-color", "'#12ABEF'"),
          set(mate, "color-shading-type", "'solid'"), set(mate, "picture-filename", pathValue),
          set(mate, "draw-background", "true")}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        auto runner = std::make_shared<RecordingRunner>();
        SettingsStore store;
        if (!row.darkKey) store.keys = withoutDark;
        runner->answer = std::ref(store);
        GSettingsAdapter adapter(row.schema, runner);
        auto status = adapter.apply({file.path, row.tiled, kColor});
        EXPECT_TRUE(status.ok()) << status.error().message;
        // The adapter sets everything first and reads back afterwards, so the expected list is the
        // row's calls followed by one `get` for each `set`, in the same order.
        Lines expected = row.sets;
        for (const auto& line : row.sets) {
            // Item 0 is the program and item 1 the subcommand; `list-keys` has nothing to read
            // back and is passed over.
            if (line[1] == "set") expected.push_back({"gsettings", "get", line[2], line[3]});
        }
        // The name by content: the bitmap's, escaped the same way, with
        // "-screen-" and sixteen hex digits; a PNG of the same pixels.
        for (auto& line : expected) {
            // The size is tested first because `get` lines have four items and `list-keys` lines
            // three, so line[4] would be out of range for them.
            if (line.size() < 5 || line[4] != named) continue;
            std::string given;
            // The digits cannot be known beforehand, so the name is taken from the recorded call
            // for the same key. If there was no such call, `given` stays empty and the assertion
            // below fails.
            for (const auto& call : runner->commandLines())
                if (call.size() == 5 && call[3] == line[3]) given = call[4];
            // The opening quotation mark stays in the stem, because `given` starts with one as
            // well.
            const std::string stem = uriValue.substr(0, uriValue.size() - 5);  // without ".bmp'"
            ASSERT_TRUE(given.starts_with(stem + "-screen-") && given.ends_with(".png'")) << given;
            // Beyond the stem come 8 characters of "-screen-", 16 digits and 5 of ".png'", 29 in
            // all. The length is what pins the number of digits.
            EXPECT_EQ(given.size(), stem.size() + 8 + 16 + 5) << given;
            // Turns the quoted URI back into a host path. The added part is 8 + 16 = 24 characters
            // plus 4 for ".png", without the closing quotation mark. None of it needs escaping, so
            // it can be put straight after the plain path with its ".bmp" cut off.
            const std::string copy = file.path.substr(0, file.path.size() - 4) + given.substr(stem.size(), 24 + 4);
            // QImage's comparison also looks at the pixel format, and a PNG and a BMP may load in
            // different ones, so both are converted first.
            EXPECT_EQ(QImage(QString::fromStdString(copy)).convertToFormat(QImage::Format_RGB32),
                      QImage(QString::fromStdString(file.path)).convertToFormat(QImage::Format_RGB32))
                << copy;
            // The checked name replaces the placeholder, so the whole list can be compared in one
            // go below.
            line[4] = given;
        }
        EXPECT_EQ(runner->commandLines(), expected);
    }
}

TEST(GSettingsAdapter, ASettingThatDidNotStickIsAFailureThatSaysWhy) {
    AwkwardFile file;
    struct Row {
        const char* label;
        std::function<void(SettingsStore&)> arrange;
        std::string expected;  // a part of the message
    };
    // In both rows `set` exits with 0 and stores nothing. In the first the key then reads as empty
    // and the message has to carry the warning; in the second an older value is still there and
    // the message has to name both values.
    const std::vector<Row> rows = {
        {"dconf unreachable: gsettings only warns",
         [](SettingsStore& s) { s.reachable = false; }, "failed to commit changes to dconf"},
        {"the store keeps another value",
         [](SettingsStore& s) { s.values["picture-options"] = "'zoom'"; s.reachable = false; },
         "picture-options is 'zoom' after it was set to 'centered'"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        auto runner = std::make_shared<RecordingRunner>();
        SettingsStore store;
        row.arrange(store);
        runner->answer = std::ref(store);
        GSettingsAdapter adapter(GSettingsAdapter::Schema::Mate, runner);
        auto status = adapter.apply({file.path, false, kColor});
        // An assertion that ends the test, because error() is read on the next lines and there is
        // one only when the status failed.
        ASSERT_FALSE(status.ok());
        EXPECT_NE(status.error().message.find("MATE did not keep the wallpaper setting"), std::string::npos)
            << status.error().message;
        EXPECT_NE(status.error().message.find(row.expected), std::string::npos) << status.error().message;
    }
}

// A bus double that owns the names given, and says so when asked.
std::shared_ptr<RecordingBus> busOwning(std::vector<std::string> owned) {
    auto bus = std::make_shared<RecordingBus>();
    // The names are captured by copy: the bus calls this function after busOwning has returned and
    // its parameter is gone.
    bus->answer = [owned](const DBusCall& call) -> Result<QVariantList> {
        // An error for every other method, so the adapter gets no made-up reply to a call the test
        // did not foresee.
        if (call.method != "NameHasOwner") return makeError("unexpected call " + call.method);
        const std::string name = call.arguments.value(0).toString().toStdString();
        return QVariantList{std::find(owned.begin(), owned.end(), name) != owned.end()};
    };
    return bus;
}

// MATE's background is drawn by caja's desktop or, without it, by
// mate-settings-daemon. With neither running, the settings keep the picture
// all the same and the answer says it shows when the desktop starts.
TEST(GSettingsAdapter, MateWithNothingToDrawTheBackgroundKeepsItForWhenTheDesktopStarts) {
    AwkwardFile file;
    struct Row {
        const char* label;
        std::vector<std::string> running;
        bool shown;
    };
    // In the last row the bus does own a name, but not one that draws the background, so the
    // adapter has to ask for the right names.
    const std::vector<Row> rows = {
        {"caja", {"org.mate.Caja"}, true},
        {"the settings daemon without caja", {"org.mate.SettingsDaemon"}, true},
        {"neither", {"org.freedesktop.DBus"}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        auto runner = std::make_shared<RecordingRunner>();
        SettingsStore store;
        runner->answer = std::ref(store);
        GSettingsAdapter adapter(GSettingsAdapter::Schema::Mate, runner, busOwning(row.running));
        auto status = adapter.apply({file.path, false, kColor});
        // Checked before the rows part ways: the setting must be stored whether or not anything is
        // there to draw it.
        EXPECT_EQ(store.values["picture-filename"], gvariantString(file.path));
        if (row.shown) {
            EXPECT_TRUE(status.ok()) << status.error().message;
            continue;
        }
        ASSERT_FALSE(status.ok());
        // Deferred marks the case where the settings were kept but the screen has not changed. It
        // is still reported as a failed status, so callers have to look at the kind.
        EXPECT_EQ(status.error().kind, ErrorKind::Deferred);
        EXPECT_EQ(status.error().message,
                  "The MATE desktop (caja) is not running, so the screen does not show the new wallpaper yet; MATE "
                  "keeps it and shows it when the desktop starts. The picture is saved as " + file.path + ".");
    }
}

// LXQt: pcmanfm-qt over a bus double that says whether its instance runs.
struct Lxqt {
    AwkwardFile file;
    QTemporaryDir config;
    std::shared_ptr<RecordingRunner> runner = std::make_shared<RecordingRunner>();
    std::shared_ptr<RecordingBus> bus = std::make_shared<RecordingBus>();
    // Read at each bus call, not when the adapter is made, so a test can start or stop the desktop
    // between two calls.
    bool running = true;
    // One screen of 8 × 6 pixels, small enough to check a composed picture by single pixels.
    ScreenLayout layout{{8, 6}, {{QRect(0, 0, 8, 6), "screen"}}, 1, {}};

    // The function given to the bus holds `this`, so an Lxqt must stay where it was made and not
    // be copied or moved.
    Lxqt() {
        bus->answer = [this](const DBusCall& call) -> Result<QVariantList> {
            if (call.method == "NameHasOwner" && call.arguments.value(0).toString() == "org.pcmanfm.PCManFM") {
                return QVariantList{running};
            }
            return makeError("unexpected call " + call.method);
        };
    }
    // The screen probe holds `this` too, so an adapter must not outlive the Lxqt it came from.
    // Each call makes a new adapter over the same runner, bus and settings folder.
    LxqtAdapter adapter() {
        return LxqtAdapter(runner, bus, [this] { return Result<ScreenLayout>(layout); },
                           config.path().toStdString(), std::chrono::milliseconds(0));
    }
    // Opens the profile's file anew for each caller. QSettings writes its pending changes when it
    // is destroyed, so a test that prepares a profile has to let the object go before the adapter
    // runs.
    QSettings settings(const char* profile) {
        return QSettings(config.filePath(QString("pcmanfm-qt/%1/settings.conf").arg(profile)), QSettings::IniFormat);
    }
};

std::filesystem::path config(const Lxqt& lxqt, const char* profile) {
    return lxqt.config.filePath(QString("pcmanfm-qt/%1/settings.conf").arg(profile)).toStdString();
}

TEST(LxqtAdapter, HandsOverAComposedPictureUnderANewNameAndSavesTheSettings) {
    Lxqt lxqt;
    // One adapter makes all three installations, so what the second leaves behind is there for the
    // third to replace.
    auto adapter = lxqt.adapter();
    std::vector<std::string> shown;
    for (bool tiled : {false, true, false}) {
        SCOPED_TRACE(tiled ? "tiled" : "centred");
        // Forgets the previous round's command, so the count below is for this installation alone.
        lxqt.runner->calls.clear();
        auto status = adapter.apply({lxqt.file.path, tiled, kColor});
        ASSERT_TRUE(status.ok()) << status.error().message;
        ASSERT_EQ(lxqt.runner->calls.size(), 1u);
        const auto& call = lxqt.runner->calls.front();
        // Stops here when the count is wrong, since the arguments are then read by index.
        ASSERT_EQ(call.arguments.size(), 4u);
        EXPECT_EQ(call.program, "pcmanfm-qt");
        EXPECT_EQ(call.arguments[0], "--set-wallpaper");
        EXPECT_EQ(call.arguments[2], "--wallpaper-mode");
        // LXQt's own default mode; it shows the screen-sized picture as it is.
        EXPECT_EQ(call.arguments[3], "stretch");
        shown.push_back(call.arguments[1]);

        // The picture is the screen: the colour with the 3 × 2 picture
        // centred at (2, 2), or tiled from the corner.
        QImage picture(QString::fromStdString(call.arguments[1]));
        ASSERT_EQ(picture.size(), QSize(8, 6));
        // Centred, the picture covers x 2 to 4 and y 2 to 3: (8 - 3) / 2 is 2 after rounding down,
        // and (6 - 2) / 2 is 2. The corners (0, 0) and (7, 5) therefore show the colour when
        // centred and the picture when tiled, while (2, 2) shows the picture both ways.
        EXPECT_EQ(picture.pixel(0, 0), tiled ? qRgb(200, 10, 10) : kColor);
        EXPECT_EQ(picture.pixel(2, 2), qRgb(200, 10, 10));
        EXPECT_EQ(picture.pixel(7, 5), tiled ? qRgb(200, 10, 10) : kColor);

        auto settings = lxqt.settings("lxqt");
        settings.beginGroup("Desktop");
        EXPECT_EQ(settings.value("Wallpaper").toString().toStdString(), call.arguments[1]);
        EXPECT_EQ(settings.value("WallpaperMode").toString(), "stretch");
        EXPECT_EQ(settings.value("BgColor").toString(), "#12abef");
    }
    // Each installation names a file the desktop did not show last, and the
    // one before it is gone.
    EXPECT_NE(shown[0], shown[1]);
    // Only neighbours are compared. The first and third installations ask for the same thing, and
    // nothing here requires their names to differ.
    EXPECT_NE(shown[1], shown[2]);
    EXPECT_FALSE(std::filesystem::exists(shown[1]));
    EXPECT_TRUE(std::filesystem::exists(shown[2]));
}

// With no desktop running, pcmanfm-qt is not called (it would start an
// instance that draws nothing); its settings file gets the picture for the
// desktop to read when it starts, and the answer says so.
TEST(LxqtAdapter, NoRunningDesktopGetsTheSettingsForWhenItStartsAndAnExistingProfileIsKept) {
    Lxqt lxqt;
    lxqt.running = false;
    auto status = lxqt.adapter().apply({lxqt.file.path, false, kColor});
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().kind, ErrorKind::Deferred);
    EXPECT_EQ(status.error().message,
              "The LXQt desktop (pcmanfm-qt --desktop) is not running, so the screen does not show the new "
              "wallpaper yet; LXQt keeps it and shows it when the desktop starts. The picture is saved as " +
                  lxqt.file.path + ".");
    EXPECT_TRUE(lxqt.runner->calls.empty());
    {
        auto settings = lxqt.settings("lxqt");
        settings.beginGroup("Desktop");
        const QString saved = settings.value("Wallpaper").toString();
        // The size tells the two pictures apart: 8 × 6 is the one composed for the screen, while
        // the user's own file, which the message names, is 3 × 2.
        EXPECT_EQ(QImage(saved).size(), QSize(8, 6)) << saved.toStdString();
        EXPECT_EQ(settings.value("WallpaperMode").toString(), "stretch");
        EXPECT_EQ(settings.value("BgColor").toString(), "#12abef");
        // Removed so that the last check can tell whether the second installation creates this
        // profile again.
        std::filesystem::remove(config(lxqt, "lxqt"));
    }

    // A "default" profile of pcmanfm-qt gets the settings; its other
    // entries stay, and the mode it keeps is used when it shows the picture
    // unscaled.
    lxqt.running = true;
    {
        // The block ends before the adapter runs, so these entries are on disk by the time it
        // looks for a profile.
        auto settings = lxqt.settings("default");
        settings.setValue("Desktop/ShowHidden", true);
        // Different from the "stretch" used when there is no profile, so a mode that was
        // overwritten would show.
        settings.setValue("Desktop/WallpaperMode", "zoom");
        settings.setValue("System/IconTheme", "oxygen");
    }
    status = lxqt.adapter().apply({lxqt.file.path, true, kColor});
    ASSERT_TRUE(status.ok()) << status.error().message;
    EXPECT_EQ(lxqt.runner->calls.back().arguments[3], "zoom");
    auto settings = lxqt.settings("default");
    EXPECT_EQ(settings.value("Desktop/WallpaperMode").toString(), "zoom");
    EXPECT_EQ(settings.value("Desktop/ShowHidden").toBool(), true);
    EXPECT_EQ(settings.value("System/IconTheme").toString(), "oxygen");
    // With a "default" profile present, the settings went there and no "lxqt" profile was made
    // beside it.
    EXPECT_FALSE(std::filesystem::exists(config(lxqt, "lxqt")));
}

// A file that cannot be opened gives an empty string, so the searches in its text fail and the
// test reports it.
std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(SwayAdapter, TilesEveryOutputAndCentresAPictureComposedForEachOutput) {
    AwkwardFile file;
    QTemporaryDir config;
    // Sway's command form: the whole path in double quotes, and a backslash before each blank,
    // quotation mark, apostrophe, percent sign, dollar sign and backslash. Letters outside ASCII
    // stay bare.
    const std::string swayFile =
        "\"" + file.folder + "/my\\ pictures/R\u00e9\\ \\\"sun\\\"\\ it\\'s\\ 100\\%\\ \\$x\\ \\\\\\ \u00e4.bmp\"";
    // Two active outputs of different sizes with an inactive one between them, which must get no
    // picture.
    const std::string outputs = R"([{"name": "eDP-1", "active": true, "rect": {"x": 0, "y": 0, "width": 8, "height": 6}},
                                     {"name": "HDMI-A-1", "active": false, "rect": {"width": 0, "height": 0}},
                                     {"name": "DP-2", "active": true, "rect": {"x": 8, "y": 0, "width": 5, "height": 4}}])";
    auto runner = std::make_shared<RecordingRunner>();
    runner->answer = [&](const RecordingRunner::Call& call) -> Result<CommandOutput> {
        // "-t" comes first only in the query for the outputs; every other command is answered as a
        // success.
        if (call.arguments.at(0) == "-t") return CommandOutput{0, outputs, ""};
        return CommandOutput{0, "[ { \"success\": true } ]\n", ""};
    };
    SwayAdapter adapter(runner, config.path().toStdString());
    const auto include = swayIncludeFile(config.path().toStdString());

    auto status = adapter.apply({file.path, true, kColor});
    ASSERT_TRUE(status.ok()) << status.error().message;
    // Tiling needs no screen sizes, so there is one command for all outputs, with the user's own
    // file and no query before it.
    EXPECT_EQ(runner->commandLines(), (Lines{{"swaymsg", "output", "*", "bg", swayFile, "tile", "#12ABEF"}}));
    // The include file is for sway's configuration parser, which reads
    // another quoting than swaymsg's commands (tests/desktops reads it with
    // sway's own).
    const auto configFile = swayConfigFileArgument(file.path);
    ASSERT_TRUE(configFile.ok());
    EXPECT_NE(*configFile, swayFile);
    // The line breaks on both sides make this match a complete line of the file, not a part of a
    // longer one.
    EXPECT_NE(readFile(include).find("\noutput * bg " + *configFile + " tile #12ABEF\n"), std::string::npos)
        << readFile(include);
    EXPECT_NE(readFile(include).find("include ~/.config/sway/config.d/*"), std::string::npos);

    runner->calls.clear();
    status = adapter.apply({file.path, false, kColor});
    ASSERT_TRUE(status.ok()) << status.error().message;
    // One query and one command for each of the two active outputs.
    ASSERT_EQ(runner->calls.size(), 3u);
    EXPECT_EQ(runner->calls[0].arguments, (std::vector<std::string>{"-t", "get_outputs", "-r"}));
    const std::vector<std::pair<std::string, QSize>> expected = {{"eDP-1", {8, 6}}, {"DP-2", {5, 4}}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].first);
        // Call 0 is the query, so output i has call i + 1.
        const auto& arguments = runner->calls[i + 1].arguments;
        ASSERT_EQ(arguments.size(), 6u);
        EXPECT_EQ(arguments[1], "\"" + expected[i].first + "\"");
        EXPECT_EQ(arguments[4], "center");
        // The argument is the composed picture's path, escaped for sway.
        std::string path = arguments[3].substr(1, arguments[3].size() - 2);
        // Drops each escaping backslash and goes on after the character it protected, so an
        // escaped backslash leaves one behind: of two in a row the first is erased, and the search
        // resumes past the second.
        for (auto at = path.find('\\'); at != std::string::npos; at = path.find('\\', at + 1)) path.erase(at, 1);
        QImage picture(QString::fromStdString(path));
        ASSERT_EQ(picture.size(), expected[i].second) << path;
        EXPECT_EQ(picture.pixel(0, 0), kColor);
        // The picture's top left corner on each output, rounded down: (2, 2) on 8 × 6 and (1, 1)
        // on 5 × 4.
        EXPECT_EQ(picture.pixel((expected[i].second.width() - 3) / 2, (expected[i].second.height() - 2) / 2),
                  qRgb(200, 10, 10));
        EXPECT_NE(readFile(include).find("\noutput " + arguments[1] + " bg " + *swayConfigFileArgument(path) +
                                         " center #12ABEF\n"),
                  std::string::npos)
            << readFile(include);
    }
}

TEST(SwayAdapter, SwaysOwnReasonIsShownWithTheProgramAndItsArguments) {
    AwkwardFile file;
    struct Row {
        const char* label;
        CommandOutput output;
        std::string reason;
    };
    // The exit status alone does not decide. The second row exits with 0 and reports one success,
    // yet the refusal after it must make the whole call fail. The last row has no reply at all, so
    // the reason comes from standard error.
    const std::vector<Row> rows = {
        {"parse error, exit 2",
         {2, "[ { \"success\": false, \"parse_error\": true, \"error\": \"Invalid syntax (x)\" } ]", ""},
         "swaymsg failed (exit status 2): Invalid syntax (x) (sway could not parse the command)."},
        {"refused with exit 0",
         {0, "[ { \"success\": true }, { \"success\": false, \"error\": \"Unknown output\" } ]", ""},
         "swaymsg failed (exit status 0): Unknown output."},
        {"no socket: standard error", {1, "", "Unable to retrieve socket path"},
         "swaymsg failed (exit status 1): Unable to retrieve socket path."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        auto runner = std::make_shared<RecordingRunner>();
        // Every command gets this answer, a query for the outputs included. The message checked
        // below is still the one for the `output *` command.
        runner->answer = [&](const RecordingRunner::Call&) -> Result<CommandOutput> { return row.output; };
        auto status = SwayAdapter(runner, {}).apply({file.path, false, kColor});
        ASSERT_FALSE(status.ok());
        const std::string& message = status.error().message;
        // Searching backwards from position 0 can match only at the start, so the message has to
        // begin with the reason.
        EXPECT_EQ(message.rfind(row.reason, 0), 0u) << message;
        // The command is shown as it was run, arguments in quotation
        // marks, nothing escaped for a shell.
        EXPECT_NE(message.find("It was run as: swaymsg \u201coutput\u201d \u201c*\u201d \u201cbg\u201d"),
                  std::string::npos)
            << message;
        // This is how a shell command spells an apostrophe inside single quotes. The file's name
        // has an apostrophe, so shell escaping would show up here.
        EXPECT_EQ(message.find("'\\''"), std::string::npos) << message;
    }
}

// Every command adapter, for the checks that apply to all of them.
struct AdapterKind {
    const char* label;
    const char* program;
    std::function<std::unique_ptr<Adapter>(std::shared_ptr<CommandRunner>)> make;
};
std::vector<AdapterKind> allCommandAdapters() {
    // Says yes to every question, so LXQt's adapter finds its desktop running. Without one it
    // would only write settings and run no command that could fail.
    auto runningBus = [] {
        auto bus = std::make_shared<RecordingBus>();
        bus->answer = [](const DBusCall&) -> Result<QVariantList> { return QVariantList{true}; };
        return bus;
    };
    // The functions are called after this one has returned, so LXQt's keeps runningBus by copy.
    // Each call makes a new adapter over the caller's runner.
    return {
        {"GNOME", "gsettings",
         [](auto r) { return std::make_unique<GSettingsAdapter>(GSettingsAdapter::Schema::Gnome, r); }},
        {"Cinnamon", "gsettings",
         [](auto r) { return std::make_unique<GSettingsAdapter>(GSettingsAdapter::Schema::Cinnamon, r); }},
        {"MATE", "gsettings",
         [](auto r) { return std::make_unique<GSettingsAdapter>(GSettingsAdapter::Schema::Mate, r); }},
        {"LXQt", "pcmanfm-qt",
         [=](auto r) { return std::make_unique<LxqtAdapter>(r, runningBus(), ScreenProbe{}, "/nonexistent",
                                                              std::chrono::milliseconds(0));
         }},
        {"sway", "swaymsg", [](auto r) { return std::make_unique<SwayAdapter>(r, ""); }},
    };
}

TEST(CommandAdapters, AFailingCommandIsAnErrorThatNamesItAndSaysWhy) {
    AwkwardFile file;
    for (const auto& kind : allCommandAdapters()) {
        SCOPED_TRACE(kind.label);
        auto runner = std::make_shared<RecordingRunner>();
        runner->answer = [](const RecordingRunner::Call&) -> Result<CommandOutput> {
            return CommandOutput{1, "", "the desktop said no\n"};
        };
        // Tiled, so that sway's adapter goes straight to its `output` command instead of asking
        // for the outputs first.
        auto status = kind.make(runner)->apply({file.path, true, kColor});
        ASSERT_FALSE(status.ok());
        const std::string& message = status.error().message;
        // The program's line break is gone from the reason and a full stop ends it, whatever the
        // adapter.
        EXPECT_EQ(message.rfind(std::string(kind.program) + " failed (exit status 1): the desktop said no.", 0), 0u)
            << message;
        EXPECT_NE(message.find("It was run as: " + std::string(kind.program) + " \u201c"), std::string::npos)
            << message;
        // The first failure stops the adapter.
        EXPECT_EQ(runner->calls.size(), 1u);
    }
}

TEST(CommandAdapters, AProgramThatCannotRunOrAFileThatIsMissingIsAnError) {
    AwkwardFile file;
    for (const auto& kind : allCommandAdapters()) {
        SCOPED_TRACE(kind.label);
        auto missingProgram = std::make_shared<RecordingRunner>();
        missingProgram->answer = [](const RecordingRunner::Call& call) -> Result<CommandOutput> {
            // The runner itself fails here, so there is no exit status or output. The message must
            // arrive unchanged, which is why it is compared as a whole.
            return makeError(call.program + " could not be started (No such file or directory)");
        };
        auto status = kind.make(missingProgram)->apply({file.path, true, kColor});
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.error().message, std::string(kind.program) + " could not be started (No such file or directory)");

        auto runner = std::make_shared<RecordingRunner>();
        // The folder exists and only the file does not, so the error has to come from looking for
        // the picture itself.
        const std::string gone = file.folder + "/gone.bmp";
        status = kind.make(runner)->apply({gone, true, kColor});
        ASSERT_FALSE(status.ok());
        EXPECT_NE(status.error().message.find(gone), std::string::npos) << status.error().message;
        // The file is checked before any command runs, so a missing picture leaves the desktop's
        // settings as they were.
        EXPECT_TRUE(runner->calls.empty());
    }
}

}  // namespace
}  // namespace kestrelle::wallpaper
