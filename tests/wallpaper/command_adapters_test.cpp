// The command-line adapters, through a runner that records each program and
// its argument list. The picture lives in a folder and under a name with
// blanks, quotes, a backslash, a percent sign, a dollar sign and non-ASCII
// letters, which each desktop's settings must carry unchanged.

#include "platform/wallpaper/gsettings_adapter.h"
#include "platform/wallpaper/lxqt_adapter.h"
#include "platform/wallpaper/sway_adapter.h"
#include "platform/wallpaper/xfce_adapter.h"
#include "tests/wallpaper/recording_tools.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>

namespace kestrelle::wallpaper {
namespace {

using testing::RecordingRunner;
using Lines = std::vector<std::vector<std::string>>;

constexpr QRgb kColor = qRgb(0x12, 0xAB, 0xEF);

// A temporary folder holding "my pictures/Ré "sun" it's 100% $x \ ä.bmp".
class AwkwardFile {
public:
    AwkwardFile() {
        folder = dir.path().toStdString();
        std::filesystem::create_directory(std::filesystem::path(folder) / "my pictures");
        path = folder + "/my pictures/R\u00e9 \"sun\" it's 100% $x \\ \u00e4.bmp";
        std::ofstream(path) << "BM";
    }
    QTemporaryDir dir;
    std::string folder;  // the temporary folder, plain ASCII
    std::string path;
    // The URI of path, percent-encoded by hand.
    std::string uri() const {
        return "file://" + folder + "/my%20pictures/R%C3%A9%20%22sun%22%20it's%20100%25%20$x%20%5C%20%C3%A4.bmp";
    }
};

TEST(GSettingsAdapter, SetsTheBackgroundSchemaForEachDesktop) {
    AwkwardFile file;
    const std::string uriValue = "'" + [&] {
        std::string u = file.uri();
        return u.replace(u.find("it's"), 4, "it\\'s");
    }() + "'";
    const std::string pathValue = "'" + file.folder + "/my pictures/R\u00e9 \"sun\" it\\'s 100% $x \\\\ \u00e4.bmp'";
    const std::string withDark = "color-shading-type\npicture-options\npicture-uri\npicture-uri-dark\nprimary-color\n";
    const std::string withoutDark = "color-shading-type\npicture-options\npicture-uri\nprimary-color\n";

    struct Row {
        const char* label;
        GSettingsAdapter::Schema schema;
        bool tiled;
        std::string keys;  // what `gsettings list-keys` prints
        Lines expected;
    };
    const std::string gnome = "org.gnome.desktop.background";
    const std::string cinnamon = "org.cinnamon.desktop.background";
    const std::string mate = "org.mate.background";
    const std::vector<Row> rows = {
        {"GNOME centred, schema with the dark key", GSettingsAdapter::Schema::Gnome, false, withDark,
         {{"gsettings", "set", gnome, "picture-options", "'centered'"},
          {"gsettings", "set", gnome, "primary-color", "'#12ABEF'"},
          {"gsettings", "set", gnome, "color-shading-type", "'solid'"},
          {"gsettings", "set", gnome, "picture-uri", uriValue},
          {"gsettings", "list-keys", gnome},
          {"gsettings", "set", gnome, "picture-uri-dark", uriValue}}},
        {"GNOME tiled, older schema without the dark key", GSettingsAdapter::Schema::Gnome, true, withoutDark,
         {{"gsettings", "set", gnome, "picture-options", "'wallpaper'"},
          {"gsettings", "set", gnome, "primary-color", "'#12ABEF'"},
          {"gsettings", "set", gnome, "color-shading-type", "'solid'"},
          {"gsettings", "set", gnome, "picture-uri", uriValue},
          {"gsettings", "list-keys", gnome}}},
        {"Cinnamon tiled", GSettingsAdapter::Schema::Cinnamon, true, withDark,
         {{"gsettings", "set", cinnamon, "picture-options", "'wallpaper'"},
          {"gsettings", "set", cinnamon, "primary-color", "'#12ABEF'"},
          {"gsettings", "set", cinnamon, "color-shading-type", "'solid'"},
          {"gsettings", "set", cinnamon, "picture-uri", uriValue}}},
        {"MATE centred", GSettingsAdapter::Schema::Mate, false, withDark,
         {{"gsettings", "set", mate, "picture-options", "'centered'"},
          {"gsettings", "set", mate, "primary-color", "'#12ABEF'"},
          {"gsettings", "set", mate, "color-shading-type", "'solid'"},
          {"gsettings", "set", mate, "picture-filename", pathValue},
          {"gsettings", "set", mate, "draw-background", "true"}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        auto runner = std::make_shared<RecordingRunner>();
        runner->answer = [&](const RecordingRunner::Call& call) -> Result<CommandOutput> {
            if (call.arguments.at(0) == "list-keys") return CommandOutput{0, row.keys, ""};
            return CommandOutput{};
        };
        GSettingsAdapter adapter(row.schema, runner);
        auto status = adapter.apply({file.path, row.tiled, kColor});
        EXPECT_TRUE(status.ok()) << status.error().message;
        EXPECT_EQ(runner->commandLines(), row.expected);
    }
}

TEST(XfceAdapter, WritesEveryBackdropFolderAndCreatesWhatIsMissing) {
    AwkwardFile file;
    // Two monitors; the first has a second workspace whose folder holds only
    // last-image so far. Other properties of the channel are no folders.
    const std::string listing =
        "/backdrop/screen0/monitorVirtual1/workspace0/color-style\n"
        "/backdrop/screen0/monitorVirtual1/workspace0/image-style\n"
        "/backdrop/screen0/monitorVirtual1/workspace0/last-image\n"
        "/backdrop/screen0/monitorVirtual1/workspace0/rgba1\n"
        "/backdrop/screen0/monitorVirtual1/workspace1/last-image\n"
        "/backdrop/screen0/monitoreDP-1/workspace0/color-style\n"
        "/backdrop/screen0/monitoreDP-1/workspace0/image-style\n"
        "/backdrop/screen0/monitoreDP-1/workspace0/last-image\n"
        "/backdrop/screen0/monitoreDP-1/workspace0/rgba1\n"
        "/backdrop/single-workspace-mode\n"
        "/desktop-icons/style\n";
    const std::string red = "0.07058823529411765";   // 0x12 / 255
    const std::string green = "0.6705882352941176";  // 0xAB / 255
    const std::string blue = "0.9372549019607843";   // 0xEF / 255

    auto existing = [&](const std::string& folder, const std::string& style) -> Lines {
        const std::string p = "/backdrop/screen0/" + folder + "/";
        return {{"xfconf-query", "-c", "xfce4-desktop", "-p", p + "color-style", "-s", "0"},
                {"xfconf-query", "-c", "xfce4-desktop", "-p", p + "rgba1", "-t", "double", "-s", red, "-t",
                 "double", "-s", green, "-t", "double", "-s", blue, "-t", "double", "-s", "1"},
                {"xfconf-query", "-c", "xfce4-desktop", "-p", p + "image-style", "-s", style},
                {"xfconf-query", "-c", "xfce4-desktop", "-p", p + "last-image", "-s", file.path}};
    };
    auto created = [&](const std::string& folder, const std::string& style, bool imageExists) -> Lines {
        const std::string p = "/backdrop/screen0/" + folder + "/";
        Lines lines = {
            {"xfconf-query", "-c", "xfce4-desktop", "-p", p + "color-style", "-n", "-t", "int", "-s", "0"},
            {"xfconf-query", "-c", "xfce4-desktop", "-p", p + "rgba1", "-n", "-t", "double", "-s", red, "-t",
             "double", "-s", green, "-t", "double", "-s", blue, "-t", "double", "-s", "1"},
            {"xfconf-query", "-c", "xfce4-desktop", "-p", p + "image-style", "-n", "-t", "int", "-s", style}};
        if (imageExists) {
            lines.push_back({"xfconf-query", "-c", "xfce4-desktop", "-p", p + "last-image", "-s", file.path});
        } else {
            lines.push_back(
                {"xfconf-query", "-c", "xfce4-desktop", "-p", p + "last-image", "-n", "-t", "string", "-s", file.path});
        }
        return lines;
    };
    auto join = [](std::initializer_list<Lines> parts) {
        Lines all = {{"xfconf-query", "-c", "xfce4-desktop", "-l"}};
        for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    };

    struct Row {
        const char* label;
        std::string listing;
        bool tiled;
        Lines expected;
    };
    const std::vector<Row> rows = {
        {"centred over three folders", listing, false,
         join({existing("monitorVirtual1/workspace0", "1"), created("monitorVirtual1/workspace1", "1", true),
               existing("monitoreDP-1/workspace0", "1")})},
        {"tiled over three folders", listing, true,
         join({existing("monitorVirtual1/workspace0", "2"), created("monitorVirtual1/workspace1", "2", true),
               existing("monitoreDP-1/workspace0", "2")})},
        {"fresh channel: monitor0 workspace0 is made", "/desktop-icons/style\n", false,
         join({created("monitor0/workspace0", "1", false)})},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        auto runner = std::make_shared<RecordingRunner>();
        runner->answer = [&](const RecordingRunner::Call& call) -> Result<CommandOutput> {
            if (call.arguments.back() == "-l") return CommandOutput{0, row.listing, ""};
            return CommandOutput{};
        };
        XfceAdapter adapter(runner);
        auto status = adapter.apply({file.path, row.tiled, kColor});
        EXPECT_TRUE(status.ok()) << status.error().message;
        EXPECT_EQ(runner->commandLines(), row.expected);
    }
}

TEST(SingleCommandAdapters, PassTheFileModeAndColourAsSeparateArguments) {
    AwkwardFile file;
    const std::string swayFile = "\"" + file.folder + "/my pictures/R\u00e9 \\\"sun\\\" it's 100% \\$x \\\\ \u00e4.bmp\"";
    struct Row {
        const char* label;
        std::function<std::unique_ptr<Adapter>(std::shared_ptr<CommandRunner>)> make;
        bool tiled;
        Lines expected;
    };
    auto lxqt = [](std::shared_ptr<CommandRunner> r) { return std::make_unique<LxqtAdapter>(std::move(r)); };
    auto sway = [](std::shared_ptr<CommandRunner> r) { return std::make_unique<SwayAdapter>(std::move(r)); };
    const std::vector<Row> rows = {
        {"LXQt centred", lxqt, false,
         {{"pcmanfm-qt", "--set-wallpaper", file.path, "--wallpaper-mode", "center"}}},
        {"LXQt tiled", lxqt, true, {{"pcmanfm-qt", "--set-wallpaper", file.path, "--wallpaper-mode", "tile"}}},
        {"sway centred", sway, false, {{"swaymsg", "output", "*", "bg", swayFile, "center", "#12ABEF"}}},
        {"sway tiled", sway, true, {{"swaymsg", "output", "*", "bg", swayFile, "tile", "#12ABEF"}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        auto runner = std::make_shared<RecordingRunner>();
        auto adapter = row.make(runner);
        auto status = adapter->apply({file.path, row.tiled, kColor});
        EXPECT_TRUE(status.ok()) << status.error().message;
        EXPECT_EQ(runner->commandLines(), row.expected);
    }
}

// Every command adapter, for the checks that apply to all of them.
struct AdapterKind {
    const char* label;
    const char* program;
    std::function<std::unique_ptr<Adapter>(std::shared_ptr<CommandRunner>)> make;
};
std::vector<AdapterKind> allCommandAdapters() {
    return {
        {"GNOME", "gsettings",
         [](auto r) { return std::make_unique<GSettingsAdapter>(GSettingsAdapter::Schema::Gnome, r); }},
        {"Cinnamon", "gsettings",
         [](auto r) { return std::make_unique<GSettingsAdapter>(GSettingsAdapter::Schema::Cinnamon, r); }},
        {"MATE", "gsettings",
         [](auto r) { return std::make_unique<GSettingsAdapter>(GSettingsAdapter::Schema::Mate, r); }},
        {"XFCE", "xfconf-query", [](auto r) { return std::make_unique<XfceAdapter>(r); }},
        {"LXQt", "pcmanfm-qt", [](auto r) { return std::make_unique<LxqtAdapter>(r); }},
        {"sway", "swaymsg", [](auto r) { return std::make_unique<SwayAdapter>(r); }},
    };
}

TEST(CommandAdapters, AFailingCommandIsAnErrorThatNamesItAndSaysWhy) {
    AwkwardFile file;
    for (const auto& kind : allCommandAdapters()) {
        SCOPED_TRACE(kind.label);
        auto runner = std::make_shared<RecordingRunner>();
        runner->answer = [](const RecordingRunner::Call&) -> Result<CommandOutput> {
            return CommandOutput{1, "", "the desktop said no"};
        };
        auto status = kind.make(runner)->apply({file.path, false, kColor});
        ASSERT_FALSE(status.ok());
        const std::string& message = status.error().message;
        EXPECT_EQ(message.rfind(kind.program, 0), 0u) << message;
        EXPECT_NE(message.find("exit status 1"), std::string::npos) << message;
        EXPECT_NE(message.find("the desktop said no"), std::string::npos) << message;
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
            return makeError(call.program + " could not be started: No such file or directory");
        };
        auto status = kind.make(missingProgram)->apply({file.path, true, kColor});
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.error().message, std::string(kind.program) + " could not be started: No such file or directory");

        auto runner = std::make_shared<RecordingRunner>();
        const std::string gone = file.folder + "/gone.bmp";
        status = kind.make(runner)->apply({gone, true, kColor});
        ASSERT_FALSE(status.ok());
        EXPECT_NE(status.error().message.find(gone), std::string::npos) << status.error().message;
        EXPECT_TRUE(runner->calls.empty());
    }
}

TEST(XfceAdapter, FindsOnlyMonitorWorkspaceFolders) {
    const std::string listing =
        "/backdrop/screen0/monitorHDMI-A-1/workspace3/last-image\n"
        "/backdrop/screen0/monitorHDMI-A-1/workspace3/rgba1\n"
        "/backdrop/screen0/monitor/workspace0/last-image\n"          // no monitor name
        "/backdrop/screen0/monitor0/workspaceX/last-image\n"         // not a workspace number
        "/backdrop/screen0/monitor0/workspace0\n"                    // a property, not a folder
        "/backdrop/screen1/monitor0/workspace0/last-image\n"         // another screen
        "/backdrop/screen0/monitor0/workspace12/image-style  \n";    // trailing blanks
    EXPECT_EQ(xfceBackdropFolders(listing),
              (std::vector<std::string>{"/backdrop/screen0/monitorHDMI-A-1/workspace3/",
                                        "/backdrop/screen0/monitor0/workspace12/"}));
}

}  // namespace
}  // namespace kestrelle::wallpaper
