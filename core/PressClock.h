#pragma once

#include <cstdint>
#include <optional>

namespace zeitquell {

class EventClock;

// The display server's clock in nanoseconds comes round here: its stamps
// are milliseconds cut to 32 bits.
inline constexpr std::int64_t kServerClockWrap = (std::int64_t(1) << 32) * 1'000'000;

// A difference of two clocks, the server's taken modulo its wrap, as the
// nearest value either way.
std::int64_t NearestOnWrap(std::int64_t difference);

// How long before eventClockNow, in nanoseconds, an input event with this
// stamp happened, where the stamps' clock stands `offset` nanoseconds ahead
// of the event clock (behind, when negative). The difference is taken
// modulo 2^32 milliseconds, so a stamp from before the wrap (every 49.7
// days) still counts, and a press handled however late (a stalled or
// stopped program) keeps its age, up to half the wrap. The press is taken
// to be at the start of its millisecond. None where there is no stamp (0)
// or it is ahead of that clock.
std::optional<std::int64_t> AgeOnClock(std::int64_t eventClockNow, std::uint64_t stamp, std::int64_t offset);

// Where the stamps of a display server's input events stand against the
// event clock, and when a press happened by its stamp. The offset is
// measured (an X server's, by round trips) or learnt from the events
// themselves: an event arrives after it happened, never before, so the
// stamps' clock stands at least as far ahead as the greatest (stamp -
// arrival) of the events seen lately, and the quickest of them tells it
// best. An answer of the server to a request of the program bounds it from
// above too: the server stamped it after the request went out. A clock
// this machine can read lying within those bounds (without an answer, up
// to half a second above the lower one) is taken as the stamps' clock: an
// X server or a compositor on this machine stamps with the event clock,
// KWin 5's fake input with the wall clock; any other is placed by the
// lower bound. The events and answers of the last minute or two count, so
// that a clock stepped or drifting is followed.
class PressClock {
public:
    // An input event stamped `stamp` (0: none) was delivered at arrivedAt
    // on the event clock.
    void Observe(std::uint64_t stamp, std::int64_t arrivedAt);
    // The server's answer stamped `stamp` to a request the program sent at
    // askedAt arrived at arrivedAt (an X server's property change).
    void ObserveAnswer(std::uint64_t stamp, std::int64_t askedAt, std::int64_t arrivedAt);
    // The offset as measured; it counts over what the events tell.
    void SetMeasuredOffset(std::int64_t offset);

    // Whether a press stamped `stamp`, handled at eventClockNow, is placed
    // by a clock in doubt: no offset known yet, or the press would be in
    // the future or longer ago than a press is handled on a busy machine.
    // A server whose clock was stepped (or held still while its host
    // slept) looks so, and so does a program that was stalled: an answer
    // of the server asked for now tells the two apart (ObserveFreshAnswer).
    bool NeedsFreshAnswer(std::int64_t eventClockNow, std::uint64_t stamp) const;
    // An answer to a request sent at askedAt, arrived at arrivedAt, just
    // now: it bounds the clock on both sides within its round trip. Where
    // the offset in use lies outside those bounds, the server's clock was
    // stepped: what was learnt before counts no more, and the offset is
    // the answer's.
    // For a moment after an answer that found the clock where it was, no
    // press asks again.
    void ObserveFreshAnswer(std::uint64_t stamp, std::int64_t askedAt, std::int64_t arrivedAt);
    // A question asked at askedAt went unanswered: for a while no press
    // asks again, so that a server that does not answer holds up no flood
    // of presses.
    void ObserveNoAnswer(std::int64_t askedAt);
    // Where the wall clock stands against the event clock: stamps that the
    // events show to be of it are placed through it exactly.
    void SetWallClockAhead(std::int64_t ahead);
    // The program took no events from `from` until `until` on the event
    // clock (it was stopped, or its event loop busy): the events it handles
    // right after may have waited since `from`, so the bound they set lies
    // up to that much below the stamps' clock, and a clock this machine can
    // read is taken up to that much further above it. Under Wayland no
    // answer bounds the clock from above: without this, the first press of
    // a program stalled before any prompt event was placed where it was read.
    void ObserveStall(std::int64_t from, std::int64_t until);

    // The stamps' clock minus the event clock, in nanoseconds; none until
    // measured or an event was seen.
    std::optional<std::int64_t> Offset() const;

    // How long before eventClockNow the press of a click happened, its
    // handler running at the release: by the press's stamp where it can be
    // placed; else, where the two stamps tell how long the button was down,
    // that long before now; else now. A press is never taken to be before
    // the press taken before it: a fallback cannot put presses out of order.
    std::int64_t ClickPressAge(std::int64_t eventClockNow, std::uint64_t pressStamp, std::uint64_t releaseStamp);
    // The same, reading the event clock now; without it, only the time
    // between the stamps counts.
    std::int64_t ClickPressAge(EventClock& eventClock, std::uint64_t pressStamp, std::uint64_t releaseStamp);

private:
    // The bounds that the events and answers of one minute set.
    struct Window {
        std::int64_t start = 0;
        std::int64_t greatest = 0;
        bool seen = false;
        std::optional<std::int64_t> least;
        // The longest stall just before an event of it.
        std::int64_t stalledFor = 0;
    };
    Window& WindowAt(std::int64_t arrivedAt);

    std::optional<std::int64_t> measured_;
    std::optional<std::int64_t> wallClockAhead_;
    Window current_;
    Window previous_;
    std::optional<std::int64_t> lastPress_;
    std::optional<std::int64_t> lastConfirmation_;  // asked at, on the event clock
    std::optional<std::int64_t> lastUnanswered_;  // on the event clock
    std::optional<std::int64_t> stallStart_;
    std::optional<std::int64_t> stallEnd_;
};

}  // namespace zeitquell
