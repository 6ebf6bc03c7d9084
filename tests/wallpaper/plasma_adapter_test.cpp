// The Plasma adapter, through a bus double that records the D-Bus call.

#include "platform/wallpaper/plasma_adapter.h"
#include "tests/wallpaper/recording_tools.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

namespace kestrelle::wallpaper {
namespace {

std::string expectedScript(const std::string& uriLiteral, const char* fillMode) {
    return "var image = " + uriLiteral +
           ";\n"
           "var all = desktops();\n"
           "for (var i = 0; i < all.length; i++) {\n"
           "    var d = all[i];\n"
           "    d.wallpaperPlugin = \"org.kde.image\";\n"
           "    d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];\n"
           "    d.writeConfig(\"Image\", image);\n"
           "    d.writeConfig(\"FillMode\", " +
           std::string(fillMode) +
           ");\n"
           "    d.writeConfig(\"Color\", \"#0080FF\");\n"
           "}\n";
}

TEST(PlasmaAdapter, EvaluatesOneScriptThatSetsEveryDesktop) {
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    const std::string path = folder + "/Caf\u00e9 \"noir\" \\ 2.bmp";
    std::ofstream(path) << "BM";
    const std::string uri = "\"file://" + folder + "/Caf%C3%A9%20%22noir%22%20%5C%202.bmp\"";

    for (bool tiled : {false, true}) {
        SCOPED_TRACE(tiled ? "tiled" : "centred");
        auto bus = std::make_shared<testing::RecordingBus>();
        PlasmaAdapter adapter(bus);
        auto status = adapter.apply({path, tiled, qRgb(0x00, 0x80, 0xFF)});
        EXPECT_TRUE(status.ok()) << status.error().message;
        ASSERT_EQ(bus->calls.size(), 1u);
        const DBusCall& call = bus->calls.front();
        EXPECT_EQ(call.service, "org.kde.plasmashell");
        EXPECT_EQ(call.path, "/PlasmaShell");
        EXPECT_EQ(call.interface, "org.kde.PlasmaShell");
        EXPECT_EQ(call.method, "evaluateScript");
        EXPECT_EQ(call.arguments, std::vector<std::string>{expectedScript(uri, tiled ? "3" : "6")});
    }
}

TEST(PlasmaAdapter, ABusErrorOrAMissingFileIsReported) {
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/w.bmp";
    std::ofstream(path) << "BM";

    auto bus = std::make_shared<testing::RecordingBus>();
    bus->reply = makeError("org.kde.PlasmaShell.evaluateScript failed: org.freedesktop.DBus.Error.ServiceUnknown");
    PlasmaAdapter adapter(bus);
    auto status = adapter.apply({path, false, 0});
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.error().message.find("KDE Plasma"), std::string::npos);
    EXPECT_NE(status.error().message.find("ServiceUnknown"), std::string::npos);

    bus->calls.clear();
    status = adapter.apply({dir.path().toStdString() + "/gone.bmp", false, 0});
    EXPECT_FALSE(status.ok());
    EXPECT_TRUE(bus->calls.empty());
}

}  // namespace
}  // namespace kestrelle::wallpaper
