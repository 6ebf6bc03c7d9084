// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/real_host/mount_watch.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

namespace kestrelle {

MountWatch::MountWatch(std::function<void()> changed) {
    fd_ = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return;
    // The kernel reports each change once, to the poll that sees it.
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Exception);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [changed = std::move(changed)] { changed(); });
}

MountWatch::~MountWatch() {
    notifier_.reset();
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace kestrelle
