#pragma once
// Long work away from the window thread: a reconstruction, a volume build,
// a whole-map filter pass, a focus sweep. The work runs on a worker with a
// Control that tells it to stop and takes its progress; the window thread
// sees the progress at its own pace and Cancel, and gets the end once, as
// soon as the work has ended. Closing the owner (destroying the job) stops
// the work and waits for it, so the work never outlives what it writes to;
// Abandon lets a run finish on its own without telling anyone.
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

class QTimer;

class BackgroundJob : public QObject {
    Q_OBJECT
public:
    struct Run;

    // What the work sees of its job.
    class Control {
    public:
        explicit Control(std::shared_ptr<Run> run) : run_(std::move(run)) {}
        bool Cancelled() const;
        // The flag and the counters as the core's long operations take them:
        // they poll the flag and count `Done` up to `Total` themselves.
        const std::atomic<bool>* CancelFlag() const;
        std::atomic<int>& Done();
        std::atomic<int>& Total();
        void Progress(int done, int total);

    private:
        std::shared_ptr<Run> run_;
    };

    explicit BackgroundJob(QObject* parent = nullptr);
    ~BackgroundJob() override;

    // Starts `work` on a worker. `finished` runs once on the window thread
    // when it has ended, with the message of an exception it threw (empty
    // when none); also after Cancel, whose work ends early. A job runs one
    // work at a time: Start while running does nothing and returns false.
    bool Start(std::function<void(Control&)> work, std::function<void(const std::string& error)> finished);
    // Starts `work` and waits here, the window's events going on, until it
    // has ended. False when it was cancelled (the error, if any, in `error`).
    bool RunAndWait(std::function<void(Control&)> work, std::string* error = nullptr);
    // Asks the work to stop; `finished` still comes.
    void Cancel();
    // Asks the work to stop and forgets it: nothing of it comes any more,
    // and the job can start anew at once.
    void Abandon();
    // Waits until the work has ended (its end is still delivered later).
    void Wait();
    // Asks the work to stop, waits for it and forgets it: nothing of it comes any more.
    void Stop();
    bool Running() const { return run_ != nullptr; }
    bool Cancelled() const;

    // While the work runs, the latest progress every `ms` milliseconds when it changed.
    void SetProgressInterval(int ms);
    std::function<void(int done, int total)> progressed;

private:
    void PollProgress();
    void Ended(const std::shared_ptr<Run>& run);
    std::shared_ptr<Run> run_;
    QTimer* poll_;
    int shownDone_ = -1, shownTotal_ = -1;
};
