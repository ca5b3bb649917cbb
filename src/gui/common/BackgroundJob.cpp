/*
 * Runs one piece of work at a time on a detached thread and brings its end back to the job's
 * thread by a queued call. Worker and job share a Run: flag and counters are atomics, while the
 * end and the pointer back to the job are guarded by its mutex. A timer polls the counters for
 * progress. The job's own run_ pointer has no lock, so its methods belong on the job's thread.
 */
#include "gui/common/BackgroundJob.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <condition_variable>
#include <mutex>
#include <thread>

// What a run shares between its worker and the window thread. The worker
// holds it to its end, so an abandoned run writes only here.
struct BackgroundJob::Run {
    std::atomic<bool> cancel{false};
    std::atomic<int> done{0}, total{0};
    std::mutex mutex;
    std::condition_variable endedChanged;
    bool ended = false;
    // The job to tell; null once abandoned. Read and cleared under the mutex,
    // so a worker never posts to a job that has gone.
    BackgroundJob* job = nullptr;
    std::string error;
    std::function<void(const std::string&)> finished;
};

bool BackgroundJob::Control::Cancelled() const { return run_->cancel.load(); }
const std::atomic<bool>* BackgroundJob::Control::CancelFlag() const { return &run_->cancel; }
std::atomic<int>& BackgroundJob::Control::Done() { return run_->done; }
std::atomic<int>& BackgroundJob::Control::Total() { return run_->total; }

void BackgroundJob::Control::Progress(int done, int total) {
    // Total goes first and PollProgress reads done first, so a new count is never paired with an
    // older total.
    run_->total.store(total);
    run_->done.store(done);
}

BackgroundJob::BackgroundJob(QObject* parent) : QObject(parent), poll_(new QTimer(this)) {
    poll_->setInterval(100);
    connect(poll_, &QTimer::timeout, this, &BackgroundJob::PollProgress);
}

// Waiting comes before the job goes, because the work may still write to things its owner holds.
// An end already queued is dropped by Qt along with the destroyed object.
BackgroundJob::~BackgroundJob() {
    if (!run_) return;
    run_->cancel.store(true);
    Wait();
    std::lock_guard lock(run_->mutex);
    run_->job = nullptr;
}

void BackgroundJob::SetProgressInterval(int ms) { poll_->setInterval(ms); }

bool BackgroundJob::Start(std::function<void(Control&)> work, std::function<void(const std::string&)> finished) {
    if (run_) return false;
    auto run = std::make_shared<Run>();
    run->job = this;
    run->finished = std::move(finished);
    run_ = run;
    // No real count is -1, so the first poll reports even 0 of 0.
    shownDone_ = shownTotal_ = -1;
    poll_->start();
    std::thread([run, work = std::move(work)] {
        Control control(run);
        std::string error;
        try {
            work(control);
        } catch (const std::exception& e) {
            error = e.what();
        }
        // Ending, posting and waking happen under one lock, so Abandon clears the pointer either
        // before the post or after it, never in between.
        std::lock_guard lock(run->mutex);
        run->error = std::move(error);
        run->ended = true;
        if (run->job)
            QMetaObject::invokeMethod(run->job, [job = run->job, run] { job->Ended(run); }, Qt::QueuedConnection);
        run->endedChanged.notify_all();
    }).detach();
    return true;
}

void BackgroundJob::Ended(const std::shared_ptr<Run>& run) {
    // An end queued before Abandon can arrive after a new Start; it belongs to another run and is
    // ignored.
    if (run != run_) return;
    // Delivers the last counts, and must precede the reset because PollProgress needs run_.
    PollProgress();
    poll_->stop();
    // Cleared before the callback, so finished may call Start again.
    run_.reset();
    if (run->finished) run->finished(run->error);
}

bool BackgroundJob::RunAndWait(std::function<void(Control&)> work, std::string* error) {
    QEventLoop loop;
    bool cancelled = false;
    std::string message;
    const bool started = Start(std::move(work), [&](const std::string& e) {
        message = e;
        loop.quit();
    });
    if (!started) return false;
    // Ended resets run_ during the loop; this copy keeps the cancel flag readable afterwards.
    std::shared_ptr<Run> run = run_;
    if (run_) loop.exec();
    cancelled = run->cancel.load();
    if (error) *error = message;
    return !cancelled;
}

void BackgroundJob::Cancel() {
    if (run_) run_->cancel.store(true);
}

bool BackgroundJob::Cancelled() const { return run_ && run_->cancel.load(); }

void BackgroundJob::Abandon() {
    if (!run_) return;
    run_->cancel.store(true);
    {
        std::lock_guard lock(run_->mutex);
        run_->job = nullptr;
    }
    run_.reset();
    poll_->stop();
}

void BackgroundJob::Wait() {
    if (!run_) return;
    std::unique_lock lock(run_->mutex);
    // The predicate returns at once if the work ended before the wait began.
    run_->endedChanged.wait(lock, [this] { return run_->ended; });
}

void BackgroundJob::Stop() {
    if (!run_) return;
    run_->cancel.store(true);
    Wait();
    Abandon();
}

void BackgroundJob::PollProgress() {
    if (!run_ || !progressed) return;
    const int done = run_->done.load(), total = run_->total.load();
    if (done == shownDone_ && total == shownTotal_) return;
    shownDone_ = done;
    shownTotal_ = total;
    progressed(done, total);
}
