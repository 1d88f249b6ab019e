#!/usr/bin/env python3
"""Reference cases for the calendar tests, computed with Python's datetime.

Usage: calendar_oracle.py SEED COUNT

Prints one case a line:
  T ticks year month day hour minute second ms dayofweek   ticks -> fields
  F year month day ok|bad                                  validity of a date
  V date ok year month day hour minute second | V date bad  OLE date -> fields
  D year month day hour minute second date                 fields -> OLE date
datetime stops at year 9999; later instants are moved back by whole 400-year
cycles (146 097 days, after which the Gregorian calendar repeats) and the
cycles added to the year again.
"""
import random
import sys
from datetime import datetime, timedelta

EPOCH = datetime(1601, 1, 1)
OLE_EPOCH = datetime(1899, 12, 30)
MAX_TICKS = 0x7FFF35F4F06C58F0
CYCLE_TICKS = 146097 * 86400 * 10**7


def ticks_case(ticks):
    cycles = 0
    t = ticks
    while t >= 8398 * 365 * 86400 * 10**7:  # keep the year well below 10000
        t -= CYCLE_TICKS
        cycles += 1
    dt = EPOCH + timedelta(microseconds=t // 10)
    dow = (dt.weekday() + 1) % 7  # Python: Monday 0; platform: Sunday 0
    print("T", ticks, dt.year + 400 * cycles, dt.month, dt.day, dt.hour, dt.minute, dt.second,
          dt.microsecond // 1000, dow)


def main():
    rng = random.Random(int(sys.argv[1]))
    count = int(sys.argv[2])
    for t in [0, 1, 9999, 10000, MAX_TICKS, MAX_TICKS - 10000]:
        ticks_case(t)
    for _ in range(count):
        ticks_case(rng.randrange(0, MAX_TICKS + 1))
        # Years 2000 to 2030, where most real values lie.
        ticks_case(rng.randrange(125911584000000000, 135379295990000000))

    for _ in range(count):
        y, m, d = rng.randrange(1601, 10000), rng.randrange(1, 13), rng.randrange(28, 32)
        if rng.random() < 0.2:
            y = rng.choice([1700, 1800, 1900, 2000, 2100, 2400, 1604, 2024])
            m = 2
        try:
            datetime(y, m, d)
            ok = "ok"
        except ValueError:
            ok = "bad"
        print("F", y, m, d, ok)

    dates = [0.0, 0.5, -0.5, 1.0, -1.25, -657434.0, -657434.99999, 2958465.0, 2958465.99998,
             2958465.999999, -109205.0, 10565737.0, -657435.0, 2958466.0]
    dates += [rng.uniform(-657434.99, 2958465.99) for _ in range(count)]
    dates += [rng.uniform(36000.0, 48000.0) for _ in range(count)]
    for date in dates:
        if not (-657435.0 < date < 2958466.0):
            print("V", repr(date), "bad")
            continue
        whole = int(date)  # toward zero; the fraction's magnitude is the time of day
        fraction = abs(date - whole)
        dt = OLE_EPOCH + timedelta(days=whole) + timedelta(days=fraction)
        if dt.microsecond >= 500000:
            if dt.year == 9999 and dt.month == 12 and dt.day == 31 and dt.hour == 23 and dt.minute == 59 \
                    and dt.second == 59:
                print("V", repr(date), "bad")
                continue
            dt += timedelta(seconds=1)
        dt = dt.replace(microsecond=0)
        print("V", repr(date), "ok", dt.year, dt.month, dt.day, dt.hour, dt.minute, dt.second)

    for _ in range(count):
        dt = datetime(rng.randrange(100, 10000), rng.randrange(1, 13), rng.randrange(1, 29),
                      rng.randrange(24), rng.randrange(60), rng.randrange(60))
        delta = dt - OLE_EPOCH
        day = delta.days
        seconds = delta.seconds
        # Python keeps seconds non-negative: days is the calendar day before
        # day 0 and seconds its time of day, which an OLE date counts away
        # from day 0.
        date = day + seconds / 86400.0 if day >= 0 else day - seconds / 86400.0
        print("D", dt.year, dt.month, dt.day, dt.hour, dt.minute, dt.second, repr(date))


if __name__ == "__main__":
    main()
