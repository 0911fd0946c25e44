#include "PressClock.h"

#include "EventClock.h"

#include <algorithm>

namespace zeitquell {

namespace {

constexpr std::int64_t kNanosecondsPerMillisecond = 1'000'000;
// How long the events seen count towards the offset: one window, and the one before it.
constexpr std::int64_t kWindow = 60'000 * kNanosecondsPerMillisecond;
// The offset learnt from events is a bound: no event arrives before it
// happened, so the stamps' clock stands at least that far ahead. Without
// an answer to bound it from above, a clock this machine can read (the
// event clock, the wall clock) that stands up to this much above the bound
// is taken to be the stamps' clock: its events all came late by that much
// (the first few events of a program that is slow to start, a sanitizer
// build on a busy machine), and further by as long as the program was
// seen to stall before them (ObserveStall). Not below it, nor above an
// answer's bound, but for the stamps' whole millisecond.
constexpr std::int64_t kKnownClockAboveBound = 500 * kNanosecondsPerMillisecond;
constexpr std::int64_t kKnownClockBelowBound = kNanosecondsPerMillisecond / 2;
// Events handled this soon after a stall may have waited through it.
constexpr std::int64_t kAfterStall = 250 * kNanosecondsPerMillisecond;
// A stamp this little ahead of its placed clock is a press of just now:
// the offset learnt from events is as good as their quickest arrival.
constexpr std::int64_t kAheadTaken = 2 * kNanosecondsPerMillisecond;
// A press handled later than this after its stamp, by the offset in use,
// is worth a round trip to the server: its clock may have stepped.
constexpr std::int64_t kDoubtfulAge = 20 * kNanosecondsPerMillisecond;
// How long after a question went unanswered no press asks again.
constexpr std::int64_t kQuietAfterNoAnswer = 1000 * kNanosecondsPerMillisecond;
// How long after an answer that found the clock where it was no press asks
// again: a backlog of presses handled late looks like a step, press after
// press, and a round trip each would keep the program behind.
constexpr std::int64_t kQuietAfterConfirmation = 250 * kNanosecondsPerMillisecond;

std::int64_t StampNanoseconds(std::uint64_t stamp)
{
    return std::int64_t(stamp & 0xffff'ffffu) * kNanosecondsPerMillisecond;
}

// How long the button was held, by the two stamps alone; none where the
// release does not follow the press within a minute.
std::optional<std::int64_t> HeldFor(std::uint64_t pressStamp, std::uint64_t releaseStamp)
{
    constexpr std::int64_t kLongestHold = 60'000 * kNanosecondsPerMillisecond;
    if (pressStamp == 0 || releaseStamp == 0)
        return std::nullopt;
    const auto heldMilliseconds = static_cast<std::uint32_t>(releaseStamp - pressStamp);
    const std::int64_t held = std::int64_t(heldMilliseconds) * kNanosecondsPerMillisecond;
    if (held > kLongestHold)
        return std::nullopt;
    return held;
}

}  // namespace

std::int64_t NearestOnWrap(std::int64_t difference)
{
    difference %= kServerClockWrap;
    if (difference >= kServerClockWrap / 2)
        difference -= kServerClockWrap;
    if (difference < -kServerClockWrap / 2)
        difference += kServerClockWrap;
    return difference;
}

std::optional<std::int64_t> AgeOnClock(std::int64_t eventClockNow, std::uint64_t stamp, std::int64_t offset)
{
    if (stamp == 0)
        return std::nullopt;
    const std::int64_t age = NearestOnWrap(eventClockNow + offset - StampNanoseconds(stamp));
    if (age < 0)
        return std::nullopt;
    return age;
}

PressClock::Window& PressClock::WindowAt(std::int64_t arrivedAt)
{
    if (!current_.seen || arrivedAt - current_.start >= kWindow || arrivedAt < current_.start) {
        previous_ = current_;
        current_ = Window {};
        current_.start = arrivedAt;
    }
    return current_;
}

void PressClock::Observe(std::uint64_t stamp, std::int64_t arrivedAt)
{
    if (stamp == 0)
        return;
    const std::int64_t ahead = NearestOnWrap(StampNanoseconds(stamp) - arrivedAt);
    Window& window = WindowAt(arrivedAt);
    // Compared near the window's own value: the two may lie either side of the wrap.
    if (!window.seen || NearestOnWrap(ahead - window.greatest) > 0)
        window.greatest = ahead;
    window.seen = true;
    if (stallEnd_ && arrivedAt >= *stallEnd_ && arrivedAt - *stallEnd_ <= kAfterStall)
        window.stalledFor = std::max(window.stalledFor, *stallEnd_ - *stallStart_);
}

void PressClock::ObserveStall(std::int64_t from, std::int64_t until)
{
    if (until <= from)
        return;
    stallStart_ = from;
    stallEnd_ = until;
}

void PressClock::ObserveAnswer(std::uint64_t stamp, std::int64_t askedAt, std::int64_t arrivedAt)
{
    if (stamp == 0)
        return;
    Observe(stamp, arrivedAt);
    // Stamped after the request went out, within its whole millisecond.
    const std::int64_t atMost = NearestOnWrap(StampNanoseconds(stamp) + kNanosecondsPerMillisecond - askedAt);
    Window& window = WindowAt(arrivedAt);
    if (!window.least || NearestOnWrap(atMost - *window.least) < 0)
        window.least = atMost;
}

void PressClock::SetMeasuredOffset(std::int64_t offset)
{
    measured_ = offset;
}

bool PressClock::NeedsFreshAnswer(std::int64_t eventClockNow, std::uint64_t stamp) const
{
    if (stamp == 0)
        return false;
    if (lastUnanswered_ && eventClockNow - *lastUnanswered_ < kQuietAfterNoAnswer)
        return false;
    if (lastConfirmation_ && eventClockNow - *lastConfirmation_ < kQuietAfterConfirmation)
        return false;
    const auto offset = Offset();
    if (!offset)
        return true;
    const auto age = AgeOnClock(eventClockNow, stamp, *offset + kAheadTaken);
    return !age || *age > kDoubtfulAge;
}

void PressClock::ObserveFreshAnswer(std::uint64_t stamp, std::int64_t askedAt, std::int64_t arrivedAt)
{
    if (stamp == 0 || arrivedAt < askedAt)
        return;
    const std::int64_t atLeast = NearestOnWrap(StampNanoseconds(stamp) - arrivedAt);
    const std::int64_t atMost = NearestOnWrap(StampNanoseconds(stamp) + kNanosecondsPerMillisecond - askedAt);
    const auto offset = Offset();
    const bool within = offset && NearestOnWrap(*offset - atLeast) >= -kKnownClockBelowBound
        && NearestOnWrap(atMost - *offset) >= -kKnownClockBelowBound;
    if (!within) {
        current_ = Window {};
        previous_ = Window {};
        measured_ = NearestOnWrap(atLeast + NearestOnWrap(atMost - atLeast) / 2);
        // The order of presses is kept on the event clock, which did not step.
    }
    ObserveAnswer(stamp, askedAt, arrivedAt);
    if (within)
        lastConfirmation_ = askedAt;
    else
        lastConfirmation_.reset();
    lastUnanswered_.reset();
}

void PressClock::ObserveNoAnswer(std::int64_t askedAt)
{
    lastUnanswered_ = askedAt;
}

void PressClock::SetWallClockAhead(std::int64_t ahead)
{
    wallClockAhead_ = ahead;
}

std::optional<std::int64_t> PressClock::Offset() const
{
    if (measured_)
        return measured_;
    if (!current_.seen)
        return std::nullopt;
    std::int64_t greatest = current_.greatest;
    if (previous_.seen && NearestOnWrap(previous_.greatest - greatest) > 0)
        greatest = previous_.greatest;
    std::optional<std::int64_t> least = current_.least;
    if (previous_.least && (!least || NearestOnWrap(*previous_.least - *least) < 0))
        least = previous_.least;
    // Bounds that contradict each other (the clock was stepped between
    // them) leave the lower one alone.
    if (least && NearestOnWrap(*least - greatest) < -kKnownClockBelowBound)
        least.reset();
    const std::int64_t stalledFor = std::max(current_.stalledFor, previous_.stalledFor);
    // A clock this machine can read, within the bounds and the nearest
    // above the lower one, is the stamps' clock.
    std::optional<std::int64_t> known;
    std::int64_t knownAbove = 0;
    const auto consider = [&](std::int64_t clock) {
        const std::int64_t above = NearestOnWrap(clock - greatest);
        const bool below = least ? NearestOnWrap(*least - clock) >= -kKnownClockBelowBound
                                 : above <= kKnownClockAboveBound + stalledFor;
        if (above >= -kKnownClockBelowBound && below && (!known || above < knownAbove)) {
            known = NearestOnWrap(clock);
            knownAbove = above;
        }
    };
    consider(0);
    if (wallClockAhead_)
        consider(*wallClockAhead_);
    return known ? *known : greatest;
}

std::int64_t PressClock::ClickPressAge(std::int64_t eventClockNow, std::uint64_t pressStamp, std::uint64_t releaseStamp)
{
    std::optional<std::int64_t> age;
    if (const auto offset = Offset()) {
        age = AgeOnClock(eventClockNow, pressStamp, *offset);
        // A press of just now, on a clock placed by the quickest event.
        if (!age && !measured_ && AgeOnClock(eventClockNow, pressStamp, *offset + kAheadTaken))
            age = 0;
    }
    if (!age)
        age = HeldFor(pressStamp, releaseStamp);
    std::int64_t taken = age.value_or(0);
    if (lastPress_ && eventClockNow - taken < *lastPress_)
        taken = std::max<std::int64_t>(0, eventClockNow - *lastPress_);
    lastPress_ = eventClockNow - taken;
    return taken;
}

std::int64_t PressClock::ClickPressAge(EventClock& eventClock, std::uint64_t pressStamp, std::uint64_t releaseStamp)
{
    std::int64_t now = 0;
    if (!eventClock.QueryNanoseconds(now)) {
        // Without the clock, there is no "before" to keep the presses in.
        return HeldFor(pressStamp, releaseStamp).value_or(0);
    }
    return ClickPressAge(now, pressStamp, releaseStamp);
}

}  // namespace zeitquell
