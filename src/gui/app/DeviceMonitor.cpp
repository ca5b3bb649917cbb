/*
 * Turns udev's USB events into calls of the handler: the constructor opens a monitor and has the
 * event loop watch its descriptor, and OnReadable translates what arrives. Without udev, or when a
 * set-up step fails, the object still exists but reports nothing, and Active() is false.
 */
#include "gui/app/DeviceMonitor.h"

#include <QSocketNotifier>
#include <cstring>

#ifdef CALDERIX_HAVE_UDEV
#include <libudev.h>
#endif

#include "gui/app/MainForm.h"

DeviceMonitor::DeviceMonitor(QObject* parent, std::function<void(unsigned)> handler)
    : QObject(parent), handler_(std::move(handler)) {
#ifdef CALDERIX_HAVE_UDEV
    udev_ = udev_new();
    if (!udev_) return;
    monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    if (!monitor_) return;
    // Whole USB devices only; their interfaces would report every change twice.
    udev_monitor_filter_add_match_subsystem_devtype(monitor_, "usb", "usb_device");
    // udev_ is kept on this path; Stop releases it later.
    if (udev_monitor_enable_receiving(monitor_) < 0) {
        udev_monitor_unref(monitor_);
        monitor_ = nullptr;
        return;
    }
    notifier_ = new QSocketNotifier(udev_monitor_get_fd(monitor_), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &DeviceMonitor::OnReadable);
#endif
}

DeviceMonitor::~DeviceMonitor() { Stop(); }

void DeviceMonitor::Stop() {
    if (notifier_) {
        // The notifier goes first, because releasing the monitor closes the descriptor it watches.
        notifier_->setEnabled(false);
        delete notifier_;
        notifier_ = nullptr;
    }
#ifdef CALDERIX_HAVE_UDEV
    if (monitor_) udev_monitor_unref(monitor_);
    if (udev_) udev_unref(udev_);
#endif
    // Cleared pointers let Stop run twice, as it does when the destructor follows an earlier call.
    monitor_ = nullptr;
    udev_ = nullptr;
}

void DeviceMonitor::OnReadable() {
#ifdef CALDERIX_HAVE_UDEV
    if (!monitor_) return;
    udev_device* dev = udev_monitor_receive_device(monitor_);
    if (!dev) return;
    const char* action = udev_device_get_action(dev);
    unsigned code = 0;
    if (action && std::strcmp(action, "add") == 0) code = kDbtDeviceArrival;
    else if (action && std::strcmp(action, "remove") == 0) code = kDbtDeviceRemoveComplete;
    // The action string belongs to the device, so it is compared before this release. Other
    // actions, such as "change", leave the code 0 and are dropped.
    udev_device_unref(dev);
    if (code && handler_) handler_(code);
#endif
}
