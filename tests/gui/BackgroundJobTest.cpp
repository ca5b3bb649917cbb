#include <gtest/gtest.h>

#include <QTimer>
#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

#include "gui/common/BackgroundJob.h"
#include "support/WaitFor.h"

using calderix::test::WaitFor;

namespace {

// Work that runs until it is told to stop, counting its steps.
void UntilCancelled(BackgroundJob::Control& c, std::atomic<int>& steps) {
    while (!c.Cancelled()) {
        c.Progress(++steps, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace

TEST(BackgroundJob, DeliversTheEndOnceWithProgressAndTheWorksError) {
    BackgroundJob job;
    job.SetProgressInterval(5);
    int ends = 0, lastDone = -1, lastTotal = -1;
    std::string error = "unset";
    job.progressed = [&](int done, int total) {
        lastDone = done;
        lastTotal = total;
    };
    ASSERT_TRUE(job.Start(
        [](BackgroundJob::Control& c) {
            for (int i = 1; i <= 5; ++i) c.Progress(i, 5);
        },
        [&](const std::string& e) {
            ++ends;
            error = e;
        }));
    EXPECT_TRUE(job.Running());
    // One work at a time.
    EXPECT_FALSE(job.Start([](BackgroundJob::Control&) {}, [](const std::string&) {}));
    ASSERT_TRUE(WaitFor([&] { return ends > 0; }, 10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(lastDone, 5);  // the last progress is shown before the end
    EXPECT_EQ(lastTotal, 5);
    EXPECT_FALSE(job.Running());

    ASSERT_TRUE(job.Start([](BackgroundJob::Control&) { throw std::runtime_error("the disk is full"); },
                          [&](const std::string& e) {
                              ++ends;
                              error = e;
                          }));
    ASSERT_TRUE(WaitFor([&] { return ends == 2; }, 10000));
    EXPECT_EQ(error, "the disk is full");
}

TEST(BackgroundJob, CancelEndsTheWorkAbandonForgetsItAndClosingWaitsForIt) {
    std::atomic<int> steps{0};
    bool ended = false;
    {
        BackgroundJob job;
        job.Start([&](BackgroundJob::Control& c) { UntilCancelled(c, steps); }, [&](const std::string&) { ended = true; });
        ASSERT_TRUE(WaitFor([&] { return steps > 3; }, 10000));
        job.Cancel();
        EXPECT_TRUE(job.Cancelled());
        ASSERT_TRUE(WaitFor([&] { return ended; }, 10000));  // Cancel still delivers the end

        // Abandoned: the run stops on its own and nothing of it arrives; the job starts anew at once.
        bool abandonedEnded = false;
        job.Start([&](BackgroundJob::Control& c) { UntilCancelled(c, steps); },
                  [&](const std::string&) { abandonedEnded = true; });
        job.Abandon();
        EXPECT_FALSE(job.Running());
        bool nextEnded = false;
        ASSERT_TRUE(job.Start([](BackgroundJob::Control&) {}, [&](const std::string&) { nextEnded = true; }));
        ASSERT_TRUE(WaitFor([&] { return nextEnded; }, 10000));
        QCoreApplication::processEvents();
        EXPECT_FALSE(abandonedEnded);

        // Destroyed while its work runs: the work is stopped and waited for.
        steps = 0;
        job.Start([&](BackgroundJob::Control& c) { UntilCancelled(c, steps); }, [](const std::string&) {});
        ASSERT_TRUE(WaitFor([&] { return steps > 0; }, 10000));
    }
    const int atClose = steps.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(steps.load(), atClose);  // nothing runs on after the job has gone
}

TEST(BackgroundJob, RunAndWaitKeepsTheEventsGoingAndSaysWhenCancelled) {
    BackgroundJob job;
    job.SetProgressInterval(5);
    std::atomic<int> steps{0};
    // Cancel as a user's button would, from the window thread while the work runs.
    QTimer::singleShot(30, &job, [&] { job.Cancel(); });
    EXPECT_FALSE(job.RunAndWait([&](BackgroundJob::Control& c) { UntilCancelled(c, steps); }));
    EXPECT_GT(steps.load(), 0);
    std::string error;
    EXPECT_TRUE(job.RunAndWait([](BackgroundJob::Control& c) { c.Progress(1, 1); }, &error));
    EXPECT_TRUE(error.empty());
}
