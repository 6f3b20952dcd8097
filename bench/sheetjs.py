"""SheetJS as a peer of serialbook next, on .xls and .xlsx lists alike, where node finds its
`xlsx` module (installed beside the project or through NODE_PATH): what a JavaScript program
would do, the workbook read, then the first free serial judged by all its rows as next judges
(the burned serials gathered, then the first free row whose serial is not among them)."""
import os
import subprocess

from timing import Command

SHEETJS_NEXT = r"""
const XLSX = require("xlsx");
const book = XLSX.readFile(process.argv[1], {dense: true});
const sheet = book.Sheets[book.SheetNames.find(n => n.toLowerCase() === "sheet1")];
const rows = XLSX.utils.sheet_to_json(sheet, {header: 1, defval: null, raw: true});
const sc = rows[0].indexOf("序列号"), fc = rows[0].indexOf("标志");
const burned = new Set(), free = [];
for (let r = 1; r < rows.length; ++r) {
    const serial = rows[r][sc], flag = rows[r][fc];
    if (serial === null || serial === "" || flag === null || flag === "") continue;
    if (flag === 1 || flag === "1") burned.add(String(serial)); else free.push(String(serial));
}
console.log(free.find(s => !burned.has(s)) ?? "");
"""


def present():
    try:
        return subprocess.run(["node", "-e", "require('xlsx')"], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0
    except FileNotFoundError:
        return False


def next_free(book, want):
    """SheetJS's next on `book`, whose every run must print `want`."""
    return Command(["node", "-e", SHEETJS_NEXT, os.path.abspath(book)], expect=want)
