/*
 * Answers whether a given time falls on a step of one or more schedules. addSchedule stores an
 * accepted interval and brings the cached latest end and next due time up to date. isDue hands the
 * cached times to dueOn, which changes them, while wouldBeDue hands over copies. dueOn finds due
 * times by asking the schedules for their next one through nextDueTimeAfter. The cache lets a time
 * between the last and the next due time be turned down without a search.
 */
#include "basics/utilities/UbScheduler.h"

#include <cmath>
#include <iostream>
#include <sstream>

#include "basics/utilities/UbException.h"
#include "basics/utilities/UbFileInput.h"
#include "basics/utilities/UbFileOutput.h"

namespace
{
constexpr double tolerance = 1.0E-11;
constexpr double largest   = std::numeric_limits<double>::max();
constexpr double lowest    = -std::numeric_limits<double>::max();

bool equal(const double &a, const double &b) { return std::fabs(a - b) < tolerance; }
} // namespace

void UbScheduler::UbSchedule::write(UbFileOutput *out)
{
    // The order begin, end, step is the record format, so read must take the values in the same
    // order, although the constructor takes step first.
    out->writeDouble(begin);
    out->writeDouble(end);
    out->writeDouble(step);
}

void UbScheduler::UbSchedule::read(UbFileInput *in)
{
    begin = in->readDouble();
    end   = in->readDouble();
    step  = in->readDouble();
}

std::string UbScheduler::UbSchedule::toString() const
{
    std::ostringstream os;
    os << "Schedule[start,end,step]=[" << begin << ", " << end << ", " << step << "]";
    return os.str();
}

// Counts the whole steps from begin to x and takes the following one. With begin 0, step 5 and end
// 20, x = 7 gives q = 1.4, k = 1 and the result 10; x = 20 gives 25, which is past the end, so
// there is none.
bool UbScheduler::UbSchedule::nextDueTimeAfter(const double &x, double &next) const
{
    if (x > end + tolerance) return false;
    if (x < begin - tolerance) {
        next = begin;
        return true;
    }
    const double q = (x - begin) / step;
    // Keeps the cast to int within range; the negated form also turns away a NaN quotient.
    if (!(q < 2147483648.0 && q > -2147483649.0)) return false;
    const int k = static_cast<int>(q);
    double c    = (k + 1) * step + begin;
    if (c < x - tolerance || c > end + tolerance) return false;
    // inexact arithmetic may land on (or just below) x itself: take the next interval
    if (!(c > x)) {
        c += step;
        if (!(c > x) || c > end + tolerance) return false;
    }
    next = c;
    return true;
}

UbScheduler::UbScheduler(const double &step, const double &begin, const double &end)
{
    resetTimes();
    addSchedule(step, begin, end);
}

// The extremes are neutral starting values: the first accepted schedule raises maxEnd and lowers
// nextDueTime.
void UbScheduler::resetTimes()
{
    lastUsedTime = lowest;
    lastDueTime  = lowest;
    nextDueTime  = largest;
    maxEnd       = lowest;
}

bool UbScheduler::addSchedule(const double &step, const double &begin, double end)
{
    if (std::fabs(step) < tolerance || begin > end) {
        std::cerr << "UbScheduler::addSchedule - invalid Schedule:\n\t" << UbSchedule(step, begin, end).toString()
                  << std::endl;
        return false;
    }

    // An end at the largest double means open-ended and is left alone. Otherwise the end is pulled
    // back to the last whole step: begin 0, step 5 and end 12 give 2.4 steps, so the end becomes
    // 10.
    if (end < largest) {
        double whole          = 0.0;
        const double fraction = std::modf((end - begin) / step, &whole);
        if (std::fabs(fraction) >= tolerance) {
            const double newEnd = whole * step + begin;
            std::cerr << "Warning: UbScheduler::addSchedule - "
                      << "end of schedule was adapted to intervall \n\t"
                      << "from " << UbSchedule(step, begin, end).toString() << " to "
                      << UbSchedule(step, begin, newEnd).toString() << std::endl;
            end = newEnd;
        }
    }

    schedules.emplace_back(step, begin, end);
    if (end > maxEnd) maxEnd = end;

    double next = 0.0;
    // Searching from lastUsedTime lets a schedule added between queries move the next due time
    // forward. Before the first query this yields begin.
    if (schedules.back().nextDueTimeAfter(lastUsedTime, next) && next < nextDueTime) nextDueTime = next;
    return true;
}

bool UbScheduler::isDue(const double &t) { return dueOn(t, lastUsedTime, lastDueTime, nextDueTime); }

bool UbScheduler::wouldBeDue(const double &t) const
{
    double lastUsed = lastUsedTime, lastDue = lastDueTime, nextDue = nextDueTime;
    return dueOn(t, lastUsed, lastDue, nextDue);
}

bool UbScheduler::dueOn(const double &t, double &lastUsed, double &lastDue, double &nextDue) const
{
    lastUsed = t;

    if (t < nextDue - tolerance) {
        if (t > lastDue + tolerance) return false;
        if (equal(t, lastDue)) return true;

        // the time went back
        double smallest = maxEnd;
        double next     = 0.0;
        for (const UbSchedule &s : schedules)
            if (s.nextDueTimeAfter(t - 1, next) && next < smallest) smallest = next;
        nextDue = smallest;
        return equal(t, nextDue);
    }

    if (t > maxEnd + tolerance) return false;

    // Starting one before t lets the search find t itself. With step 10 from 0 to 100 and t = 20,
    // it goes from 19 to 20 and then 30; previous equals t, so 20 is due and 30 is kept as next.
    double current  = t - 1;
    double previous = current;
    nextDue         = current;
    do {
        previous        = current;
        // maxEnd is the fallback when no schedule has a later time, and reaching it ends the loop.
        double smallest = maxEnd;
        double next     = 0.0;
        for (const UbSchedule &s : schedules)
            if (s.nextDueTimeAfter(current, next) && next < smallest) smallest = next;
        current = smallest;
        nextDue = current;
    } while (!(t < current - tolerance) && !equal(current, maxEnd));

    if (equal(t, previous) || equal(t, current)) {
        lastDue = t;
        return true;
    }
    return false;
}

double UbScheduler::getMinBegin() const
{
    if (schedules.empty()) return largest;
    double minBegin = largest;
    for (const UbSchedule &s : schedules)
        if (s.getBegin() < minBegin) minBegin = s.getBegin();
    return minBegin;
}

double UbScheduler::getMaxEnd() const
{
    if (schedules.empty()) return largest;
    double result = lowest;
    for (const UbSchedule &s : schedules)
        if (s.getEnd() > result) result = s.getEnd();
    return result;
}

double UbScheduler::getMaxStep() const
{
    if (schedules.empty()) return largest;
    double result = lowest;
    for (const UbSchedule &s : schedules)
        if (s.getStep() > result) result = s.getStep();
    return result;
}

void UbScheduler::write(UbFileOutput *out)
{
    out->writeSize_t(schedules.size());
    for (UbSchedule &s : schedules) s.write(out);
}

void UbScheduler::read(UbFileInput *in)
{
    // The times are reset first because addSchedule rebuilds them from the records. If a later
    // record fails, the earlier ones stay in place and the former schedules are gone.
    resetTimes();
    schedules.clear();
    const std::size_t count = in->readSize_t();
    if (!(*in)) throw UbException(UB_EXARGS, "could not read the number of schedules");
    for (std::size_t i = 0; i < count; ++i) {
        UbSchedule s;
        s.read(in);
        if (!(*in))
            throw UbException(UB_EXARGS,
                              "could not read schedule " + std::to_string(i) + " of " + std::to_string(count));
        addSchedule(s.getStep(), s.getBegin(), s.getEnd());
    }
}
