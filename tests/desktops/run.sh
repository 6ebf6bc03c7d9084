#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Conformance of the wallpaper on one real desktop, headless:
#
#   run.sh DESKTOP TOOL SHOTS [PROGRAM]
#
# DESKTOP is plainx11, xfce, mate, gnome, lxqt, sway or plasma; TOOL the
# conformance tool (install and check); SHOTS the folder for the
# screenshots; PROGRAM the kestrelle executable (plainx11 only). The
# desktop's own component runs on a private Xvfb (or headless, for sway)
# with a private session bus; the wallpaper is installed through the
# program's own SystemParametersInfo; then the desktop's settings are read
# back and a screenshot of what it drew is compared pixel by pixel: tiled
# from the top left, centred on the WIN.INI colour, a second picture after a
# first. Exit 77 when the desktop is not installed.
set -uo pipefail

desktop=$1
tool=$2
shots=$3
program=${4:-}
mkdir -p "$shots"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export KESTRELLE_TEST_NAME=desktop-$desktop
source "$here/lib.sh"

require_tools Xvfb xwininfo import convert dbus-daemon openbox xdotool

plainx11() {
    require_tools openbox xdotool
    start_x_session
    # No session bus at all, as on a bare window manager.
    unset DBUS_SESSION_BUS_ADDRESS
    make_pictures
    standard_cases
    # Nothing on plain X11 but the program composes the root picture: it
    # does so again, while it runs, when the screen changes.
    held_installs=1
    placement_cases "" ""
    two_monitor_cases
    held_installs=0
    end_held
    # Nothing of a desktop is needed: without the window manager too, the
    # root window shows the picture.
    kill "$openbox_pid"
    wait "$openbox_pid" 2>/dev/null
    install_wallpaper "$work/first.bmp" 0 "50 60 70"
    expect_screen without-window-manager "$work/first.bmp" 0 "50 60 70"

    # The program itself, started with no session bus: libdbus must not
    # leave a bus of its own behind (dbus-launch --autolaunch).
    if [[ -n $program ]]; then
        # What the program starts inherits its environment, and this mark
        # in it is this run's alone. (The display number is not: another
        # test's buses, still ending, can carry the same DISPLAY once its
        # X server is gone and Xvfb hands the number out again.)
        local mark="KESTRELLE_BUS_PROBE=$work"
        (cd "$work" && exec env QT_QPA_PLATFORM= "$mark" ${MUTANT_BUS:+DBUS_SESSION_BUS_ADDRESS=$MUTANT_BUS} "$program") >"$work/kestrelle.log" 2>&1 &
        local pid=$!
        track $pid
        wait_for 100 xdotool search --name "Kestrelle" || fail "the program's window did not appear"
        # Qt reaches for the bus before it shows a window; what is looked
        # for here is a daemon that is not there, so it is given a second
        # to turn up.
        sleep 1
        kill "$pid"
        wait "$pid" 2>/dev/null
        local left=
        for p in $(pgrep -x dbus-launch) $(pgrep -x dbus-daemon); do
            tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qxF "$mark" && left+="$p "
        done
        if [[ -n $left ]]; then
            local what
            what=$(ps -o pid=,args= -p "${left% }" | tr "\n" ";")
            # shellcheck disable=SC2086 # one pid a word
            kill $left 2>/dev/null
            fail "the program left a session bus running: $what"
        fi
        echo "ok: $desktop no bus left behind"
    fi
}

xfce() {
    require_tools xfdesktop xfconf-query
    start_desktop_session XFCE
    make_pictures
    # No desktop icons over the backdrop.
    xfconf-query -c xfce4-desktop -p /desktop-icons/style -n -t int -s 0 || fail "xfconfd cannot be reached"
    # Before xfdesktop runs, xfconf keeps the backdrop for it.
    install_without_desktop "$work/second.bmp" 1 "10 20 30"
    xfdesktop >"$work/xfdesktop.log" 2>&1 &
    track $!
    wait_for 100 xdotool search --class xfdesktop || fail "xfdesktop did not start"
    expect_screen at-start "$work/second.bmp" 1 "10 20 30"
    standard_cases
    # The backdrop sits under the output's own name.
    local last
    last=$(xfconf-query -c xfce4-desktop -p /backdrop/screen0/monitorscreen/workspace0/last-image) ||
        fail "no backdrop for monitorscreen"
    [[ $last == "$KESTRELLE_WINDIR/RIZOZIRE.BMP" ]] || fail "monitorscreen shows $last"
    local rgba
    rgba=$(xfconf-query -c xfce4-desktop -p /backdrop/screen0/monitorscreen/workspace0/rgba1 | tail -n 4 | tr '\n' ' ')
    echo "ok: xfce rgba1 = $rgba"
    placement_cases "" ""
    no_two_monitors "xfdesktop (GTK 3)"
}

# gsettings of the desktop's background schema, as gsettings prints it.
setting() { gsettings get "$@" 2>/dev/null; }

mate() {
    require_tools caja gsettings
    start_desktop_session MATE
    make_pictures
    local key
    for key in computer-icon-visible home-icon-visible trash-icon-visible volumes-visible network-icon-visible; do
        gsettings set org.mate.caja.desktop "$key" false || fail "dconf cannot be reached"
    done
    # caja mends a background picture that is missing (MATE's default one is
    # not installed here) by writing '' a moment after its window shows,
    # which could land after the first install; give it one that exists.
    cp "$work/second.bmp" "$work/before.bmp"
    gsettings set org.mate.background picture-filename "'$work/before.bmp'" || fail "dconf cannot be reached"
    # Before caja runs (and with no mate-settings-daemon), dconf keeps the
    # background for it; caja draws it when it starts.
    install_without_desktop "$work/first.bmp" 1 "10 20 30"
    caja -n --force-desktop >"$work/caja.log" 2>&1 &
    track $!
    wait_for 100 xdotool search --class caja || fail "caja did not start"
    expect_screen at-start "$work/first.bmp" 1 "10 20 30"
    standard_cases
    [[ $(setting org.mate.background picture-filename) == "'$KESTRELLE_WINDIR/RIZOZIRE.BMP'" ]] ||
        fail "picture-filename is $(setting org.mate.background picture-filename)"
    [[ $(setting org.mate.background primary-color) == "'#C86432'" ]] ||
        fail "primary-color is $(setting org.mate.background primary-color)"
    placement_cases "" ""
    no_two_monitors "caja (GTK 3)"
    unreachable_dconf
}

# gsettings exits 0 when dconf cannot be reached; the install must fail.
unreachable_dconf() {
    local saved=$DBUS_SESSION_BUS_ADDRESS
    DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus "$tool" install "$work/first.bmp" 1 "1 2 3" >"$work/nobus.log" 2>&1 &&
        fail "an install without dconf was reported as a success"
    grep -q "did not keep the wallpaper setting" "$work/nobus.log" || fail "without dconf: $(cat "$work/nobus.log")"
    DBUS_SESSION_BUS_ADDRESS=$saved
    echo "ok: $desktop without dconf: $(head -n 1 "$work/nobus.log")"
}

# Whether GNOME Shell has started, and then shows no overview (it opens one
# once it has started, as at a login).
gnome_shell_started() { grep -q "GNOME Shell started at" "$work/gnome-shell.log"; }
gnome_overview_closed() {
    local property=(--session --dest org.gnome.Shell --object-path /org/gnome/Shell)
    if gdbus call "${property[@]}" --method org.freedesktop.DBus.Properties.Get org.gnome.Shell OverviewActive |
        grep -q true; then
        gdbus call "${property[@]}" --method org.freedesktop.DBus.Properties.Set org.gnome.Shell OverviewActive \
            '<false>' >/dev/null 2>&1
        return 1
    fi
}

gnome() {
    require_tools gsettings gdbus
    gsettings list-keys org.gnome.desktop.background >/dev/null 2>&1 || skip "GNOME's settings schemas are not installed"
    start_desktop_session GNOME
    make_pictures
    # GNOME's settings alone first: what the program writes, read back.
    # GNOME Shell keeps every picture it has shown by its name for the
    # session, so each picture it gets has a name of its content.
    local named="'file://$KESTRELLE_WINDIR/RIZOZIRE-screen-[0-9a-f]*.png'"
    install_wallpaper "$work/blocks.bmp" fill "10 20 30"
    local uri
    uri=$(setting org.gnome.desktop.background picture-uri)
    # shellcheck disable=SC2053
    [[ $uri == $named ]] || fail "picture-uri is $uri"
    [[ $(setting org.gnome.desktop.background picture-uri-dark) == "$uri" ]] || fail "picture-uri-dark differs"
    [[ $(setting org.gnome.desktop.background picture-options) == "'zoom'" ]] || fail "not filled"
    [[ $(setting org.gnome.desktop.background primary-color) == "'#0A141E'" ]] || fail "colour not set"
    # GNOME Shell draws no colour round a picture and does not tile from the
    # corner: a centred or tiled wallpaper is composed on the colour and
    # shown centred.
    for placement in 0 1; do
        install_wallpaper "$work/first.bmp" "$placement" "200 100 50"
        [[ $(setting org.gnome.desktop.background picture-options) == "'centered'" ]] ||
            fail "placement $placement: picture-options is $(setting org.gnome.desktop.background picture-options)"
        [[ $(setting org.gnome.desktop.background picture-uri) != "$uri" ]] || fail "placement $placement: the same name"
        uri=$(setting org.gnome.desktop.background picture-uri)
    done
    # The pictures shown before are gone.
    [[ $(compgen -G "$KESTRELLE_WINDIR/RIZOZIRE-screen-*.png" | wc -l) == 1 ]] ||
        fail "screen pictures left: $(ls "$KESTRELLE_WINDIR")"
    echo "ok: gnome settings read back"
    # Cinnamon keeps its own schema, without the dark picture.
    XDG_CURRENT_DESKTOP=X-Cinnamon install_wallpaper "$work/blocks.bmp" stretch "10 20 30"
    uri=$(setting org.cinnamon.desktop.background picture-uri)
    # shellcheck disable=SC2053
    [[ $uri == $named ]] || fail "Cinnamon's picture-uri is $uri"
    [[ $(setting org.cinnamon.desktop.background picture-options) == "'stretched'" ]] || fail "Cinnamon: not stretched"
    echo "ok: cinnamon settings read back"
    unreachable_dconf

    # GNOME Shell itself, on software GL, drawing what the settings say.
    # It reaches for the system bus, here the session's; it sets the
    # output's preferred mode, the largest, so the screen is set after it.
    command -v gnome-shell >/dev/null 2>&1 || skip "gnome-shell is not installed (scripts/install-desktops.sh installs it)"
    export DBUS_SYSTEM_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS XDG_SESSION_TYPE=x11 LIBGL_ALWAYS_SOFTWARE=1
    # No notices over the desktop ("Screen Lock disabled" at every start),
    # and no cross-fade from one wallpaper to the next, which a loaded
    # machine's software GL can leave half done.
    gsettings set org.gnome.desktop.notifications show-banners false || fail "dconf cannot be reached"
    gsettings set org.gnome.desktop.interface enable-animations false || fail "dconf cannot be reached"
    gnome-shell --x11 --replace >"$work/gnome-shell.log" 2>&1 &
    track $!
    wait_for 300 gnome_shell_started || fail "gnome-shell did not start"
    sleep 1
    wait_for 100 gnome_overview_closed || fail "GNOME Shell's overview does not close"
    screen_mode 1024 768 || fail "the screen cannot be set to 1024x768 under GNOME Shell"
    # Below the top bar.
    local area=(0 40 1024 728) grown=(0 40 1280 984)
    # A new size, once mutter has taken it as its monitor's current mode.
    mutter_mode_is() {
        gdbus call --session --dest org.gnome.Mutter.DisplayConfig --object-path /org/gnome/Mutter/DisplayConfig \
            --method org.gnome.Mutter.DisplayConfig.GetCurrentState 2>/dev/null |
            grep -Eq "'$1x$2@[^']*', $1, $2, [^{]*\{[^}]*'is-current': <true>"
    }
    # Mutter may put its own choice of mode back as it meets the change (on
    # a loaded machine seen as the largest mode again): asked up to three
    # times.
    resize_screen() {
        local try
        for try in 1 2 3; do
            screen_mode "$@" && wait_for 100 mutter_mode_is "$@" && return 0
        done
        return 1
    }
    standard_cases "${area[@]}"
    # A fitted picture is composed for the monitor as it is: the program,
    # while it runs, composes it again when the screen changes.
    held_installs=1
    placement_cases "${area[*]}" "${grown[*]}" any-phase
    held_installs=0
    end_held
    no_two_monitors "mutter"
}

lxqt() {
    require_tools pcmanfm-qt
    start_desktop_session LXQt
    # As startlxqt sets it: LXQt's default settings live under /usr/share.
    export XDG_CONFIG_DIRS=/etc/xdg:/usr/share
    make_pictures
    # No desktop running yet: its settings file keeps the wallpaper for it.
    install_without_desktop "$work/first.bmp" 1 "1 2 3"

    pcmanfm-qt --desktop --profile=lxqt >"$work/pcmanfm-qt.log" 2>&1 &
    track $!
    wait_for 100 bus_name_owned org.pcmanfm.PCManFM || fail "pcmanfm-qt did not start"
    # LXQt's default desktop holds four icons down the left side.
    local beside_icons=(150 0 874 768)
    expect_screen at-start "$work/first.bmp" 1 "1 2 3" "${beside_icons[@]}"
    standard_cases "${beside_icons[@]}"
    # The desktop started again reads what was saved.
    kill "${pids[-1]}"
    wait "${pids[-1]}" 2>/dev/null
    unset 'pids[-1]'
    pcmanfm-qt --desktop --profile=lxqt >"$work/pcmanfm-qt.log" 2>&1 &
    track $!
    grep -E "^(Wallpaper|WallpaperMode|BgColor)=" "$XDG_CONFIG_HOME/pcmanfm-qt/lxqt/settings.conf" >"$work/saved.log"
    expect_screen restarted "$work/second.bmp" 0 "200 100 50" "${beside_icons[@]}"
    # pcmanfm-qt keeps LXQt's "stretch": the program composes each picture
    # again, while it runs, when the screen changes.
    held_installs=1
    placement_cases "${beside_icons[*]}" "150 0 1130 1024"
    held_installs=0
    end_held
    no_two_monitors "pcmanfm-qt (one desktop window for Xvfb's one output)"
}

sway() {
    require_tools sway swaymsg swaybg grim xhost
    # sway refuses to run as root: as root, it runs as nobody, with a
    # runtime folder of that user's own.
    local as=()
    local runtime=$work/sway-runtime
    mkdir -p "$runtime" "$work/sway-home"
    if ((EUID == 0)); then
        as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
        chown nobody "$runtime" "$work/sway-home"
    fi
    chmod 700 "$runtime"
    # Xwayland from the start, as a user's session has it.
    echo "xwayland force" >"$work/sway.conf"
    chmod 644 "$work/sway.conf"
    "${as[@]}" env -i PATH="$PATH" HOME="$work/sway-home" XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=headless \
        WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman sway -c "$work/sway.conf" >"$work/sway.log" 2>&1 &
    local sway_pid=$!
    track $sway_pid
    wait_for 100 compgen -G "$runtime/sway-ipc.*.sock" || fail "sway did not start"
    # sway's Xwayland: the one that runs in this runtime folder.
    xwayland_display() {
        local p
        for p in $(pgrep -x Xwayland); do
            tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "XDG_RUNTIME_DIR=$runtime" || continue
            ps -o args= -p "$p" | grep -o ' :[0-9]*' | head -n 1 | tr -d ' '
            return 0
        done
        return 1
    }
    local xwayland=
    wait_for 100 xwayland_display && xwayland=$(xwayland_display)
    # The programs here may run as another user than sway's.
    [[ -n $xwayland ]] && "${as[@]}" env XDG_RUNTIME_DIR="$runtime" DISPLAY="$xwayland" xhost "+si:localuser:$(id -un)" \
        >"$work/xhost.log" 2>&1 || cat "$work/xhost.log"
    export SWAYSOCK=$(compgen -G "$runtime/sway-ipc.*.sock")
    # An absolute path: the clients keep the runtime folder of this test.
    export WAYLAND_DISPLAY=$runtime/$(cd "$runtime" && compgen -G "wayland-*" | grep -v lock | head -n 1)
    export XDG_CURRENT_DESKTOP=sway
    # A Windows directory whose path holds an apostrophe, blanks and a dollar sign.
    export KESTRELLE_WINDIR="$work/it's \"my\" \$windows"
    mkdir -p "$KESTRELLE_WINDIR"
    chmod 755 "$KESTRELLE_WINDIR"
    make_pictures

    # A compositor without a wallpaper setting of its own (labwc, wayfire,
    # river, niri) gets a swaybg of the program's own, detached; sway stands
    # in for it here (no SWAYSOCK), as it takes layer-shell clients too.
    (
        sway_socket=$SWAYSOCK
        unset SWAYSOCK
        export XDG_CURRENT_DESKTOP=labwc
        [[ -n $xwayland ]] && export DISPLAY=$xwayland
        install_wallpaper "$work/first.bmp" 1 "10 20 30"
        local first
        first=$(cat "$XDG_RUNTIME_DIR/kestrelle-swaybg.pid")
        expect_screen layer-shell-tiled "$work/first.bmp" 1 "10 20 30"
        install_wallpaper "$work/second.bmp" 0 "200 100 50"
        local second
        second=$(cat "$XDG_RUNTIME_DIR/kestrelle-swaybg.pid")
        expect_screen layer-shell-centred "$work/second.bmp" 0 "200 100 50"
        # Ended (a zombie, when nobody reaps detached processes here, has
        # no command line).
        [[ $first != "$second" && -z $(tr -d '\0' <"/proc/$first/cmdline" 2>/dev/null) ]] ||
            fail "the first swaybg ($first) still runs"
        echo "ok: sway as a layer-shell compositor: swaybg $first replaced by $second"
        # Every placement through swaybg, the output's mode changing.
        screen_small=(1280 720)
        screen_grown=(1600 900)
        resize_screen() { SWAYSOCK=$sway_socket swaymsg -- output HEADLESS-1 mode --custom "$1x$2" >"$work/swaymsg.log" 2>&1; }
        case_prefix=layer-shell-
        placement_cases
        kill "$(cat "$XDG_RUNTIME_DIR/kestrelle-swaybg.pid")"
    ) || exit 1

    # A compositor nobody knows, with Xwayland's DISPLAY: not supported,
    # not taken for X11.
    XDG_CURRENT_DESKTOP=Weston SWAYSOCK= DISPLAY=:0 "$tool" install "$work/first.bmp" 1 "1 2 3" \
        >"$work/unknown.log" 2>&1 && fail "an unknown compositor was reported as a success"
    grep -q "cannot set the wallpaper on Weston: this desktop is not supported" "$work/unknown.log" ||
        fail "on an unknown compositor: $(cat "$work/unknown.log")"
    echo "ok: unknown compositor: $(head -n 1 "$work/unknown.log")"

    # sway itself gone (its socket left behind): a failure that says why.
    SWAYSOCK=$work/sway-gone.sock "$tool" install "$work/first.bmp" 1 "1 2 3" >"$work/nosway.log" 2>&1 &&
        fail "an install with no sway running was reported as a success"
    grep -q "swaymsg" "$work/nosway.log" || fail "without sway: $(cat "$work/nosway.log")"
    echo "ok: sway not running: $(head -n 1 "$work/nosway.log")"

    standard_cases
    local include=$XDG_CONFIG_HOME/sway/config.d/kestrelle-wallpaper.conf
    grep -q '^output "HEADLESS-1" bg ".*RIZOZIRE-screen-1280x720-[ab].png" center #C86432$' "$include" ||
        fail "the include file holds: $(cat "$include")"
    echo "ok: sway include file: $(tail -n 1 "$include")"
    sway_reads_the_include "$include"
    sway_parses_awkward_names
    if [[ -n $program ]]; then program_under_sway; fi
    # Last, as they change the outputs the checks above place windows on.
    # Every placement; the output's mode changes as a monitor's would.
    screen_small=(1280 720)
    screen_grown=(1600 900)
    resize_screen() { swaymsg -- output HEADLESS-1 mode --custom "$1x$2" >"$work/swaymsg.log" 2>&1; }
    placement_cases
    # A second output of another size, to the right of the first.
    two_monitors_layout=1280x720+0+0,1024x768+1280+0
    two_monitors() {
        swaymsg create_output >"$work/swaymsg.log" 2>&1 &&
            swaymsg -- output HEADLESS-2 mode --custom 1024x768 pos 1280 0 >>"$work/swaymsg.log" 2>&1 &&
            swaymsg output HEADLESS-1 pos 0 0 >>"$work/swaymsg.log" 2>&1
    }
    one_monitor() { swaymsg output HEADLESS-2 disable >>"$work/swaymsg.log" 2>&1; }
    two_monitor_cases
}

# sway_check CONFIG: sway's own parser reads the configuration (sway -C,
# as sway's user); its errors, and the files it cannot reach, in
# $work/sway-check.log.
sway_check() {
    chmod 644 "$1"
    "${as[@]}" env -i PATH="$PATH" HOME="$work/sway-home" XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=headless \
        WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman sway -C -c "$1" 2>&1 | grep "\[sway/" >"$work/sway-check.log"
}

# The include file the program wrote, read by sway's own parser: without an
# error, and after sway reads its configuration again (as at its next
# start) the wallpaper it holds is back on the screen.
sway_reads_the_include() {
    local include=$1
    chmod -R a+rX "$XDG_CONFIG_HOME"
    printf 'include "%s"\n' "$include" >"$work/check.conf"
    sway_check "$work/check.conf"
    [[ ! -s $work/sway-check.log ]] || fail "sway -C on the include file: $(cat "$work/sway-check.log")"
    printf 'include "%s"\n' "$include" >>"$work/sway.conf"
    swaymsg output '*' bg '#FF0000' solid_color >"$work/swaymsg.log" || fail "swaymsg: $(cat "$work/swaymsg.log")"
    swaymsg reload >"$work/swaymsg.log" || fail "swaymsg reload: $(cat "$work/swaymsg.log")"
    expect_screen reloaded "$work/second.bmp" 0 "200 100 50"
    echo "ok: sway: the include file parses, and the wallpaper is back after a reload"
}

# File names that mean something to sway's configuration parser or to the
# word expansion after it, each written to an include file as the adapter
# writes it and read by sway: the file sway then looks for (and, as none
# of them exists, names) is the file itself, and no command in a name runs.
sway_parses_awkward_names() {
    mkdir -p "$work/names"
    chmod 755 "$work/names"
    local names=(
        "it's \"my\" \$windows" "'single' and \"double\"" 'back\slash' 'ends in a backslash\'
        'a\$windows' '\n and \t and \x41, not escapes' '$mod ${HOME} $$ and $' "tick\`touch $work/canary\`tick"
        "\$(touch $work/canary)" 'two  blanks,  twice' 'star*glob?[ab]~' 'semi;colon,comma #hash {brace}'
        'café naïve')
    local files=() name
    for name in "${names[@]}"; do files+=("$work/names/$name.bmp"); done
    "$tool" sway-include "${files[@]}" >"$work/names.conf" 2>"$work/names.log" ||
        fail "the include file for awkward names: $(cat "$work/names.log")"
    # Variables of the user's own that a name must not pick up.
    printf 'set $windows EVIL\nset $mod Mod4\ninclude "%s"\n' "$work/names.conf" >"$work/names-main.conf"
    sway_check "$work/names-main.conf"
    grep -v "Unable to access background file" "$work/sway-check.log" >"$work/sway-errors.log"
    [[ ! -s $work/sway-errors.log ]] || fail "sway -C on awkward names: $(cat "$work/sway-errors.log")"
    sed -n "s/.*Unable to access background file '\(.*\)': No such file or directory\$/\1/p" \
        "$work/sway-check.log" >"$work/names-seen.txt"
    printf '%s\n' "${files[@]}" >"$work/names-wanted.txt"
    diff "$work/names-wanted.txt" "$work/names-seen.txt" >"$work/names.diff" ||
        fail "sway looked for other files than the include file names:"$'\n'"$(cat "$work/names.diff")"
    [[ ! -e $work/canary ]] || fail "a command in a file name ran"
    echo "ok: sway: ${#files[@]} awkward file names read back as they are"
}

# Whether the screen's middle shows a colour of Plasma's own wallpaper.
plasma_drawn() {
    screenshot start || return 1
    local colour
    colour=$(convert "$shots/$desktop-start.png" -format '%[hex:p{512,300}]' info: 2>/dev/null) || return 1
    [[ -n $colour && ${colour:0:6} != 000000 && ${colour:0:6} != FFFFFF ]]
}

plasma() {
    require_tools plasmashell
    export KDE_FULL_SESSION=true KDE_SESSION_VERSION=5
    start_desktop_session KDE
    make_pictures
    # Plasma keeps its wallpaper in files only the running shell writes: an
    # install without it is a failure that says so.
    "$tool" install "$work/first.bmp" 1 "1 2 3" >"$work/noshell.log" 2>&1 &&
        fail "an install with no Plasma shell running was reported as a success"
    grep -q "(plasmashell) is not running" "$work/noshell.log" || fail "without plasmashell: $(cat "$work/noshell.log")"
    echo "ok: plasma with no shell running: $(head -n 1 "$work/noshell.log")"
    plasmashell >"$work/plasmashell.log" 2>&1 &
    track $!
    wait_for 300 bus_name_owned org.kde.plasmashell || fail "plasmashell did not start"
    # The desktop's wallpaper plugin loads a while after the shell answers:
    # wait until it has drawn its own picture, where Xvfb's root shows only
    # black and white.
    wait_for 300 plasma_drawn || fail "plasmashell drew no wallpaper (screenshot $shots/$desktop-start.png)"
    # Plasma's default panel runs along the bottom edge.
    standard_cases 0 0 1024 700
    # What Plasma saved for the next login.
    grep -q "^FillMode=6$" "$XDG_CONFIG_HOME/plasma-org.kde.plasma.desktop-appletsrc" ||
        fail "plasmashell did not save the fill mode"
    # Plasma tiles from the middle: the tile it is given starts a tile at
    # the corner of the screen it was made for, and covers a larger one.
    placement_cases "0 0 1024 700" "0 0 1280 956" any-phase
    no_two_monitors "plasmashell (Qt's screens, one for each output)"
}

# The program's own windows under a Wayland compositor: through Xwayland by
# default, native Wayland when asked, and then it says what is missing.
program_under_sway() {
    [[ -n $xwayland ]] || fail "sway started no Xwayland"
    (cd "$work" && exec env QT_QPA_PLATFORM= DISPLAY="$xwayland" "$program") >"$work/kestrelle.log" 2>&1 &
    local pid=$!
    track $pid
    DISPLAY=$xwayland window_of "$pid" "Kestrelle" >/dev/null || fail "no window of the program on Xwayland"
    grep -q "native Wayland" "$work/kestrelle.log" && fail "the program said it runs on native Wayland"
    kill "$pid"
    wait "$pid" 2>/dev/null
    echo "ok: sway: the program's windows run through Xwayland"

    if ! compgen -G "/usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so" >/dev/null; then
        echo "ok: sway: native Wayland not tried (qt6-wayland is not installed)"
        return 0
    fi
    # Native Wayland, in a folder of one picture.
    mkdir -p "$work/pics"
    cp "$work/first.bmp" "$work/pics/"
    native_program "$work/pics"
    local pid=$native_pid
    local notes
    notes=$(grep -c "The windows run as native Wayland windows" "$work/kestrelle.log")
    [[ $notes == 1 ]] || fail "the native Wayland note was logged $notes times"
    echo "ok: sway: native Wayland when asked, said once"

    # sway places every window itself (it centres each): the main window and
    # the viewer are one window, the viewer under the main window showing
    # the first picture, tiled with the frame round its first tile.
    local windows
    windows=$(native_windows)
    [[ $(wc -l <<<"$windows") == 1 ]] || fail "the program has other windows than one:"$'\n'"$windows"
    local x y w h
    read -r x y w h <<<"$windows"
    ((w == 338 && h > 268 + 152)) || fail "the program's window is ${w}x$h, not 338 wide and taller than both"
    convert -size 338x152 tile:"$work/first.bmp" -fill black -draw 'line 37,0 37,23' -draw 'line 0,23 37,23' \
        "$shots/sway-viewer-expected.png"
    viewer_shown() {
        screenshot native || return 1
        convert "$shots/$desktop-native.png" -crop "338x152+$x+$((y + 268))" +repage "$shots/sway-viewer.png"
        [[ $(compare -metric AE "$shots/sway-viewer.png" "$shots/sway-viewer-expected.png" null: 2>&1) == 0 ]]
    }
    wait_for 100 viewer_shown || fail "the viewer does not show the picture under the main window (screenshot $shots/$desktop-native.png)"
    echo "ok: sway: native Wayland: one window, the viewer under the main window"

    # Coming back from another program: a picture added while another
    # program's window had the focus is in the file list once the program's
    # window has it again, and not before.
    native_program "$work"
    local other=$native_pid
    swaymsg "[pid=$other] move position 0 0" >/dev/null || fail "sway cannot move the other window"
    file_list() {  # NAME: the file list as a screenshot shows it now
        screenshot "$1" &&
            convert "$shots/$desktop-$1.png" -crop "120x100+$((x + 200))+$((y + 5))" +repage "$shots/sway-list-$1.png"
    }
    same_list() { [[ $(compare -metric AE "$shots/sway-list-$1.png" "$shots/sway-list-$2.png" null: 2>&1) == 0 ]]; }
    focus() { swaymsg "[pid=$1] focus" >/dev/null && sleep 0.5; }
    focus "$pid" && file_list back || fail "no screenshot"
    focus "$other" && file_list away || fail "no screenshot"
    cp "$work/second.bmp" "$work/pics/aaa.bmp"
    sleep 1
    file_list still-away || fail "no screenshot"
    same_list away still-away || fail "the file list changed while another program had the focus"
    focus "$pid"
    list_refreshed() { file_list back-again && ! same_list back back-again; }
    wait_for 50 list_refreshed || fail "the file list was not read again when the program came back"
    kill "$other" "$pid"
    wait "$other" "$pid" 2>/dev/null
    echo "ok: sway: native Wayland: the file list is read again on coming back from another program"
}

# native_program FOLDER: the program on native Wayland, started in FOLDER;
# $native_pid once its window shows.
native_program() {
    (cd "$1" && exec env QT_QPA_PLATFORM= KESTRELLE_QPA=wayland DISPLAY="$xwayland" "$program") \
        >>"$work/kestrelle.log" 2>&1 &
    native_pid=$!
    track $native_pid
    # A native window carries the program's app_id and its process.
    native_window_of() { swaymsg -t get_tree | grep -q "\"pid\": $native_pid,"; }
    wait_for 100 native_window_of || fail "no native Wayland window of the program"
}

# The native windows of the program: the screen's x y of each one's
# content, its width and height, one a line.
native_windows() {
    swaymsg -t get_tree | PID=$native_pid python3 -c '
import json, os, sys
def walk(node):
    if node.get("pid") == int(os.environ["PID"]) and node.get("app_id"):
        r, c = node["rect"], node["window_rect"]
        print(r["x"] + c["x"], r["y"] + c["y"], c["width"], c["height"])
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)
walk(json.load(sys.stdin))'
}

# A screenshot of the first output (sway has no X screen).
if [[ $desktop == sway ]]; then
    screenshot() {
        XDG_RUNTIME_DIR=$work/sway-runtime grim "$shots/$desktop-$1.png" 2>"$work/grim.log"
    }
fi

"$desktop"
echo "PASS: $desktop"
