"""The neutral description of a fixture's cells, written by either writer, and the rules a
reader of sheet1 applies to them (the expected answers recorded in the manifest)."""
from dataclasses import dataclass
from typing import Any


@dataclass(frozen=True)
class Blank:          # a cell record with a format and no value
    style: str = "flag"


@dataclass(frozen=True)
class Bool:
    value: bool


@dataclass(frozen=True)
class Err:            # an error value, "#N/A" or "#DIV/0!"
    code: str


@dataclass(frozen=True)
class Formula:        # the formula in each writer's syntax and the result it is stored with
    xlwt: str
    ods: str
    result: Any


@dataclass(frozen=True)
class Styled:
    value: Any
    style: str


def unstyle(cell):
    return cell.value if isinstance(cell, Styled) else cell


def plain(number):
    """A number as the serial and flag texts show it: 1001 as "1001", 2.5 as "2.5"."""
    return str(int(number)) if float(number).is_integer() and abs(number) <= 2 ** 53 else repr(float(number))


def value_of(cell):
    """What a reader sees: a formula by its result, a blank as nothing."""
    cell = unstyle(cell)
    if isinstance(cell, Formula):
        return cell.result
    return None if isinstance(cell, Blank) else cell


def flag_state(cell):
    """("empty"|"burned"|"free", flag text)."""
    v = value_of(cell)
    if v is None or isinstance(v, Err) or v == "":
        return "empty", ""
    if isinstance(v, Bool):
        return "free", "TRUE" if v.value else "FALSE"
    if isinstance(v, str):
        return ("burned" if v == "1" else "free"), v
    return ("burned" if v == 1 else "free"), plain(v)


def serial_text(cell):
    v = value_of(cell)
    return v if isinstance(v, str) else plain(v)


def expectations(rows, serial_col, flag_col):
    """next, stats and flags of sheet1's data rows (header excluded)."""
    stats = {"rows": 0, "free": 0, "burned": 0, "empty": 0}
    flags, judged = {}, []
    for row in rows[1:]:
        cell = lambda c: row[c] if c < len(row) else None
        serial = serial_text(cell(serial_col))
        state, text = flag_state(cell(flag_col))
        stats["rows"] += 1
        stats[state] += 1
        judged.append((serial, state))
        flags.setdefault(serial, text)
    # A serial is burned when any of its rows is: the first free row of a serial burned nowhere.
    burned = {serial for serial, state in judged if state == "burned"}
    first_free = next((serial for serial, state in judged if state == "free" and serial not in burned), None)
    return first_free, stats, flags
