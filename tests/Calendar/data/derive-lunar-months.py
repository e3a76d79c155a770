#!/usr/bin/python3
# Writes lunar-months.txt beside this script from the lunar table of Debian's python3-lunardate,
# installed for this one step only: the build and the tests need neither.
#
# The table was cross-checked month by month against new moons computed from their periodic
# terms. Where the two disagree the platform's Chinese calendar sides with the new moon, and
# the moments leave no doubt, the table is mended (new moon in Beijing time):
#   1933-07-23 00:03, 1954-11-25 20:30, 1956-12-02 16:12, 1978-09-03 00:09.
import datetime
from lunardate import LunarDate

MENDED = {datetime.date(1933, 7, 22): datetime.date(1933, 7, 23),
          datetime.date(1954, 11, 26): datetime.date(1954, 11, 25),
          datetime.date(1956, 12, 3): datetime.date(1956, 12, 2),
          datetime.date(1978, 9, 2): datetime.date(1978, 9, 3)}


def same(solar, year, month, day, leap):
    back = LunarDate.fromSolarDate(solar.year, solar.month, solar.day)
    return (back.year, back.month, back.day, bool(back.isLeapMonth)) == (year, month, day, leap)


def solar(year, month, day, leap):
    try:
        date = LunarDate(year, month, day, leap).toSolarDate()
    except Exception:
        return None
    return date if same(date, year, month, day, leap) else None


def months(year):
    for month in range(1, 13):
        yield month, False
        if solar(year, month, 1, True):
            yield month, True


def main():
    path = __file__.rsplit('/', 1)[0] + '/lunar-months.txt'
    with open(path, 'w') as out:
        out.write('# Chinese calendar 1901-2099, one lunar year a line: the year, the day of 正月初一 (MM-DD),\n'
                  '# the leap month (0 for none) and the month lengths in order, 1 for 30 days, 0 for 29.\n'
                  '# Written by derive-lunar-months.py, which says where it comes from.\n')
        for year in range(1901, 2100):
            listed = list(months(year))
            starts = [MENDED.get(s, s) for s in (solar(year, m, 1, l) for m, l in listed)]
            last = solar(year, *listed[-1][:1], 30, listed[-1][1])
            end = starts[-1] + datetime.timedelta(days=30 if last else 29)
            if year < 2099:
                end = MENDED.get(solar(year + 1, 1, 1, False), solar(year + 1, 1, 1, False))
            lengths = [(b - a).days for a, b in zip(starts, starts[1:] + [end])]
            assert all(n in (29, 30) for n in lengths), (year, lengths)
            leap = next((m for m, l in listed if l), 0)
            bits = ''.join('1' if n == 30 else '0' for n in lengths)
            out.write(f'{year} {starts[0]:%m-%d} {leap} {bits}\n')


main()
