/*
 * Measures laps with the MPI wall clock, which needs MPI to be initialised before a timer is
 * started.
 */
#include "basics/utilities/UbTimer.h"

#include <mpi.h>

UbTimer::UbTimer(const std::string &timerName, const bool &storeLaps) : name(timerName), storeLapTimes(storeLaps) {}

double UbTimer::getCurrentTime() { return MPI_Wtime(); }

void UbTimer::start()
{
    measuring = true;
    startTime = getCurrentTime();
}

void UbTimer::resetAndStart()
{
    measuring = false;
    startTime = 0.0;
    totalTime = 0.0;
    lapTime   = 0.0;
    lapTimes.clear();
    start();
}

double UbTimer::stop()
{
    if (!measuring) return 0.0;
    const double now = getCurrentTime();
    const double lap = now - startTime;
    // The next lap begins where this one ends, so consecutive stops leave no gap in the total.
    startTime        = now;
    lapTime          = lap;
    totalTime += lap;
    if (storeLapTimes) lapTimes.push_back(lap);
    return lap;
}
