#pragma once

#include <limits>
#include <string>
#include <vector>

class UbFileOutput;
class UbFileInput;

/// Tells whether something is due at a time (a step number): one or more
/// schedules, each a step from a begin up to an end.
class UbScheduler
{
public:
    class UbSchedule
    {
    public:
        UbSchedule() = default;
        UbSchedule(const double &s, const double &b, const double &e) : step(s), begin(b), end(e) {}
        virtual ~UbSchedule() = default;

        virtual void write(UbFileOutput *out);
        virtual void read(UbFileInput *in);

        double getStep() const { return step; }
        double getBegin() const { return begin; }
        double getEnd() const { return end; }

        /// "Schedule[start,end,step]=[b, e, s]"
        std::string toString() const;

        /// The first due time after x; false when the schedule has none.
        bool nextDueTimeAfter(const double &x, double &next) const;

    private:
        double step{ 0.0 };
        double begin{ 0.0 };
        double end{ 0.0 };
    };

    UbScheduler(const double &step, const double &begin, const double &end = std::numeric_limits<double>::max());
    virtual ~UbScheduler() = default;

    bool addSchedule(const double &step, const double &begin, double end);
    bool isDue(const double &t);
    /// What isDue(t) would answer now, leaving the scheduler as it is.
    bool wouldBeDue(const double &t) const;

    double getMinBegin() const;
    double getMaxEnd() const;
    double getMaxStep() const;

    virtual void write(UbFileOutput *out);
    /// Replaces the schedules by the record read; a failed read throws.
    virtual void read(UbFileInput *in);

private:
    void resetTimes();
    /// isDue on the given times (last used, last due and next due)
    bool dueOn(const double &t, double &lastUsed, double &lastDue, double &nextDue) const;

    double lastUsedTime;
    double lastDueTime;
    double nextDueTime;
    double maxEnd;
    std::vector<UbSchedule> schedules;
};
