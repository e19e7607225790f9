#pragma once

#include <string>
#include <vector>

/// Wall-clock stop watch. stop() returns the seconds since the last start or
/// stop, adds them to the total and keeps measuring.
class UbTimer
{
public:
    explicit UbTimer(const std::string &name = "unamed", const bool &storeLapTimes = false);
    virtual ~UbTimer() = default;

    void start();
    void resetAndStart();
    double stop();

    double getTotalTime() const { return totalTime; }
    double getLapTime() const { return lapTime; }
    const std::vector<double> &getLapTimes() const { return lapTimes; }
    bool isMeasuring() const { return measuring; }

    const std::string &getName() const { return name; }
    void setName(const std::string &newName) { name = newName; }
    void setStoreLapTimes(const bool &store) { storeLapTimes = store; }

    /// Current wall-clock time in seconds.
    static double getCurrentTime();

private:
    std::string name;
    bool measuring{ false };
    bool storeLapTimes{ false };
    double startTime{ 0.0 };
    double totalTime{ 0.0 };
    double lapTime{ 0.0 };
    std::vector<double> lapTimes;
};
