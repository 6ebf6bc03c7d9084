#include "platform/wallpaper/adapter.h"

#include "platform/wallpaper/command_runner.h"
#include "platform/wallpaper/dbus_caller.h"
#include "platform/wallpaper/gsettings_adapter.h"
#include "platform/wallpaper/lxqt_adapter.h"
#include "platform/wallpaper/plasma_adapter.h"
#include "platform/wallpaper/session.h"
#include "platform/wallpaper/sway_adapter.h"
#include "platform/wallpaper/x11_root_adapter.h"
#include "platform/wallpaper/xfce_adapter.h"

namespace kestrelle::wallpaper {

std::unique_ptr<Adapter> chooseForSession(const Host& facts) {
    return chooseForSession(facts, {std::make_shared<ProcessRunner>(), std::make_shared<SessionBusCaller>()});
}

std::unique_ptr<Adapter> chooseForSession(const Host& facts, const SessionTools& tools) {
    switch (detectDesktop(facts)) {
    case Desktop::Gnome: return std::make_unique<GSettingsAdapter>(GSettingsAdapter::Schema::Gnome, tools.runner);
    case Desktop::Cinnamon:
        return std::make_unique<GSettingsAdapter>(GSettingsAdapter::Schema::Cinnamon, tools.runner);
    case Desktop::Mate: return std::make_unique<GSettingsAdapter>(GSettingsAdapter::Schema::Mate, tools.runner);
    case Desktop::Plasma: return std::make_unique<PlasmaAdapter>(tools.bus);
    case Desktop::Xfce: return std::make_unique<XfceAdapter>(tools.runner);
    case Desktop::Lxqt: return std::make_unique<LxqtAdapter>(tools.runner);
    case Desktop::Sway: return std::make_unique<SwayAdapter>(tools.runner);
    case Desktop::PlainX11: return std::make_unique<X11RootAdapter>(facts.setting("DISPLAY").value_or(""));
    case Desktop::None: break;
    }
    return std::make_unique<NoDesktopAdapter>();
}

}  // namespace kestrelle::wallpaper
