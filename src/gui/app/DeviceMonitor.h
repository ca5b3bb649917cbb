#pragma once
// Watches the system's USB devices and reports arrivals and removals to the
// frame's device-change handler, as the event codes of the device-change
// notification: 0x8000 for an arrival, 0x8004 for a removal.
#include <QObject>
#include <functional>

class QSocketNotifier;

class DeviceMonitor : public QObject {
    Q_OBJECT
public:
    DeviceMonitor(QObject* parent, std::function<void(unsigned)> handler);
    ~DeviceMonitor() override;
    bool Active() const { return monitor_ != nullptr; }
    void Stop();

private:
    void OnReadable();
    std::function<void(unsigned)> handler_;
    struct udev* udev_ = nullptr;
    struct udev_monitor* monitor_ = nullptr;
    QSocketNotifier* notifier_ = nullptr;
};
