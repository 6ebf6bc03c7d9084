#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A USB stick pulled out while its drive is shown. The stick is a real ext4
# volume (an image file on a loop device) mounted below /media, in a mount
# namespace of the case's own, so no other program on the machine sees it.
# Mounted while the program runs, it appears in the drive list; chosen, its
# picture is listed. Unmounted while shown: the message "Error reading drive "
# and the drive, once; after OK the drive, folder and file lists are those of
# the drive shown before, and the stick is no longer in the drive list.
#
# Usage: stick_test.sh INSTALL-PREFIX
# Skipped (77) when the case cannot mount: not root, or no mount namespace.

if [[ -z ${KESTRELLE_STICK_NAMESPACE:-} ]]; then
    if [[ $(id -u) != 0 ]] || ! command -v unshare >/dev/null || ! command -v mkfs.ext4 >/dev/null ||
        ! unshare --mount --propagation private true 2>/dev/null; then
        echo "SKIP: mounting a volume needs root and a mount namespace of its own"
        exit 77
    fi
    KESTRELLE_STICK_NAMESPACE=1 exec unshare --mount --propagation private bash "$0" "$@"
fi

source "$(dirname "$0")/lib.sh"
begin_case
main_name="Kestrelle 4.0 (tm)"

# /media, in this namespace only: an empty memory file system of its own.
mount -t tmpfs kestrelle-media /media || fail "cannot mount a file system on /media"
mkdir -p /media/kestrelle/STICK "$work/stick"
cp "$samples/aurora.bmp" "$work/stick/holiday.bmp"
truncate -s 8M /media/stick.img
mkfs.ext4 -q -F -L STICK -d "$work/stick" /media/stick.img || fail "cannot make the stick's file system"

mkdir -p "$home/pics"
cp "$samples/mosaic.bmp" "$home/pics/"
# The default drives: c: the home folder, the mounted volumes, z: the root.
start_program "$home" -KESTRELLE_DRIVES
read -r mx my _ < <(client_geometry "$main")
list_at() { list_entries "$main_name" | sed -n "s/^$((mx + $1)),$((my + $2)) //p"; }
file_entries() { list_at 200 5; }
folder_entries() { list_at 8 36; }
before=$(list_entries "$main_name")
home_drive=$(shown_drive)
[[ $home_drive == c:* ]] || fail "the program did not start on c:, but on $home_drive"

step "the stick, plugged in while the program runs, appears and is shown"
mount -o loop /media/stick.img /media/kestrelle/STICK || { echo "SKIP: cannot mount a loop device here"; exit 77; }
open_drive_list
stick=$(drive_entries | grep -x '[d-y]: \[STICK\]') || fail "the drive list offers no stick: $(drive_entries | tr '\n' ' ')"
keys Escape
expect_within 100 drive_list_closed
choose_drive "$stick"
on_stick() {
    [[ $(file_entries) == holiday.bmp* ]] || { echo "the file list shows: $(file_entries)"; return 1; }
}
expect_within 300 on_stick

step "pulled out while shown: one message, then the drive shown before"
umount /media/kestrelle/STICK || umount -l /media/kestrelle/STICK || fail "cannot unmount the stick"
read_message
[[ $message == "Error reading drive $stick" ]] || fail "the message says: $message"
answer_message OK
lists_back() {
    local now
    now=$(list_entries "$main_name")
    [[ $now == "$before" ]] || { echo "the lists show"$'\n'"$now"$'\n'"instead of"$'\n'"$before"; return 1; }
}
expect_within 100 lists_back
sleep 1
message_gone || fail "a second message appeared"
[[ $(shown_drive) == "$home_drive" ]] || fail "the drive list shows $(shown_drive), not $home_drive"
open_drive_list
drive_entries | grep -q STICK && fail "the drive list still offers the stick: $(drive_entries | tr '\n' ' ')"
keys Escape
running || fail "the program ended"
echo PASS
