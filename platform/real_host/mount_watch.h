// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Told when something is mounted or unmounted: the kernel marks an open
// /proc/self/mountinfo with a priority event at every change of the mount
// table (proc(5)), which the event loop waits for beside its other sources,
// so nothing wakes while the table stays as it is.

#include <functional>
#include <memory>

class QSocketNotifier;

namespace kestrelle {

class MountWatch {
public:
    // Nothing is watched when the table cannot be opened (watching() false).
    explicit MountWatch(std::function<void()> changed);
    ~MountWatch();
    MountWatch(const MountWatch&) = delete;
    MountWatch& operator=(const MountWatch&) = delete;

    bool watching() const { return notifier_ != nullptr; }

private:
    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace kestrelle
