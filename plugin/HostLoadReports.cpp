/*
 * Both calls update two flags under the mutex and decide there whether to report; the report
 * itself goes out after the lock is released.
 */
#include "plugin/HostLoadReports.h"

void HostLoadReports::loadEnded(bool succeeded, bool newerRequestWaits)
{
    bool deliver = false;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        // A failure keeps an earlier success due: success while a newer request waits, then that
        // one fails, still reports.
        reportDue = reportDue || succeeded;
        deliver = reportDue && setUpOver && !newerRequestWaits;
        if (deliver)
            reportDue = false;
    }
    if (deliver)
        report();
}

void HostLoadReports::hostSetUpEnded(bool newerRequestWaits)
{
    bool deliver = false;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        setUpOver = true;
        deliver = reportDue && !newerRequestWaits;
        if (deliver)
            reportDue = false;
    }
    if (deliver)
        report();
}

void HostLoadReports::report()
{
    // Flags latency, parameter info and program changes only.
    processor.updateHostDisplay(juce::AudioProcessorListener::ChangeDetails()
                                    .withLatencyChanged(true)
                                    .withParameterInfoChanged(true)
                                    .withProgramChanged(true)
                                    .withNonParameterStateChanged(false));
}
